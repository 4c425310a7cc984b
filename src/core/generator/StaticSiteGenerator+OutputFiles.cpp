#include "core/generator/StaticSiteGenerator+OutputFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/support/AtomicFile.h"
#include "core/support/Cancellation.h"
#include "core/support/ImageFile.h"
#include "core/support/UUID.h"

namespace loomwright {

namespace {

constexpr std::string_view projectAssetFolderName = "Assets";
constexpr std::string_view outputAssetFolderName = OutputNames::assets;

std::string systemReason(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

using GeneratorInternal::quotedName;

void createFolders(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, folder, error.message());
}

// A name no other writer picks: the final name stays readable at its end.
// The scratch name is `scratchNamePrefixBytes` longer than the final one.
std::filesystem::path temporaryPath(const std::filesystem::path& folder, std::string_view finalName) {
    std::string name = ".";
    name += UUID::random().uuidString();
    name += '-';
    name += finalName;
    return folder / name;
}

// Removes a scratch file when the work that used it ends, however it ends; it is already
// gone once renamed into place, and a failed removal must not hide the work's own error.
class TemporaryFileRemoval {
public:
    explicit TemporaryFileRemoval(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFileRemoval() { ::unlink(path_.c_str()); }
    TemporaryFileRemoval(const TemporaryFileRemoval&) = delete;
    TemporaryFileRemoval& operator=(const TemporaryFileRemoval&) = delete;

private:
    std::filesystem::path path_;
};

class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) ::close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return value_; }
    // Closes the descriptor held and holds `value` instead.
    void reset(int value) {
        if (value_ >= 0) ::close(value_);
        value_ = value;
    }
    // Hands the descriptor over to the caller, who closes it.
    int release() {
        const int value = value_;
        value_ = -1;
        return value;
    }
    int close() {
        const int result = ::close(value_);
        value_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int value_;
};

// Whether a plain file (not a link, a folder or anything special) is at the path.
bool isPlainFile(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool samePath(const std::filesystem::path& first, const std::filesystem::path& second) {
    return first.lexically_normal() == second.lexically_normal();
}

// Opens the source of a copy without following a link and without waiting on a pipe that
// has no writer, so that a planted link or special file is refused instead of published.
int openPlainFile(const std::filesystem::path& source, struct stat& status) {
    const int descriptor = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        throw FileSystemError(FileSystemError::Case::cannotRead, source,
                              error == ELOOP ? "it is a link" : systemReason(error));
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw FileSystemError(FileSystemError::Case::cannotRead, source, "it is not a regular file");
    }
    return descriptor;
}

// Returns 0 or the errno of the failure.
int copyBytes(int from, int to) {
    bool kernelCopy = true;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
            if (copied == 0) return 0;
            if (copied > 0) continue;
            if (errno == EINTR) continue;
            // Not offered between these two files: the plain loop goes on where it stopped.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
            kernelCopy = false;
        }
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count == 0) return 0;
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(to, buffer.data() + done, static_cast<std::size_t>(count - done));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return errno;
            done += written;
        }
    }
}

// Copies the bytes of a plain file to a new file, with the source's modification time or,
// when one is given, `modified`.
void copyPlainFile(const std::filesystem::path& source, const std::filesystem::path& target,
                   const struct timespec* modified = nullptr) {
    struct stat status {};
    Descriptor input(openPlainFile(source, status));
    Descriptor output(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (output.get() < 0) throw FileSystemError(FileSystemError::Case::cannotWrite, target, systemReason(errno));
    if (const int error = copyBytes(input.get(), output.get())) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, target, systemReason(error));
    }
    const struct timespec times[2] = {status.st_atim, modified ? *modified : status.st_mtim};
    if (::futimens(output.get(), times) != 0) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, target, systemReason(errno));
    }
    if (const int error = output.close()) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, target, systemReason(error));
    }
}

void moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        throw FileSystemError(FileSystemError::Case::cannotReplace, target, systemReason(errno));
    }
}

// Returns 0 or the errno of the failure.
int writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Generated files land in a staging folder that replaces the output folder in one step, so
// no single file is flushed to disk: the rename alone keeps readers from half a file, and a
// flush per page costs milliseconds, more than making the page.
void writeReplacing(const std::filesystem::path& to, std::string_view bytes) {
    const std::filesystem::path temporary = temporaryPath(to.parent_path(), to.filename().string());
    TemporaryFileRemoval removal(temporary);
    Descriptor output(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (output.get() < 0) throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(errno));
    if (const int error = writeAll(output.get(), bytes)) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(error));
    }
    if (const int error = output.close()) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(error));
    }
    moveIntoPlace(temporary, to);
}

