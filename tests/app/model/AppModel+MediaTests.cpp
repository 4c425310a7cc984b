/*
 * Checks how AppModel writes images into entries, scans and records the media library, copies web
 * images into the project and moves unused files to the trash. The first tests need only a record
 * and the Markdown made from it; the others open a project on disk and compare the model's lists
 * with the files. Scans, copies, builds and moves finish after the call that starts them, so tests
 * wait before reading results and use the gap to change the site or project. Copying and trashing
 * start from the last scan, which has to have finished first.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/model/AppModel.h"
#include "app/platform/DesktopWorkspace.h"
#include "app/support/ModelOnProject.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/media/MediaLibraryStore.h"
#include "core/project/ProjectAssetStore.h"
#include "core/support/HTMLDocument.h"
#include "support/LocalWebServer.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::readFile;
using testing::waitUntil;
using testing::writeFile;

// Used for the files in Assets and for the server's answers, so a moved file can be compared byte
// for byte.
const std::string pngBytes = std::string("\x89PNG\r\n\x1A\n", 8) + "a small png";

// Builds a record whose remaining credit fields are filled in, so the arguments alone decide
// whether the credit is complete. For the optional ones, nullopt means not given, while an empty
// string counts as given.
MediaAssetRecord record(std::string alt, std::optional<std::string> credit, std::optional<std::string> sourceURL) {
    MediaAssetRecord made;
    made.sitePath = "/assets/sea.jpg";
    made.altText = std::move(alt);
    made.credit = std::move(credit);
    made.creditURL = "https://example.com/ann";
    made.sourceName = "Photos";
    made.sourceURL = std::move(sourceURL);
    return made;
}

TEST(AppModelMedia, markdownImageCarriesItsCreditOnlyWhenComplete) {
    // With all four parts there is a second paragraph that links both names. Without the source
    // address, as in the next check, the whole credit line is dropped, not only its link.
    EXPECT_EQ(AppModel::markdownImage(record("Sea", "Ann", "https://example.com")),
              "![Sea](/assets/sea.jpg)\n\n*Photo by [Ann](https://example.com/ann) on "
              "[Photos](https://example.com)*");
    EXPECT_EQ(AppModel::markdownImage(record("Sea", "Ann", std::nullopt)), "![Sea](/assets/sea.jpg)");
    // Empty texts count as given; an empty address is no web address and links nothing.
    EXPECT_EQ(AppModel::markdownImage(record("", "", "")),
              "![](/assets/sea.jpg)\n\n*Photo by [](https://example.com/ann) on Photos*");
}

TEST(AppModelMedia, markdownImageKeepsNamesAndAddressesLiteral) {
    // Characters with a meaning in Markdown become numeric references: "[" turns into &#91; and a
    // backslash into &#92;. An ampersand is changed only where it would begin a reference, so
    // "R&D" stays while "&copy;" becomes "&#38;copy;". Addresses with spaces or parentheses go
    // into angle brackets, because either could end a bare link target.
    const struct {
        std::string_view name;
        std::string alt, credit, creditURL, sitePath, expected;
    } rows[] = {
        {"plain names and addresses are written as they are", "IMG_2041 at St. Ives", "Jean-Luc O'Brien & Co",
         "https://example.com/@jl?utm=1", "/assets/a.jpg",
         "![IMG_2041 at St. Ives](/assets/a.jpg)\n\n*Photo by [Jean-Luc O'Brien & Co](https://example.com/@jl?utm=1) "
         "on [Photos](https://example.com)*"},
        {"brackets are references, which neither a link nor mathematics reads", "Harbour [north]", "Ann [Studio]",
         "https://example.com/ann", "/assets/a.jpg",
         "![Harbour &#91;north&#93;](/assets/a.jpg)\n\n*Photo by [Ann &#91;Studio&#93;](https://example.com/ann) on "
         "[Photos](https://example.com)*"},
        {"markup is written as references", "a <b>*c*</b> `d` \\", "<img src=x onerror=alert(1)>",
         "https://example.com/ann", "/assets/a.jpg",
         "![a &#60;b>&#42;c&#42;&#60;/b> &#96;d&#96; &#92;](/assets/a.jpg)\n\n*Photo by [&#60;img src=x "
         "onerror=alert(1)>](https://example.com/ann) on [Photos](https://example.com)*"},
        {"a backslash before a bracket or parenthesis opens no mathematics", "x \\(y\\) \\[z\\]", "\\[Ann\\]",
         "https://example.com/ann", "/assets/a.jpg",
         "![x &#92;(y&#92;) &#92;&#91;z&#92;&#93;](/assets/a.jpg)\n\n*Photo by [&#92;&#91;Ann&#92;&#93;]"
         "(https://example.com/ann) on [Photos](https://example.com)*"},
        {"a reference in the text stays as written", "AT&amp;T &#91;", "R&D &copy;", "https://example.com/ann",
         "/assets/a.jpg",
         "![AT&#38;amp;T &#38;#91;](/assets/a.jpg)\n\n*Photo by [R&D &#38;copy;](https://example.com/ann) on "
         "[Photos](https://example.com)*"},
        {"line breaks cannot end the line", "one\ntwo", "Ann\n\n# Title", "https://example.com/ann", "/assets/a.jpg",
         "![one two](/assets/a.jpg)\n\n*Photo by [Ann  # Title](https://example.com/ann) on "
         "[Photos](https://example.com)*"},
        {"addresses with spaces or parentheses are wrapped", "Sea", "Ann", "https://example.com/a (b)",
         "/assets/sea view.jpg",
         "![Sea](</assets/sea view.jpg>)\n\n*Photo by [Ann](<https://example.com/a (b)>) on "
         "[Photos](https://example.com)*"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MediaAssetRecord made = record(row.alt, row.credit, "https://example.com");
        made.creditURL = row.creditURL;
        made.sitePath = row.sitePath;
        const std::string markdown = AppModel::markdownImage(made);
        EXPECT_EQ(markdown, row.expected);

        // Rendered, it is one image with the alt text as written and, after it, the credit
        // line's two links with their names as written: no element of the texts, no mathematics.
        const std::string html = MarkdownRenderer::html(markdown);
        const HTMLDocument page = HTMLDocument::parseFragment(html);
        const std::vector<HTMLNode> images = page.select("img");
        ASSERT_EQ(images.size(), 1u) << html;
        // A line break in the text is written as a space, so the same change is made to the
        // expected value. "Ann\n\n# Title" therefore keeps two spaces and does not start a
        // heading.
        std::string alt = row.alt;
        std::replace(alt.begin(), alt.end(), '\n', ' ');
        EXPECT_EQ(images.front().attribute("alt"), alt) << html;
        // The renderer percent-encodes the space in an address. Only one row has a path with a
        // space, so its encoded form is written out here.
        EXPECT_EQ(images.front().attribute("src"), row.sitePath.find(' ') == std::string::npos
                                                        ? row.sitePath
                                                        : "/assets/sea%20view.jpg");
        const std::vector<HTMLNode> links = page.select("em > a");
        ASSERT_EQ(links.size(), 2u) << html;
        std::string credit = row.credit;
        std::replace(credit.begin(), credit.end(), '\n', ' ');
        EXPECT_EQ(links.front().rawText(), credit) << html;
        EXPECT_EQ(links.back().rawText(), "Photos") << html;
        // Each selector matches something that the rows could let in: bold text from the <b>, a
        // heading from "# Title", or an element inside a link, such as the image in the credit.
        EXPECT_TRUE(page.select("b, h1, span, a > *").empty()) << html;
    }
}

class AppModelMediaOnProject : public testing::ModelOnProject {
protected:
    // All files have the same contents and differ only in name, which is enough because the tests
    // tell images apart by path.
    void addImages(const std::vector<std::string>& names) {
        fs::create_directories(folder / "Assets");
        for (const std::string& name : names) writeFile(folder / "Assets" / name, pngBytes);
    }

    // Runs one scan to its end. A timeout is reported as a failure, but the assertion leaves only
    // this helper, and the test itself goes on.
    void refresh() {
        model->refreshMediaLibrary();
        ASSERT_TRUE(waitUntil([&] { return !model->isLoadingMediaLibrary(); }));
    }

    // Sorted, so that the tests do not depend on the order in which the library lists its images.
    std::vector<std::string> assetPaths() const {
        std::vector<std::string> paths;
        for (const MediaAssetRecord& asset : model->mediaAssets()) paths.push_back(asset.sitePath);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(AppModelMediaOnProject, usingAnImageInTheBodyAppendsItAndBuilds) {
    SiteEntry a = entryNamed("a");
    // The text already ends with a blank line, so no further one is added: the image follows
    // directly and gets one closing line break.
    a.markdown = "Text\n\n";
    open({a}, "a");
    model->useMediaAsset(record("Sea", std::nullopt, std::nullopt), AppModel::MediaDestination::content);
    EXPECT_EQ(model->selectedEntry()->markdown, "Text\n\n![Sea](/assets/sea.jpg)\n");
    EXPECT_EQ(model->selectedEntry()->featureImage, std::nullopt);
    // The entry has changed by the time the call returns, while the build it starts is still
    // running.
    EXPECT_TRUE(model->isWorking());
    ASSERT_TRUE(testing::waitUntil([&] { return !model->isWorking(); }));
    EXPECT_TRUE(model->lastBuildReport().has_value());
}

TEST_F(AppModelMediaOnProject, theLibrarysChoiceGoesWhereItWasOpenedForAndClosesIt) {
    SiteEntry a = entryNamed("a");
    a.featureImageCredit = "Someone earlier";
    open({a}, "a");
    // The destination given here is remembered until an image is picked; the call to useMediaAsset
    // below names none and relies on it.
    model->openMediaLibrary(AppModel::MediaDestination::featureImage);
    EXPECT_TRUE(model->showingMediaLibrary());
    EXPECT_TRUE(model->isLoadingMediaLibrary());
    settle();
    EXPECT_FALSE(model->isLoadingMediaLibrary());

    MediaAssetRecord plain = record("Sea", std::nullopt, std::nullopt);
    // Together with the missing credit, this leaves a record without any credit details. Using it
    // must then remove the earlier credit, which belonged to another picture.
    plain.creditURL.reset();
    plain.sourceName.reset();
    model->useMediaAsset(plain);
    EXPECT_FALSE(model->showingMediaLibrary());
    EXPECT_EQ(model->selectedEntry()->featureImage, "/assets/sea.jpg");
    EXPECT_EQ(model->selectedEntry()->featureImageAlt, "Sea");
    EXPECT_EQ(model->selectedEntry()->featureImageCredit, std::nullopt);  // the old credit is cleared
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
}

TEST_F(AppModelMediaOnProject, aRecordWhosePathLeavesAssetsInsertsNothing) {
    SiteEntry a = entryNamed("a");
    a.markdown = "Text";
    open({a}, "a");
    // Three ways out of the folder: climbing with "..", a path that does not start with /assets/,
    // and one whose rest, "/etc/passwd", is absolute again and would replace the folder when the
    // paths are joined.
    for (const std::string path : {"/assets/../site.loomwright.json", "/etc/passwd", "/assets//etc/passwd"}) {
        SCOPED_TRACE(path);
        MediaAssetRecord outside = record("x", std::nullopt, std::nullopt);
        outside.sitePath = path;
        model->useMediaAsset(outside, AppModel::MediaDestination::content);
        model->useMediaAsset(outside, AppModel::MediaDestination::featureImage);
        EXPECT_EQ(model->selectedEntry()->markdown, "Text");
        EXPECT_EQ(model->selectedEntry()->featureImage, std::nullopt);
        // Any work started by the calls has to end before the next row, or it would run on into
        // that row's checks.
        ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    }
}

TEST_F(AppModelMediaOnProject, theScanListsImagesAndTheirUseAndDropsAStaleResult) {
    SiteEntry a = entryNamed("a");
    // One image with a file, one without a file and one on the web. With the unreferenced spare
    // file added below, each group of the report gets exactly one image.
    a.markdown = "![](/assets/used.png) ![](/assets/gone.png) ![](https://example.com/web.png)";
    open({a}, "a");
    addImages({"used.png", "spare-photo.png"});
    refresh();
    EXPECT_EQ(assetPaths(), (std::vector<std::string>{"/assets/spare-photo.png", "/assets/used.png"}));
    EXPECT_EQ(model->mediaReport().unusedLocalImages, std::vector<std::string>{"/assets/spare-photo.png"});
    EXPECT_EQ(model->mediaReport().missingLocalImages, std::vector<std::string>{"/assets/gone.png"});
    EXPECT_EQ(model->mediaReport().externalImages, std::vector<std::string>{"https://example.com/web.png"});
    EXPECT_TRUE(fs::exists(folder / "Assets"));
    EXPECT_FALSE(fs::exists(folder / "media.json"));  // the scan writes nothing

    // A result that comes back for a folder the window no longer shows is dropped, and so
    // is the alert of a failed one.
    writeFile(folder / "media.json", "{}");
    // The library file now holds text that the store cannot read, so the scan started next is
    // bound to fail.
    const SiteMediaReport before = model->mediaReport();
    model->refreshMediaLibrary();
    // The project is switched while that scan is under way, so its outcome belongs to a folder
    // that is no longer shown.
    model->setProjectURL(temporary.path() / "Other.loomwright");
    settle();
    EXPECT_FALSE(model->showingAlert());
    // The dropped result leaves the loading flag alone as well; it stays set until a scan for the
    // current project ends.
    EXPECT_TRUE(model->isLoadingMediaLibrary());
    EXPECT_EQ(model->mediaAssets().size(), 2u);

    // Back on the project, the failure is told and the last report stays.
    model->setProjectURL(folder);
    refresh();
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not read Media Library");
    // After a failure the list of images is emptied, but the report of the last good scan is kept.
    EXPECT_TRUE(model->mediaAssets().empty());
    EXPECT_EQ(model->mediaReport(), before);

    // Without a project folder the lists are emptied at once.
    model->setProjectURL(std::nullopt);
    model->refreshMediaLibrary();
    // There is no wait before this check: without a folder nothing is scanned, and the report is
    // reset within the call.
    EXPECT_EQ(model->mediaReport(), SiteMediaReport{});
}

TEST_F(AppModelMediaOnProject, aChosenImageIsCopiedAndRecordedUnderItsOwnName) {
    open({entryNamed("a")}, "a");
    const fs::path picked = temporary.path() / "summer-beach.webp";
    writeFile(picked, "RIFF webp bytes");
    scripted.interaction->openPanelAnswers = {{picked}};

    const std::optional<MediaAssetRecord> chosen = model->chooseContentImage();

    ASSERT_EQ(scripted.interaction->openPanels.size(), 1u);
    EXPECT_EQ(scripted.interaction->openPanels[0].title, "Choose an image");
    EXPECT_EQ(scripted.interaction->openPanels[0].message,
              "The image is copied into the local site project. The original is never changed.");
    // One image filter naming each kind once; the panel matches it without regard to case.
    EXPECT_EQ(scripted.interaction->openPanels[0].nameFilters,
              QStringList{"Images (*.png *.jpg *.jpeg *.gif *.webp *.svg *.ico)"});
    ASSERT_TRUE(chosen);
    // The description is made from the file name, without its extension and with the hyphen turned
    // into a space.
    EXPECT_EQ(chosen->altText, "summer beach");
    EXPECT_EQ(chosen->credit, std::nullopt);
    // The time comes from the scripted clock, which is what allows an exact comparison.
    EXPECT_EQ(chosen->importedAt, scripted.clock->time);
    EXPECT_TRUE(fs::exists(*ProjectAssetStore::localURL(chosen->sitePath, folder)));
    // The record is already in the library file when the call returns; only the model's own list
    // has to wait for the scan.
    EXPECT_EQ(MediaLibraryStore::assets(folder).front(), *chosen);
    EXPECT_EQ(model->selectedEntry()->featureImage, std::nullopt);  // chosen, not used
    settle();
    EXPECT_EQ(model->mediaAssets().size(), 1u);

    // A file of another kind, and a cancelled panel.
    const fs::path text = temporary.path() / "notes.txt";
    writeFile(text, "words");
    // Two panels: the first returns a text file, and the second returns an empty list, which
    // stands for a cancelled panel.
    scripted.interaction->openPanelAnswers = {{text}, {}};
    EXPECT_EQ(model->chooseContentImage(), std::nullopt);
    EXPECT_EQ(model->alertTitle(), "Could not use image");
    EXPECT_EQ(model->alertMessage(), "Choose a PNG, JPEG, GIF, WebP, SVG or ICO image.");
    // Cleared so that the check after the cancelled panel would notice a new alert.
    model->setShowingAlert(false);
    EXPECT_EQ(model->chooseContentImage(), std::nullopt);
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelMediaOnProject, savedDetailsGoIntoTheLibraryFileOnly) {
    SiteEntry a = entryNamed("a");
    a.featureImage = "/assets/sea.jpg";
    a.featureImageAlt = "Old";
    open({a}, "a");
    MediaAssetRecord details = record("New words", "Ann", "https://example.com");
    // The entry shows the same image, but its own description "Old" must stay. As the site is not
    // changed, there is nothing to save in the project file.
    model->saveMediaAsset(details);
    EXPECT_EQ(MediaLibraryStore::assets(folder), std::vector<MediaAssetRecord>{details});
    EXPECT_EQ(model->selectedEntry()->featureImageAlt, "Old");
    EXPECT_FALSE(model->isDirty());
    settle();
    // No file for this image was put into Assets, and the library lists it all the same, from its
    // record alone.
    EXPECT_EQ(model->mediaAssets(), std::vector<MediaAssetRecord>{details});

    writeFile(folder / "media.json", "{}");
    model->saveMediaAsset(details);
    EXPECT_EQ(model->alertTitle(), "Could not save media details");
    // A library file that cannot be read is left exactly as it is; writing a fresh one would lose
    // whatever it holds.
    EXPECT_EQ(readFile(folder / "media.json"), "{}");
}

// Serves PNG bytes under /img/, slowly under /slow/, and fails everything else.
class ImageServer {
public:
    // Atomic, because the test sets it while a handler reads it on a server thread. It is declared
    // before the server and so outlives it.
    std::atomic<bool> released = false;
    testing::LocalWebServer server{[this](httplib::Server& routes) {
        routes.Get(R"(/img/.*)", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngBytes, "image/png");
        });
        // Holds the answer back until the test releases it, which leaves a definite gap for
        // changes while a copy is running.
        routes.Get(R"(/slow/.*)", [this](const httplib::Request&, httplib::Response& response) {
            while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            response.set_content(pngBytes, "image/png");
        });
    }};

    // The body of the destructor runs before the members are destroyed, so a handler still waiting
    // can finish before the server is taken down. A test that stops early therefore does not hang
    // here.
    ~ImageServer() { released = true; }
};

TEST_F(AppModelMediaOnProject, webImagesAreCopiedAndTheFailuresCounted) {
    ImageServer images;
    SiteEntry a = entryNamed("a");
    // One address that is answered and one that is not, so a single copy has both a success and a
    // failure to report.
    a.markdown = "![](" + images.server.url("/img/one.png") + ") ![](" + images.server.url("/missing.png") + ")";
    open({a}, "a");
    // Before a scan has found them, there is nothing to copy.
    model->copyExternalImagesIntoProject();
    EXPECT_FALSE(model->isWorking());
    refresh();
    ASSERT_EQ(model->mediaReport().externalImages.size(), 2u);

    model->copyExternalImagesIntoProject();
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workTitle(), "Copying web images");
    EXPECT_EQ(model->workDetail(), "Saving referenced images inside the site project…");
    // No progress value means that the amount of work done so far is not known when the copy
    // starts.
    EXPECT_EQ(model->workProgress(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));

    EXPECT_EQ(model->assetDownloadCount(), 1);
    EXPECT_EQ(model->assetFailures(), std::vector<std::string>{images.server.url("/missing.png")});
    // The entry's text now names the local file, so the site has to be saved and built again, even
    // though one of the images failed.
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->buildNeedsUpdate());
    EXPECT_EQ(model->alertTitle(), "Some images remain online");
    EXPECT_EQ(model->alertMessage(),
              "1 images were copied. 1 could not be downloaded and remain linked to their web addresses.");
    const std::string body = *stored("a").markdown;
    // The copied image's web address is gone from the text, while the failed one keeps its address
    // and still works online.
    EXPECT_EQ(body.find("/img/one.png"), std::string::npos);
    EXPECT_NE(body.find("/missing.png"), std::string::npos);
    // Copying starts a new scan by itself, after which only the failed address is left among the
    // external images.
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingMediaLibrary(); }));
    EXPECT_EQ(model->mediaReport().externalImages, std::vector<std::string>{images.server.url("/missing.png")});
}

TEST_F(AppModelMediaOnProject, editsMadeWhileImagesAreCopiedAreKept) {
    ImageServer images;
    SiteEntry a = entryNamed("a");
    a.markdown = "![](" + images.server.url("/slow/one.png") + ")";
    // The image is in "a" while "b" is selected, so the edit below changes a different entry from
    // the one the copy will rewrite.
    open({a, entryNamed("b")}, "b");
    refresh();

    model->copyExternalImagesIntoProject();
    // The download is still held back here, so the edit falls between the start of the copy and
    // its result.
    model->updateEntry([](SiteEntry& entry) { entry.title = "Edited meanwhile"; });
    images.released = true;
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));

    EXPECT_EQ(stored("b").title, "Edited meanwhile");
    // Both changes are in the site: the new addresses go into its current state and do not bring
    // back the state from when the copy began.
    EXPECT_EQ(stored("a").markdown->find("/slow/one.png"), std::string::npos);
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelMediaOnProject, aCopyThatEndsInAnotherProjectLeavesThatProjectAlone) {
    ImageServer images;
    SiteEntry a = entryNamed("a");
    a.markdown = "![](" + images.server.url("/slow/one.png") + ")";
    open({a}, "a");
    refresh();
    model->copyExternalImagesIntoProject();

    const fs::path other = temporary.path() / "Other.loomwright";
    const LoomwrightSite otherSite = testing::writeProject(other, testing::siteWith("Other", {entryNamed("z")}));
    // The window turns to another project while the download is held back, so the result arrives
    // when its own project is no longer open.
    model->setSite(otherSite);
    model->setProjectURL(other);
    images.released = true;
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));

    EXPECT_EQ(model->site(), otherSite);
    EXPECT_EQ(model->assetDownloadCount(), 0);
    EXPECT_FALSE(fs::exists(other / "Assets"));
    // The image does arrive, but in the folder of the project that asked for it; the count shown
    // in the window stays 0.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Assets"), fs::directory_iterator()), 1);
}

TEST_F(AppModelMediaOnProject, unusedImagesGoToTheTrashOnlyWhenStillUnused) {
    open({entryNamed("a")}, "a");
    addImages({"one.png", "two.png", "three.png"});
    refresh();
    // The trash works on the unused images of the last scan, so the list has to hold all three
    // before the first attempt.
    ASSERT_EQ(model->mediaReport().unusedLocalImages.size(), 3u);

    // Cancelled: nothing moves.
    scripted.interaction->alertAnswers = {{.button = 1}};
    model->moveUnusedImagesToTrash();
    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    EXPECT_EQ(scripted.interaction->alerts[0].message, "Move 3 unused images to Trash?");
    EXPECT_EQ(scripted.interaction->alerts[0].style, AlertRequest::Style::warning);
    EXPECT_EQ(scripted.interaction->alerts[0].informativeText,
              "Only images that are not referenced by the site, its content, topics or authors are included. The "
              "files can be recovered from Trash.");
    EXPECT_EQ(scripted.interaction->alerts[0].buttons, QStringList({"Move to Trash", "Cancel"}));
    settle();
    EXPECT_TRUE(scripted.workspace->trashed.empty());

    // The entry starts using one after the scan: that one stays, and the person is told.
    model->updateEntry([](SiteEntry& entry) { entry.markdown = "![](/assets/two.png)"; });
    scripted.interaction->alertAnswers = {{.button = 0}};
    model->moveUnusedImagesToTrash();
    settle();
    // The images are checked again against the current site when they are moved. The scan listed
    // three, but "two.png" has been used since and stays.
    EXPECT_EQ(scripted.workspace->trashed,
              (std::vector<fs::path>{folder / "Assets" / "one.png", folder / "Assets" / "three.png"}));
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Some images were kept");
    EXPECT_EQ(model->alertMessage(),
              "2 images were moved to the Trash. 1 other is used by the site again and was kept.");
    // The move starts another scan, and the next attempt takes its list of unused images from
    // that.
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingMediaLibrary(); }));

    // A move that fails is told, with the images kept in use.
    model->setShowingAlert(false);
    scripted.workspace->trashSucceeds = false;
    scripted.interaction->alertAnswers = {{.button = 0}};
    model->moveUnusedImagesToTrash();
    // Again two images: the scripted workspace only notes what it is asked to trash, so "one.png"
    // and "three.png" are still on disk.
    EXPECT_EQ(scripted.interaction->alerts.back().message, "Move 2 unused images to Trash?");
    settle();
    EXPECT_EQ(model->alertTitle(), "Could not remove images");
    // The message names the first file and counts the rest, here one more.
    EXPECT_EQ(model->alertMessage(), "“one.png” and 1 more could not be moved to the Trash.");
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingMediaLibrary(); }));

    model->setShowingAlert(false);
    // The last scan listed "one.png" and "three.png" as unused, and now the entry uses both.
    // "two.png" has just become unused, but it is not on that list, so nothing is left to move.
    model->updateEntry([](SiteEntry& entry) { entry.markdown = "![](/assets/one.png) ![](/assets/three.png)"; });
    scripted.interaction->alertAnswers = {{.button = 0}};
    model->moveUnusedImagesToTrash();
    settle();
    EXPECT_EQ(model->alertTitle(), "Some images were kept");
    EXPECT_EQ(model->alertMessage(),
              "No images were moved to the Trash: the site uses them again.");
}

TEST_F(AppModelMediaOnProject, theDesktopTrashReceivesTheFilesAndTheRecordsStay) {
    // A trash of its own: the freedesktop home trash lives in the data folder.
    QTemporaryDir data;
    // Kept so that it can be put back, since the environment is shared by the whole process. A
    // variable that is not set gives a null array, which differs from an empty value.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Has to be set before anything is moved, or the file would land in the real trash of whoever
    // runs the tests.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    AppServices services = scripted.services();
    services.workspace = std::make_shared<DesktopWorkspace>();
    // The model receives its services when it is created, so it must be built anew to use the
    // desktop workspace. Alerts are still answered by the script.
    model = std::make_unique<AppModel>(services);

    open({entryNamed("a")}, "a");
    addImages({"spare.png"});
    MediaLibraryStore::record({.sitePath = "/assets/spare.png", .altText = "Spare"}, folder);
    refresh();
    scripted.interaction->alertAnswers = {{.button = 0}};
    model->moveUnusedImagesToTrash();
    // A single image gets the singular wording.
    EXPECT_EQ(scripted.interaction->alerts.back().message, "Move 1 unused image to Trash?");
    settle();
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingMediaLibrary(); }));

    EXPECT_FALSE(model->showingAlert()) << model->alertMessage();
    EXPECT_FALSE(fs::exists(folder / "Assets" / "spare.png"));
    EXPECT_EQ(readFile(fs::path(data.path().toStdString()) / "Trash" / "files" / "spare.png"), pngBytes);
    // The freedesktop layout keeps the file under "files" and a note about where it came from
    // under "info", which a file manager needs to restore it.
    EXPECT_TRUE(fs::exists(fs::path(data.path().toStdString()) / "Trash" / "info" / "spare.png.trashinfo"));
    ASSERT_EQ(model->mediaAssets().size(), 1u);  // its record is still listed
    EXPECT_EQ(model->mediaAssets()[0].altText, "Spare");
    // The record alone does not make the image unused: the report counts files, and this one is
    // gone.
    EXPECT_TRUE(model->mediaReport().unusedLocalImages.empty());

    // Setting an empty value is not the same as having none, so a variable that did not exist
    // before is removed instead.
    if (previous.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", previous);
}

}  // namespace
}  // namespace loomwright
