/*
 * Checks how image tags in generated HTML gain lazy loading and srcset candidates, and how the
 * images shown on one page are copied for a preview. The text tests pass a small hand-built
 * catalog to enhancingImages and compare whole strings, which pins attribute order and spacing as
 * well. The folder tests build real trees in temporary folders, run enhanceGeneratedImages or
 * synchronizeEntryAssets over them, then read back the files, the catalog and the count of files
 * written. Cancellation is tested with a source that was stopped before the call.
 */
#include "core/generator/StaticSiteGenerator+Images.h"

#include <stop_token>
#include <string>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "core/support/AtomicFile.h"
#include "core/support/Cancellation.h"
#include "core/support/HTMLDocument.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using StaticSiteGenerator::ImageCatalog;
using StaticSiteGenerator::ResponsiveAsset;
using testing::TemporaryFolder;
using testing::readFile;
using testing::writeFile;

// Both constants begin with a space because they are appended straight after what the tag already
// holds. A self-closing tag keeps its space before the slash, so its expected text has two spaces
// in a row.
constexpr std::string_view lazy = " loading=\"lazy\" decoding=\"async\"";
constexpr std::string_view sizes = " sizes=\"(max-width: 760px) 100vw, (max-width: 1200px) 75vw, 1200px\"";

// Keys are paths below the assets folder, while variant names carry no folder: "photos/inner.png"
// lists "inner-640.png", and the folder is put in front again from the tag's own src.
ImageCatalog sampleCatalog() {
    ImageCatalog catalog;
    catalog.assets["photo.jpg"] = {.originalWidth = 2400,
                                   .variants = {{"photo-640.jpg", 640}, {"photo-1280.jpg", 1280},
                                                {"photo-1920.jpg", 1920}}};
    catalog.assets["mid.png"] = {.originalWidth = 1000, .variants = {{"mid-640.png", 640}}};
    catalog.assets["photos/inner.png"] = {.originalWidth = 1000, .variants = {{"inner-640.png", 640}}};
    return catalog;
}

TEST(StaticSiteGeneratorImagesTest, EnhancingImagesAddsLoadingAndCandidates) {
    // The original leads the set with its own width, and the copies follow in catalog order rather
    // than sorted by width.
    const std::string fullSet = " srcset=\"/assets/photo.jpg 2400w, /assets/photo-640.jpg 640w, "
                                "/assets/photo-1280.jpg 1280w, /assets/photo-1920.jpg 1920w\"" +
                                std::string(sizes);
    // A tag that matches nothing in the catalog still gets the loading pair; srcset and sizes need
    // a match on the whole path below assets. That is why "/assets/photos/mid.png" gains no
    // candidates although "mid.png" is catalogued. An existing loading attribute holds back
    // decoding too, as the two are added together, while an existing srcset holds back just srcset
    // and sizes.
    const struct {
        const char* name;
        std::string html;
        std::string expected;
    } rows[] = {
        {"catalogued image", R"(<p><img src="/assets/photo.jpg" alt="A"></p>)",
         R"(<p><img src="/assets/photo.jpg" alt="A")" + std::string(lazy) + fullSet + "></p>"},
        {"relative folder kept for the copies", R"(<img src="../../assets/mid.png">)",
         R"(<img src="../../assets/mid.png")" + std::string(lazy) +
             R"( srcset="../../assets/mid.png 1000w, ../../assets/mid-640.png 640w")" + std::string(sizes) + ">"},
        {"self-closing", R"(<img src="/assets/mid.png" />)",
         R"(<img src="/assets/mid.png" )" + std::string(lazy) +
             R"( srcset="/assets/mid.png 1000w, /assets/mid-640.png 640w")" + std::string(sizes) + "/>"},
        {"in a folder of assets", R"(<img src="../assets/photos/inner.png">)",
         R"(<img src="../assets/photos/inner.png")" + std::string(lazy) +
             R"( srcset="../assets/photos/inner.png 1000w, ../assets/photos/inner-640.png 640w")" + std::string(sizes) +
             ">"},
        {"a folder's image of a name catalogued at the top", R"(<img src="/assets/photos/mid.png">)",
         R"(<img src="/assets/photos/mid.png")" + std::string(lazy) + ">"},
        {"not catalogued", R"(<img src="/assets/small.jpg">)",
         R"(<img src="/assets/small.jpg")" + std::string(lazy) + ">"},
        {"remote image of a catalogued name", R"(<img src="https://example.com/photo.jpg">)",
         R"(<img src="https://example.com/photo.jpg")" + std::string(lazy) + ">"},
        {"own loading kept, no decoding added", R"(<img loading="eager" src="/assets/small.jpg">)",
         R"(<img loading="eager" src="/assets/small.jpg">)"},
        {"own srcset kept", R"(<img src="/assets/photo.jpg" srcset="x.jpg 1x">)",
         R"(<img src="/assets/photo.jpg" srcset="x.jpg 1x")" + std::string(lazy) + ">"},
        {"capitals", R"(<IMG SRC="/assets/small.jpg">)", R"(<IMG SRC="/assets/small.jpg")" + std::string(lazy) + ">"},
        {"single quotes never match", R"(<img src='/assets/photo.jpg'>)", R"(<img src='/assets/photo.jpg'>)"},
        {"no image", "<p>text</p>", "<p>text</p>"},
        {"several", R"(<img src="a.png"><img src="b.png">)",
         R"(<img src="a.png")" + std::string(lazy) + R"(><img src="b.png")" + std::string(lazy) + ">"},
    };
    const ImageCatalog catalog = sampleCatalog();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StaticSiteGenerator::enhancingImages(row.html, catalog), row.expected);
    }
}