// Whether the open file's bytes are `text`, read a piece at a time from its start.
bool holdsBytes(int descriptor, std::string_view text) {
    // Not cleared first: only the bytes read are compared, and clearing 64 KB for each of
    // ten thousand pages costs more than comparing most of them.
    std::array<char, 1 << 16> buffer;
    off_t offset = 0;
    while (static_cast<std::size_t>(offset) < text.size()) {
        const std::size_t wanted = std::min(buffer.size(), text.size() - static_cast<std::size_t>(offset));
        const ssize_t count = ::pread(descriptor, buffer.data(), wanted, offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        if (text.compare(static_cast<std::size_t>(offset), static_cast<std::size_t>(count),
                         std::string_view(buffer.data(), static_cast<std::size_t>(count))) != 0)
            return false;
        offset += count;
    }
    return true;
}

// Extensions of files meant as images: one of them that cannot be read deserves a word in
// the report, while a PDF or a text file among the assets is simply published.
bool hasImageExtension(const std::filesystem::path& file) {
    static constexpr std::string_view extensions[] = {".jpg", ".jpeg", ".jpe",  ".png", ".gif", ".webp",
                                                      ".tif", ".tiff", ".heic", ".heif", ".avif"};
    std::string extension = file.extension().string();
    for (char& character : extension) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

std::optional<std::string> inspectionWarning(const ImageInspection& inspection, const std::filesystem::path& file,
                                             std::string_view shownName) {
    if (!inspection.problem) return std::nullopt;
    const std::string name = quotedName(shownName);
    switch (*inspection.problem) {
        case ImageFileProblem::notAnImage:
            if (!hasImageExtension(file)) return std::nullopt;
            [[fallthrough]];
        case ImageFileProblem::unreadable:
            return "The image " + name + " could not be read; it was copied as it is.";
        case ImageFileProblem::tooLarge:
            return "The image " + name + " has more than 100 megapixels; it was copied without smaller sizes.";
    }
    return std::nullopt;
}

// The image beside another whose scaled copies take the same names: "Pic" and "Pic." both
// name theirs "Pic-640.", and so on. Of the two, the one without the final dot keeps them,
// whichever is copied first, so that every build and every preview gives them to the same
// image.
struct Twin {
    std::string name;  // "Pic" beside "Pic."
    int pixelWidth = 0;  // 0 when it makes no scaled copies
};

Twin twinOf(const std::filesystem::path& source, const StaticSiteGenerator::FileNames& takenNames) {
    const std::string name = source.filename().string();
    if (name.size() < 2 || !name.ends_with('.')) return {};
    Twin twin{.name = name.substr(0, name.size() - 1)};
    const std::filesystem::path file = source.parent_path() / twin.name;
    if (!StaticSiteGenerator::isPublishableImageName(twin.name) || takenNames.contains(twin.name) || !isPlainFile(file))
        return twin;
    if (const ImageInspection inspection = ImageFile::inspect(file); inspection.properties)
        twin.pixelWidth = inspection.properties->pixelWidth;
    return twin;
}

// Why a scaled copy may not take its name, as a warning; none when it may. A name that
// something beside the image holds (the owner's smaller version kept by hand, or even a
// link or a folder) belongs to that, a name of the theme's to the theme's file, and a name
// the twin's copy of that width takes (see `Twin`) to that copy: a copy put there would
// have a page that shows the one file show another picture.
std::optional<std::string> takenNameWarning(const std::filesystem::path& source, std::string_view pathInAssets,
                                            const std::string& variantName, int width,
                                            const StaticSiteGenerator::FileNames& takenNames, const Twin& twin) {
    const std::string opening =
        "The image " + quotedName(pathInAssets) + " has no copy " + GeneratorInternal::decimal(width) + " pixels wide: ";
    if (takenNames.contains(variantName))
        return opening + "the theme\u2019s own file " + quotedName(variantName) + " is published under that name.";
    const std::string folder(pathInAssets.substr(0, pathInAssets.rfind('/') + 1));
    struct stat status {};
    if (::lstat((source.parent_path() / variantName).c_str(), &status) == 0)
        return opening + quotedName(folder + variantName) + " in Assets is a file of its own, which keeps its name.";
    if (width < twin.pixelWidth && StaticSiteGenerator::variantFilename(twin.name, width) == variantName)
        return opening + quotedName(folder + variantName) + " is the copy of " + quotedName(folder + twin.name) +
               ", which keeps that name.";
    return std::nullopt;
}

// Every copy of an image, the full-size one and each scaled one, carries in its
// modification time a stamp of what it was made from: the image's name, size, times and
// inode, and the copy's own name. A file of a copy's name in an earlier output is taken
// again only with this stamp, so that a file that merely held the name there (the owner's
// own file of that name, published before it was deleted, or the copy of another image)
// never stands for this image's copy. Size and modification time alone do not tell a
// replaced picture: a copy that keeps times (`cp -p`, `touch -r`, an archive restored)
// gives another picture both; its status-change time, which no one can set back, and its
// inode tell it. The stamp lies within the image's own second; a file system that keeps
// coarser times loses it, and the copy is then made anew each time, as it is once after
// the project was copied or restored: that costs time only.
struct timespec copyStamp(const struct stat& source, std::string_view sourceName, std::string_view copyName) {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    const auto add = [&hash](std::string_view bytes) {
        for (const char byte : bytes) {
            hash ^= static_cast<unsigned char>(byte);
            hash *= 1099511628211ULL;
        }
        hash ^= 0xFF;  // ends each part, so that no two sets of parts read alike
        hash *= 1099511628211ULL;
    };
    add(sourceName);
    add(copyName);
    add(GeneratorInternal::decimal(source.st_size));
    add(GeneratorInternal::decimal(source.st_mtim.tv_sec));
    add(GeneratorInternal::decimal(source.st_mtim.tv_nsec));
    add(GeneratorInternal::decimal(source.st_ctim.tv_sec));
    add(GeneratorInternal::decimal(source.st_ctim.tv_nsec));
    add(GeneratorInternal::decimal(static_cast<std::int64_t>(source.st_ino)));
    return {.tv_sec = source.st_mtim.tv_sec, .tv_nsec = static_cast<long>(hash % 1'000'000'000ULL)};
}

// Whether a plain file (not a link) is at the path with the stamp of `copyStamp`.
bool holdsCopyStamp(const std::filesystem::path& file, const struct timespec& stamp) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_mtim.tv_sec == stamp.tv_sec &&
           status.st_mtim.tv_nsec == stamp.tv_nsec;
}

// Whether the file is the full-size copy of the image of `source`: its size and its stamp.
bool holdsFullSizeCopy(const std::filesystem::path& file, const struct stat& source, const struct timespec& stamp) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == source.st_size &&
           status.st_mtim.tv_sec == stamp.tv_sec && status.st_mtim.tv_nsec == stamp.tv_nsec;
}

// Takes away a folder that an earlier run left where a file of the output now goes, so that
// an output updated in place holds what this run puts there. A file or a link there is
// replaced by the rename that puts the new file in place.
void makeWayFor(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
    // Whatever stays is named by the rename that fails after it.
    std::error_code ignored;
    std::filesystem::remove_all(file, ignored);
}

// Encodes one scaled copy beside the full-size copy, with its stamp. False when the image
// library could not make or write it; errors of putting it in place are thrown.
bool encodeVariant(const std::filesystem::path& source, int width, const std::filesystem::path& destination,
                   const std::filesystem::path& target, const struct timespec& stamp) {
    const std::filesystem::path temporary = temporaryPath(destination, target.filename().string());
    StaticSiteGenerator::requireInside(destination, temporary);
    TemporaryFileRemoval removal(temporary);
    if (!ImageFile::writeThumbnail(source, width, temporary)) return false;
    // Without its stamp the copy is only made anew next time.
    const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, stamp};
    ::utimensat(AT_FDCWD, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    moveIntoPlace(temporary, target);
    return true;
}

}  // namespace

std::string GeneratorInternal::quotedName(std::string_view name) {
    std::string text = "\u201C";
    for (const char character : name) text += static_cast<unsigned char>(character) < 0x20 ? '?' : character;
    text += "\u201D";
    return text;
}

std::string GeneratorInternal::takenByThemeWarning(std::string_view pathInAssets) {
    return quotedName(pathInAssets) + " was not copied: the theme\u2019s own file of that name is published in its place.";
}

std::optional<std::string> GeneratorInternal::generatedPlaceWarning(std::string_view name, bool isFolder,
                                                                    const StaticSiteGenerator::FileNames& themeNames) {
    if (name == OutputNames::stylesheet)
        return quotedName(name) + " was not copied: the site\u2019s own stylesheet is published in its place.";
    if (name == OutputNames::themeFiles && !isFolder && !themeNames.empty())
        return quotedName(name) + " was not copied: the theme\u2019s own files are published in a folder of that name.";
    return std::nullopt;
}

std::string GeneratorInternal::decimal(std::int64_t number) {
    std::array<char, 24> digits{};
    return std::string(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr);
}

std::string StaticSiteGenerator::variantFilename(const std::filesystem::path& filename, int width) {
    const std::string extension = filename.extension().string();
    std::string name = filename.stem().string();
    name += '-';
    name += GeneratorInternal::decimal(width);
    name += '.';
    if (!extension.empty()) name.append(extension, 1);
    return name;
}

bool StaticSiteGenerator::isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // No file system holds a longer name: writing its scratch copy would stop the whole build.
    if (name.size() + scratchNamePrefixBytes > maximumFileNameBytes) return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool StaticSiteGenerator::isPublishableImageName(std::string_view name) {
    if (!isPlainFileName(name)) return false;
    const std::filesystem::path file{std::string(name)};
    return std::ranges::all_of(variantWidths, [&](int width) { return isPlainFileName(variantFilename(file, width)); });
}

void StaticSiteGenerator::requireInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::filesystem::path base = folder.lexically_normal();
    // "out/" and "out" are the same folder; a trailing separator would read as one more level.
    if (!base.has_filename() && base.has_relative_path()) base = base.parent_path();
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(base);
    if (!relative.empty() && *relative.begin() != ".." && relative != ".") return;
    throw FileSystemError(FileSystemError::Case::cannotWrite, path,
                          "it lies outside the folder " + quotedName(folder.string()));
}

