#include "core/publishing/BuildFileHashes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <openssl/evp.h>

#include "core/publishing/PublishingInternal.h"
#include "core/support/AtomicFile.h"
#include "core/support/Base64.h"
#include "core/support/Cancellation.h"
#include "core/support/Digest.h"
#include "core/support/ParallelWork.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

// Read in pieces of a multiple of three bytes, so that the Base64 text of the pieces one
// after another is that of the whole file.
constexpr std::size_t pieceSize = 3 * 64 * 1024;

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

Context sha256Context() {
    Context context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    return context;
}

std::string finalHex(EVP_MD_CTX* context) {
    Digest::SHA256Bytes digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    return Digest::lowercaseHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

BuildFileStamp stampOf(const struct stat& status) {
    return {.device = static_cast<std::uintmax_t>(status.st_dev),
            .inode = static_cast<std::uintmax_t>(status.st_ino),
            .size = static_cast<std::uintmax_t>(status.st_size),
            .modifiedNanoseconds = nanoseconds(status.st_mtim),
            .changedNanoseconds = nanoseconds(status.st_ctim)};
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() { ::close(descriptor_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

[[noreturn]] void cannotRead(const std::filesystem::path& file, int errorNumber) {
    throw FileSystemError(FileSystemError::Case::cannotRead, file, std::generic_category().message(errorNumber));
}

// Fills `buffer` from the file up to its size; fewer bytes only at the end of the file.
std::size_t fill(int descriptor, char* buffer, std::size_t size, const std::filesystem::path& file) {
    std::size_t used = 0;
    while (used < size) {
        const ssize_t count = ::read(descriptor, buffer + used, size - used);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            cannotRead(file, errno);
        }
        used += static_cast<std::size_t>(count);
    }
    return used;
}

// One file's hashes, unless `known` holds them for this very file. The stamp is taken from
// the open file before its first byte is read: a write during the read moves it, so the
// hashes are never kept for bytes other than those read.
BuildFileHash hashFile(const BuildFileHashing::File& file, const BuildFileHashes& known, std::stop_token stop) {
    const int opened = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) cannotRead(file.path, errno);
    const Descriptor descriptor(opened);
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) cannotRead(file.path, errno);
    BuildFileHash result{.stamp = stampOf(status)};
    if (const auto found = known.find(file.relativePath); found != known.end() && found->second.stamp == result.stamp)
        return found->second;

    // Kept by each thread: a build's files are many and mostly small.
    thread_local std::unique_ptr<char[]> bytes(new char[pieceSize]);
    thread_local std::unique_ptr<char[]> text(new char[pieceSize / 3 * 4]);
    const Context digest = sha256Context();
    const Context asset = sha256Context();
    for (;;) {
        throwIfCancelled(stop);
        const std::size_t count = fill(descriptor.get(), bytes.get(), pieceSize, file.path);
        EVP_DigestUpdate(digest.get(), bytes.get(), count);
        const std::size_t written = Base64::encode(std::string_view(bytes.get(), count), text.get());
        EVP_DigestUpdate(asset.get(), text.get(), written);
        if (count < pieceSize) break;
    }
    const std::string extension = BuildFileHashing::extensionOf(file.relativePath);
    EVP_DigestUpdate(asset.get(), extension.data(), extension.size());
    result.digest = finalHex(digest.get());
    result.assetHash = finalHex(asset.get()).substr(0, 32);
    return result;
}

}  // namespace

std::string BuildFileHashing::extensionOf(std::string_view relativePath) {
    const std::string_view name = relativePath.substr(relativePath.rfind('/') + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return UnicodeText::lowercased(name.substr(dot + 1));
}

std::string BuildFileHashing::assetHash(std::string_view bytes, std::string_view relativePath) {
    std::string text = Base64::encode(bytes);
    text += extensionOf(relativePath);
    return Digest::sha256Hex(text).substr(0, 32);
}

std::vector<BuildFileHash> BuildFileHashing::hash(const std::vector<File>& files, const BuildFileHashes& known,
                                                  std::stop_token stop) {
    std::vector<BuildFileHash> hashes(files.size());
    // One core is left to the window and whatever else the person does meanwhile.
    const unsigned threads = std::max(1u, ParallelWork::allThreads() - 1);
    ParallelWork::forEachIndex(files.size(), threads, stop,
                               [&](std::size_t index) { hashes[index] = hashFile(files[index], known, stop); });
    return hashes;
}

BuildFileHashes BuildFileHashing::hashFolder(const std::filesystem::path& buildDirectory, const BuildFileHashes& known,
                                             std::stop_token stop) {
    // A build folder that is gone is not an empty site: publishing it would empty the website.
    std::error_code error;
    if (!std::filesystem::is_directory(buildDirectory, error))
        throw FileSystemError(FileSystemError::Case::cannotRead, buildDirectory,
                              error ? error.message() : "The folder does not exist.");
    std::vector<File> files;
    for (auto& file : publishing_detail::visibleRegularFiles(buildDirectory, stop))
        files.push_back({.path = std::move(file.path), .relativePath = std::move(file.relativePath)});
    std::vector<BuildFileHash> hashes = hash(files, known, stop);
    BuildFileHashes result;
    for (std::size_t index = 0; index < files.size(); ++index)
        result.emplace_hint(result.end(), std::move(files[index].relativePath), std::move(hashes[index]));
    return result;
}

}  // namespace loomwright
