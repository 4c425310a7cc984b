#pragma once

#include <filesystem>
#include <optional>

#include "core/support/FolderRemoval.h"
#include "core/support/LockFile.h"

namespace loomwright {

// What `StagingFolder::commit()` does with the output it replaced.
enum class ReplacedOutput {
    removed,              // removed before commit returns
    removedInBackground,  // set aside under a hidden name at once and removed on the
                          // process's removal thread once no generation runs
                          // (`FolderRemoval::removeInBackground`)
};

// A fresh, empty folder beside an output folder, of this run alone. A generation fills it
// and then `commit()` puts it in the output folder's place in one step; until then, and
// whenever the work fails or is cancelled, the output folder stays exactly as it was. The
// staging folder is removed when this object goes away without a commit. While it lives,
// the process's background removal of old outputs holds off.
//
// Each run's folder, "<parent>/.<name>.staging-<random>", is marked by a locked file beside
// it ("….lock") for as long as the run lives, so that runs for the same output, in this
// process or another, never share one, and the leftovers of runs that died (a crash, a kill)
// are known by their marker being free: each new run clears those, and never the folder of
// a run still going.
class StagingFolder {
public:
    enum class Preparation {
        created,      // an empty folder is made at the staging path
        clearedOnly,  // the path is left free for a folder that a copy will make
    };

    // Throws FileSystemError when the folder or its marker cannot be made.
    explicit StagingFolder(std::filesystem::path destination, Preparation preparation = Preparation::created);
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
    // Declared first, so that it goes last: the marker outlives the folder it marks.
    std::optional<LockFile> marker_;
    std::filesystem::path destination_;
    std::filesystem::path path_;
    bool committed_ = false;
    FolderRemoval::Pause removalPause_;
};

}  // namespace loomwright