void StaticSiteGenerator::write(std::string_view text, const std::filesystem::path& to) {
    createFolders(to.parent_path());
    writeReplacing(to, text);
}

void StaticSiteGenerator::writeUnpublished(std::string_view text, const std::filesystem::path& to) {
    // Most pages have a folder of their own whose parent exists: one mkdir, no lookups.
    const std::filesystem::path folder = to.parent_path();
    if (!folder.empty() && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) createFolders(folder);
    Descriptor output(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (output.get() < 0) throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(errno));
    if (const int error = writeAll(output.get(), text)) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(error));
    }
    if (const int error = output.close()) throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(error));
}

namespace {

// Opens the folder `relativeFolder` names below the folder open as `root`, one name at a
// time, never through a link and never above `root`. Returns the descriptor, or -1.
int openFolderWithoutLinks(int root, const std::filesystem::path& relativeFolder) {
    Descriptor folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (const std::filesystem::path& name : relativeFolder) {
        if (folder.get() < 0) return -1;
        if (name.empty() || name == ".") continue;
        if (name == ".." || name.has_root_directory()) return -1;
        // A link fails here, whether as a link (ELOOP) or as no folder (ENOTDIR).
        folder.reset(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder.release();
}

// The file a name led to when it was read: a name can lead elsewhere a moment later.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Whether `name` in the open folder is a plain file holding exactly `text`; when it is,
// `compared` tells which file that was.
bool holdsExactly(int folder, const char* name, std::string_view text, FileIdentity& compared) {
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) != text.size())
        return false;
    const Descriptor input(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (input.get() < 0 || ::fstat(input.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (!holdsBytes(input.get(), text)) return false;
    compared = {.device = status.st_dev, .inode = status.st_ino};
    return true;
}

// Links `name` of the open folder (not followed, if a link were put there meanwhile) at
// `target`, making `target`'s folders or taking the place of a file there as needed.
bool linkAt(int folder, const char* name, const std::filesystem::path& target) {
    if (::linkat(folder, name, AT_FDCWD, target.c_str(), 0) == 0) return true;
    if (errno == ENOENT) {
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        return !error && ::linkat(folder, name, AT_FDCWD, target.c_str(), 0) == 0;
    }
    if (errno == EEXIST) return ::unlink(target.c_str()) == 0 && ::linkat(folder, name, AT_FDCWD, target.c_str(), 0) == 0;
    return false;
}

}  // namespace

StaticSiteGenerator::PreviousOutput::PreviousOutput(const std::filesystem::path& folder) noexcept
    : descriptor_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}

StaticSiteGenerator::PreviousOutput::~PreviousOutput() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool StaticSiteGenerator::PreviousOutput::reuseIdenticalFile(const std::filesystem::path& relativePath,
                                                             std::string_view text,
                                                             const std::filesystem::path& target) const noexcept {
    try {
        const Descriptor folder(descriptor_ < 0 ? -1 : openFolderWithoutLinks(descriptor_, relativePath.parent_path()));
        const std::string name = relativePath.filename().string();
        FileIdentity compared;
        if (folder.get() >= 0 && !name.empty() && holdsExactly(folder.get(), name.c_str(), text, compared) &&
            linkAt(folder.get(), name.c_str(), target)) {
            // Another file may have taken the name between the comparison and the link:
            // only the very file compared may be shared.
            struct stat status {};
            if (::lstat(target.c_str(), &status) == 0 &&
                FileIdentity{.device = status.st_dev, .inode = status.st_ino} == compared)
                return true;
        }
    } catch (...) {
        // Only memory can run out here; the file is then written anew.
    }
    ::unlink(target.c_str());
    return false;
}

void StaticSiteGenerator::replaceCopy(const std::filesystem::path& of, const std::filesystem::path& at,
                                      const struct timespec* modified) {
    createFolders(at.parent_path());
    const std::filesystem::path temporary = temporaryPath(at.parent_path(), at.filename().string());
    TemporaryFileRemoval removal(temporary);
    copyPlainFile(of, temporary, modified);
    moveIntoPlace(temporary, at);
}

namespace {

// Copies a scaled image of the previous output. False when it went meanwhile: another run
// for the same output swapped in its own and took the old one away, and the image is then
// scaled anew. Any other failure is thrown.
bool copiedFromPreviousOutput(const std::filesystem::path& reused, const std::filesystem::path& at) {
    try {
        StaticSiteGenerator::replaceCopy(reused, at);
        return true;
    } catch (const FileSystemError&) {
        if (isPlainFile(reused)) throw;
        return false;
    }
}

}  // namespace

std::optional<StaticSiteGenerator::ResponsiveAsset> StaticSiteGenerator::synchronizeLocalAsset(
    const std::filesystem::path& source, const std::filesystem::path& destination,
    const std::filesystem::path& reusableAssets, std::int64_t& filesWritten, std::vector<std::string>& warnings,
    std::stop_token stop) {
    return GeneratorInternal::synchronizeAssetInFolder(source, source.filename().string(), destination, reusableAssets,
                                                       filesWritten, warnings, {}, stop);
}

std::optional<StaticSiteGenerator::ResponsiveAsset> GeneratorInternal::synchronizeAssetInFolder(
    const std::filesystem::path& source, std::string_view pathInAssets, const std::filesystem::path& destination,
    const std::filesystem::path& reusableAssets, std::int64_t& filesWritten, std::vector<std::string>& warnings,
    const StaticSiteGenerator::FileNames& takenNames, std::stop_token stop) {
    using namespace StaticSiteGenerator;
    const std::string name = source.filename().string();
    if (!isPublishableImageName(name)) {
        warnings.push_back(quotedName(pathInAssets) + " was not copied: its name cannot be published.");
        return std::nullopt;
    }
    struct stat sourceStatus {};
    if (::lstat(source.c_str(), &sourceStatus) != 0 || !S_ISREG(sourceStatus.st_mode)) {
        warnings.push_back(quotedName(pathInAssets) + " was not copied: it is a link or not a regular file.");
        return std::nullopt;
    }
    const std::filesystem::path target = destination / name;
    const std::filesystem::path previous = reusableAssets / name;
    requireInside(destination, target);
    const bool inPlace = samePath(target, previous);
    const struct timespec ownStamp = copyStamp(sourceStatus, name, name);
    const bool unchanged = !reusableAssets.empty() && holdsFullSizeCopy(previous, sourceStatus, ownStamp);
    if (!(unchanged && inPlace)) {
        if (inPlace) makeWayFor(target);
        replaceCopy(source, target, &ownStamp);
        ++filesWritten;
    }

    const ImageInspection inspection = ImageFile::inspect(source);
    if (!inspection.properties) {
        if (auto warning = inspectionWarning(inspection, source, pathInAssets)) warnings.push_back(std::move(*warning));
        return std::nullopt;
    }
    const int pixelWidth = inspection.properties->pixelWidth;
    ResponsiveAsset asset{.originalWidth = pixelWidth};
    bool failed = false;
    const Twin twin = pixelWidth > variantWidths[0] ? twinOf(source, takenNames) : Twin{};
    for (const int width : variantWidths) {
        if (width >= pixelWidth) break;
        throwIfCancelled(stop);
        const std::string variantName = variantFilename(name, width);
        if (auto warning = takenNameWarning(source, pathInAssets, variantName, width, takenNames, twin)) {
            warnings.push_back(std::move(*warning));
            continue;
        }
        const std::filesystem::path variant = destination / variantName;
        const std::filesystem::path reusedVariant = reusableAssets / variantName;
        requireInside(destination, variant);
        const struct timespec stamp = copyStamp(sourceStatus, name, variantName);
        if (unchanged && holdsCopyStamp(reusedVariant, stamp)) {
            if (samePath(variant, reusedVariant) || copiedFromPreviousOutput(reusedVariant, variant)) {
                if (!samePath(variant, reusedVariant)) ++filesWritten;
                asset.variants.push_back({.filename = variantName, .width = width});
                continue;
            }
        }
        if (inPlace) makeWayFor(variant);
        if (!encodeVariant(source, width, destination, variant, stamp)) {
            failed = true;
            continue;
        }
        asset.variants.push_back({.filename = variantName, .width = width});
        ++filesWritten;
    }
    if (failed) {
        warnings.push_back(asset.variants.empty()
                               ? "The image " + quotedName(pathInAssets) + " could not be scaled; it was copied as it is."
                               : "The image " + quotedName(pathInAssets) + " could not be scaled to every size.");
    }
    if (asset.variants.empty()) return std::nullopt;
    return asset;
}

namespace {

// Copies the files of one folder of "Assets" (`pathInAssets` below it, empty for "Assets"
// itself) into `destination`, and its folders' files into folders of the same names below
// it, so that "/assets/photos/sub.png" finds its file in the output as it does in the
// project. Hidden names are copied too: the upload leaves them out, and the build's warnings
// name every page that uses one. A linked file or folder is refused by the copy with a
// warning: followed, it would publish whatever it points to. Names are taken in order, each
// folder's files where its name falls, so that warnings come in the same order on every
// machine. In the folder "theme" of Assets, the names of `themeNames` belong to the theme's
// files, which are published in their place.
void copyAssetFolder(const std::filesystem::path& folder, const std::string& pathInAssets,
                     const std::filesystem::path& destination, const std::filesystem::path& reusable,
                     const StaticSiteGenerator::FileNames& themeNames, std::int64_t& filesWritten,
                     StaticSiteGenerator::ImageCatalog& catalog, const std::stop_token& stop) {
    static const StaticSiteGenerator::FileNames noNames;
    const StaticSiteGenerator::FileNames& takenNames =
        pathInAssets == GeneratorInternal::themeFolderName ? themeNames : noNames;
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator listing(folder, error), end; !error && listing != end;
         listing.increment(error)) {
        entries.push_back(*listing);
    }
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, folder, error.message());
    std::sort(entries.begin(), entries.end(),
              [](const auto& first, const auto& second) { return first.path().filename() < second.path().filename(); });

    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string path = pathInAssets.empty() ? name : pathInAssets + "/" + name;
        if (takenNames.contains(name)) {
            catalog.warnings.push_back(GeneratorInternal::takenByThemeWarning(path));
            continue;
        }
        const std::filesystem::file_type type = entry.symlink_status(error).type();
        // The generator's own files go there, and are published whatever Assets holds.
        if (pathInAssets.empty()) {
            if (auto warning = GeneratorInternal::generatedPlaceWarning(
                    name, type == std::filesystem::file_type::directory, themeNames)) {
                catalog.warnings.push_back(std::move(*warning));
                continue;
            }
        }
        if (type == std::filesystem::file_type::directory) {
            // Followed, a linked folder of the earlier output would put what it leads to in this one.
            std::filesystem::path reusableFolder = reusable.empty() ? reusable : reusable / name;
            std::error_code linkError;
            if (std::filesystem::is_symlink(std::filesystem::symlink_status(reusableFolder, linkError)))
                reusableFolder.clear();
            copyAssetFolder(entry.path(), path, destination / name, reusableFolder, themeNames, filesWritten, catalog,
                            stop);
            continue;
        }
        if (type == std::filesystem::file_type::symlink) catalog.links.push_back(path);
        throwIfCancelled(stop);
        auto asset = GeneratorInternal::synchronizeAssetInFolder(entry.path(), path, destination, reusable,
                                                                 filesWritten, catalog.warnings, takenNames, stop);
        if (asset) catalog.assets.insert_or_assign(path, std::move(*asset));
    }
}

}  // namespace

