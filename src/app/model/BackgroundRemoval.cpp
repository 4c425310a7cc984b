/*
 * Counts a removal before queueing it on the global pool and uncounts it once the deletion
 * returns; one mutex and condition variable serve both the hold gate and the wait for zero.
 */
#include "app/model/BackgroundRemoval.h"

#include <condition_variable>
#include <mutex>

#include <QThreadPool>

#include "core/support/StagingFolder.h"

namespace loomwright {

struct BackgroundRemoval::State {
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    bool held = false;
};

BackgroundRemoval::BackgroundRemoval() : state_(std::make_shared<State>()) {}

void BackgroundRemoval::remove(std::filesystem::path folder) const {
    {
        const std::lock_guard guard(state_->lock);
        // Counted before the job is queued, so a waitUntilDone that follows cannot miss it.
        ++state_->running;
    }
    // The job shares ownership of the state, which therefore outlives this object if need be.
    QThreadPool::globalInstance()->start([state = state_, folder = std::move(folder)] {
        {
            std::unique_lock guard(state->lock);
            state->changed.wait(guard, [&] { return !state->held; });
        }
        StagingFolder::removeSetAside(folder);
        const std::lock_guard guard(state->lock);
        --state->running;
        state->changed.notify_all();
    });
}

// A held removal is already counted, so this blocks until another thread calls release.
void BackgroundRemoval::waitUntilDone() const {
    std::unique_lock guard(state_->lock);
    state_->changed.wait(guard, [&] { return state_->running == 0; });
}

void BackgroundRemoval::hold() const {
    const std::lock_guard guard(state_->lock);
    state_->held = true;
}

void BackgroundRemoval::release() const {
    const std::lock_guard guard(state_->lock);
    state_->held = false;
    state_->changed.notify_all();
}

}  // namespace loomwright
