#pragma once

#include <filesystem>
#include <string_view>
#include <variant>

namespace loomwright {

// Why `LockFile::acquire` came back without the lock.
enum class LockFileRefusal {
    heldElsewhere,   // another open of the file, in this process or another, holds it
    missing,         // no file at the path (only when asked not to make one)
    cannotLockHere,  // the file can neither be made nor opened (a read-only folder), or the
                     // file system keeps no locks
};

// An exclusive lock on a small file, held while this object lives. The kernel holds it for
// the open file (flock), not for the process: a process that dies lets go at once, and two
// opens of one file exclude each other even within one process. On NFS the kernel carries
// it as a lock of the whole file, which the server holds for every machine.
//
// The file goes when the lock is let go; whoever opened it meanwhile finds, once locked,
// that the name no longer leads to what it holds and tries again, so no two holders ever
// lock one name at once.
class LockFile {
public:
    enum class Creation { createWhenMissing, existingOnly };

    // Takes the lock at `path` without waiting. Throws FileSystemError for any failure other
    // than the refusals.
    static std::variant<LockFile, LockFileRefusal> acquire(const std::filesystem::path& path,
                                                           Creation creation = Creation::createWhenMissing);

    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    const std::filesystem::path& path() const noexcept { return path_; }

    // Whether `path` names the very file this lock holds (any spelling of it).
    bool isAt(const std::filesystem::path& path) const noexcept;

    // Replaces what the file says, for a person who looks; no decision ever reads it.
    // Failures are ignored (a lock file opened read-only says nothing).
    void describe(std::string_view text) noexcept;

private:
    LockFile(std::filesystem::path path, int descriptor) noexcept;
    void release() noexcept;

    std::filesystem::path path_;
    int descriptor_ = -1;
};

}  // namespace loomwright