// Parsing the result shows that the inserted quotes and spaces really form separate attributes,
// which a comparison of strings cannot prove.
TEST(StaticSiteGeneratorImagesTest, EnhancedTagsParseAsTheAttributesMeant) {
    const std::string html = StaticSiteGenerator::enhancingImages(
        R"(<html><body><img src="/assets/photo.jpg" alt="x"></body></html>)", sampleCatalog());
    const HTMLDocument document = HTMLDocument::parse(html);
    const auto images = document.select("img");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].attribute("loading"), "lazy");
    EXPECT_EQ(images[0].attribute("decoding"), "async");
    EXPECT_EQ(images[0].attribute("srcset"),
              "/assets/photo.jpg 2400w, /assets/photo-640.jpg 640w, /assets/photo-1280.jpg 1280w, "
              "/assets/photo-1920.jpg 1920w");
}

// The stop is already requested in both calls. The first throws at its tag, while the second
// returns its text because it holds no tag, so the check belongs to the handling of a tag and not
// to the start of the call.
TEST(StaticSiteGeneratorImagesTest, CancellationIsCheckedAtEachTag) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(StaticSiteGenerator::enhancingImages(R"(<img src="a.png">)", {}, stop.get_token()),
                 CancellationError);
    EXPECT_EQ(StaticSiteGenerator::enhancingImages("<p>no tags</p>", {}, stop.get_token()), "<p>no tags</p>");
}

