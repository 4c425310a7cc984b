/*
 * Checks the steps that put a site's files on disk: naming scaled image copies, refusing
 * unsuitable paths and names, writing pages, and copying project assets and theme files. Images
 * are encoded by libvips from noise, so the copies made from them can be opened and measured. The
 * asset tests give copyLocalAssets a project, an output folder and the folder of an earlier build,
 * then compare the returned catalog, the running count of files written and the names on disk.
 * Whether a scaled copy was reused or encoded again is told by a mark appended to the earlier one.
 */
#include "core/generator/StaticSiteGenerator+OutputFiles.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vips/vips8>

#include "core/support/AtomicFile.h"
#include "core/support/Cancellation.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using StaticSiteGenerator::ImageCatalog;
using StaticSiteGenerator::ResponsiveAsset;
using testing::TemporaryFolder;
using testing::readFile;
using testing::writeFile;

// The suffix picks the encoder and has nothing to do with the name the bytes are later stored
// under, which lets a test keep WebP data in a file without an extension. The buffer belongs to
// the caller, so it is copied and then released with g_free.
std::string encodedImage(int width, int height, const char* suffix = ".jpg") {
    VIPS_INIT("tests");
    const vips::VImage image = vips::VImage::gaussnoise(width, height).cast(VIPS_FORMAT_UCHAR);
    void* bytes = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(suffix, &bytes, &size);
    std::string encoded(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return encoded;
}

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// libvips chooses its loader by the file's content, so this also works for names such as
// "photo-640." and throws if the file is no readable image.
PixelSize pixelSize(const fs::path& file) {
    const vips::VImage image = vips::VImage::new_from_file(file.c_str());
    return {image.width(), image.height()};
}

// A moment long past: a file carrying it was copied, not made during the test.
const fs::file_time_type longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10);

void makeOld(const fs::path& file) {
    fs::last_write_time(file, longAgo);
}

// Exact equality works because both sides come from the one constant, computed once at start-up.
// It relies on a file system that stores times as finely as the clock gives them.
bool isOld(const fs::path& file) {
    return fs::last_write_time(file) == longAgo;
}

// Marks a scaled copy without touching its modification time, the stamp by which a later
// build knows it for the image's own: a copy taken again carries the mark, one made anew
// does not.
void mark(const fs::path& file) {
    // Read before the append, because writing moves the modification time.
    const fs::file_time_type time = fs::last_write_time(file);
    // The temporary stream is flushed and closed at the end of this statement. Kept open in a
    // variable, it could write after the time is restored and move it again.
    std::ofstream(file, std::ios::app | std::ios::binary) << "mark";
    fs::last_write_time(file, time);
}

bool isMarked(const fs::path& file) {
    return AtomicFile::read(file).ends_with("mark");
}

// The names directly in a folder, sorted; hidden scratch files would show up here.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Builds an expected catalog entry: asset(1000, "mid", "png", {640}) has an original width of 1000
// and one variant, "mid-640.png" at 640. The widths must be given in the order the catalog lists
// them. An empty extension leaves the dot at the end, as in "photo-640.".
ResponsiveAsset asset(int originalWidth, std::string_view base, std::string_view extension,
                      std::vector<int> widths) {
    ResponsiveAsset result{.originalWidth = originalWidth};
    for (const int width : widths) {
        result.variants.push_back(
            {.filename = std::string(base) + "-" + std::to_string(width) + "." + std::string(extension),
             .width = width});
    }
    return result;
}

