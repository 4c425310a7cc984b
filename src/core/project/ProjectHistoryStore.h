#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/support/Date.h"

namespace loomwright {

// One earlier version of the project file, as the history list shows it.
struct ProjectSnapshot {
    std::filesystem::path fileURL;
    Date createdAt{};  // the file's modification date
    std::string title;
    std::int64_t entryCount = 0;
    std::int64_t publishedCount = 0;  // entries whose status is published; scheduled ones are not

    ProjectSnapshot() = default;
    ProjectSnapshot(std::filesystem::path fileURL, Date createdAt, const LoomwrightSite& site);

    // The snapshot file's name, unique within the history folder.
    std::string id() const { return fileURL.filename().string(); }

    bool operator==(const ProjectSnapshot&) const = default;
};

// A file of the history folder as it is listed, before it is read. Snapshot files never
// change once written: one whose size and modification time are as they were holds what it
// held when it was last read.
struct ProjectSnapshotFile {
    std::filesystem::path fileURL;
    Date createdAt{};  // the file's modification date
    std::filesystem::file_time_type modified{};  // the same, to the nanosecond
    std::uintmax_t size = 0;

    bool operator==(const ProjectSnapshotFile&) const = default;
};

// Earlier versions of a project file, kept as complete project files in the project's
// history folder so that the user can go back to one. File-system failures throw
// FileSystemError; encoding and decoding failures throw ProjectStoreError.
namespace ProjectHistoryStore {

inline constexpr std::string_view historyDirectoryName = ".History";
inline constexpr std::size_t maximumSnapshots = 50;

// Saves the site as the project file of the folder `to`, first keeping the file on disk as
// a snapshot when its bytes differ from the new ones. A project file that does not exist
// yet is no reason for a snapshot; one that exists but cannot be read stops the save. A
// failed snapshot stops the save before the project file is touched. A read-only project
// file or folder is not replaced and keeps no snapshot: ProjectStoreError(cannotWrite).
void save(const LoomwrightSite& site, const std::filesystem::path& to);

// Writes a snapshot of the site into the history of the project folder `in`, unconditionally.
void record(const LoomwrightSite& site, const std::filesystem::path& in);

// The file work of restoring a version: keeps `current` as a snapshot in the history of the
// project folder `in`, then makes `restored` (a project file's bytes) the project file, and
// returns the snapshot kept. `replacing` is the snapshot an earlier call for the same restore
// kept of a version edited since: it first goes back to being the project file (or, when
// something other than `restored` has been saved there since, leaves the history), so that
// each call starts from the folder as the restore found it. A failure takes away what the
// call added and throws: the history is as it was before the restore, and the project file
// holds no restored version. The history is left untrimmed, so that no earlier version gives
// way to a restore that may yet fail: `trim` once the restore stands.
std::filesystem::path restore(std::string_view restored, const LoomwrightSite& current,
                              const std::filesystem::path& in,
                              const std::optional<std::filesystem::path>& replacing = std::nullopt);

// Deletes the oldest items of the history of the project folder `in` past maximumSnapshots,
// as every snapshot write does. Throws when the folder cannot be listed or an item removed.
void trim(const std::filesystem::path& in);

// The snapshots of the project folder `in` that read back as sites, newest first (ties by
// file name). Files that cannot be read or decoded are left out. No history folder gives
// an empty list; a folder that cannot be listed throws.
std::vector<ProjectSnapshot> snapshots(const std::filesystem::path& in);

// The regular files of the history of the project folder `in`, in the order snapshots()
// lists them, without reading them. Throws as snapshots() does.
std::vector<ProjectSnapshotFile> snapshotFiles(const std::filesystem::path& in);

// The snapshot one listed file holds; none when it cannot be read or decoded.
std::optional<ProjectSnapshot> snapshot(const ProjectSnapshotFile& file);

// The site stored in a snapshot file, migrated exactly like a project file being opened
// (and, like it, refused unread when ProjectStore::siteInFile refuses it).
LoomwrightSite site(const std::filesystem::path& in);

}  // namespace ProjectHistoryStore

}  // namespace loomwright