StaticSiteGenerator::ImageCatalog StaticSiteGenerator::copyLocalAssets(const std::filesystem::path& projectDirectory,
                                                                       const std::filesystem::path& output,
                                                                       const std::filesystem::path& reusableOutput,
                                                                       std::int64_t& filesWritten,
                                                                       std::stop_token stop) {
    return copyLocalAssets(projectDirectory, output, reusableOutput, filesWritten, FileNames{}, std::move(stop));
}

StaticSiteGenerator::ImageCatalog StaticSiteGenerator::copyLocalAssets(const std::filesystem::path& projectDirectory,
                                                                       const std::filesystem::path& output,
                                                                       const std::filesystem::path& reusableOutput,
                                                                       std::int64_t& filesWritten,
                                                                       const FileNames& themeNames,
                                                                       std::stop_token stop) {
    ImageCatalog catalog;
    const std::filesystem::path assetFolder = projectDirectory / projectAssetFolderName;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(assetFolder, error);
    if (status.type() == std::filesystem::file_type::not_found) return catalog;
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, assetFolder, error.message());
    // Followed, a linked folder would publish whatever it points to.
    if (std::filesystem::is_symlink(status)) {
        catalog.warnings.push_back("The folder " + quotedName(projectAssetFolderName) +
                                   " is a link; its files were not copied.");
        catalog.links.emplace_back();
        return catalog;
    }

    const std::filesystem::path outputAssetFolder = output / outputAssetFolderName;
    // Followed, a linked folder of the earlier output would put what it leads to in this one.
    std::filesystem::path reusableAssetFolder = reusableOutput / outputAssetFolderName;
    std::error_code linkError;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(reusableAssetFolder, linkError)))
        reusableAssetFolder.clear();
    createFolders(outputAssetFolder);
    copyAssetFolder(assetFolder, "", outputAssetFolder, reusableAssetFolder, themeNames, filesWritten, catalog, stop);
    return catalog;
}