TEST(StaticSiteGeneratorOutputFilesTest, NamesOfScaledCopies) {
    // The width goes in front of the last dot, so "archive.tar.gz" keeps "archive.tar" as its
    // base. A leading dot starts no extension, which makes ".hidden" a base without one. The dot
    // after the width is written even when nothing follows it, and the case of the extension is
    // kept.
    const struct {
        const char* source;
        const char* expected;
    } rows[] = {
        {"photo.jpg", "photo-640.jpg"},
        {"photo", "photo-640."},
        {"archive.tar.gz", "archive.tar-640.gz"},
        {".hidden", ".hidden-640."},
        {"Été.PNG", "Été-640.PNG"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(StaticSiteGenerator::variantFilename(row.source, 640), row.expected);
    }
}

TEST(StaticSiteGeneratorOutputFilesTest, OnlyPathsInsideTheFolderPass) {
    // Paths are judged after "." and ".." are resolved and by whole components:
    // "/out/assets/a/../../x" comes down to "/out/x", and "/out/assets-other/x" merely shares its
    // first letters with the folder. The folder itself does not count as inside. The test creates
    // none of these folders, so the answer cannot depend on their being on disk.
    const struct {
        const char* folder;
        const char* path;
        bool inside;
    } rows[] = {
        {"/out/assets", "/out/assets/photo.jpg", true},
        {"/out/assets/", "/out/assets/photo.jpg", true},
        {"/out/assets", "/out/assets/./photo.jpg", true},
        {"out", "out/theme/font.woff2", true},
        {"/out/assets", "/out/assets", false},
        {"/out/assets", "/out/assets/.", false},
        {"/out/assets", "/out/assets/../index.html", false},
        {"/out/assets", "/out/assets/a/../../x", false},
        {"/out/assets", "/out/assets-other/x", false},
        {"/out/assets", "/etc/passwd", false},
        {"/out/assets", "relative/x", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.folder) + " " + row.path);
        if (row.inside) {
            EXPECT_NO_THROW(StaticSiteGenerator::requireInside(row.folder, row.path));
        } else {
            EXPECT_THROW(StaticSiteGenerator::requireInside(row.folder, row.path), FileSystemError);
        }
    }
    // Backslashes are refused along with slashes, and dots are a problem only when the whole name
    // is "." or "..". The name with a NUL is given its length, as the literal would otherwise end
    // at that byte. The limit follows from the scratch name: 217 + 38 is 255 bytes and fits, 218 +
    // 38 is 256 and does not.
    const struct {
        std::string name;
        bool plain;
    } names[] = {
        {"photo.jpg", true}, {".hidden", true}, {"..jpg", true}, {"", false}, {".", false},
        {"..", false}, {"a/b", false}, {"a\\b", false}, {std::string("a\0b", 3), false},
        // A name is written first under a scratch name 38 bytes longer, which must fit too.
        {std::string(217, 'n'), true}, {std::string(218, 'n'), false}, {std::string(255, 'n'), false},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StaticSiteGenerator::isPlainFileName(row.name), row.plain);
    }
    // An image's scaled copies add "-1920" to its name.
    const struct {
        std::string name;
        bool publishable;
    } images[] = {
        {std::string(208, 'i') + ".png", true},
        {std::string(209, 'i') + ".png", false},
        {std::string(226, 'i') + ".png", false},
        {std::string(211, 'i'), true},  // no extension: the scaled copy's name ends in a dot
        {std::string(212, 'i'), false},
    };
    // With ".png" the first name has 212 bytes, and "-1920" brings its widest copy to 217, the
    // longest plain name; one more letter gives 218. Without an extension the copy gains six
    // bytes, "-1920" and the dot, so 211 letters just fit and 212 do not.
    for (const auto& row : images) {
        SCOPED_TRACE(row.name.size());
        EXPECT_EQ(StaticSiteGenerator::isPublishableImageName(row.name), row.publishable);
    }
}

TEST(StaticSiteGeneratorOutputFilesTest, WriteCreatesFoldersAndReplacesAtomically) {
    TemporaryFolder folder;
    const fs::path page = folder / "posts/hello/index.html";
    StaticSiteGenerator::write("<p>Grüße</p>\n", page);
    StaticSiteGenerator::write("<p>second</p>", page);
    EXPECT_EQ(readFile(page), "<p>second</p>");
    // A scratch file left behind by either write would be listed here next to the page.
    EXPECT_EQ(names(page.parent_path()), std::vector<std::string>{"index.html"});
    writeFile(folder / "blocker", "a file where a folder should be");
    // The parent folder cannot be created because a file has its name, and that must surface as
    // FileSystemError.
    EXPECT_THROW(StaticSiteGenerator::write("x", folder / "blocker/index.html"), FileSystemError);
}

