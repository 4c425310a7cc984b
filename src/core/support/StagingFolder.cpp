#include "core/support/StagingFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>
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

// Every name a run for `destination` gives what it leaves beside it starts with this:
// "<prefix>-<random>" its folder, "<prefix>-<random>.lock" the folder's marker,
// "<prefix>-<random>.replaced-<random>" an old output set aside for removal. Earlier
// versions of the program used "<prefix>" itself and "<prefix>.replaced-<random>".
std::string stagingPrefix(const std::filesystem::path& destination) {
    return "." + destination.filename().string() + ".staging";
}

constexpr std::string_view markerSuffix = ".lock";
constexpr std::string_view setAsideInfix = ".replaced-";

std::filesystem::path markerOf(const std::filesystem::path& stagingPath) {
    std::filesystem::path marker = stagingPath;
    marker += markerSuffix;
    return marker;
}

// Renames what lies at the staging path to a set-aside name of its own beside it, which
// nothing else ever reads or writes; false when nothing was there or the rename failed
// (then it is still there).
bool setAside(const std::filesystem::path& stagingPath, std::filesystem::path& aside) {
    if (!pathExists(stagingPath)) return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        aside = stagingPath.parent_path() / (stagingPath.filename().string() + std::string(setAsideInfix) + randomHex());
        if (pathExists(aside)) continue;
        return ::rename(stagingPath.c_str(), aside.c_str()) == 0;
    }
    return false;
}

// Whether the run that made the staging folder at `stagingPath` has ended without taking
// it away. A live run holds its marker from before its folder exists until after the
// folder is gone, so a folder without a marker is a dead run's.
bool isLeftover(const std::filesystem::path& stagingPath) {
    return !pathExists(markerOf(stagingPath));
}

// Hands to the background removal what runs for `destination` left behind and can no
// longer want: the folders of runs that died, old outputs set aside whose removal the
// process's end cut short, and the markers of dead runs. A live run's folder is never
// touched, in this process or another.
void clearLeftovers(const std::filesystem::path& destination) {
    const std::string prefix = stagingPrefix(destination);
    const std::filesystem::path parent = destination.parent_path().empty() ? "." : destination.parent_path();
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> markers;
    std::error_code error;
    for (auto item = std::filesystem::directory_iterator(parent, error);
         !error && item != std::filesystem::directory_iterator(); item.increment(error)) {
        const std::string name = item->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        if (rest.find(setAsideInfix) != std::string_view::npos || rest.empty()) {
            FolderRemoval::removeInBackground(item->path());
        } else if (rest.starts_with('-') && rest.ends_with(markerSuffix)) {
            markers.push_back(item->path());
        } else if (rest.starts_with('-')) {
            folders.push_back(item->path());
        }
    }
    for (const std::filesystem::path& folder : folders)
        if (isLeftover(folder)) FolderRemoval::removeInBackground(folder);
    for (const std::filesystem::path& marker : markers) {
        // Only a marker nobody holds can be taken; taking it shows its run dead, and
        // letting go of it removes it.
        std::variant<LockFile, LockFileRefusal> taken = LockFileRefusal::heldElsewhere;
        try {
            taken = LockFile::acquire(marker, LockFile::Creation::existingOnly);
        } catch (const FileSystemError&) {
            continue;
        }
        if (!std::holds_alternative<LockFile>(taken)) continue;
        std::filesystem::path folder = marker;
        folder.replace_extension();
        if (pathExists(folder)) FolderRemoval::removeInBackground(std::move(folder));
    }
}

}  // namespace

StagingFolder::StagingFolder(std::filesystem::path destination, Preparation preparation)
    : destination_(withoutTrailingSeparator(std::move(destination))) {
    const std::filesystem::path parent = destination_.parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, parent, error.message());
    }
    clearLeftovers(destination_);

    const std::string prefix = stagingPrefix(destination_) + "-";
    int error = EEXIST;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::filesystem::path candidate = parent / (prefix + randomHex());
        if (pathExists(candidate)) continue;
        std::variant<LockFile, LockFileRefusal> taken = LockFile::acquire(markerOf(candidate));
        if (const LockFileRefusal* refusal = std::get_if<LockFileRefusal>(&taken)) {
            // Another run clearing leftovers holds the name for a moment: take another.
            if (*refusal == LockFileRefusal::heldElsewhere) continue;
            throw FileSystemError(FileSystemError::Case::cannotCreateFolder, markerOf(candidate),
                                  "Its marker cannot be locked here.");
        }
        LockFile marker = std::move(std::get<LockFile>(taken));
        if (preparation == Preparation::created && ::mkdir(candidate.c_str(), 0755) != 0) {
            error = errno;
            if (error == EEXIST) continue;
            break;
        }
        marker_.emplace(std::move(marker));
        path_ = candidate;
        return;
    }
    throw FileSystemError(FileSystemError::Case::cannotCreateFolder, parent / prefix, systemReason(error));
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
    // run for the same output clears it once this run's marker is gone.
    std::filesystem::path aside;
    if (replaced == ReplacedOutput::removed)
        removeQuietly(path_);
    else if (setAside(path_, aside))
        FolderRemoval::removeInBackground(std::move(aside));
}

}  // namespace loomwright
