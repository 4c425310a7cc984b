#include "core/project/ProjectHistoryStore.h"

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <time.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/UUID.h"

namespace loomwright {

namespace {

namespace fs = std::filesystem;

// What a file whose modification date cannot be read sorts as: older than anything real.
Date distantPast() {
    return std::chrono::sys_days{std::chrono::year{1} / 1 / 1};
}

// The file's own modification time, to the nanosecond; none when it cannot be read.
std::optional<fs::file_time_type> modificationTime(const fs::path& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return time;
}

Date dateOf(std::optional<fs::file_time_type> time) {
    if (!time) return distantPast();
    return std::chrono::floor<std::chrono::milliseconds>(std::chrono::file_clock::to_sys(*time));
}

bool isHidden(const fs::path& path) {
    return path.filename().string().starts_with('.');
}

struct HistoryItem {
    fs::path path;
    // Orders the items: two snapshots taken within one millisecond still differ here.
    std::optional<fs::file_time_type> written;
    Date modified{};
};

// The visible items of the history folder, newest first. Equal dates fall back to the name
// so that the order never depends on the order the file system lists in.
std::vector<HistoryItem> listNewestFirst(const fs::path& historyFolder) {
    std::vector<HistoryItem> items;
    std::error_code error;
    for (auto iterator = fs::directory_iterator(historyFolder, error); !error && iterator != fs::directory_iterator();
         iterator.increment(error)) {
        const fs::path& path = iterator->path();
        if (isHidden(path)) continue;
        const std::optional<fs::file_time_type> written = modificationTime(path);
        items.push_back({path, written, dateOf(written)});
    }
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, historyFolder, error.message());

    std::sort(items.begin(), items.end(), [](const HistoryItem& left, const HistoryItem& right) {
        if (left.written != right.written) return left.written > right.written;
        // The name begins with the time it was taken: the later one first.
        return left.path.filename() > right.path.filename();
    });
    return items;
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error && status.type() != fs::file_type::not_found) {
        throw FileSystemError(FileSystemError::Case::cannotRead, path, error.message());
    }
    return status.type() == fs::file_type::regular;
}

// Every visible item counts towards the limit, but only plain files are ever deleted: a
// folder or link someone put here is left alone even when it is among the oldest.
void trimFolder(const fs::path& historyFolder) {
    const auto items = listNewestFirst(historyFolder);
    if (items.size() <= ProjectHistoryStore::maximumSnapshots) return;
    for (auto item = items.begin() + ProjectHistoryStore::maximumSnapshots; item != items.end(); ++item) {
        if (!isRegularFile(item->path)) continue;
        std::error_code error;
        fs::remove(item->path, error);
        if (error) throw FileSystemError(FileSystemError::Case::cannotRemove, item->path, error.message());
    }
}

// The time in the name only keeps names apart and readable; dates come from the file itself.
std::string snapshotFilename(Date now) {
    return "snapshot-" + std::to_string(now.time_since_epoch().count()) + "-" + UUID::random().uuidString() + ".json";
}

// The history folder of the project folder, created when needed.
fs::path historyFolderOf(const fs::path& projectFolder) {
    const auto historyFolder = projectFolder / ProjectHistoryStore::historyDirectoryName;
    std::error_code error;
    fs::create_directories(historyFolder, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, historyFolder, error.message());
    return historyFolder;
}

// Dates a snapshot by the clock itself: the file system stamps "now" coarsely, so two
// snapshots taken a moment apart could share a date and list in either order.
void dateTaken(const fs::path& snapshot) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, now};
    ::utimensat(AT_FDCWD, snapshot.c_str(), times, 0);
}

void writeSnapshot(std::string_view bytes, const fs::path& projectFolder) {
    const auto historyFolder = historyFolderOf(projectFolder);
    const auto snapshot = historyFolder / snapshotFilename(currentDate());
    // A snapshot holds what the project file holds, and is no more readable than it.
    AtomicFile::write(snapshot, bytes, projectFolder / ProjectStore::projectFilename);
    dateTaken(snapshot);
    trimFolder(historyFolder);
}

// Whether the project file exists with bytes other than `bytes`; false when there is no
// project file yet. Any other failure to read it is thrown: an unreadable file must not be
// replaced without a snapshot.
bool projectFileDiffers(const fs::path& projectFolder, std::string_view bytes) {
    const auto projectFile = projectFolder / ProjectStore::projectFilename;
    std::error_code error;
    if (fs::status(projectFile, error).type() == fs::file_type::not_found) return false;
    return !AtomicFile::holds(projectFile, bytes);
}