TEST(StaticSiteGeneratorOutputFilesTest, WriteUnpublishedCreatesFoldersReplacesAndRefusesLinks) {
    TemporaryFolder folder;
    const fs::path page = folder / "posts/hello/index.html";
    // The first text is longer on purpose: writing over it without cutting the file to its new
    // length would leave its tail behind the second text.
    StaticSiteGenerator::writeUnpublished("<p>first, and longer</p>", page);
    StaticSiteGenerator::writeUnpublished("<p>second</p>", page);
    EXPECT_EQ(readFile(page), "<p>second</p>");
    StaticSiteGenerator::writeUnpublished("top", folder / "index.html");
    EXPECT_EQ(readFile(folder / "index.html"), "top");

    writeFile(folder / "blocker", "a file where a folder should be");
    EXPECT_THROW(StaticSiteGenerator::writeUnpublished("x", folder / "blocker/index.html"), FileSystemError);
    writeFile(folder / "elsewhere.txt", "kept");
    // Writing through the link would change a file elsewhere. The call has to fail, and the
    // target's text is read back to show that it was not touched.
    fs::create_symlink(folder / "elsewhere.txt", folder / "link.html");
    EXPECT_THROW(StaticSiteGenerator::writeUnpublished("x", folder / "link.html"), FileSystemError);
    EXPECT_EQ(readFile(folder / "elsewhere.txt"), "kept");
}

TEST(StaticSiteGeneratorOutputFilesTest, ReplaceCopyKeepsTheTimeAndLeavesNoScratchFile) {
    TemporaryFolder folder;
    writeFile(folder / "source.bin", "new bytes");
    // With an old source, a copy that got the time of its own making would fail the check below.
    makeOld(folder / "source.bin");
    const fs::path target = folder / "out/deep/target.bin";
    StaticSiteGenerator::replaceCopy(folder / "source.bin", target);
    EXPECT_EQ(readFile(target), "new bytes");
    EXPECT_TRUE(isOld(target));

    writeFile(folder / "other.bin", "replaced");
    // The target now exists, so this takes the replacing path, and the listing then shows that the
    // scratch file became the target.
    StaticSiteGenerator::replaceCopy(folder / "other.bin", target);
    EXPECT_EQ(readFile(target), "replaced");
    EXPECT_EQ(names(target.parent_path()), std::vector<std::string>{"target.bin"});

    // A target that cannot be replaced: the error comes through and the scratch file goes.
    fs::create_directories(folder / "out/deep/folder/inside");
    EXPECT_THROW(StaticSiteGenerator::replaceCopy(folder / "source.bin", folder / "out/deep/folder"),
                 FileSystemError);
    EXPECT_EQ(names(target.parent_path()), (std::vector<std::string>{"folder", "target.bin"}));
}

TEST(StaticSiteGeneratorOutputFilesTest, ReplaceCopyRefusesLinksAndSpecialFiles) {
    TemporaryFolder folder;
    writeFile(folder / "secret.txt", "outside the project");
    fs::create_symlink(folder / "secret.txt", folder / "link.jpg");
    // Opening a pipe that has no writer blocks a plain read, so replaceCopy must turn it away
    // without waiting; otherwise this test would hang instead of failing.
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    for (const char* source : {"link.jpg", "pipe.jpg", "missing.jpg"}) {
        SCOPED_TRACE(source);
        EXPECT_THROW(StaticSiteGenerator::replaceCopy(folder / source, folder / "out/copy.jpg"), FileSystemError);
    }
    // Listing a missing folder throws, so this relies on the refused copies having created "out",
    // and shows that they left no scratch file in it.
    EXPECT_TRUE(names(folder / "out").empty());
}

// A project folder with an "Assets" folder holding the given files.
struct Project {
    TemporaryFolder folder;
    // Initialised from the member above it, so the two must stay in this order.
    fs::path assets = folder / "Assets";

    Project() { fs::create_directories(assets); }
    // A name may contain folders, as "sub/inner.jpg" does. Adding a name a second time replaces
    // the file, which is how the rebuild tests edit an image.
    void add(const std::string& name, std::string_view bytes) { writeFile(assets / name, bytes); }
};

TEST(StaticSiteGeneratorOutputFilesTest, ProjectWithoutAssetsCopiesNothing) {
    TemporaryFolder project;
    TemporaryFolder output;
    // Starting at 4 shows that the count is added to and not reset, so a caller can carry one
    // counter through several steps.
    std::int64_t filesWritten = 4;
    EXPECT_EQ(StaticSiteGenerator::copyLocalAssets(project.path(), output.path(), output / "previous", filesWritten),
              ImageCatalog{});
    EXPECT_EQ(filesWritten, 4);
    EXPECT_FALSE(fs::exists(output / "assets"));
}

