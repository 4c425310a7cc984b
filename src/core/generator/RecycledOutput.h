#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace loomwright {

// A staging folder that still holds an earlier run's output, written over by a generation
// instead of emptied first: removing ten thousand files and their folders costs more than
// writing them, and most of them come out the same again. The generation writes its text
// files with `StaticSiteGenerator::writeRecycling` and names each one here; then
// `removeUnwritten` takes away everything else the earlier run left, so the folder ends up
// exactly as a generation into an empty folder makes it. Its "assets" folder, filled by
// copies that do not go through here, starts empty.
class RecycledOutput {
public:
    // Clears the "assets" folder. Throws FileSystemError when it cannot be removed.
    explicit RecycledOutput(std::filesystem::path folder);

    // Lists what the folder holds outside "assets" and removes what a generation must not
    // write through: links and special files. Must end before anything is written outside
    // "assets"; may run while "assets" is filled, so that listing ten thousand folders
    // costs the build no time of its own. Throws FileSystemError when a folder cannot be read.
    void takeInventory();

    // Records a file the generation wrote, by its path below the folder. Safe from any thread.
    void written(const std::filesystem::path& relativePath);

    // Removes every file and folder listed at the start that no written file needs, and
    // gives the home page the current time, which tells later whether the project changed
    // since this build. Throws FileSystemError.
    void removeUnwritten();

private:
    std::filesystem::path folder_;
    std::vector<std::string> files_;    // below the folder, as found at the start
    std::vector<std::string> folders_;  // the same for folders
    std::mutex writtenLock_;
    std::vector<std::string> written_;
};

}  // namespace loomwright
