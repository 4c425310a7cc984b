#include <filesystem>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/StockPhotoOperations.h"
#include "app/support/ModelOnProject.h"
#include "app/support/StockPhotoStandIns.h"
#include "core/media/MediaLibraryStore.h"
#include "core/media/PexelsClient.h"
#include "core/media/UnsplashClient.h"
#include "core/support/HTMLDocument.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::readFile;
using testing::StockPhotoStandIns;
using testing::waitUntil;

// The items join with "?" or, when the address already has a query, with "&". An existing
// utm_source is kept beside the new one, a fragment stays last, and text that is no address comes
// back unchanged.
TEST(AppModelStockPhotos, theReferralFormAppendsItsTwoItemsAfterTheAddresssOwn) {
    const struct {
        std::string address, expected;
    } rows[] = {
        {"https://unsplash.com/", "https://unsplash.com/?utm_source=brae_loomwright_cms&utm_medium=referral"},
        {"https://unsplash.com/@ada?ref=x&utm_source=other",
         "https://unsplash.com/@ada?ref=x&utm_source=other&utm_source=brae_loomwright_cms&utm_medium=referral"},
        {"https://unsplash.com/@ada#top", "https://unsplash.com/@ada?utm_source=brae_loomwright_cms&utm_medium=referral#top"},
        {"not an address", "not an address"},
    };
    for (const auto& row : rows) EXPECT_EQ(StockPhotoOperations::unsplashReferralURL(row.address), row.expected) << row.address;
}

class AppModelStockPhotosOnProject : public testing::ModelOnProject {
protected:
    void SetUp() override {
        // The service addresses must be in the environment before the setup is made from it on the
        // lines below.
        scripted.environment->variables["LOOMWRIGHT_UNSPLASH_API_URL"] = services.unsplashBase();
        scripted.environment->variables["LOOMWRIGHT_PEXELS_API_URL"] = services.pexelsBase();
        setup = StockPhotoSetup::from(*scripted.environment, scripted.clock);
        model->setUnsplashAccessKey("unsplash-key-0123456789");
        model->setPexelsAPIKey("pexels-key-0123456789");
        SiteEntry a = entryNamed("a");
        // A known body, so tests can tell an appended photo from an entry left alone.
        a.markdown = "Text\n\n";
        open({a}, "a");
    }

    // Waits until the photo's work has ended and the build it started, if any, too.
    void waitForTheWork() {
        // Two waits are needed: the first ends with the photo's own work, settling lets a build it
        // asked for begin, and the second ends with that build.
        ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
        settle();
        ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    }

    void useUnsplash(const UnsplashPhoto& photo) { StockPhotoOperations::useUnsplashPhoto(*model, photo, setup); }
    void usePexels(const PexelsPhoto& photo) { StockPhotoOperations::usePexelsPhoto(*model, photo, setup); }

    StockPhotoStandIns services;
    StockPhotoSetup setup;
};

TEST_F(AppModelStockPhotosOnProject, thePickerOpensOnlyWithAKeyThatIsNotBlank) {
    const struct {
        std::string unsplash, pexels;
        bool opens;
    } rows[] = {
        {"", "", false},
        {" \n\t", "\u00A0", false},
        {"", "p", true},
        {"u", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unsplash + "|" + row.pexels);
        // The model is shared by the rows, so the alert and picker left by the previous one are
        // cleared first.
        model->setShowingAlert(false);
        model->setShowingStockPhotos(false);
        // Starts from the destination that is not asked for, so a refused opening can be seen to
        // leave it alone and an accepted one to change it.
        model->setUnsplashDestination(AppModel::MediaDestination::featureImage);
        model->setUnsplashAccessKey(row.unsplash);
        model->setPexelsAPIKey(row.pexels);
        model->openStockPhotos(AppModel::MediaDestination::content);
        EXPECT_EQ(model->showingStockPhotos(), row.opens);
        EXPECT_EQ(model->showingAlert(), !row.opens);
        EXPECT_EQ(model->unsplashDestination(), row.opens ? AppModel::MediaDestination::content
                                                          : AppModel::MediaDestination::featureImage);
        if (!row.opens) {
            EXPECT_EQ(model->alertTitle(), "Connect a photo service first");
            EXPECT_EQ(model->alertMessage(), "Add an Unsplash Access Key or Pexels API Key in Settings.");
        }
    }
}

