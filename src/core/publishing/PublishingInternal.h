#pragma once

// Helpers shared by the publication manifest and the upload: both look at the same files
// of a build folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace loomwright::publishing_detail {

struct BuildFile {
    std::filesystem::path path;
    std::string relativePath;  // "/" between components, none in front or at the end
    std::uintmax_t size = 0;
};

// Every visible regular file below `root`: hidden names (`HostLimits::isHiddenName`) are
// skipped and hidden folders are not entered; symbolic links and other special files are not files here.
// Folders that cannot be read are passed over. Sorted by relative path, byte by byte.
// Throws CancellationError when `stop` is requested, looked at for every entry.
std::vector<BuildFile> visibleRegularFiles(const std::filesystem::path& root, std::stop_token stop = {});

}  // namespace loomwright::publishing_detail