StaticSiteGenerator::FileNames StaticSiteGenerator::themeAssetNames(const LoomwrightSite& site) {
    FileNames names;
    const SiteCustomTheme* theme = site.activeCustomTheme();
    if (theme == nullptr || !theme->assets) return names;
    for (const SiteThemeAsset& asset : *theme->assets) {
        std::string name = std::filesystem::path(asset.filename).filename().string();
        if (isPlainFileName(name)) names.insert(std::move(name));
    }
    return names;
}

std::vector<std::string> StaticSiteGenerator::copyThemeAssets(const LoomwrightSite& site,
                                                              const std::filesystem::path& output,
                                                              std::int64_t& filesWritten, std::stop_token stop) {
    std::vector<std::string> warnings;
    const SiteCustomTheme* theme = site.activeCustomTheme();
    if (theme == nullptr || !theme->assets || theme->assets->empty()) return warnings;
    const std::filesystem::path folder = output / outputAssetFolderName / OutputNames::themeFiles;
    // Made for the first file written, so that a theme whose every file is skipped makes no
    // folder in the place of a file "theme" of Assets, which is then copied.
    bool folderMade = false;
    for (const SiteThemeAsset& asset : *theme->assets) {
        throwIfCancelled(stop);
        const std::string name = std::filesystem::path(asset.filename).filename().string();
        if (name.empty()) continue;
        if (!isPlainFileName(name)) {
            warnings.push_back("The theme file " + quotedName(asset.filename) +
                               " was skipped: its name is not usable.");
            continue;
        }
        const std::filesystem::path target = folder / name;
        requireInside(folder, target);
        if (!folderMade) createFolders(folder);
        folderMade = true;
        writeReplacing(target, asset.data);
        ++filesWritten;
    }
    return warnings;
}

}  // namespace loomwright
