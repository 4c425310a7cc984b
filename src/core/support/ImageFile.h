#pragma once

// What the program needs of image files: their pixel size and type, read from the header
// without decoding, and scaled copies in the same type. Files are read by their content,
// never trusted by their name; only the common web and photo types are opened, and images
// above a pixel limit are refused, so a hostile or broken file costs a failed call, never a
// crash, a hang or all the memory. Safe on any thread.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace loomwright {

enum class ImageType { jpeg, png, gif, webp, tiff, heif };

// Why a file gave no image.
enum class ImageFileProblem {
    notAnImage,       // no supported type recognises its content (text, empty, PDF, SVG, …)
    unreadable,       // recognised, but its header is broken
    tooLarge,         // more pixels than `ImageFile::maximumPixelCount`
};

struct ImageProperties {
    int pixelWidth = 0;   // as stored, before any orientation is applied
    int pixelHeight = 0;
    ImageType imageType = ImageType::jpeg;

    bool operator==(const ImageProperties&) const = default;
};

// Exactly one of the two is set: the properties, or the reason there are none.
struct ImageInspection {
    std::optional<ImageProperties> properties;
    std::optional<ImageFileProblem> problem;

    bool operator==(const ImageInspection&) const = default;
};

namespace ImageFile {

// Images with more pixels are refused: 100 megapixels is well above any camera a site's
// author would publish from, and far below what would exhaust memory while scaling.
inline constexpr std::int64_t maximumPixelCount = 100'000'000;

// The file's pixel size and type, read from its header. Never throws.
ImageInspection inspect(const std::filesystem::path& file);

// Writes to `to` a copy of the first image in `source`, scaled so that its longer side is
// `longestSide` pixels (never enlarged), its stored orientation applied, without metadata,
// in the source's own type. Always made from the full image, never from a preview stored
// in the file. A truncated or damaged image, a refused one, an encoder that fails or a
// write that fails gives false, possibly leaving a partial `to` for the caller to remove.
// Never throws.
bool writeThumbnail(const std::filesystem::path& source, int longestSide, const std::filesystem::path& to);

// Loads the image library on a thread of its own, so that the first image the program opens
// (the first build's, say) does not wait the 50 ms its loading takes. The program's end
// waits for it. Never throws.
void prepareInBackground();

}  // namespace ImageFile

}  // namespace loomwright
