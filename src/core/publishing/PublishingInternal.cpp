#include "core/publishing/PublishingInternal.h"

#include <algorithm>

#include "core/support/Cancellation.h"

namespace loomwright {

std::vector<publishing_detail::BuildFile> publishing_detail::visibleRegularFiles(const std::filesystem::path& root,
                                                                                 std::stop_token stop) {
    namespace fs = std::filesystem;
    std::vector<BuildFile> files;
    std::error_code error;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    if (error) return files;
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error) break;
        throwIfCancelled(stop);
        const fs::path& path = walk->path();
        if (path.filename().string().starts_with('.')) {
            if (walk->is_directory(error)) walk.disable_recursion_pending();
            continue;
        }
        const fs::file_status status = walk->symlink_status(error);
        if (error || !fs::is_regular_file(status)) continue;
        std::string relative = path.lexically_relative(root).generic_string();
        const std::uintmax_t size = walk->file_size(error);
        if (error) continue;
        files.push_back({.path = path, .relativePath = std::move(relative), .size = size});
    }
    std::sort(files.begin(), files.end(),
              [](const BuildFile& left, const BuildFile& right) { return left.relativePath < right.relativePath; });
    return files;
}

}  // namespace loomwright
