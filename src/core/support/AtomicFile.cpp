#include "core/support/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include "core/support/HeapPages.h"
#include "core/support/ParallelWork.h"

namespace loomwright {

namespace {

std::string describe(FileSystemErrorCase errorCase, const std::filesystem::path& path, std::string_view reason) {
    // A path ending in a separator has no file name; the whole path still says which one.
    const std::string name = path.has_filename() ? path.filename().string() : path.string();
    const std::string quoted = "\u201C" + name + "\u201D";
    std::string text;
    switch (errorCase) {
        case FileSystemErrorCase::cannotCreateFolder: text = "Could not create the folder " + quoted; break;
        case FileSystemErrorCase::cannotRead:
        case FileSystemErrorCase::refused: text = "Could not read " + quoted; break;
        case FileSystemErrorCase::cannotWrite: text = "Could not write " + quoted; break;
        case FileSystemErrorCase::cannotReplace: text = "Could not replace " + quoted; break;
        case FileSystemErrorCase::cannotRemove: text = "Could not remove " + quoted; break;
    }
    if (reason.empty()) return text + ".";
    text += ": ";
    text += reason;
    if (reason.back() != '.') text += '.';
    return text;
}

std::string systemReason(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

// Closes the descriptor on every path out of a function, unless it was closed on purpose.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }

    // Hands the descriptor over to the caller, who closes it.
    int release() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }

