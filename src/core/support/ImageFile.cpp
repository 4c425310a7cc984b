#include "core/support/ImageFile.h"

#include <cerrno>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vips/vips8>

namespace loomwright {

namespace {

void discardLibraryWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Starts the library once per process, whichever thread comes first. Its operation cache
// is off: every file is read once and its decoded pixels are never wanted again, while a
// cache would keep files open and memory held. Loaders for formats the library itself
// marks as unsafe on untrusted input are blocked. Its warnings (a damaged JPEG, say) went
// to the standard error; callers learn of failures from the results instead.
bool libraryReady() {
    static const bool ready = [] {
        if (VIPS_INIT("loomwright") != 0) return false;
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        vips_block_untrusted_set(TRUE);
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, discardLibraryWarning, nullptr);
        return true;
    }();
    return ready;
}

// The supported types, known by the loader that recognises a file's content. Everything
// else (SVG, PDF, raw camera files, …) is treated as a plain file.
std::optional<ImageType> imageTypeForLoader(std::string_view loader) {
    struct Row {
        std::string_view prefix;
        ImageType type;
    };
    static constexpr Row rows[] = {
        {"VipsForeignLoadJpeg", ImageType::jpeg}, {"VipsForeignLoadPng", ImageType::png},
        {"VipsForeignLoadNsgif", ImageType::gif}, {"VipsForeignLoadGif", ImageType::gif},
        {"VipsForeignLoadWebp", ImageType::webp}, {"VipsForeignLoadTiff", ImageType::tiff},
        {"VipsForeignLoadHeif", ImageType::heif},
    };
    for (const Row& row : rows) {
        if (loader.starts_with(row.prefix)) return row.type;
    }
    return std::nullopt;
}

const char* saverSuffix(ImageType type) {
    switch (type) {
        case ImageType::jpeg: return ".jpg";
        case ImageType::png: return ".png";
        case ImageType::gif: return ".gif";
        case ImageType::webp: return ".webp";
        case ImageType::tiff: return ".tif";
        case ImageType::heif: return ".heic";
    }
    return ".png";
}

// A damaged file fails instead of yielding grey filler where its data ran out.
vips::VOption* strictLoading(vips::VOption* options) {
    return options->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

// The source, its type and its header, or the reason there is none. Sources are opened by
// plain file name: the library's own "name[options]" syntax never applies.
struct OpenedImage {
    ImageInspection inspection;
    vips::VImage header;
};

OpenedImage openHeader(const std::filesystem::path& file) {
    OpenedImage opened;
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        opened.inspection.problem = ImageFileProblem::unreadable;
        return opened;
    }
    opened.inspection.problem = ImageFileProblem::notAnImage;
    // Opening a pipe or a device would wait for a writer that may never come.
    if (!S_ISREG(status.st_mode)) return opened;
    const vips::VSource source = vips::VSource::new_from_file(file.c_str());
    const char* loader = vips_foreign_find_load_source(source.get_source());
    if (loader == nullptr) return opened;
    const std::optional<ImageType> type = imageTypeForLoader(loader);
    if (!type) return opened;
    opened.inspection.problem = ImageFileProblem::unreadable;
    opened.header = vips::VImage::new_from_source(
        source, "", strictLoading(vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)));
    const int width = opened.header.width();
    const int height = opened.header.height();
    if (width <= 0 || height <= 0) return opened;
    if (static_cast<std::int64_t>(width) * height > ImageFile::maximumPixelCount) {
        opened.inspection.problem = ImageFileProblem::tooLarge;
        return opened;
    }
    opened.inspection = {.properties = ImageProperties{.pixelWidth = width, .pixelHeight = height, .imageType = *type}};
    return opened;
}

// Only what the type can carry is asked of the encoder; metadata never goes with a copy.
vips::VOption* savingOptions(ImageType type, const vips::VImage& header) {
    vips::VOption* options = vips::VImage::option()->set("strip", true);
    if (type != ImageType::heif) return options;
    const bool isAVIF = header.get_typeof("heif-compression") == G_TYPE_STRING &&
                        std::string_view(header.get_string("heif-compression")) == "av1";
    return options->set("compression",
                        isAVIF ? VIPS_FOREIGN_HEIF_COMPRESSION_AV1 : VIPS_FOREIGN_HEIF_COMPRESSION_HEVC);
}