TEST(StaticSiteGeneratorOutputFilesTest, CopiesAssetsWithScaledCopiesBelowTheirWidth) {
    Project project;
    project.add("wide.jpg", encodedImage(2400, 1600));
    project.add("mid.png", encodedImage(1000, 800, ".png"));
    // Exactly 640 wide: a scaled copy must be narrower than its image, so this one gets none and
    // has no catalog entry.
    project.add("exact.jpg", encodedImage(640, 480));
    project.add("portrait.jpg", encodedImage(1000, 2000));
    // WebP data under a name without an extension, so the image can be recognised by its content
    // alone.
    project.add("photo", encodedImage(700, 500, ".webp"));
    project.add("notes.txt", "not an image");
    project.add(".hidden", "hidden file");
    project.add("sub/inner.jpg", encodedImage(900, 900));
    project.add("sub/.drafts/notes.txt", "in a hidden folder");
    TemporaryFolder output;
    std::int64_t filesWritten = 0;

    const ImageCatalog catalog =
        StaticSiteGenerator::copyLocalAssets(project.folder.path(), output.path(), output / "none", filesWritten);

    const std::map<std::string, ResponsiveAsset, std::less<>> expected = {
        {"wide.jpg", asset(2400, "wide", "jpg", {640, 1280, 1920})},
        {"mid.png", asset(1000, "mid", "png", {640})},
        {"portrait.jpg", asset(1000, "portrait", "jpg", {640})},
        {"photo", asset(700, "photo", "", {640})},
        // Beside its image, in the same folder.
        {"sub/inner.jpg", asset(900, "inner", "jpg", {640})},
    };
    EXPECT_EQ(catalog.assets, expected);
    EXPECT_TRUE(catalog.warnings.empty());
    EXPECT_EQ(names(output / "assets"),
              (std::vector<std::string>{".hidden", "exact.jpg", "mid-640.png", "mid.png", "notes.txt", "photo",
                                        "photo-640.", "portrait-640.jpg", "portrait.jpg", "sub", "wide-1280.jpg",
                                        "wide-1920.jpg", "wide-640.jpg", "wide.jpg"}));
    EXPECT_EQ(names(output / "assets/sub"), (std::vector<std::string>{".drafts", "inner-640.jpg", "inner.jpg"}));
    EXPECT_EQ(readFile(output / "assets/sub/.drafts/notes.txt"), "in a hidden folder");
    // Nine files from the project, counting the hidden one and the one in the hidden folder, plus
    // seven scaled copies: three of wide.jpg and one each of mid.png, portrait.jpg, photo and
    // sub/inner.jpg.
    EXPECT_EQ(filesWritten, 16);
    // The copy is fitted into a square of the given size, so the longer side decides: 1000 by 2000
    // becomes 320 by 640, and 2400 by 1600 becomes 1920 by 1280 at the widest.
    EXPECT_EQ(pixelSize(output / "assets/portrait-640.jpg"), (PixelSize{320, 640}));
    EXPECT_EQ(pixelSize(output / "assets/wide-1920.jpg"), (PixelSize{1920, 1280}));
    // The name gives no hint of a format, so the loader that libvips chose shows that the copy was
    // encoded as WebP, like its source.
    EXPECT_EQ(vips::VImage::new_from_file((output / "assets/photo-640.").c_str()).get_string("vips-loader"),
              std::string("webpload"));
    EXPECT_EQ(readFile(output / "assets/.hidden"), "hidden file");
}