    // Returns 0 or the errno of a failed close (which can report a delayed write error).
    int close() {
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int descriptor_;
};

// Removes the scratch file unless the rename has put it in place.
class ScratchFile {
public:
    explicit ScratchFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~ScratchFile() {
        if (!kept_) ::unlink(path_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

std::string randomHex() {
    constexpr char digits[] = "0123456789abcdef";
    std::uint8_t bytes[8] = {};
    // Should the random source fail, the zero bytes still make a valid name; O_EXCL
    // and the retries below keep it from clashing.
    RAND_bytes(bytes, sizeof bytes);
    std::string text;
    text.reserve(2 * sizeof bytes);
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

constexpr std::string_view scratchSuffix = ".partial";
constexpr std::size_t scratchHexDigits = 16;

// The scratch file lives beside the target so that the final rename stays on one file system.
std::filesystem::path scratchPath(const std::filesystem::path& target) {
    return target.parent_path() / ("." + target.filename().string() + "." + randomHex() + std::string(scratchSuffix));
}

bool isLowercaseHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char character) { return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f'); });
}

// Whether `name` is one that scratchPath gives for a target named `targetName`.
bool isScratchName(std::string_view name, std::string_view targetName) {
    const std::size_t prefixSize = 1 + targetName.size() + 1;
    if (name.size() != prefixSize + scratchHexDigits + scratchSuffix.size()) return false;
    if (!name.starts_with('.') || name.substr(1, targetName.size()) != targetName || name[prefixSize - 1] != '.') return false;
    if (!name.ends_with(scratchSuffix)) return false;
    return isLowercaseHex(name.substr(prefixSize, scratchHexDigits));
}

// Returns 0 or the errno of the failure.
int writeAll(int descriptor, std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(descriptor, next, remaining);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        next += written;
        remaining -= static_cast<std::size_t>(written);
    }
    return 0;
}

// The permissions a written file ends with, known before its scratch file is made.
struct FinalPermissions {
    mode_t creationMode = 0644;         // the scratch file's mode as it is created, less the umask
    std::optional<struct stat> model;   // the file whose group and permission bits it takes
};

// A new file gets 0644 less the umask; an owner-only one 0600. One that takes the place of
// a regular file `model` is created for its owner alone and gets the model's group and
// permission bits before its first byte (see applyPermissionsOf): created any wider, it
// could be opened by someone the target keeps out, who could then read every byte written
// through that open descriptor.
FinalPermissions finalPermissions(AtomicFile::Access access, const std::filesystem::path& model) {
    if (access == AtomicFile::Access::ownerOnly) return {.creationMode = 0600};
    struct stat modelStatus {};
    if (::stat(model.c_str(), &modelStatus) != 0 || !S_ISREG(modelStatus.st_mode)) return {};
    return {.creationMode = 0600, .model = modelStatus};
}

// Gives the open scratch file the model's group, where the process may give it, and then
// its permission bits; a group it cannot be given gets none of them, so that no one reads
// the new file who could not read the old one. Returns 0 or the errno of the failure, and
// sets `applied` to the mode given.
int applyPermissionsOf(int descriptor, const struct stat& model, mode_t& applied) {
    struct stat ownStatus {};
    if (::fstat(descriptor, &ownStatus) != 0) return errno;
    applied = model.st_mode & 07777;
    // The group first: a change of group clears the set-id bits that the mode brings back.
    if (ownStatus.st_gid != model.st_gid && ::fchown(descriptor, static_cast<uid_t>(-1), model.st_gid) != 0)
        applied &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
    return ::fchmod(descriptor, applied) == 0 ? 0 : errno;
}

constexpr std::uintmax_t noLimit = UINTMAX_MAX;

// "256 MB", "64 KB": the limit as a person reads it, in whole units of 1,000.
std::string sizeText(std::uintmax_t bytes) {
    if (bytes >= 1'000'000) return std::to_string((bytes + 500'000) / 1'000'000) + " MB";
    return std::to_string((bytes + 500) / 1'000) + " KB";
}

FileSystemError tooLarge(const std::filesystem::path& file, std::uintmax_t maximumSize) {
    return FileSystemError(FileSystemError::Case::refused, file, "It is larger than " + sizeText(maximumSize) + ".");
}

// Which files a reader takes: anything it can open, or only regular files.
enum class FileKinds { any, regularOnly };

// Opens the file for reading without waiting: a named pipe would otherwise wait for a writer.
// With `regularOnly`, or a limit, only a regular file of at most that size is kept open; the
// checks look at the opened file itself, so nothing can be swapped in after them.
int openForReading(const std::filesystem::path& from, FileKinds kinds, std::uintmax_t maximumSize) {
    int descriptor = -1;
    do {
        descriptor = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) throw FileSystemError(FileSystemError::Case::cannotRead, from, systemReason(errno));
    FileDescriptor file(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        throw FileSystemError(FileSystemError::Case::cannotRead, from, systemReason(errno));
    if (kinds == FileKinds::regularOnly || maximumSize != noLimit) {
        if (!S_ISREG(status.st_mode)) throw FileSystemError(FileSystemError::Case::refused, from, "It is not a file.");
        if (static_cast<std::uintmax_t>(status.st_size) > maximumSize) throw tooLarge(from, maximumSize);
    }
    // Reads then wait for data as usual (a regular file never makes them wait).
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return file.release();
}

// Hands an open file to a stream in pieces of 1 MiB, for readers that go front to back.
// A failed read throws FileSystemError(cannotRead) out of the stream's read.
class DescriptorBuffer : public std::streambuf {
public:
    DescriptorBuffer(int descriptor, std::filesystem::path path)
        : file_(descriptor), path_(std::move(path)), piece_(std::make_unique<char[]>(pieceSize)) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        ssize_t count = 0;
        do {
            count = ::read(file_.get(), piece_.get(), pieceSize);
        } while (count < 0 && errno == EINTR);
        if (count < 0) throw FileSystemError(FileSystemError::Case::cannotRead, path_, systemReason(errno));
        if (count == 0) return traits_type::eof();
        setg(piece_.get(), piece_.get(), piece_.get() + count);
        return traits_type::to_int_type(*gptr());
    }

private:
    static constexpr std::size_t pieceSize = std::size_t{1} << 20;

    FileDescriptor file_;
    std::filesystem::path path_;
    std::unique_ptr<char[]> piece_;
};

class FileStream : public std::istream {
public:
    FileStream(int descriptor, const std::filesystem::path& path) : std::istream(nullptr), buffer_(descriptor, path) {
        rdbuf(&buffer_);
        // The buffer's error then reaches the reader as it was thrown.
        exceptions(std::ios::badbit);
    }

private:
    DescriptorBuffer buffer_;
};

// Files from this size on are read on all threads (see readInParallel).
constexpr std::size_t parallelReadingSize = 8 * 1024 * 1024;

// The size the file reports, or 0 when it reports none.
std::size_t reportedSize(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
}

// Anonymous memory mapped for one file's bytes and advised to take huge pages. Returned
// to the system as a whole when it goes away.
class MappedBuffer {
public:
    MappedBuffer() = default;
    ~MappedBuffer() {
        if (bytes_ != nullptr) ::munmap(bytes_, capacity_);
    }
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    char* data() const { return bytes_; }
    std::size_t capacity() const { return capacity_; }

    // Makes room for at least `capacity` bytes, keeping those already there. Returns 0 or
    // the errno of the failure.
    int reserve(std::size_t capacity) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        capacity = (capacity + page - 1) / page * page;
        if (bytes_ != nullptr) {
            void* moved = ::mremap(bytes_, capacity_, capacity, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED) return errno;
            bytes_ = static_cast<char*>(moved);
        } else if (const int error = mapAligned(capacity)) {
            return error;
        }
        const std::size_t filled = capacity_;
        capacity_ = capacity;
        HeapPages::preferHugePages(bytes_, capacity_);
        HeapPages::prefault(bytes_ + filled, capacity_ - filled);
        return 0;
    }

private:
    static constexpr std::size_t hugePageSize = 2 * 1024 * 1024;

    // Huge pages cover only whole, aligned 2 MiB stretches: the mapping starts on one, and
    // the slack around it goes straight back.
    int mapAligned(std::size_t capacity) {
        const std::size_t span = capacity + hugePageSize;
        void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return errno;
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + hugePageSize - 1) / hugePageSize * hugePageSize;
        if (aligned > start) ::munmap(mapped, aligned - start);
        const std::uintptr_t end = aligned + capacity;
        if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
        bytes_ = reinterpret_cast<char*>(aligned);
        return 0;
    }

    char* bytes_ = nullptr;
    std::size_t capacity_ = 0;
};

// Reads the first `size` bytes of a regular file into `into` in pieces on all threads:
// copying hundreds of megabytes out of the system's cache on one thread takes most of a
// big project's loading. Returns the bytes read, `size`, or 0 when the file turned out
// shorter meanwhile; the file's offset is left where it was. Throws the errno of a failed
// read as a system_error.
std::size_t readInParallel(int descriptor, char* into, std::size_t size) {
    constexpr std::size_t pieceSize = 4 * 1024 * 1024;
    std::atomic<bool> shorter = false;
    ParallelWork::forEachRange(size, pieceSize, ParallelWork::allThreads(), {}, [&](std::size_t offset, std::size_t end) {
        while (offset < end) {
            const ssize_t count = ::pread(descriptor, into + offset, end - offset, static_cast<off_t>(offset));
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) throw std::system_error(errno, std::generic_category());
            if (count == 0) {
                shorter = true;
                return;
            }
            offset += static_cast<std::size_t>(count);
        }
    });
    return shorter ? 0 : size;
}

// `permissionsOf` is the file whose permissions the written one takes (see finalPermissions).
void writeThroughScratchFile(const std::filesystem::path& given, AtomicFile::Access access,
                             const std::filesystem::path& permissionsOf,
                             const std::function<void(const AtomicFile::ByteOutput& output)>& produce) {
    // Errors name the file actually written, which for a link tells the person where it is.
    const std::filesystem::path to = AtomicFile::destination(given);
    const FinalPermissions permissions = finalPermissions(access, permissionsOf);
    int descriptor = -1;
    std::filesystem::path scratch;
    for (int attempt = 0; attempt < 10 && descriptor < 0; ++attempt) {
        scratch = scratchPath(to);
        descriptor = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions.creationMode);
        if (descriptor < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (descriptor < 0) throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(errno));

    ScratchFile scratchFile(scratch);
    FileDescriptor file(descriptor);
    mode_t mode = 0;
    if (permissions.model) {
        if (const int error = applyPermissionsOf(file.get(), *permissions.model, mode)) {
            throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(error));
        }
    }
    produce([&](std::string_view bytes) {
        if (const int error = writeAll(file.get(), bytes)) {
            throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(error));
        }
    });
    // A write clears the set-id bits of a file written by anyone short of root; the model's
    // are given back once the content is in.
    if ((mode & (S_ISUID | S_ISGID)) != 0 && ::fchmod(file.get(), mode) != 0) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(errno));
    }
    if (::fsync(file.get()) != 0) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(errno));
    }
    if (const int error = file.close()) {
        throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(error));
    }
    if (::rename(scratchFile.path().c_str(), to.c_str()) != 0) {
        throw FileSystemError(FileSystemError::Case::cannotReplace, to, systemReason(errno));
    }
    scratchFile.keep();
}

}  // namespace