vips::VImage scaledImage(const std::filesystem::path& source, ImageType type, int longestSide) {
    const vips::VSource input = vips::VSource::new_from_file(source.c_str());
    if (type == ImageType::heif) {
        // The thumbnail operation would take a preview stored in a HEIF file when it is large
        // enough; the copy must come from the image itself.
        const vips::VImage image =
            vips::VImage::new_from_source(input, "", strictLoading(vips::VImage::option()->set("thumbnail", false)));
        return image.thumbnail_image(
            longestSide, vips::VImage::option()->set("height", longestSide)->set("size", VIPS_SIZE_DOWN));
    }
    // Shrinking while decoding where the type allows it (JPEG, WebP), orientation applied.
    // The operation's own "fail_on" does not reach the loader in every library version;
    // the loader's option text always does.
    return vips::VImage::thumbnail_source(input, longestSide,
                                          vips::VImage::option()
                                              ->set("height", longestSide)
                                              ->set("size", VIPS_SIZE_DOWN)
                                              ->set("option_string", "fail_on=truncated"));
}

std::uint32_t readLittleEndian32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t index = 4; index-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[offset + index]);
    return value;
}

void writeLittleEndian32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t index = 0; index < 4; ++index) {
        bytes[offset + index] = static_cast<char>((value >> (8 * index)) & 0xFF);
    }
}

// The WebP encoder of some library versions writes an EXIF chunk even when told to strip
// metadata, and with it what the source carried (a camera's location, say). The chunks of
// metadata are dropped from the container, and their flags in the extended header cleared.
// Bytes that are not a well-formed container come back unchanged.
std::string webPWithoutMetadata(std::string_view bytes) {
    constexpr std::size_t headerSize = 12;
    if (bytes.size() < headerSize || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WEBP") {
        return std::string(bytes);
    }
    std::string result(bytes.substr(0, headerSize));
    result.reserve(bytes.size());
    for (std::size_t position = headerSize; position < bytes.size();) {
        if (bytes.size() - position < 8) return std::string(bytes);
        const std::string_view kind = bytes.substr(position, 4);
        const std::size_t size = readLittleEndian32(bytes, position + 4);
        const std::size_t chunkSize = 8 + size + (size & 1);
        if (chunkSize > bytes.size() - position) return std::string(bytes);
        if (kind != "EXIF" && kind != "XMP " && kind != "ICCP") {
            const std::size_t start = result.size();
            result.append(bytes.substr(position, chunkSize));
            constexpr unsigned char metadataFlags = 0x20 | 0x08 | 0x04;  // ICC profile, EXIF, XMP
            if (kind == "VP8X" && size >= 1) result[start + 8] = static_cast<char>(result[start + 8] & ~metadataFlags);
        }
        position += chunkSize;
    }
    writeLittleEndian32(result, 4, static_cast<std::uint32_t>(result.size() - 8));
    return result;
}

bool writeBytes(const std::filesystem::path& to, const void* bytes, std::size_t size) {
    const int descriptor = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    const char* next = static_cast<const char*>(bytes);
    std::size_t remaining = size;
    while (remaining > 0) {
        const ssize_t written = ::write(descriptor, next, remaining);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ::close(descriptor);
            return false;
        }
        next += written;
        remaining -= static_cast<std::size_t>(written);
    }
    return ::close(descriptor) == 0;
}

}  // namespace

ImageInspection ImageFile::inspect(const std::filesystem::path& file) {
    if (!libraryReady()) return {.problem = ImageFileProblem::unreadable};
    try {
        return openHeader(file).inspection;
    } catch (const std::exception&) {
        vips_error_clear();
        return {.problem = ImageFileProblem::unreadable};
    }
}

bool ImageFile::writeThumbnail(const std::filesystem::path& source, int longestSide, const std::filesystem::path& to) {
    if (!libraryReady() || longestSide <= 0) return false;
    try {
        // The file may have changed since it was inspected; it is judged again as it is now.
        const OpenedImage opened = openHeader(source);
        if (!opened.inspection.properties) return false;
        const ImageType type = opened.inspection.properties->imageType;
        const vips::VImage scaled = scaledImage(source, type, longestSide);
        void* bytes = nullptr;
        std::size_t size = 0;
        scaled.write_to_buffer(saverSuffix(type), &bytes, &size, savingOptions(type, opened.header));
        std::string encoded(static_cast<const char*>(bytes), size);
        g_free(bytes);
        if (type == ImageType::webp) encoded = webPWithoutMetadata(encoded);
        return writeBytes(to, encoded.data(), encoded.size());
    } catch (const std::exception&) {
        vips_error_clear();
        return false;
    }
}

}  // namespace loomwright
