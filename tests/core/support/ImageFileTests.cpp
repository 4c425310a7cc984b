/*
 * Checks image inspection and thumbnail writing on files made on the spot in a temporary folder.
 * Test images are encoded in memory with libvips, written under a chosen name and handed to
 * ImageFile by path. Copies are opened again with libvips directly, so that their size and type
 * are not judged by the code under test. Bad input has to come back as a problem value or false; a
 * thrown exception would fail the test.
 */
#include "core/support/ImageFile.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vips/vips8>

#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::TemporaryFolder;
using testing::writeFile;

// The encoded bytes of a noisy test image in the type the suffix names (".jpg", ".png", …);
// noise, so that a JPEG cut in half really loses image data.
std::string encodedImage(int width, int height, const char* suffix, int orientation = 1) {
    VIPS_INIT("tests");
    // The noise has one band, and the two constant bands make it three, so that it can be stored
    // as a colour image. The cast to 8 bits comes first, so the constants join bands of that
    // format.
    vips::VImage image = vips::VImage::gaussnoise(width, height).cast(VIPS_FORMAT_UCHAR).bandjoin_const({128, 64});
    // Metadata may only be set on an image that nothing else shares, hence the copy before the
    // orientation is written.
    image = image.copy();
    if (orientation != 1) image.set("orientation", orientation);
    void* bytes = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(suffix, &bytes, &size);
    // The length is passed because encoded images contain zero bytes, at which a plain C string
    // would end. The string has its own copy by the time the library's buffer is freed.
    std::string encoded(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return encoded;
}

// A header claiming 400 megapixels, in a small file.
std::string hugePNG() {
    VIPS_INIT("tests");
    void* bytes = nullptr;
    std::size_t size = 0;
    // 20,000 × 20,000 is 400,000,000 pixels. One bit per pixel of a single colour compresses to
    // very little, so the claimed size is large while the file stays small.
    vips::VImage::black(20000, 20000).write_to_buffer(".png", &bytes, &size,
                                                        vips::VImage::option()->set("bitdepth", 1));
    std::string encoded(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return encoded;
}

// What a finished copy looks like to libvips itself, for comparing with the expected row.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::string loader;
    bool hasEXIF = false;
};

DecodedImage decode(const std::filesystem::path& file) {
    const vips::VImage image = vips::VImage::new_from_file(file.c_str());
    // The loader is picked from the file's content, so its name tells the real type whatever the
    // suffix. A type of 0 means that the field is absent.
    return {image.width(), image.height(), image.get_string("vips-loader"),
            image.get_typeof("exif-data") != 0};
}

TEST(SupportImageFile, InspectReadsSizeAndTypeFromContent) {
    TemporaryFolder folder;
    const struct {
        const char* name;
        std::string bytes;
        ImageInspection expected;
    } rows[] = {
        {"wide.jpg", encodedImage(1200, 800, ".jpg"), {ImageProperties{1200, 800, ImageType::jpeg}}},
        // The stored size, before the orientation turns it upright.
        {"turned.jpg", encodedImage(300, 200, ".jpg", 6), {ImageProperties{300, 200, ImageType::jpeg}}},
        // The content decides, not the name.
        {"png-named.jpg", encodedImage(50, 70, ".png"), {ImageProperties{50, 70, ImageType::png}}},
        {"anim.gif", encodedImage(40, 30, ".gif"), {ImageProperties{40, 30, ImageType::gif}}},
        {"photo.webp", encodedImage(64, 48, ".webp"), {ImageProperties{64, 48, ImageType::webp}}},
        {"scan.tif", encodedImage(20, 10, ".tif"), {ImageProperties{20, 10, ImageType::tiff}}},
        {"fake.png", "This is a text document.\n", {std::nullopt, ImageFileProblem::notAnImage}},
        {"empty.jpg", "", {std::nullopt, ImageFileProblem::notAnImage}},
        {"drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"900\"/>",
         {std::nullopt, ImageFileProblem::notAnImage}},
        {"broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x01'),
         {std::nullopt, ImageFileProblem::unreadable}},
        {"huge.png", hugePNG(), {std::nullopt, ImageFileProblem::tooLarge}},
    };
    // The two kinds of failure are kept apart: text or an empty file is notAnImage, while
    // broken.png starts with a real PNG signature followed by junk, so it is recognised as an
    // image and then found unreadable.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(folder / row.name, row.bytes);
        EXPECT_EQ(ImageFile::inspect(folder / row.name), row.expected);
    }
    EXPECT_EQ(ImageFile::inspect(folder / "missing.jpg"), (ImageInspection{{}, ImageFileProblem::unreadable}));
    // A pipe is never opened: nobody may ever write to it.
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    EXPECT_EQ(ImageFile::inspect(folder / "pipe.jpg"), (ImageInspection{{}, ImageFileProblem::notAnImage}));
    EXPECT_FALSE(ImageFile::writeThumbnail(folder / "pipe.jpg", 640, folder / "pipe-640.jpg"));
    // The library's "file[options]" syntax is never read into a name.
    writeFile(folder / "bracket.jpg[shrink=2]", encodedImage(100, 60, ".jpg"));
    // Taken as an option, the suffix would leave the name bracket.jpg, which is not in this
    // folder. Reading 100 by 60 shows that the whole name was used.
    EXPECT_EQ(ImageFile::inspect(folder / "bracket.jpg[shrink=2]").properties,
              (ImageProperties{100, 60, ImageType::jpeg}));
}