// Keeps the project file, about to be replaced, as a snapshot. The save replaces it by a
// rename, so a plain file under no other name keeps its bytes where they lie under a second
// one, which spares writing and flushing tens of megabytes again; a link or a file with
// other names (whose date the snapshot's would move), or a file system without links, gets
// a copy.
void keepProjectFileAsSnapshot(const fs::path& projectFolder) {
    const auto historyFolder = historyFolderOf(projectFolder);
    const auto projectFile = projectFolder / ProjectStore::projectFilename;
    const auto snapshot = historyFolder / snapshotFilename(currentDate());
    struct stat status {};
    const bool plainFile = ::lstat(projectFile.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
    const bool linked = plainFile && ::link(projectFile.c_str(), snapshot.c_str()) == 0;
    if (!linked) AtomicFile::write(snapshot, AtomicFile::read(projectFile), projectFile);
    // A snapshot is dated when it was taken, a linked one too: the project file shares its
    // date only until the save renames the new one over it.
    dateTaken(snapshot);
    trimFolder(historyFolder);
}

// Whether the project file of `projectFolder` holds exactly `bytes`; false when it is
// missing or cannot be read.
bool projectFileHolds(const fs::path& projectFolder, std::string_view bytes) {
    try {
        return AtomicFile::holds(projectFolder / ProjectStore::projectFilename, bytes);
    } catch (const FileSystemError&) {
        return false;
    }
}

// Puts the version an earlier attempt of a restore kept back where the restored project file
// stands, so that the history and the project file are as before that attempt. A project file
// saved over since holds something newer: the kept version then only leaves the history.
void takeBack(const fs::path& kept, std::string_view restored, const fs::path& projectFolder) {
    std::error_code error;
    if (!fs::exists(kept, error)) return;
    if (projectFileHolds(projectFolder, restored)) {
        // A rename needs no room on the disk, where writing the version again might find none.
        // A project file that is a link stays one: the file it names is replaced.
        fs::path projectFile = projectFolder / ProjectStore::projectFilename;
        if (fs::is_symlink(projectFile, error)) projectFile = fs::canonical(projectFile, error);
        if (!error) fs::rename(kept, projectFile, error);
        if (!error) return;
        // The file a link names may lie on another file system.
        ProjectStore::save(AtomicFile::read(kept), projectFolder);
    }
    fs::remove(kept, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotRemove, kept, error.message());
}

}  // namespace

ProjectSnapshot::ProjectSnapshot(std::filesystem::path fileURL, Date createdAt, const LoomwrightSite& site)
    : fileURL(std::move(fileURL)),
      createdAt(createdAt),
      title(site.title),
      entryCount(static_cast<std::int64_t>(site.entries.size())),
      publishedCount(std::count_if(site.entries.begin(), site.entries.end(), [](const SiteEntry& entry) {
          return entry.status == SiteEntryStatus::published;
      })) {}

void ProjectHistoryStore::save(const LoomwrightSite& site, const std::filesystem::path& to) {
    const std::string bytes = ProjectStore::data(site);
    // A file too large to open again is refused (by the save) before the history changes.
    const std::uintmax_t limit = ProjectStore::maximumProjectFileSize();
    if (bytes.size() > limit) return ProjectStore::save(bytes, to, limit);
    // A file that will not be replaced keeps no snapshot as if it had been.
    ProjectStore::checkCanSave(to);
    if (projectFileDiffers(to, bytes)) keepProjectFileAsSnapshot(to);
    ProjectStore::save(bytes, to, limit);
}

void ProjectHistoryStore::record(const LoomwrightSite& site, const std::filesystem::path& in) {
    writeSnapshot(ProjectStore::data(site), in);
}

std::filesystem::path ProjectHistoryStore::restore(std::string_view restored, const LoomwrightSite& current,
                                                   const std::filesystem::path& in,
                                                   const std::optional<std::filesystem::path>& replacing) {
    const std::string bytes = ProjectStore::data(current);
    if (replacing) takeBack(*replacing, restored, in);
    const auto snapshot = historyFolderOf(in) / snapshotFilename(currentDate());
    AtomicFile::write(snapshot, bytes, in / ProjectStore::projectFilename);
    dateTaken(snapshot);
    try {
        ProjectStore::save(restored, in);
    } catch (...) {
        std::error_code ignored;
        fs::remove(snapshot, ignored);
        // A replacement that failed at its rename leaves its scratch file.
        fs::remove(in / ProjectStore::temporaryProjectFilename, ignored);
        throw;
    }
    return snapshot;
}

void ProjectHistoryStore::trim(const std::filesystem::path& in) {
    trimFolder(in / historyDirectoryName);
}

std::vector<ProjectSnapshot> ProjectHistoryStore::snapshots(const std::filesystem::path& in) {
    std::vector<ProjectSnapshot> result;
    for (const ProjectSnapshotFile& file : snapshotFiles(in))
        if (auto read = snapshot(file)) result.push_back(std::move(*read));
    return result;
}

std::vector<ProjectSnapshotFile> ProjectHistoryStore::snapshotFiles(const std::filesystem::path& in) {
    const auto historyFolder = in / historyDirectoryName;
    std::error_code error;
    if (fs::status(historyFolder, error).type() == fs::file_type::not_found) return {};

    std::vector<ProjectSnapshotFile> files;
    for (const auto& item : listNewestFirst(historyFolder)) {
        if (!isRegularFile(item.path)) continue;
        std::error_code sizeError;
        const std::uintmax_t size = fs::file_size(item.path, sizeError);
        files.push_back({item.path, item.modified, item.written.value_or(fs::file_time_type::min()),
                         sizeError ? 0 : size});
    }
    return files;
}

std::optional<ProjectSnapshot> ProjectHistoryStore::snapshot(const ProjectSnapshotFile& file) {
    try {
        return ProjectSnapshot(file.fileURL, file.createdAt, site(file.fileURL));
    } catch (const FileSystemError&) {
        return std::nullopt;
    } catch (const ProjectStoreError&) {
        return std::nullopt;
    }
}

LoomwrightSite ProjectHistoryStore::site(const std::filesystem::path& in) {
    return ProjectStore::siteInFile(in);
}

}  // namespace loomwright
