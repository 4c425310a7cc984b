/*
 * Judges names by their text alone, without looking at the disk. The folder and publishing checks
 * share one scan for the first dot-name, so they agree on what is hidden.
 */
#include "core/support/HostLimits.h"

#include <algorithm>

namespace loomwright {

bool HostLimits::isHiddenName(std::string_view name) { return name.starts_with('.'); }

std::optional<std::string_view> HostLimits::firstHiddenName(std::string_view path) {
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (isHiddenName(name)) return name;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string_view> HostLimits::hiddenFolder(std::string_view path) {
    const auto hidden = firstHiddenName(path);
    if (!hidden) return std::nullopt;
    // The name is a view into `path`, so pointer distance gives its offset: 7 + 4 = 11 characters
    // for "photos/.old".
    const std::size_t end = static_cast<std::size_t>(hidden->data() - path.data()) + hidden->size();
    if (end == path.size()) return std::nullopt;
    return path.substr(0, end);
}

bool HostLimits::isPublishedFile(std::string_view relativePath) {
    if (firstHiddenName(relativePath)) return false;
    // Compares the whole path, so "docs/_headers" is still published.
    return std::find(reservedRootFiles.begin(), reservedRootFiles.end(), relativePath) == reservedRootFiles.end();
}

}  // namespace loomwright
