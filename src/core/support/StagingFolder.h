#pragma once

#include <filesystem>

#include "core/support/FolderRemoval.h"

namespace loomwright {

// What `StagingFolder::commit()` does with the output it replaced.
enum class ReplacedOutput {
    removed,              // removed before commit returns
    removedInBackground,  // set aside under a hidden name at once and removed on the
                          // process's removal thread once no generation runs
                          // (`FolderRemoval::removeInBackground`)
};

// A fresh, empty folder beside an output folder. A generation fills it and then
// `commit()` puts it in the output folder's place in one step; until then, and whenever
// the work fails or is cancelled, the output folder stays exactly as it was. The staging
// folder is removed when this object goes away without a commit. While it lives, the
// process's background removal of old outputs holds off.
class StagingFolder {
public:
    // Creates "<parent>/.<name>.staging-<random>" (and the parent if needed).
    // Throws FileSystemError.
    explicit StagingFolder(std::filesystem::path destination);

    enum class Preparation {
        created,      // an empty folder is made at the staging path
        clearedOnly,  // the path is left free for a folder that a copy will make
    };

    // A staging folder at a fixed place beside the destination, so that whatever an
    // unfinished earlier run left there is cleared by the next run. What it finds there (a
    // run cut short) is renamed aside at once and handed to the background removal, together
    // with whatever an earlier run set aside and the process ended before removing; that
    // touches nothing but those renamed folders, after the run. Throws FileSystemError.
    StagingFolder(std::filesystem::path destination, std::filesystem::path stagingPath,
                  Preparation preparation = Preparation::created);
    ~StagingFolder();

    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    const std::filesystem::path& destination() const noexcept { return destination_; }

    // Swaps the staging folder into the destination's place (an exchange of the two
    // names when the destination exists, a rename otherwise), then removes the old
    // output, or hands it to the background removal: removing a big tree can take longer
    // than writing it, and whoever waits for the new output need not wait for that.
    // Throws FileSystemError when the swap fails; the destination is then unchanged.
    // Removing the old output afterwards never throws.
    void commit(ReplacedOutput replaced = ReplacedOutput::removed);

private:
    std::filesystem::path destination_;
    std::filesystem::path path_;
    bool committed_ = false;
    FolderRemoval::Pause removalPause_;
};

}  // namespace loomwright
