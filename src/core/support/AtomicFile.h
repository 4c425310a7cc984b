#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "core/support/LoomwrightError.h"

namespace loomwright {

// `refused`: a file from elsewhere left unread, because it is not a regular file or is larger
// than its reader allows; it reads "Could not read …" like `cannotRead`.
enum class FileSystemErrorCase { cannotCreateFolder, cannotRead, cannotWrite, cannotReplace, cannotRemove, refused };

// A failed file operation. The text names the file and the system's reason.
class FileSystemError : public CaseError<FileSystemErrorCase> {
public:
    FileSystemError(Case errorCase, const std::filesystem::path& path, std::string reason);

    const std::filesystem::path& path() const noexcept { return path_; }
    // The reason alone, as given ("It is not a file."); empty when there is none.
    const std::string& reason() const noexcept { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

namespace AtomicFile {

// Who may read the written file.
enum class Access {
    standard,   // 0644 less the umask for a new file; a replaced file keeps its group, where
                // the process may keep it, and its permission bits (see `write`)
    ownerOnly,  // 0600 from the moment the scratch file exists, whatever the replaced file had
};

// The file that a write of `to` puts its bytes in: `to` itself, or, where `to` is a symbolic
// link, the file the link names, followed through any chain of links, each relative one read
// from its own folder. A link whose file is missing names that file, which the write then
// creates. Every write goes there, so a link a person made to keep the file elsewhere (a
// synced folder, say) stays a link and that file gets the new version, rather than the link
// being replaced by a copy and the file it names left stale. Throws FileSystemError
// (cannotWrite) for links that lead round in a circle or too deep.
std::filesystem::path destination(const std::filesystem::path& to);

// Writes `bytes` to a scratch file in the same folder, flushes it to disk and renames it
// over `to`, so that `to` is either the old file or the whole new one. Where `to` is a link,
// the same is done to the file it names, in that file's folder (see `destination`), and the
// link is left as it was. The folder must exist. A failure removes the scratch file and
// throws FileSystemError; `to` is untouched.
// A file that replaces another keeps its permission bits and its group; where the group
// cannot be given to the new file, the group's bits are dropped rather than handed to
// another group, so no write ever widens who may read a file. The scratch file has them
// before its first byte, so no one the replaced file keeps out can open it meanwhile.
void write(const std::filesystem::path& to, std::string_view bytes);

// Like `write`, but the permissions are those of `permissionsOf` (0644 less the umask when it
// does not exist): for a file that a later rename puts in that file's place, or a copy of it.
void write(const std::filesystem::path& to, std::string_view bytes, const std::filesystem::path& permissionsOf);

// Like `write`, with the given access: `ownerOnly` suits files that hold secrets, which are
// never readable by others, not even for the moment before a chmod.
void write(const std::filesystem::path& to, std::string_view bytes, Access access);

// Hands the next bytes of a file being written to the disk. Throws FileSystemError(cannotWrite).
using ByteOutput = std::function<void(std::string_view bytes)>;

// Like `write`, for content produced piece by piece: `produce` sends the bytes through the
// output it is given, which writes them to the scratch file as they come, so the whole
// content never has to be in memory. The guarantees are those of `write`. Whatever
// `produce` throws removes the scratch file and reaches the caller unchanged.
void writeStreaming(const std::filesystem::path& to, const std::function<void(const ByteOutput& output)>& produce);
// Like `writeStreaming`, with the permissions of `permissionsOf` as the second `write` gives them.
void writeStreaming(const std::filesystem::path& to, const std::function<void(const ByteOutput& output)>& produce,
                    const std::filesystem::path& permissionsOf);

// Removes the scratch files that writes of `to` (of its `destination`) left behind when
// their process was killed before it could clean up. Only for a file whose writes run one at a time: a write under
// way would lose its scratch file. Never throws; what cannot be removed stays.
void removeLeftovers(const std::filesystem::path& to) noexcept;

// Whether the existing file or folder `item` is one this process may not write, as its
// permissions (and access lists, and a read-only file system) say. The superuser, whom the
// permissions do not bind, is held to them where they give no one the right to write: a file
// a person made read-only is read-only for every user. A rename asks only the folder, so a
// writer that must not replace such a file asks this first. False when `item` is missing.
bool isReadOnly(const std::filesystem::path& item);

// The whole content of a file. Throws FileSystemError(cannotRead).
std::string read(const std::filesystem::path& from);

// Reads the whole content of a file like `read` and hands it to `use`, in memory taken
// straight from the system where it can be backed by 2 MiB pages: a file of tens of
// megabytes then costs a few dozen page faults instead of thousands, which matters where
// each fault is slow (virtual machines above all). The view is valid only during the call.
// Throws FileSystemError(cannotRead), and lets through whatever `use` throws.
void read(const std::filesystem::path& from, const std::function<void(std::string_view bytes)>& use);

// Whether the file holds exactly `bytes`, read as `read` reads it but a piece at a time and
// only up to the first difference: a project file of a hundred megabytes that differs near
// its start is told apart without being read whole. Throws FileSystemError(cannotRead).
bool holds(const std::filesystem::path& from, std::string_view bytes);

// Reads a file that may come from anywhere, as `read` does, but only when it is a regular
// file of at most `maximumSize` bytes: a device would be read for ever, a named pipe would
// wait for a writer, and a huge file would fill the memory before any decoder could refuse
// it. The checks are made on the opened file, so it cannot be swapped for another after
// them, and the read stops past `maximumSize` however the file grows meanwhile. Throws
// FileSystemError(refused) with the reason "It is not a file." or "It is larger than
// 256 MB." (the limit in whole MB, or KB below one MB), else as `read`.
std::string readLimited(const std::filesystem::path& from, std::uintmax_t maximumSize);
void readLimited(const std::filesystem::path& from, std::uintmax_t maximumSize,
                 const std::function<void(std::string_view bytes)>& use);

// Opens a regular file from elsewhere to be read front to back, for readers that take it in
// pieces rather than whole (an export of gigabytes). As with `readLimited`, the check is
// made on the opened file, and a pipe or device is refused at once rather than waited on or
// read for ever. Throws FileSystemError(refused) with the reason "It is not a file.", else
// FileSystemError(cannotRead); a read that fails later throws FileSystemError(cannotRead)
// out of the stream.
std::unique_ptr<std::istream> openStream(const std::filesystem::path& from);

}  // namespace AtomicFile

}  // namespace loomwright