TEST(StaticSiteGeneratorOutputFilesTest, BadImagesAreCopiedAsTheyAreWithAWarning) {
    Project project;
    std::string truncated = encodedImage(2000, 1500);
    // Half the file still holds a valid header with the picture's size, so the damage comes to
    // light only when the pixels are decoded.
    truncated.resize(truncated.size() / 2);
    project.add("truncated.jpg", truncated);
    project.add("fake.png", "This is a text document.\n");
    project.add("empty.jpg", "");
    VIPS_INIT("tests");
    // Stands for an image with too many pixels: 400 million of them, yet a small file, because
    // black at one bit per pixel compresses to very little.
    vips::VImage::black(20000, 20000).write_to_file((project.assets / "huge.png").c_str(),
                                                      vips::VImage::option()->set("bitdepth", 1));
    TemporaryFolder output;
    std::int64_t filesWritten = 0;

    const ImageCatalog catalog = StaticSiteGenerator::copyLocalAssets(project.folder.path(), output.path(),
                                                                      output / "none", filesWritten);

    EXPECT_TRUE(catalog.assets.empty());
    EXPECT_EQ(filesWritten, 4);
    EXPECT_EQ(names(output / "assets"),
              (std::vector<std::string>{"empty.jpg", "fake.png", "huge.png", "truncated.jpg"}));
    EXPECT_EQ(readFile(output / "assets/truncated.jpg"), truncated);
    ASSERT_EQ(catalog.warnings.size(), 4u);
    const char* named[] = {"\u201C" "empty.jpg\u201D", "\u201C" "fake.png\u201D", "\u201C" "huge.png\u201D",
                           "\u201C" "truncated.jpg\u201D"};
    // Warnings are expected in the order of the file names, so each is compared with the name at
    // the same index. Only the quoted name is checked, as the wording may differ by cause.
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_NE(catalog.warnings[index].find(named[index]), std::string::npos) << catalog.warnings[index];
    }
}

// Its scaled copies' scratch names would pass 255 bytes: the image is left out with a
// warning, where the copy once stopped with "File name too long".
TEST(StaticSiteGeneratorOutputFilesTest, AnImageWhoseDerivedNamesAreTooLongIsSkippedWithAWarning) {
    Project project;
    // The name has 230 bytes, which the file system accepts. Its widest copy would need 235 and
    // that copy's scratch name 273.
    const std::string longName = std::string(226, 'l') + ".png";
    project.add(longName, encodedImage(2000, 100));
    project.add("short.png", encodedImage(2000, 100));
    TemporaryFolder output;
    std::int64_t filesWritten = 0;

    const ImageCatalog catalog = StaticSiteGenerator::copyLocalAssets(project.folder.path(), output.path(),
                                                                      output / "none", filesWritten);

    // The original is left out along with its copies, while the image beside it is published in
    // full: one unusable name does not stop the build.
    EXPECT_EQ(names(output / "assets"),
              (std::vector<std::string>{"short-1280.png", "short-1920.png", "short-640.png", "short.png"}));
    ASSERT_EQ(catalog.warnings.size(), 1u);
    EXPECT_TRUE(catalog.warnings[0].ends_with(" was not copied: its name cannot be published.")) << catalog.warnings[0];
}

TEST(StaticSiteGeneratorOutputFilesTest, LinksAndSpecialFilesInAssetsAreNeverPublished) {
    Project project;
    TemporaryFolder outside;
    writeFile(outside / "secret.jpg", encodedImage(800, 600));
    fs::create_directories(outside / "private");
    writeFile(outside / "private/diary.txt", "private");
    project.add("real.txt", "published");
    fs::create_symlink(outside / "secret.jpg", project.assets / "secret.jpg");
    fs::create_symlink(outside / "private", project.assets / "private");
    fs::create_directories(project.assets / "photos");
    // The only entry of "photos" is a link, so that folder must not show up in the output at all,
    // not even empty.
    fs::create_symlink(outside / "secret.jpg", project.assets / "photos/link.jpg");
    // The name promises an image, so the pipe has to be recognised by its kind before anything
    // tries to read it.
    ASSERT_EQ(::mkfifo((project.assets / "pipe.jpg").c_str(), 0600), 0);
    TemporaryFolder output;
    std::int64_t filesWritten = 0;

    const ImageCatalog catalog = StaticSiteGenerator::copyLocalAssets(project.folder.path(), output.path(),
                                                                      output / "none", filesWritten);

    EXPECT_EQ(names(output / "assets"), std::vector<std::string>{"real.txt"});
    EXPECT_EQ(filesWritten, 1);
    EXPECT_TRUE(catalog.assets.empty());
    // One for each of the three links and one for the pipe. They are sorted by path, which puts
    // "photos/link.jpg" first; the pipe is missing from the list of links below.
    ASSERT_EQ(catalog.warnings.size(), 4u);
    EXPECT_EQ(catalog.warnings[0], "\u201Cphotos/link.jpg\u201D was not copied: it is a link or not a regular file.");
    // Pages may still show what they lead to: the build names each such page.
    EXPECT_EQ(catalog.links, (std::vector<std::string>{"photos/link.jpg", "private", "secret.jpg"}));

    // A linked "Assets" folder is not followed either.
    TemporaryFolder linkedProject;
    fs::create_symlink(outside.path(), linkedProject / "Assets");
    TemporaryFolder linkedOutput;
    const ImageCatalog linked = StaticSiteGenerator::copyLocalAssets(linkedProject.path(), linkedOutput.path(),
                                                                     linkedOutput / "none", filesWritten);
    EXPECT_TRUE(linked.assets.empty());
    // A single warning speaks for the whole folder; the files behind the link are not looked at
    // one by one.
    EXPECT_EQ(linked.warnings.size(), 1u);
    EXPECT_FALSE(fs::exists(linkedOutput / "assets"));
}