TEST_F(AppModelStockPhotosOnProject, anUnsplashPhotoIsStoredCreditedAndPutIntoTheBody) {
    model->openStockPhotos(AppModel::MediaDestination::content);
    useUnsplash(services.unsplashPhoto("sea1"));
    EXPECT_FALSE(model->showingStockPhotos());
    // Checked right after the call, which returns while the download is still going on; the picker
    // is already closed by then.
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workTitle(), "Adding Unsplash photo");
    EXPECT_EQ(model->workDetail(), "Downloading the selected image and preserving its credit…");
    waitForTheWork();

    EXPECT_FALSE(model->showingAlert()) << model->alertMessage();
    EXPECT_EQ(readFile(folder / "Assets" / "unsplash-sea1.jpg"), testing::stockJPEGBytes);
    const std::vector<MediaAssetRecord> records = MediaLibraryStore::assets(folder);
    ASSERT_EQ(records.size(), 1u);
    const MediaAssetRecord& record = records.front();
    EXPECT_EQ(record.sitePath, "/assets/unsplash-sea1.jpg");
    EXPECT_EQ(record.altText, "Alt of sea1");
    EXPECT_EQ(record.credit, "Ada Lens sea1");
    // The photographer's address already had "?ref=x", so the referral items follow it with "&".
    EXPECT_EQ(record.creditURL,
              "https://unsplash.example/@ada?ref=x&utm_source=brae_loomwright_cms&utm_medium=referral");
    EXPECT_EQ(record.sourceName, "Unsplash");
    EXPECT_EQ(record.sourceURL, "https://unsplash.com/?utm_source=brae_loomwright_cms&utm_medium=referral");
    EXPECT_EQ(record.importedAt, scripted.clock->time);

    // The image goes at the end of the existing body, in the same Markdown the model makes from
    // the stored record.
    EXPECT_EQ(stored("a").markdown, "Text\n\n" + AppModel::markdownImage(record) + "\n");
    EXPECT_TRUE(model->lastBuildReport().has_value());
    EXPECT_EQ(model->workTitle(), "");
    // The library is scanned in the background after the work ends, so both the asset count and
    // the loading flag have to be waited for.
    EXPECT_TRUE(waitUntil([&] { return model->mediaAssets().size() == 1 && !model->isLoadingMediaLibrary(); }));
    // The library's scan came after the photo went into the body: it is in use.
    EXPECT_TRUE(model->mediaReport().unusedLocalImages.empty());

    // The key went to the API only, never to the image address.
    for (const auto& request : services.server.received()) {
        // Paths below /photos/ belong to the API; any other request here is for the image itself
        // and must carry no Authorization header.
        const bool api = request.path.starts_with("/photos/");
        EXPECT_EQ(request.header("Authorization"), api ? "Client-ID unsplash-key-0123456789" : "") << request.path;
    }

    // The same photo again: the same file, its record renewed.
    scripted.clock->time += std::chrono::hours(1);
    useUnsplash(services.unsplashPhoto("sea1"));
    waitForTheWork();
    // The file name comes from the photo's identifier, so the second download lands on the same
    // file instead of adding another.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Assets"), fs::directory_iterator()), 1);
    ASSERT_EQ(MediaLibraryStore::assets(folder).size(), 1u);
    EXPECT_EQ(MediaLibraryStore::assets(folder).front().importedAt, scripted.clock->time);
}

TEST_F(AppModelStockPhotosOnProject, aPexelsPhotoCreditsThePhotosPageAndBecomesTheFeatureImage) {
    model->openStockPhotos(AppModel::MediaDestination::featureImage);
    usePexels(services.pexelsPhoto(101));
    EXPECT_EQ(model->workTitle(), "Adding Pexels photo");
    waitForTheWork();

    EXPECT_FALSE(model->showingAlert()) << model->alertMessage();
    const SiteEntry& entry = stored("a");
    EXPECT_EQ(entry.featureImage, "/assets/pexels-101.jpg");
    // The alternative text and the credit are copied into the entry's own fields, and the
    // addresses carry no referral items, unlike those for Unsplash.
    EXPECT_EQ(entry.featureImageAlt, "Alt of 101");
    EXPECT_EQ(entry.featureImageCredit, "Joey Farina 101");
    EXPECT_EQ(entry.featureImageCreditURL, "https://pexels.example/photo/101/");
    EXPECT_EQ(entry.featureImageSourceName, "Pexels");
    EXPECT_EQ(entry.featureImageSourceURL, "https://www.pexels.com/");
    // With the feature image as destination, the body must stay as it was.
    EXPECT_EQ(entry.markdown, "Text\n\n");
    // Pexels images are fetched without the key.
    for (const auto& request : services.server.received()) EXPECT_FALSE(request.hasHeader("Authorization"));
}

