#include "publishing/PublishingInternal.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "support/Cancellation.h"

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

void publishing_detail::forEachInParallel(std::size_t count, const std::function<void(std::size_t index)>& work) {
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t index = next++; index < count; index = next++) {
            try {
                work(index);
            } catch (...) {
                errors[index] = std::current_exception();
            }
        }
    };
    const std::size_t threadCount =
        std::min<std::size_t>(count / 16 + 1, std::max(1u, std::thread::hardware_concurrency()));
    {
        std::vector<std::jthread> helpers;
        for (std::size_t helper = 1; helper < threadCount; ++helper) helpers.emplace_back(run);
        run();
    }
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

}  // namespace loomwright