TEST(StaticSiteGeneratorOutputFilesTest, SecondBuildReusesScaledCopiesInsteadOfEncoding) {
    Project project;
    project.add("wide.jpg", encodedImage(2400, 1600));
    project.add("mid.png", encodedImage(1000, 800, ".png"));
    project.add("photos/inner.png", encodedImage(1000, 800, ".png"));
    TemporaryFolder builds;
    std::int64_t first = 0;
    // "none" does not exist, so there is nothing to reuse and each scaled copy is encoded.
    const ImageCatalog firstCatalog =
        StaticSiteGenerator::copyLocalAssets(project.folder.path(), builds / "one", builds / "none", first);
    // Three images plus their copies: three for wide.jpg and one each for mid.png and
    // photos/inner.png.
    EXPECT_EQ(first, 8);
    for (const char* variant : {"wide-640.jpg", "wide-1280.jpg", "wide-1920.jpg", "mid-640.png", "photos/inner-640.png"}) {
        mark(builds / "one/assets" / variant);
    }

    std::int64_t second = 0;
    // The output is a new folder and the first build is only read from, as a store of finished
    // copies.
    const ImageCatalog secondCatalog =
        StaticSiteGenerator::copyLocalAssets(project.folder.path(), builds / "two", builds / "one", second);
    EXPECT_EQ(secondCatalog, firstCatalog);
    EXPECT_EQ(second, 8);  // a full build copies everything again, all counted
    for (const char* variant : {"wide-640.jpg", "wide-1280.jpg", "wide-1920.jpg", "mid-640.png", "photos/inner-640.png"}) {
        SCOPED_TRACE(variant);
        EXPECT_TRUE(isMarked(builds / "two/assets" / variant));  // copied, not encoded
    }

    // An edited image is encoded anew.
    project.add("mid.png", encodedImage(1100, 800, ".png"));
    std::int64_t third = 0;
    const ImageCatalog thirdCatalog =
        StaticSiteGenerator::copyLocalAssets(project.folder.path(), builds / "three", builds / "two", third);
    // The new width of 1100 must reach the catalog, and the missing mark shows that the old 640
    // copy was not taken over for the edited image.
    EXPECT_EQ(thirdCatalog.assets.at("mid.png"), asset(1100, "mid", "png", {640}));
    EXPECT_FALSE(isMarked(builds / "three/assets/mid-640.png"));
    // Editing one image leaves the others reusable. This mark was set in the first build and has
    // now been carried through two more.
    EXPECT_TRUE(isMarked(builds / "three/assets/wide-640.jpg"));
}

