/*
 * Lists the files of a build folder in two stages: the calling thread reads the root's own
 * entries, keeping files and collecting folders, then worker threads walk one collected folder
 * each. Every folder has its own result list, so the workers add files without a lock. Joining and
 * sorting come last, so the result does not depend on which worker finished first.
 */
#include "core/publishing/PublishingInternal.h"

#include <algorithm>
#include <iterator>

#include "core/support/Cancellation.h"
#include "core/support/HostLimits.h"
#include "core/support/ParallelWork.h"

namespace loomwright {

namespace {

namespace fs = std::filesystem;

bool isHidden(const fs::path& path) { return HostLimits::isHiddenName(path.filename().native()); }

// The entry when it is a visible regular file, with its path relative to `root`.
void addIfRegularFile(const fs::directory_entry& entry, const fs::path& root,
                      std::vector<publishing_detail::BuildFile>& files) {
    std::error_code error;
    // The status is that of the entry itself: a link to a regular file counts as a link here and
    // is left out.
    const fs::file_status status = entry.symlink_status(error);
    if (error || !fs::is_regular_file(status)) return;
    const std::uintmax_t size = entry.file_size(error);
    if (error) return;
    // With the root "build", the entry "build/post/index.html" gets the relative path
    // "post/index.html".
    files.push_back({.path = entry.path(), .relativePath = entry.path().lexically_relative(root).generic_string(), .size = size});
}

// The visible regular files below one visible folder of the root.
void addFilesBelow(const fs::path& folder, const fs::path& root, const std::stop_token& stop,
                   std::vector<publishing_detail::BuildFile>& files) {
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error) break;
        throwIfCancelled(stop);
        if (isHidden(walk->path())) {
            // Must come before the next increment, which would otherwise descend and list visible
            // names inside the hidden folder.
            if (walk->is_directory(error)) walk.disable_recursion_pending();
            continue;
        }
        addIfRegularFile(*walk, root, files);
    }
}

}  // namespace

std::vector<publishing_detail::BuildFile> publishing_detail::visibleRegularFiles(const std::filesystem::path& root,
                                                                                 std::stop_token stop) {
    // A big site's build is tens of thousands of folders, one a page, nearly all at the top:
    // they are walked on several threads, one core left to the window.
    std::vector<BuildFile> files;
    std::vector<fs::path> folders;
    std::error_code error;
    fs::directory_iterator listing(root, fs::directory_options::skip_permission_denied, error);
    if (error) return files;
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (error) break;
        throwIfCancelled(stop);
        if (isHidden(listing->path())) continue;
        const fs::file_status status = listing->symlink_status(error);
        if (error) continue;
        if (fs::is_directory(status)) folders.push_back(listing->path());
        else addIfRegularFile(*listing, root, files);
    }
    // Sized before the threads start, so no list moves while a worker fills its own.
    std::vector<std::vector<BuildFile>> below(folders.size());
    // With 8 threads this gives 7; with 1, the 0 left over is raised to 1.
    const unsigned threads = std::max(1u, ParallelWork::allThreads() - 1);
    ParallelWork::forEachIndex(folders.size(), threads, stop,
                               [&](std::size_t index) { addFilesBelow(folders[index], root, stop, below[index]); });
    for (std::vector<BuildFile>& found : below)
        files.insert(files.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    // Whole paths are compared, so "a-b/x" comes before "a/x": "-" is a smaller byte than "/".
    std::sort(files.begin(), files.end(),
              [](const BuildFile& left, const BuildFile& right) { return left.relativePath < right.relativePath; });
    return files;
}

}  // namespace loomwright
