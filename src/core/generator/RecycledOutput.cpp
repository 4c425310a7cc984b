/*
 * Brings a folder from an earlier build to the state of a fresh one by comparing two lists. The
 * constructor deletes the asset folder, takeInventory walks the rest into files_ and folders_, the
 * writers add their paths to written_, and removeUnwritten deletes what was found but not written.
 * Paths are compared as text below the folder, with "/" between segments, so the walk and the
 * writers must spell them alike. The mutex guards additions to written_ alone: the inventory and
 * all writing must have ended before removeUnwritten starts.
 */
#include "core/generator/RecycledOutput.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/support/AtomicFile.h"

namespace loomwright {

namespace {

// Must name the folder the asset copies go to. Otherwise the inventory would list files copied in
// meanwhile, and removeUnwritten would delete them as unwritten.
constexpr std::string_view assetFolderName = "assets";

std::string systemReason(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

// A top-level name stays bare: "" and "tag" give "tag". With a leading slash it would be an
// absolute path, and folder_ / path would then drop folder_.
std::string joined(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string path = folder;
    path.push_back('/');
    path.append(name);
    return path;
}

// The folder that holds a relative path; empty for the top level.
std::string_view parentOf(std::string_view path) {
    // "tag/cpp/index.html" gives "tag/cpp", then "tag", then the empty text, which ends the climb
    // in removeUnwritten.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// A missing path is no error for remove_all, and a link is removed itself, not what it points to.
void removeItem(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotRemove, path, error.message());
}

}  // namespace

RecycledOutput::RecycledOutput(std::filesystem::path folder) : folder_(std::move(folder)) {
    removeItem(folder_ / assetFolderName);
}

void RecycledOutput::takeInventory() {
    // Relative paths of folders still to be read; the empty one stands for folder_ itself.
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        const std::filesystem::path directory = relative.empty() ? folder_ : folder_ / relative;
        // O_NOFOLLOW makes the open fail when a link stands in the folder's place, so the walk
        // cannot leave the tree.
        const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) throw FileSystemError(FileSystemError::Case::cannotRead, directory, systemReason(errno));
        DIR* listing = ::fdopendir(descriptor);
        if (listing == nullptr) {
            // Kept before close, which may set errno anew.
            const int error = errno;
            ::close(descriptor);
            throw FileSystemError(FileSystemError::Case::cannotRead, directory, systemReason(error));
        }
        // Collected first and removed once the listing is closed, so that the folder does not
        // change while readdir goes through it.
        std::vector<std::string> others;
        while (const dirent* item = ::readdir(listing)) {
            const std::string_view name = item->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = item->d_type;
            // Some file systems leave the type out, so it is asked for here. When that fails too,
            // the type stays unknown and the item is removed with the links and special files.
            if (type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(descriptor, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
            }
            // Filled anew by copies that do not go through here, maybe at this very moment.
            if (relative.empty() && name == assetFolderName) continue;
            std::string path = joined(relative, name);
            if (type == DT_DIR) {
                folders_.push_back(path);
                pending.push_back(std::move(path));
            } else if (type == DT_REG) {
                files_.push_back(std::move(path));
            } else {
                others.push_back(std::move(path));
            }
        }
        ::closedir(listing);
        // A link could lead a page written through it out of the folder.
        for (const std::string& other : others) removeItem(folder_ / other);
    }
}

void RecycledOutput::written(const std::filesystem::path& relativePath) {
    // Normalising turns "tag/./a.html" into "tag/a.html", the spelling the inventory uses. It
    // happens before the lock is taken, so threads wait only for the push.
    std::string path = relativePath.lexically_normal().generic_string();
    const std::lock_guard lock(writtenLock_);
    written_.push_back(std::move(path));
}

void RecycledOutput::removeUnwritten() {
    // The views point into the strings of written_, so a call to written from here on could leave
    // them dangling.
    const std::unordered_set<std::string_view> writtenFiles(written_.begin(), written_.end());
    std::unordered_set<std::string_view> neededFolders;
    // The climb stops at a folder already known, since its parents went in with it. After
    // "tag/a/index.html", the file "tag/b/index.html" adds "tag/b" and stops at "tag".
    for (const std::string& file : written_) {
        for (std::string_view folder = parentOf(file); !folder.empty(); folder = parentOf(folder))
            if (!neededFolders.insert(folder).second) break;
    }
    const auto needed = [&](std::string_view folder) { return folder.empty() || neededFolders.contains(folder); };
    // A folder no written file needs goes whole, from the highest such folder down; then
    // the files left over in the folders that stay.
    for (const std::string& folder : folders_)
        if (!needed(folder) && needed(parentOf(folder)) && !writtenFiles.contains(folder)) removeItem(folder_ / folder);
    for (const std::string& file : files_) {
        // A file in a folder no written file needs has already gone with that folder.
        if (writtenFiles.contains(file) || !needed(parentOf(file))) continue;
        const std::filesystem::path path = folder_ / file;
        // Gone, or a folder by now: a page made its way through where it stood.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR)
            throw FileSystemError(FileSystemError::Case::cannotRemove, path, systemReason(errno));
    }
    const std::filesystem::path home = folder_ / "index.html";
    if (writtenFiles.contains("index.html") && ::utimensat(AT_FDCWD, home.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
        throw FileSystemError(FileSystemError::Case::cannotWrite, home, systemReason(errno));
}

}  // namespace loomwright
