/*
 * Compares the image files in a project's Assets folder with the images a site refers to, and
 * checks the three lists that result: files nobody uses, local references without a file, and
 * images on other hosts. Each test fills a temporary project folder, describes a site in memory
 * and then calls SiteContentManager::mediaReport with both. The folder on disk is called Assets,
 * while references and report entries are written with /assets/. Names and existence decide the
 * outcome in these tests, so the images need no real image data.
 */
#include "core/content/SiteMediaReport.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/content/SiteContentManager.h"
#include "core/support/AtomicFile.h"
#include "support/TestSupport.h"

namespace loomwright {

// Failing comparisons show the three lists instead of bytes.
void PrintTo(const SiteMediaReport& report, std::ostream* out) {
    *out << "unused " << ::testing::PrintToString(report.unusedLocalImages) << ", missing "
         << ::testing::PrintToString(report.missingLocalImages) << ", external "
         << ::testing::PrintToString(report.externalImages);
}

namespace {

using testing::TemporaryFolder;
using testing::writeFile;
using Paths = std::vector<std::string>;

void addImages(const TemporaryFolder& project, const std::vector<std::string>& names) {
    // The folder is created even for an empty list of names, and an existing folder is no error.
    std::filesystem::create_directories(project / "Assets");
    for (const auto& name : names) writeFile(project.path() / "Assets" / name, "image bytes");
}

SiteEntry entry(std::string id, std::optional<std::string> markdown, std::string html = "") {
    SiteEntry result;
    // The id is copied first, since the next line moves the string into the slug.
    result.id = id;
    result.slug = std::move(id);
    result.markdown = std::move(markdown);
    result.html = std::move(html);
    return result;
}

TEST(SiteMediaReportTest, SortsEveryKindOfReferenceIntoTheThreeLists) {
    TemporaryFolder project;
    // notes.txt is no image and must not appear in the report, although nothing refers to it.
    // zebra.PNG does appear as unused, so the upper-case extension is recognised.
    addImages(project, {"used.png", "unused.jpg", "site-logo.png", "notes.txt", "draft-only.png",
                        "disabled-section.png", "a b.png", "author.webp", "topic.gif", "tag.svg",
                        "before.png", "block.png", "section.png", "zebra.PNG"});

    LoomwrightSite site;
    site.logoURL = "/assets/site-logo.png";
    site.iconURL = "https://cdn.example.com/icon.ico";
    site.topics = std::vector<SiteTag>{{.id = "t", .featureImage = "/assets/topic.gif"}};
    // The query is cut off before the name is compared, so "tag.svg?v=2" counts as use of tag.svg.
    // In the next line, white space around the address, the no-break space included, is removed in
    // the same way.
    site.tags = {{.id = "g", .featureImage = "/assets/tag.svg?v=2"}};
    site.authors = {{.id = "a", .profileImage = " \n/assets/author.webp\u00A0"}};
    site.reusableBlocks = std::vector<SiteReusableBlock>{{.id = "b", .markdown = "![](/assets/block.png)"}};
    // The section s3 is disabled, so its images count for nothing: disabled-section.png is
    // reported as unused, and gone-disabled.png is not reported as missing.
    site.globalSections = std::vector<SiteGlobalSection>{
        {.id = "s1", .placement = SiteGlobalSectionPlacement::beforeEntry, .markdown = "![](/assets/before.png)",
         .isEnabled = true},
        {.id = "s2", .placement = SiteGlobalSectionPlacement::footer, .markdown = "{{block:b}} ![](/assets/section.png)",
         .isEnabled = true},
        {.id = "s3", .placement = SiteGlobalSectionPlacement::afterEntry,
         .markdown = "![](/assets/disabled-section.png) ![](/assets/gone-disabled.png)", .isEnabled = false},
    };

    // Status and visibility do not matter for use. This entry is a draft for members only, and its
    // images still count.
    SiteEntry draft = entry("draft", "![x](/assets/draft-only.png)\n\n![web](https://img.example.com/p.jpg)");
    draft.status = SiteEntryStatus::draft;
    draft.visibility = "members";
    draft.featureImage = "/assets/used.png";
    // The escape %20 is decoded, so this refers to the file "a b.png". The remote p.jpg also
    // appears in the draft above and is listed only once.
    SiteEntry imported = entry("imported", std::nullopt,
                               "<p><img src=\"/assets/a%20b.png\"><img src=\"https://img.example.com/p.jpg\"></p>");
    // References by ftp, relative paths, data addresses and empty or absent sources land in none
    // of the lists. The first image loses its query and fragment and is reported as
    // /assets/missing.png, and the last one loses its final slash.
    SiteEntry mixed = entry("mixed",
                            "<img src=\"/assets/missing.png?v=3#top\">\n\n"
                            "![](ftp://files.example.com/a.png) ![](images/relative.png) "
                            "![](data:image/png;base64,AAAA) ![](HTTP://Upper.example.com/x.png)\n\n"
                            "<img src=\"  \"> <img alt=\"no source\"> <img src=\"/assets//nested/deep.png/\">");
    mixed.featureImage = "https://img.example.com/cover.jpg";
    site.entries = {draft, imported, mixed};

    // Each list is sorted by character value: upper-case HTTP comes before https, and the second
    // slash in "/assets//nested" comes before the m of missing.png.
    const SiteMediaReport expected{
        .unusedLocalImages = {"/assets/disabled-section.png", "/assets/unused.jpg", "/assets/zebra.PNG"},
        .missingLocalImages = {"/assets//nested/deep.png", "/assets/missing.png"},  // inner slashes stay
        .externalImages = {"HTTP://Upper.example.com/x.png", "https://cdn.example.com/icon.ico",
                           "https://img.example.com/cover.jpg", "https://img.example.com/p.jpg"},
    };
    EXPECT_EQ(SiteContentManager::mediaReport(site, project.path()), expected);
}

// tag.png is in use in every row. topic.png is in use only where a topic names it, and a missing
// list of topics gives the same result as an empty one.
TEST(SiteMediaReportTest, TagImagesCountWhetherOrNotTheSiteHasTopics) {
    TemporaryFolder project;
    addImages(project, {"topic.png", "tag.png"});
    const struct {
        std::string_view name;
        std::optional<std::vector<SiteTag>> topics;
        Paths expectedUnused;
    } rows[] = {
        {"tags are the topics", std::nullopt, {"/assets/topic.png"}},
        {"topics and tags", std::vector<SiteTag>{{.id = "t", .featureImage = "/assets/topic.png"}}, {}},
        {"no topics yet", std::vector<SiteTag>{}, {"/assets/topic.png"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site;
        site.topics = row.topics;
        site.tags = {{.id = "g", .featureImage = "/assets/tag.png"}};
        EXPECT_EQ(SiteContentManager::mediaReport(site, project.path()).unusedLocalImages, row.expectedUnused);
    }
}

// Head code, footer code, and the active theme's CSS, templates and asset files are all searched
// for names. The forms "/assets/", "../assets/" and "assets/" all count, as does a name followed
// by a query.
TEST(SiteMediaReportTest, ImagesNamedInPublishedCodeAreInUse) {
    TemporaryFolder project;
    addImages(project, {"bg.png", "head.png", "foot.jpg", "card.webp", "font-face.svg", "inactive.png", "unused.png",
                        "myassets.png"});
    LoomwrightSite site;
    site.customHeadCode = "<link rel=\"icon\" href=\"/assets/head.png?v=2\">";
    site.customFooterCode = "<img src='../assets/foot.jpg'>";
    SiteCustomTheme active{.id = "on", .name = "On"};
    // The second address contains the letters "assets/" followed by the name of an existing file,
    // but the folder there is myassets, so myassets.png stays unused.
    active.customCSS = "body { background: url(/assets/bg.png); } .x { background: url(myassets/myassets.png); }";
    active.templates = SiteThemeTemplates{.header = "", .feedItem = "<img src=\"assets/card.webp\">", .article = "",
                                          .footer = ""};
    active.assets = std::vector<SiteThemeAsset>{{.id = {}, .filename = "theme.css",
                                                 .data = "@font-face { src: url(\"/assets/font-face.svg\"); }"}};
    SiteCustomTheme inactive{.id = "off", .name = "Off"};
    inactive.customCSS = "body { background: url(/assets/inactive.png); }";
    site.customThemes = std::vector<SiteCustomTheme>{active, inactive};
    // The id selects the theme whose code counts. inactive.png is named only in the CSS of the
    // other theme and is therefore unused.
    site.activeCustomThemeID = "on";

    const SiteMediaReport report = SiteContentManager::mediaReport(site, project.path());
    // Only the active theme counts, and a name must follow "assets/" as a whole segment.
    EXPECT_EQ(report.unusedLocalImages, (Paths{"/assets/inactive.png", "/assets/myassets.png", "/assets/unused.png"}));
    EXPECT_EQ(report.missingLocalImages, Paths{});
}

TEST(SiteMediaReportTest, NamesCompareExactlyWhileExistenceFollowsTheFileSystem) {
    TemporaryFolder project;
    addImages(project, {"photo.jpg"});
    // Whether letter case matters depends on the volume that holds the temporary folder, so the
    // test asks the file system instead of assuming an answer from the platform.
    const bool volumeIgnoresCase = std::filesystem::exists(project / "Assets" / "PHOTO.JPG");

    LoomwrightSite site;
    site.entries = {entry("e", "![](/assets/Photo.JPG)")};
    const SiteMediaReport report = SiteContentManager::mediaReport(site, project.path());

    // Use is decided by exact spelling, so photo.jpg is unused on any volume. On a volume that
    // ignores case, Photo.JPG still finds the file, and the image is then unused without the
    // reference being missing.
    EXPECT_EQ(report.unusedLocalImages, Paths{"/assets/photo.jpg"});
    EXPECT_EQ(report.missingLocalImages, volumeIgnoresCase ? Paths{} : Paths{"/assets/Photo.JPG"});
}

TEST(SiteMediaReportTest, WithoutAnImageFolderEveryLocalReferenceIsMissing) {
    TemporaryFolder project;
    // A project without the folder is a normal state: an empty site gives an empty report, not an
    // error.
    EXPECT_EQ(SiteContentManager::mediaReport(LoomwrightSite{}, project.path()), SiteMediaReport{});

    LoomwrightSite site;
    site.logoURL = "/assets/site-logo.png";
    // one.png is referenced twice and must be listed once. The expected list also puts it ahead of
    // the logo, which shows sorting by name and not by the order of discovery.
    site.entries = {entry("e", "![](/assets/one.png) ![](/assets/one.png) ![](https://example.com/a.png)")};
    const SiteMediaReport expected{
        .missingLocalImages = {"/assets/one.png", "/assets/site-logo.png"},
        .externalImages = {"https://example.com/a.png"},
    };
    EXPECT_EQ(SiteContentManager::mediaReport(site, project.path()), expected);
}

TEST(SiteMediaReportTest, ReferencesCannotReachOutsideTheImageFolder) {
    TemporaryFolder project;
    addImages(project, {"inside.png"});
    // This file exists beside the Assets folder, exactly where "/assets/../outside.png" would
    // lead. The reference must still be reported as missing, spelled as it was written.
    writeFile(project / "outside.png", "image bytes");

    LoomwrightSite site;
    site.entries = {entry("e", "![](/assets/../outside.png) ![](/assets/inside.png)")};
    EXPECT_EQ(SiteContentManager::mediaReport(site, project.path()).missingLocalImages,
              Paths{"/assets/../outside.png"});
}

TEST(SiteMediaReportTest, AnImageFolderThatCannotBeListedThrows) {
    TemporaryFolder project;
    // A plain file now has the folder's name. Unlike an absent folder, which counts as having no
    // images, this must end in an exception.
    writeFile(project / "Assets", "a file where the folder belongs");
    try {
        SiteContentManager::mediaReport(LoomwrightSite{}, project.path());
        // This is reached only if the call returns normally. An exception of another type is not
        // caught below and fails the test as well.
        FAIL() << "expected FileSystemError";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.errorCase(), FileSystemError::Case::cannotRead);
    }
}

}  // namespace
}  // namespace loomwright