// A service whose reply links the credit to a script (for Unsplash with a trailing "//",
// which would turn the appended referral items into a comment): the published page names
// the photographer without a link, and links the service.
TEST_F(AppModelStockPhotosOnProject, aCreditAddressThatIsNoWebAddressIsNeverALinkOnThePage) {
    // The addresses differ in scheme and in letter case, so a check that compared only lower-case
    // "javascript:" would not be enough to pass.
    const std::string hostile[] = {"javascript:alert(document.cookie)//", "JavaScript:alert(1)",
                                   "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==", "file:///etc/passwd"};
    for (const std::string& address : hostile) {
        for (const bool unsplash : {true, false}) {
            SCOPED_TRACE(address + (unsplash ? " from Unsplash" : " from Pexels"));
            StockPhotoStandIns::Replies replies;
            replies.creditAddress = address;
            services.setReplies(replies);
            model->openStockPhotos(AppModel::MediaDestination::content);
            if (unsplash) {
                const auto found = UnsplashClient(model->unsplashAccessKey(), services.unsplashBase()).search("sea", 1);
                ASSERT_FALSE(found.empty());
                useUnsplash(found.front());
            } else {
                const auto found = PexelsClient(model->pexelsAPIKey(), services.pexelsBase()).search("sea", 1);
                ASSERT_FALSE(found.empty());
                usePexels(found.front());
            }
            waitForTheWork();
            ASSERT_FALSE(model->showingAlert()) << model->alertMessage();

            const std::string body = stored("a").markdown.value_or("");
            const std::string service = unsplash ? "Unsplash" : "Pexels";
            // The name must run straight into " on [", for example "*Photo by Ada Lens sea1 on
            // [Unsplash](", which leaves no room for a link around the photographer.
            EXPECT_NE(body.find("*Photo by " + std::string(unsplash ? "Ada Lens sea1" : "Joey Farina 101") + " on [" +
                                service + "]("),
                      std::string::npos)
                << body;
            // Reads the built page rather than the Markdown, since it is the rendered links that
            // count.
            const HTMLDocument page = HTMLDocument::parse(readFile(folder / "Build" / "entry-a" / "index.html"));
            std::vector<std::string> links;
            for (const HTMLNode& link : page.select(".content a"))
                if (const auto href = link.attribute("href")) links.emplace_back(*href);
            // The link to the service must be there; with no links at all the loop below would
            // pass without checking anything.
            ASSERT_FALSE(links.empty());
            for (const std::string& link : links) EXPECT_TRUE(link.starts_with("https://")) << link;

            // Empties the body of this photo, so the next round cannot find the credit of an
            // earlier one.
            model->updateEntry([](SiteEntry& entry) { entry.markdown = "Text\n\n"; });
        }
    }
}

TEST_F(AppModelStockPhotosOnProject, aFailedDownloadStoresNothingAndSaysWhy) {
    // Each row has one reason to fail: the refused ones send proper image bytes with an error
    // status, the others send a page with status 200.
    const struct {
        std::string name;
        int status;
        std::string bytes;
        bool pexels;
        std::string title;
    } rows[] = {
        {"refused", 403, testing::stockJPEGBytes, false, "Could not add Unsplash photo"},
        {"not an image", 200, "<html>a page</html>", false, "Could not add Unsplash photo"},
        {"not an image", 200, "<html>a page</html>", true, "Could not add Pexels photo"},
        {"refused", 404, testing::stockJPEGBytes, true, "Could not add Pexels photo"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name + (row.pexels ? " on Pexels" : " on Unsplash"));
        services.setReplies({.downloadStatus = row.status, .imageBytes = row.bytes});
        // The alert of the previous row would otherwise end the wait below at once, before this
        // row's download had failed.
        model->setShowingAlert(false);
        if (row.pexels)
            usePexels(services.pexelsPhoto(101));
        else
            useUnsplash(services.unsplashPhoto("sea1"));
        ASSERT_TRUE(waitUntil([&] { return model->showingAlert(); }));
        EXPECT_EQ(model->alertTitle(), row.title);
        EXPECT_FALSE(model->alertMessage().empty());
        EXPECT_FALSE(model->isWorking());
        EXPECT_EQ(model->workTitle(), "");
        // Not even the folder may exist: a failure has to come before anything is written, for
        // this row and those before it.
        EXPECT_FALSE(fs::exists(folder / "Assets"));
        EXPECT_FALSE(fs::exists(folder / "media.json"));
        EXPECT_EQ(stored("a").markdown, "Text\n\n");
    }
}