TEST(StaticSiteGeneratorImagesTest, EveryHTMLFileBelowTheFolderIsRewritten) {
    TemporaryFolder site;
    TemporaryFolder outside;
    const std::string tag = R"(<img src="/assets/x.png">)";
    const std::string enhanced = R"(<img src="/assets/x.png")" + std::string(lazy) + ">";
    writeFile(site / "index.html", tag);
    // The extension is compared without regard to case, but "notes.htm" below shows that it must
    // be html in full.
    writeFile(site / "posts/hello/index.HTML", tag);
    writeFile(site / ".hidden/page.html", tag);
    writeFile(site / "assets/site.css", tag);
    writeFile(site / "notes.htm", tag);
    writeFile(outside / "linked.html", tag);
    // A page reached through a link belongs to someone else's folder, so its target must keep the
    // plain tag.
    fs::create_symlink(outside / "linked.html", site / "linked.html");

    // With an empty catalog only the loading pair can be added, so one expected string fits all
    // the rewritten pages.
    StaticSiteGenerator::enhanceGeneratedImages(site.path(), {});

    for (const char* page : {"index.html", "posts/hello/index.HTML", ".hidden/page.html"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(readFile(site / page), enhanced);
    }
    for (const fs::path& untouched : {site / "assets/site.css", site / "notes.htm", outside / "linked.html"}) {
        SCOPED_TRACE(untouched.string());
        EXPECT_EQ(readFile(untouched), tag);
    }

    // A lone 0xE9 byte is not valid UTF-8. Such a page has to stop the run with an error instead
    // of being passed over.
    writeFile(site / "zz-latin1.html", "caf\xE9");
    EXPECT_THROW(StaticSiteGenerator::enhanceGeneratedImages(site.path(), {}), FileSystemError);
    std::stop_source stop;
    stop.request_stop();
    // The unreadable page is still in the folder, so this also shows that a requested stop is
    // noticed before that page's error can come up.
    EXPECT_THROW(StaticSiteGenerator::enhanceGeneratedImages(site.path(), {}, stop.get_token()), CancellationError);
}

std::string encodedJPEG(int width, int height) {
    VIPS_INIT("tests");
    void* bytes = nullptr;
    std::size_t size = 0;
    // libvips allocates the buffer and leaves it to the caller, so the bytes are copied into a
    // string before g_free releases them.
    vips::VImage::gaussnoise(width, height).cast(VIPS_FORMAT_UCHAR).write_to_buffer(".jpg", &bytes, &size);
    std::string encoded(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return encoded;
}

TEST(StaticSiteGeneratorImagesTest, EntryAssetsCopiesOnlyWhatThePageShowsOnce) {
    TemporaryFolder project;
    TemporaryFolder outside;
    writeFile(project / "Assets/photo.jpg", encodedJPEG(1000, 700));
    writeFile(project / "Assets/small.jpg", encodedJPEG(300, 200));
    writeFile(project / "Assets/unused.jpg", encodedJPEG(300, 200));
    fs::create_directories(project / "Assets/folder.jpg");
    writeFile(project / "Assets/photos/inner.jpg", encodedJPEG(1000, 700));
    writeFile(outside / "secret.jpg", encodedJPEG(900, 900));
    fs::create_symlink(outside / "secret.jpg", project / "Assets/secret.jpg");
    fs::create_symlink(outside.path(), project / "Assets/linked");
    // Repeats, a relative path and a self-closing tag all lead to photo.jpg, which must be copied
    // and counted once. The remote and data sources end in "unused.jpg", a file that does exist in
    // Assets, so matching by last name alone would copy it. The rest name a missing file, a
    // folder, the parent folder, a link, and a file behind a linked folder.
    const std::string page =
        R"(<img src="/assets/photo.jpg"><img src="../assets/photo.jpg"><img src="/assets/photo.jpg" />)"
        R"(<img src="/assets/small.jpg"><img src="https://example.com/unused.jpg"><img src="data:unused.jpg">)"
        R"(<img src="/assets/missing.jpg"><img src="/assets/folder.jpg"><img src="/assets/..">)"
        R"(<img src="/assets/secret.jpg"><img src="../assets/photos/inner.jpg"><img src="/assets/linked/secret.jpg">)"
        R"(<img src="/assets/photos/../photo.jpg">)";
    TemporaryFolder preview;
    std::int64_t filesWritten = 0;

    const ImageCatalog catalog =
        StaticSiteGenerator::synchronizeEntryAssets(page, project.path(), preview.path(), filesWritten);

    ImageCatalog expected;
    // A width of 1000 leaves 640 as the one smaller size. small.jpg is copied too, but at 300
    // pixels it has no scaled copy and therefore no entry here.
    expected.assets["photo.jpg"] = {.originalWidth = 1000, .variants = {{"photo-640.jpg", 640}}};
    expected.assets["photos/inner.jpg"] = {.originalWidth = 1000, .variants = {{"inner-640.jpg", 640}}};
    EXPECT_EQ(catalog.assets, expected.assets);
    EXPECT_EQ(catalog.warnings.size(), 1u);  // the link
    // Two files each for photo.jpg and photos/inner.jpg, the original and its 640 copy, plus
    // small.jpg alone.
    EXPECT_EQ(filesWritten, 5);
    for (const char* name : {"photo.jpg", "photo-640.jpg", "small.jpg", "photos/inner.jpg", "photos/inner-640.jpg"}) {
        EXPECT_TRUE(fs::exists(preview / "assets" / name)) << name;
    }
    for (const char* name : {"unused.jpg", "secret.jpg", "folder.jpg", "linked"}) {
        EXPECT_FALSE(fs::exists(preview / "assets" / name)) << name;
    }

    // The preview keeps what is already current.
    filesWritten = 0;
    // The catalog has to come back complete although nothing is written, since the page's tags
    // still need the candidates.
    EXPECT_EQ(StaticSiteGenerator::synchronizeEntryAssets(page, project.path(), preview.path(), filesWritten).assets,
              expected.assets);
    EXPECT_EQ(filesWritten, 0);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(StaticSiteGenerator::synchronizeEntryAssets(page, project.path(), preview.path(), filesWritten,
                                                             stop.get_token()),
                 CancellationError);
}

// Without an Assets folder the result equals a fresh catalog, so there is no warning either, and
// no empty assets folder appears in the preview.
TEST(StaticSiteGeneratorImagesTest, EntryAssetsWithoutAssetsFolderDoNothing) {
    TemporaryFolder project;
    TemporaryFolder preview;
    std::int64_t filesWritten = 0;
    EXPECT_EQ(StaticSiteGenerator::synchronizeEntryAssets(R"(<img src="/assets/photo.jpg">)", project.path(),
                                                          preview.path(), filesWritten),
              ImageCatalog{});
    EXPECT_FALSE(fs::exists(preview / "assets"));
    EXPECT_EQ(filesWritten, 0);
}

}  // namespace
}  // namespace loomwright