TEST(StaticSiteGeneratorOutputFilesTest, UpdatingInPlaceWritesOnlyWhatIsMissingOrChanged) {
    Project project;
    project.add("wide.jpg", encodedImage(2400, 1600));
    TemporaryFolder output;
    std::int64_t filesWritten = 0;
    // The output folder also serves as the earlier build here, which is what makes it an update in
    // place. The counter is reset on each run, so a figure below speaks for that run alone.
    const auto update = [&] {
        filesWritten = 0;
        return StaticSiteGenerator::copyLocalAssets(project.folder.path(), output.path(), output.path(),
                                                    filesWritten);
    };
    // An old date makes sure that the image added later in this test has a different modification
    // time, however coarsely the file system keeps it.
    fs::last_write_time(project.assets / "wide.jpg", longAgo);
    const ImageCatalog first = update();
    EXPECT_EQ(filesWritten, 4);

    EXPECT_EQ(update(), first);
    EXPECT_EQ(filesWritten, 0);

    fs::remove(output / "assets/wide-1280.jpg");
    // Only the deleted copy is made again, at 1600 * 1280 / 2400 = 853 pixels high, and the
    // catalog equals the first one although a single file was written.
    EXPECT_EQ(update(), first);
    EXPECT_EQ(filesWritten, 1);
    EXPECT_EQ(pixelSize(output / "assets/wide-1280.jpg"), (PixelSize{1280, 853}));

    // Narrower now: the larger copies stay on disk but are no longer offered.
    project.add("wide.jpg", encodedImage(1000, 600));
    EXPECT_EQ(update().assets.at("wide.jpg"), asset(1000, "wide", "jpg", {640}));
    // The new original and its new 640 copy. The catalog follows the image's present width and not
    // the files found in the output folder.
    EXPECT_EQ(filesWritten, 2);
    EXPECT_TRUE(fs::exists(output / "assets/wide-1920.jpg"));
}