FileSystemError::FileSystemError(Case errorCase, const std::filesystem::path& path, std::string reason)
    : CaseError(errorCase, describe(errorCase, path, reason)), path_(path), reason_(std::move(reason)) {}

std::filesystem::path AtomicFile::destination(const std::filesystem::path& to) {
    // As many links as the kernel itself follows in one path.
    constexpr int maximumLinks = 40;
    std::filesystem::path file = to;
    for (int links = 0;; ++links) {
        struct stat status {};
        // Whatever cannot be looked at (a missing file or folder) is written or fails as such.
        if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return file;
        if (links == maximumLinks) throw FileSystemError(FileSystemError::Case::cannotWrite, to, systemReason(ELOOP));
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        // Replaced by a file since the look: that file is the one.
        if (error == std::errc::invalid_argument) return file;
        if (error) throw FileSystemError(FileSystemError::Case::cannotWrite, to, error.message());
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
}

void AtomicFile::write(const std::filesystem::path& to, std::string_view bytes) {
    write(to, bytes, Access::standard);
}

void AtomicFile::write(const std::filesystem::path& to, std::string_view bytes, Access access) {
    writeThroughScratchFile(to, access, to, [bytes](const ByteOutput& output) { output(bytes); });
}

void AtomicFile::write(const std::filesystem::path& to, std::string_view bytes,
                       const std::filesystem::path& permissionsOf) {
    writeThroughScratchFile(to, Access::standard, permissionsOf, [bytes](const ByteOutput& output) { output(bytes); });
}

void AtomicFile::writeStreaming(const std::filesystem::path& to,
                                const std::function<void(const ByteOutput& output)>& produce) {
    writeThroughScratchFile(to, Access::standard, to, produce);
}

void AtomicFile::writeStreaming(const std::filesystem::path& to,
                                const std::function<void(const ByteOutput& output)>& produce,
                                const std::filesystem::path& permissionsOf) {
    writeThroughScratchFile(to, Access::standard, permissionsOf, produce);
}

std::string AtomicFile::read(const std::filesystem::path& from) {
    return readLimited(from, noLimit);
}

void AtomicFile::read(const std::filesystem::path& from, const std::function<void(std::string_view bytes)>& use) {
    readLimited(from, noLimit, use);
}

std::string AtomicFile::readLimited(const std::filesystem::path& from, std::uintmax_t maximumSize) {
    FileDescriptor file(openForReading(from, FileKinds::any, maximumSize));
    const std::size_t expectedSize = reportedSize(file.get());
    // Read straight into the result until the end rather than trusting the size: the file
    // may change meanwhile, and some files report none. The spare byte lets the first read
    // past the expected size see the end without growing the buffer.
    std::string bytes(expectedSize + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t count = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError(FileSystemError::Case::cannotRead, from, systemReason(errno));
        }
        used += static_cast<std::size_t>(count);
        if (used > maximumSize) throw tooLarge(from, maximumSize);
    }
    bytes.resize(used);
    return bytes;
}