TEST_F(AppModelStockPhotosOnProject, aDownloadAddressOnAnotherHostNeverReceivesTheKey) {
    // A second server on its own address; only the download location points there, while the rest
    // of the photo still belongs to the first.
    StockPhotoStandIns elsewhere;
    UnsplashPhoto photo = services.unsplashPhoto("sea1");
    photo.links.downloadLocation = elsewhere.server.url("/photos/sea1/download");
    useUnsplash(photo);
    ASSERT_TRUE(waitUntil([&] { return model->showingAlert(); }));
    EXPECT_EQ(model->alertTitle(), "Could not add Unsplash photo");
    // No request may arrive at all, not merely one without the key, so the address has to be
    // refused before it is contacted.
    EXPECT_TRUE(elsewhere.server.received().empty());
    EXPECT_FALSE(fs::exists(folder / "Assets"));
}

TEST_F(AppModelStockPhotosOnProject, anUnwritableLibraryKeepsTheStoredFileOutOfTheEntry) {
    // Makes writing the library fail at a point where the image is already stored, because the
    // file is written before its record.
    fs::create_directories(folder / "media.json");  // a folder where the file belongs
    useUnsplash(services.unsplashPhoto("sea1"));
    ASSERT_TRUE(waitUntil([&] { return model->showingAlert(); }));
    EXPECT_EQ(model->alertTitle(), "Could not add Unsplash photo");
    EXPECT_FALSE(model->isWorking());
    // The stored file is not removed after the failure, but the body stays unchanged: a photo
    // enters the entry only once its record is written.
    EXPECT_TRUE(fs::exists(folder / "Assets" / "unsplash-sea1.jpg"));
    EXPECT_EQ(stored("a").markdown, "Text\n\n");
}

TEST_F(AppModelStockPhotosOnProject, aPhotoThatArrivesAfterTheWindowMovedOnIsKeptInItsOwnProjectOnly) {
    // Holding the image keeps the download unfinished until the other project is open; without it
    // the photo could arrive too early and the test would show nothing.
    services.holdImages = true;
    model->openStockPhotos(AppModel::MediaDestination::content);
    useUnsplash(services.unsplashPhoto("sea1"));

    const fs::path other = temporary.path() / "Other.loomwright";
    SiteEntry z = entryNamed("z");
    z.markdown = "Other\n\n";
    testing::writeProject(other, testing::siteWith("Other", {z}));
    testing::openAndSettle(*model, other);
    select("z");
    // Released only now, with entry "z" selected, which is where a photo would end up if the model
    // used the current selection on arrival.
    services.holdImages = false;
    // Waits for the library file of the first project, because it is written after the image and
    // so marks the end of the storing.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(folder / "media.json"); }));
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    settle();

    EXPECT_FALSE(model->showingAlert()) << model->alertMessage();
    EXPECT_TRUE(fs::exists(folder / "Assets" / "unsplash-sea1.jpg"));
    ASSERT_EQ(MediaLibraryStore::assets(folder).size(), 1u);
    // Neither the entry open now nor the folder of its project may receive anything from the photo
    // started elsewhere.
    EXPECT_EQ(stored("z").markdown, "Other\n\n");
    EXPECT_FALSE(fs::exists(other / "Assets"));
    EXPECT_FALSE(fs::exists(other / "media.json"));
}

TEST_F(AppModelStockPhotosOnProject, aPhotoWhoseWindowClosedIsStillStored) {
    services.holdImages = true;
    useUnsplash(services.unsplashPhoto("sea1"));
    // Destroys the model while the download is held, so the storing has to finish without it. From
    // here on only the file system can be asked, since the fixture's helpers read the model.
    model.reset();
    services.holdImages = false;
    ASSERT_TRUE(waitUntil([&] { return fs::exists(folder / "media.json"); }));
    EXPECT_TRUE(fs::exists(folder / "Assets" / "unsplash-sea1.jpg"));
}

}  // namespace
}  // namespace loomwright
