#pragma once

#include <filesystem>
#include <thread>

namespace loomwright {

// What `StagingFolder::commit()` does with the output it replaced.
enum class ReplacedOutput {
    removed,             // removed before commit returns
    leftAtStagingPath,   // left at the staging path, for the caller to remove later with
                         // `StagingFolder::removeLeftover` (or the next run to clear or to
                         // write over)
};

// A fresh, empty folder beside an output folder. A generation fills it and then
// `commit()` puts it in the output folder's place in one step; until then, and whenever
// the work fails or is cancelled, the output folder stays exactly as it was. The staging
// folder is removed when this object goes away without a commit.
class StagingFolder {
public:
    // Creates "<parent>/.<name>.staging-<random>" (and the parent if needed).
    // Throws FileSystemError.
    explicit StagingFolder(std::filesystem::path destination);

    enum class Preparation {
        created,      // an empty folder is made at the staging path
        clearedOnly,  // the path is left free for a folder that a copy will make
        recycled,     // a folder an earlier run left at the path is kept as it is, for a
                      // run that writes over it and removes what it did not write (see
                      // `recycled()`); without one, an empty folder is made
    };

    // A staging folder at a fixed place beside the destination, so that whatever an
    // unfinished earlier run left there is cleared by the next run. What it finds there (the
    // output a deferred commit replaced, or a run cut short) is renamed aside at once and
    // removed on a thread of its own while the run works, together with whatever an earlier
    // run set aside and could not finish removing; the removal ends before this object goes
    // away, and touches nothing but those renamed folders. Throws FileSystemError.
    StagingFolder(std::filesystem::path destination, std::filesystem::path stagingPath,
                  Preparation preparation = Preparation::created);
    ~StagingFolder();

    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    const std::filesystem::path& destination() const noexcept { return destination_; }

    // Whether the folder holds what an earlier run left (asked for with `recycled`).
    bool recycled() const noexcept { return recycled_; }

    // Swaps the staging folder into the destination's place (an exchange of the two
    // names when the destination exists, a rename otherwise), then removes the old
    // output unless told to leave it at the staging path: removing a big tree can take
    // longer than writing it, and whoever waits for the new output need not wait for that.
    // Leaving it is meant for the fixed staging path, which the next run clears anyway.
    // Throws FileSystemError when the swap fails; the destination is then unchanged.
    // Removing the old output afterwards never throws.
    void commit(ReplacedOutput replaced = ReplacedOutput::removed);

    // Removes whatever lies at `stagingPath`, such as the output a commit left there, and
    // what a run set aside from there and had not removed when it was cut short. Links are
    // removed, never followed. Never throws; leftovers are cleared by the next run.
    static void removeLeftover(const std::filesystem::path& stagingPath) noexcept;

private:
    std::filesystem::path destination_;
    std::filesystem::path path_;
    bool committed_ = false;
    bool recycled_ = false;
    // Removes the leftovers set aside when the run began; joined on destruction.
    std::jthread leftoverRemoval_;
};

}  // namespace loomwright