void AtomicFile::readLimited(const std::filesystem::path& from, std::uintmax_t maximumSize,
                             const std::function<void(std::string_view bytes)>& use) {
    FileDescriptor file(openForReading(from, FileKinds::any, maximumSize));
    MappedBuffer buffer;
    // As in `read`, the reported size is only the first guess; the spare byte lets the read
    // past it see the end without growing.
    std::size_t used = 0;
    const std::size_t expectedSize = reportedSize(file.get());
    for (std::size_t wanted = expectedSize + 1;; wanted = buffer.capacity() * 2) {
        if (const int error = buffer.reserve(wanted)) {
            throw FileSystemError(FileSystemError::Case::cannotRead, from, systemReason(error));
        }
        // A big file's reported bytes at once; what follows them, if anything, one read
        // after another as for any file.
        if (used == 0 && expectedSize >= parallelReadingSize && expectedSize <= maximumSize) {
            try {
                used = readInParallel(file.get(), buffer.data(), expectedSize);
            } catch (const std::system_error& failure) {
                throw FileSystemError(FileSystemError::Case::cannotRead, from, systemReason(failure.code().value()));
            }
            if (used > 0 && ::lseek(file.get(), static_cast<off_t>(used), SEEK_SET) < 0) used = 0;
        }
        while (used < buffer.capacity()) {
            const ssize_t count = ::read(file.get(), buffer.data() + used, buffer.capacity() - used);
            if (count == 0) {
                file.close();
                use(std::string_view(buffer.data(), used));
                return;
            }
            if (count < 0) {
                if (errno == EINTR) continue;
                throw FileSystemError(FileSystemError::Case::cannotRead, from, systemReason(errno));
            }
            used += static_cast<std::size_t>(count);
            if (used > maximumSize) throw tooLarge(from, maximumSize);
        }
    }
}

