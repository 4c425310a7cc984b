#include "core/support/StagingFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include "core/support/AtomicFile.h"

namespace loomwright {

namespace {

std::string systemReason(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

std::string randomHex() {
    constexpr char digits[] = "0123456789abcdef";
    std::uint8_t bytes[8] = {};
    // Should the random source fail, the zero bytes still make a valid name; mkdir's
    // refusal of an existing name and the retries keep it from clashing.
    RAND_bytes(bytes, sizeof bytes);
    std::string text;
    text.reserve(2 * sizeof bytes);
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

// "output/" names the folder "output", not an empty name inside it.
std::filesystem::path withoutTrailingSeparator(std::filesystem::path path) {
    if (!path.has_filename() && path.has_parent_path()) return path.parent_path();
    return path;
}

bool pathExists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// renameat2 and RENAME_EXCHANGE come from <stdio.h> (glibc 2.28 and later, with
// _GNU_SOURCE, which g++ always defines).
int exchange(const std::filesystem::path& first, const std::filesystem::path& second) {
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

// For file systems without an exchange: the old output steps aside under a hidden name,
// the staging folder takes its place, and the old output comes back if that fails. Not
// one step, but the destination is never lost. Returns 0 or the errno of the failure;
// on success the old output ends up at `staging`.
int swapInTwoSteps(const std::filesystem::path& staging, const std::filesystem::path& destination) {
    const std::filesystem::path aside =
        destination.parent_path() / ("." + destination.filename().string() + ".old-" + randomHex());
    if (::rename(destination.c_str(), aside.c_str()) != 0) return errno;
    if (::rename(staging.c_str(), destination.c_str()) != 0) {
        const int error = errno;
        ::rename(aside.c_str(), destination.c_str());
        return error;
    }
    ::rename(aside.c_str(), staging.c_str());
    return 0;
}

// A removal while someone waits gets every core.
void removeQuietly(const std::filesystem::path& path) noexcept {
    FolderRemoval::removeNow(path, std::max(1u, std::thread::hardware_concurrency()));
}

// Where the leftover at a fixed staging path is renamed to be removed: its own hidden name
// beside it, which nothing else ever reads or writes.
std::string setAsidePrefix(const std::filesystem::path& stagingPath) {
    return stagingPath.filename().string() + ".replaced-";
}

// The folders that runs with this staging path set aside and did not finish removing.
std::vector<std::filesystem::path> setAsideLeftovers(const std::filesystem::path& stagingPath) {
    std::vector<std::filesystem::path> found;
    const std::string prefix = setAsidePrefix(stagingPath);
    const std::filesystem::path parent = stagingPath.parent_path().empty() ? "." : stagingPath.parent_path();
    std::error_code error;
    for (auto item = std::filesystem::directory_iterator(parent, error);
         !error && item != std::filesystem::directory_iterator(); item.increment(error)) {
        if (item->path().filename().string().starts_with(prefix)) found.push_back(item->path());
    }
    return found;
}

// Renames what lies at the staging path to a set-aside name; false when nothing was there
// or the rename failed (then it is still there).
bool setAside(const std::filesystem::path& stagingPath, std::filesystem::path& aside) {
    if (!pathExists(stagingPath)) return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        aside = stagingPath.parent_path() / (setAsidePrefix(stagingPath) + randomHex());
        if (pathExists(aside)) continue;
        return ::rename(stagingPath.c_str(), aside.c_str()) == 0;
    }
    return false;
}

}  // namespace

StagingFolder::StagingFolder(std::filesystem::path destination)
    : destination_(withoutTrailingSeparator(std::move(destination))) {
    const std::filesystem::path parent = destination_.parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, parent, error.message());
    }
    const std::string prefix = "." + destination_.filename().string() + ".staging-";
    int error = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::filesystem::path candidate = parent / (prefix + randomHex());
        if (::mkdir(candidate.c_str(), 0755) == 0) {
            path_ = candidate;
            return;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    throw FileSystemError(FileSystemError::Case::cannotCreateFolder, parent / prefix, systemReason(error));
}

StagingFolder::StagingFolder(std::filesystem::path destination, std::filesystem::path stagingPath,
                             Preparation preparation)
    : destination_(withoutTrailingSeparator(std::move(destination))), path_(std::move(stagingPath)) {
    // What an earlier run left here can be a whole old output, whose removal can take longer
    // than the run: it steps aside in one rename and goes after the run.
    std::vector<std::filesystem::path> leftovers = setAsideLeftovers(path_);
    std::filesystem::path aside;
    if (setAside(path_, aside)) leftovers.push_back(std::move(aside));
    for (std::filesystem::path& leftover : leftovers) FolderRemoval::removeInBackground(std::move(leftover));
    // Only when the rename failed is anything still here; only what cannot be removed is reported.
    removeQuietly(path_);
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotRemove, path_, error.message());
    if (preparation == Preparation::clearedOnly) return;
    std::filesystem::create_directories(path_, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, path_, error.message());
}

StagingFolder::~StagingFolder() {
    if (!committed_) removeQuietly(path_);
}

void StagingFolder::commit(ReplacedOutput replaced) {
    if (committed_) return;
    if (!pathExists(destination_)) {
        if (::rename(path_.c_str(), destination_.c_str()) != 0) {
            throw FileSystemError(FileSystemError::Case::cannotReplace, destination_, systemReason(errno));
        }
        committed_ = true;
        return;
    }

    int error = exchange(path_, destination_);
    if (error == EINVAL || error == ENOSYS) error = swapInTwoSteps(path_, destination_);
    if (error != 0) throw FileSystemError(FileSystemError::Case::cannotReplace, destination_, systemReason(error));
    committed_ = true;
    // The old output now sits at the staging path. Should it fail to step aside, the next
    // run for the same output clears it.
    std::filesystem::path aside;
    if (replaced == ReplacedOutput::removed)
        removeQuietly(path_);
    else if (setAside(path_, aside))
        FolderRemoval::removeInBackground(std::move(aside));
}

}  // namespace loomwright