// The longer side comes down to the limit and the other follows in proportion: 1500 × 1000 at 1280
// gives 1000 · 1280 / 1500 = 853.3, so 853. Orientations 6 and 8 swap the sides first: 2000 × 1000
// is shown as 1000 × 2000 and becomes 320 × 640.
TEST(SupportImageFile, ThumbnailLimitsTheLongerSideKeepsTheTypeAndAppliesOrientation) {
    TemporaryFolder folder;
    const struct {
        const char* name;
        std::string bytes;
        int longestSide;
        int width;
        int height;
        const char* loader;
    } rows[] = {
        {"landscape.jpg", encodedImage(2400, 1200, ".jpg"), 640, 640, 320, "jpegload"},
        {"portrait.jpg", encodedImage(1000, 2000, ".jpg"), 640, 320, 640, "jpegload"},
        // Stored wide, shown tall: the copy is upright.
        {"turned.jpg", encodedImage(2000, 1000, ".jpg", 6), 640, 320, 640, "jpegload"},
        {"png-named.jpg", encodedImage(1500, 1000, ".png"), 1280, 1280, 853, "pngload"},
        {"photo.webp", encodedImage(1000, 1000, ".webp"), 640, 640, 640, "webpload"},
        {"anim.gif", encodedImage(800, 400, ".gif"), 640, 640, 320, "gifload"},
        {"scan.tif", encodedImage(700, 1400, ".tif", 8), 640, 640, 320, "tiffload"},
        // Never enlarged.
        {"small.png", encodedImage(300, 200, ".png"), 640, 300, 200, "pngload"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(folder / row.name, row.bytes);
        // The copy keeps the suffix of its source, so the copy of png-named.jpg also ends in .jpg
        // and must still load as PNG.
        const auto copy = folder / (std::string("copy-") + row.name);
        ASSERT_TRUE(ImageFile::writeThumbnail(folder / row.name, row.longestSide, copy));
        const DecodedImage decoded = decode(copy);
        EXPECT_EQ(decoded.width, row.width);
        EXPECT_EQ(decoded.height, row.height);
        EXPECT_EQ(decoded.loader, row.loader);
        // The pixels are already upright; an orientation left in the metadata would make viewers
        // turn them a second time.
        EXPECT_FALSE(decoded.hasEXIF);
    }
}

TEST(SupportImageFile, BadInputGivesFalseWithoutThrowing) {
    TemporaryFolder folder;
    std::string truncated = encodedImage(2000, 1500, ".jpg");
    // The header at the front survives the cut, so the size can still be read and the fault only
    // shows when the pixels are decoded.
    truncated.resize(truncated.size() / 2);
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"truncated.jpg", truncated},
        {"fake.png", "not an image"},
        {"empty.jpg", ""},
        {"huge.png", hugePNG()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(folder / row.name, row.bytes);
        EXPECT_FALSE(ImageFile::writeThumbnail(folder / row.name, 640, folder / "out.jpg"));
    }
    writeFile(folder / "good.jpg", encodedImage(1000, 800, ".jpg"));
    // A good source whose target folder does not exist: failing to write gives false just as
    // failing to read does.
    EXPECT_FALSE(ImageFile::writeThumbnail(folder / "good.jpg", 640, folder / "missing" / "out.jpg"));
    EXPECT_FALSE(ImageFile::writeThumbnail(folder / "good.jpg", 0, folder / "zero.jpg"));
}

TEST(SupportImageFile, ManyThreadsMayScaleAtOnce) {
    TemporaryFolder folder;
    writeFile(folder / "photo.jpg", encodedImage(1600, 1200, ".jpg"));
    std::vector<std::thread> threads;
    // Elements of char and not bool: std::vector<bool> packs several flags into one byte, and
    // threads writing neighbouring flags would then race.
    std::vector<char> results(8, 0);
    for (std::size_t index = 0; index < results.size(); ++index) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because all the threads are joined before those
        // variables go away.
        threads.emplace_back([&, index] {
            const auto copy = folder / ("copy-" + std::to_string(index) + ".jpg");
            // Threads only store an outcome, and the comparison waits until after the joins. 1600
            // × 1200 scales to 640 × 480.
            results[index] = ImageFile::writeThumbnail(folder / "photo.jpg", 640, copy) &&
                             ImageFile::inspect(copy).properties == ImageProperties{640, 480, ImageType::jpeg};
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(results, std::vector<char>(8, 1));
}

}  // namespace
}  // namespace loomwright