bool AtomicFile::holds(const std::filesystem::path& from, std::string_view bytes) {
    FileDescriptor file(openForReading(from, FileKinds::any, noLimit));
    struct stat status {};
    // A regular file of another size cannot hold them; anything else is read to its end.
    if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) != bytes.size())
        return false;
    constexpr std::size_t pieceSize = std::size_t{1} << 20;
    const auto piece = std::make_unique<char[]>(pieceSize);
    std::size_t compared = 0;
    for (;;) {
        const ssize_t count = ::read(file.get(), piece.get(), pieceSize);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError(FileSystemError::Case::cannotRead, from, systemReason(errno));
        }
        if (count == 0) return compared == bytes.size();
        const auto length = static_cast<std::size_t>(count);
        if (length > bytes.size() - compared || bytes.substr(compared, length) != std::string_view(piece.get(), length))
            return false;
        compared += length;
    }
}

void AtomicFile::removeLeftovers(const std::filesystem::path& given) noexcept {
    try {
        const std::filesystem::path to = destination(given);
        const std::string targetName = to.filename().string();
        const std::filesystem::path folder = to.parent_path().empty() ? "." : to.parent_path();
        std::error_code error;
        std::vector<std::filesystem::path> leftovers;
        for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
             it.increment(error)) {
            if (isScratchName(it->path().filename().string(), targetName)) leftovers.push_back(it->path());
        }
        for (const auto& leftover : leftovers) ::unlink(leftover.c_str());
    } catch (...) {
        // Only memory can run out here, or links lead round in a circle; the leftovers then
        // wait for the next write.
    }
}

bool AtomicFile::isReadOnly(const std::filesystem::path& item) {
    if (::faccessat(AT_FDCWD, item.c_str(), W_OK, AT_EACCESS) != 0) return errno == EACCES || errno == EROFS;
    if (::geteuid() != 0) return false;
    struct stat status {};
    if (::stat(item.c_str(), &status) != 0) return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::unique_ptr<std::istream> AtomicFile::openStream(const std::filesystem::path& from) {
    FileDescriptor file(openForReading(from, FileKinds::regularOnly, noLimit));
    auto stream = std::make_unique<FileStream>(file.get(), from);
    file.release();
    return stream;
}

}  // namespace loomwright
