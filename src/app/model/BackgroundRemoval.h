#pragma once

#include <filesystem>
#include <memory>

namespace loomwright {

// Removes folders on a thread of the shared pool, off the window's file worker, so that no
// job of the window waits for a big tree to go. A removal outlives the window that started
// it; the program waits for the pool before it ends. Safe to use from any thread.
class BackgroundRemoval {
public:
    BackgroundRemoval();

    // Starts removing the folder (as StagingFolder::removeSetAside does) and returns at once.
    void remove(std::filesystem::path folder) const;

    // Returns once every removal started so far has ended: for tests and for callers that
    // must know the disk is clear.
    void waitUntilDone() const;

    // While held, removals that start wait before they touch the disk, so that a test can
    // run work beside one. `release` lets them go.
    void hold() const;
    void release() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace loomwright