// An earlier copy stands for the file only while the file is the one it was made from: one
// of the same size and times put in its place (copied with its times kept, restored from an
// archive) is copied anew, and so is one whose copy's place an earlier run left a folder in.
TEST(StaticSiteGeneratorOutputFilesTest, UpdatingInPlaceTellsAReplacedFileByMoreThanItsSizeAndTime) {
    // Each row's change runs between two builds and gets the project's file and the earlier copy
    // of it; the number is what the second build alone must write.
    const struct {
        const char* name;
        std::function<void(const fs::path& source, const fs::path& copy)> change;
        std::int64_t written;
    } rows[] = {
        {"nothing changed", [](const fs::path&, const fs::path&) {}, 0},
        {"another time", [](const fs::path& source, const fs::path&) { makeOld(source); }, 1},
        {"replaced keeping its size and times",
         [](const fs::path& source, const fs::path&) { testing::replaceKeepingTimes(source, "xyzzy"); }, 1},
        {"the copy deleted", [](const fs::path&, const fs::path& copy) { fs::remove(copy); }, 1},
        {"a folder in the copy's place",
         [](const fs::path&, const fs::path& copy) {
             // The file goes first so that a folder can take its name. The file put inside keeps
             // that folder from being empty, so the build has to clear it with its contents.
             fs::remove(copy);
             writeFile(copy / "inside.txt", "left by an earlier run");
         },
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Project project;
        project.add("notes.txt", "abcde");
        const fs::path source = project.assets / "notes.txt";
        // One hour after the moment makeOld sets, so the "another time" row moves the file back in
        // time. A different time counts as a change, not just a newer one.
        fs::last_write_time(source, longAgo + std::chrono::hours(1));
        TemporaryFolder output;
        std::int64_t filesWritten = 0;
        StaticSiteGenerator::copyLocalAssets(project.folder.path(), output.path(), output.path(), filesWritten);

        row.change(source, output / "assets/notes.txt");
        filesWritten = 0;
        StaticSiteGenerator::copyLocalAssets(project.folder.path(), output.path(), output.path(), filesWritten);
        EXPECT_EQ(filesWritten, row.written);
        // The count alone would not show that the right bytes arrived, so the copy is compared
        // with the source as it stands after the change.
        EXPECT_EQ(readFile(output / "assets/notes.txt"), readFile(source));
    }
}

TEST(StaticSiteGeneratorOutputFilesTest, CancellationStopsTheCopy) {
    Project project;
    project.add("wide.jpg", encodedImage(2400, 1600));
    TemporaryFolder output;
    std::stop_source stop;
    stop.request_stop();
    // The counter is passed by reference and shared by both calls, so files finished before an
    // exception remain counted.
    std::int64_t filesWritten = 0;
    EXPECT_THROW(StaticSiteGenerator::copyLocalAssets(project.folder.path(), output.path(), output / "none",
                                                      filesWritten, stop.get_token()),
                 CancellationError);
    std::vector<std::string> warnings;
    EXPECT_THROW(StaticSiteGenerator::synchronizeLocalAsset(project.assets / "wide.jpg", output.path(),
                                                            output / "none", filesWritten, warnings,
                                                            stop.get_token()),
                 CancellationError);
    EXPECT_EQ(filesWritten, 1);  // the full-size copy made before the first scaled one
}

// The list is optional so that a test can tell a theme without a list from one whose list is
// empty. The active ID matches the theme's, and without that match nothing would be copied.
LoomwrightSite siteWithTheme(std::optional<std::vector<SiteThemeAsset>> assets) {
    LoomwrightSite site;
    SiteCustomTheme theme;
    theme.id = "theme-1";
    theme.assets = std::move(assets);
    site.customThemes = std::vector<SiteCustomTheme>{theme};
    site.activeCustomThemeID = "theme-1";
    return site;
}

TEST(StaticSiteGeneratorOutputFilesTest, ThemeAssetsGoUnderTheirLastNameAndUnsafeNamesAreSkipped) {
    TemporaryFolder output;
    std::int64_t filesWritten = 0;
    // Only the part after the last slash is used, so both brand.woff2 entries have the same
    // target. Length decides the last four: 213 + 4 is 217 bytes and passes, while 214 + 4 is 218
    // and is skipped.
    const LoomwrightSite site = siteWithTheme(std::vector<SiteThemeAsset>{
        {.filename = "fonts/brand.woff2", .data = "first"},
        {.filename = "logo.svg", .data = "<svg/>"},
        {.filename = "other/brand.woff2", .data = "second"},
        {.filename = "fonts/", .data = "no name"},
        {.filename = "fonts/..", .data = "parent"},
        {.filename = "..\\..\\escape.js", .data = "backslashes"},
        {.filename = std::string("nul\0.css", 8), .data = "nul"},
        // Longer than any file system holds, or than the scratch copy's name can be: skipped,
        // not a build stopped by "File name too long".
        {.filename = std::string(300, 'x') + ".css", .data = "long"},
        {.filename = std::string(214, 'y') + ".css", .data = "218 bytes"},
        {.filename = std::string(251, 'z') + ".css", .data = "255 bytes"},
        {.filename = std::string(213, 'w') + ".css", .data = "217 bytes"},
    });
    const std::vector<std::string> warnings = StaticSiteGenerator::copyThemeAssets(site, output.path(), filesWritten);
    // Four writes but three files, because the second brand.woff2 replaces the first; the later
    // entry wins.
    EXPECT_EQ(filesWritten, 4);
    EXPECT_EQ(names(output / "assets/theme"),
              (std::vector<std::string>{"brand.woff2", "logo.svg", std::string(213, 'w') + ".css"}));
    EXPECT_EQ(readFile(output / "assets/theme/brand.woff2"), "second");
    // Seven of the eleven entries are skipped and six warnings come back, so a skipped entry does
    // not always bring a warning of its own.
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_TRUE(warnings.back().ends_with(" was skipped: its name is not usable.")) << warnings.back();
    // Nothing may land beside the assets folder, whatever dots and separators the theme's names
    // contain.
    EXPECT_EQ(names(output.path()), std::vector<std::string>{"assets"});

    // No list and an empty list must behave alike: the assets folder is not created when there is
    // nothing to put in it.
    for (const auto& assets : {std::optional<std::vector<SiteThemeAsset>>{},
                               std::optional<std::vector<SiteThemeAsset>>{std::vector<SiteThemeAsset>{}}}) {
        TemporaryFolder empty;
        StaticSiteGenerator::copyThemeAssets(siteWithTheme(assets), empty.path(), filesWritten);
        EXPECT_FALSE(fs::exists(empty / "assets"));
    }
    LoomwrightSite inactive = site;
    // The site still holds its theme with files, but the active ID matches none, so they must not
    // be published.
    inactive.activeCustomThemeID = "another";
    TemporaryFolder none;
    StaticSiteGenerator::copyThemeAssets(inactive, none.path(), filesWritten);
    EXPECT_FALSE(fs::exists(none / "assets"));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(StaticSiteGenerator::copyThemeAssets(site, output.path(), filesWritten, stop.get_token()),
                 CancellationError);
}

}  // namespace
}  // namespace loomwright
