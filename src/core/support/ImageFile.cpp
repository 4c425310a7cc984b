#include "core/support/ImageFile.h"

#include <cerrno>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// Types and constants only: the library itself is loaded when the first image is opened.
#include <vips/vips.h>

namespace loomwright {

namespace {

// The functions of the image library this file calls. The library and the hundred others
// it depends on are loaded when first wanted (or ahead, by prepareInBackground), not before
// the program's start, which they made 50 ms longer.
struct ImageLibrary {
    decltype(&vips_version) version = nullptr;
    decltype(&vips_init) init = nullptr;
    decltype(&vips_cache_set_max) setCacheMax = nullptr;
    decltype(&vips_cache_set_max_mem) setCacheMaxMemory = nullptr;
    decltype(&vips_cache_set_max_files) setCacheMaxFiles = nullptr;
    decltype(&vips_block_untrusted_set) blockUntrusted = nullptr;
    decltype(&vips_error_clear) clearError = nullptr;
    decltype(&vips_source_new_from_file) sourceFromFile = nullptr;
    decltype(&vips_foreign_find_load_source) loaderForSource = nullptr;
    decltype(&vips_image_new_from_source) imageFromSource = nullptr;
    decltype(&vips_image_get_width) width = nullptr;
    decltype(&vips_image_get_height) height = nullptr;
    decltype(&vips_image_get_typeof) fieldType = nullptr;
    decltype(&vips_image_get_string) stringField = nullptr;
    decltype(&vips_thumbnail_source) thumbnailSource = nullptr;
    decltype(&vips_thumbnail_image) thumbnailImage = nullptr;
    decltype(&vips_image_write_to_buffer) writeToBuffer = nullptr;
    decltype(&g_log_set_handler) setLogHandler = nullptr;
    decltype(&g_free) free = nullptr;
    decltype(&g_object_unref) unreference = nullptr;
};

void discardLibraryWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The library's file name for the interface these headers describe.
std::string libraryFileName() {
    return "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);
}

// Loads and starts the library once per process, whichever thread comes first; null when
// it cannot be loaded or started. Its operation cache is off: every file is read once and
// its decoded pixels are never wanted again, while a cache would keep files open and memory
// held. Loaders for formats the library itself marks as unsafe on untrusted input are
// blocked. Its warnings (a damaged JPEG, say) went to the standard error; callers learn of
// failures from the results instead.
const ImageLibrary* imageLibrary() {
    static const std::optional<ImageLibrary> loaded = []() -> std::optional<ImageLibrary> {
        void* handle = ::dlopen(libraryFileName().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return std::nullopt;
        ImageLibrary library;
        bool complete = true;
        const auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            complete = complete && function != nullptr;
        };
        find(library.version, "vips_version");
        find(library.init, "vips_init");
        find(library.setCacheMax, "vips_cache_set_max");
        find(library.setCacheMaxMemory, "vips_cache_set_max_mem");
        find(library.setCacheMaxFiles, "vips_cache_set_max_files");
        find(library.blockUntrusted, "vips_block_untrusted_set");
        find(library.clearError, "vips_error_clear");
        find(library.sourceFromFile, "vips_source_new_from_file");
        find(library.loaderForSource, "vips_foreign_find_load_source");
        find(library.imageFromSource, "vips_image_new_from_source");
        find(library.width, "vips_image_get_width");
        find(library.height, "vips_image_get_height");
        find(library.fieldType, "vips_image_get_typeof");
        find(library.stringField, "vips_image_get_string");
        find(library.thumbnailSource, "vips_thumbnail_source");
        find(library.thumbnailImage, "vips_thumbnail_image");
        find(library.writeToBuffer, "vips_image_write_to_buffer");
        find(library.setLogHandler, "g_log_set_handler");
        find(library.free, "g_free");
        find(library.unreference, "g_object_unref");
        if (!complete) return std::nullopt;
        // A library of another interface than these headers' would misread every call.
        if (library.version(3) - library.version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE) return std::nullopt;
        if (library.init("loomwright") != 0) return std::nullopt;
        library.setCacheMax(0);
        library.setCacheMaxMemory(0);
        library.setCacheMaxFiles(0);
        library.blockUntrusted(TRUE);
        library.setLogHandler("VIPS", G_LOG_LEVEL_WARNING, discardLibraryWarning, nullptr);
        return library;
    }();
    return loaded ? &*loaded : nullptr;
}

// One reference to a library object, given up at the end of its scope.
struct Unreference {
    const ImageLibrary* library;
    void operator()(void* object) const { library->unreference(object); }
};
using Source = std::unique_ptr<VipsSource, Unreference>;
using Image = std::unique_ptr<VipsImage, Unreference>;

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

// The source, its type and its header, or the reason there is none. Sources are opened by
// plain file name: the library's own "name[options]" syntax never applies. A damaged file
// fails instead of yielding grey filler where its data ran out.
struct OpenedImage {
    ImageInspection inspection;
    Image header;
};

OpenedImage openHeader(const ImageLibrary& library, const std::filesystem::path& file) {
    OpenedImage opened{.header = Image(nullptr, {&library})};
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        opened.inspection.problem = ImageFileProblem::unreadable;
        return opened;
    }
    opened.inspection.problem = ImageFileProblem::notAnImage;
    // Opening a pipe or a device would wait for a writer that may never come.
    if (!S_ISREG(status.st_mode)) return opened;
    const Source source(library.sourceFromFile(file.c_str()), {&library});
    if (!source) {
        opened.inspection.problem = ImageFileProblem::unreadable;
        return opened;
    }
    const char* loader = library.loaderForSource(source.get());
    if (loader == nullptr) return opened;
    const std::optional<ImageType> type = imageTypeForLoader(loader);
    if (!type) return opened;
    opened.inspection.problem = ImageFileProblem::unreadable;
    opened.header.reset(library.imageFromSource(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                                VIPS_FAIL_ON_TRUNCATED, nullptr));
    if (!opened.header) return opened;
    const int width = library.width(opened.header.get());
    const int height = library.height(opened.header.get());
    if (width <= 0 || height <= 0) return opened;
    if (static_cast<std::int64_t>(width) * height > ImageFile::maximumPixelCount) {
        opened.inspection.problem = ImageFileProblem::tooLarge;
        return opened;
    }
    opened.inspection = {.properties = ImageProperties{.pixelWidth = width, .pixelHeight = height, .imageType = *type}};
    return opened;
}

Image scaledImage(const ImageLibrary& library, const std::filesystem::path& source, ImageType type, int longestSide) {
    const Source input(library.sourceFromFile(source.c_str()), {&library});
    if (!input) return Image(nullptr, {&library});
    VipsImage* scaled = nullptr;
    if (type == ImageType::heif) {
        // The thumbnail operation would take a preview stored in a HEIF file when it is large
        // enough; the copy must come from the image itself.
        const Image image(library.imageFromSource(input.get(), "", "thumbnail", FALSE, "fail_on",
                                                  VIPS_FAIL_ON_TRUNCATED, nullptr),
                          {&library});
        if (image && library.thumbnailImage(image.get(), &scaled, longestSide, "height", longestSide, "size",
                                            VIPS_SIZE_DOWN, nullptr) != 0)
            scaled = nullptr;
        return Image(scaled, {&library});
    }
    // Shrinking while decoding where the type allows it (JPEG, WebP), orientation applied.
    // The operation's own "fail_on" does not reach the loader in every library version;
    // the loader's option text always does.
    if (library.thumbnailSource(input.get(), &scaled, longestSide, "height", longestSide, "size", VIPS_SIZE_DOWN,
                                "option_string", "fail_on=truncated", nullptr) != 0)
        scaled = nullptr;
    return Image(scaled, {&library});
}

// The encoded copy, or nothing when the encoder fails. Only what the type can carry is
// asked of the encoder; metadata never goes with a copy.
std::optional<std::string> encoded(const ImageLibrary& library, VipsImage* image, ImageType type, VipsImage* header) {
    void* bytes = nullptr;
    std::size_t size = 0;
    int failed = 0;
    if (type == ImageType::heif) {
        GType fieldType = library.fieldType(header, "heif-compression");
        const char* compression = nullptr;
        const bool isAVIF = fieldType == G_TYPE_STRING &&
                            library.stringField(header, "heif-compression", &compression) == 0 &&
                            compression != nullptr && std::string_view(compression) == "av1";
        failed = library.writeToBuffer(image, saverSuffix(type), &bytes, &size, "strip", TRUE, "compression",
                                       isAVIF ? VIPS_FOREIGN_HEIF_COMPRESSION_AV1 : VIPS_FOREIGN_HEIF_COMPRESSION_HEVC,
                                       nullptr);
    } else {
        failed = library.writeToBuffer(image, saverSuffix(type), &bytes, &size, "strip", TRUE, nullptr);
    }
    if (failed != 0 || bytes == nullptr) return std::nullopt;
    std::string result(static_cast<const char*>(bytes), size);
    library.free(bytes);
    return result;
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
    const ImageLibrary* library = imageLibrary();
    if (!library) return {.problem = ImageFileProblem::unreadable};
    try {
        ImageInspection inspection = openHeader(*library, file).inspection;
        if (!inspection.properties) library->clearError();
        return inspection;
    } catch (const std::exception&) {
        return {.problem = ImageFileProblem::unreadable};
    }
}

bool ImageFile::writeThumbnail(const std::filesystem::path& source, int longestSide, const std::filesystem::path& to) {
    const ImageLibrary* library = imageLibrary();
    if (!library || longestSide <= 0) return false;
    try {
        // The file may have changed since it was inspected; it is judged again as it is now.
        const OpenedImage opened = openHeader(*library, source);
        if (!opened.inspection.properties) {
            library->clearError();
            return false;
        }
        const ImageType type = opened.inspection.properties->imageType;
        const Image scaled = scaledImage(*library, source, type, longestSide);
        std::optional<std::string> bytes =
            scaled ? encoded(*library, scaled.get(), type, opened.header.get()) : std::nullopt;
        if (!bytes) {
            library->clearError();
            return false;
        }
        if (type == ImageType::webp) *bytes = webPWithoutMetadata(*bytes);
        return writeBytes(to, bytes->data(), bytes->size());
    } catch (const std::exception&) {
        return false;
    }
}

void ImageFile::prepareInBackground() {
    try {
        static const std::jthread preparing([] { imageLibrary(); });
    } catch (const std::system_error&) {
        // No thread to spare: the first image loads it.
    }
}

}  // namespace loomwright
