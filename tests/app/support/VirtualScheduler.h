#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "app/model/Scheduler.h"

namespace loomwright::testing {

// Delays on virtual time: nothing runs until the test advances the clock, and then every
// action that has come due runs in the order of its due time (equal times in the order
// they were scheduled). No test sleeps to wait for a delay.
class VirtualScheduler : public Scheduler {
public:
    Handle schedule(double seconds, std::function<void()> action) override {
        const Handle handle = ++lastHandle_;
        pending_.emplace(std::pair(now_ + std::max(seconds, 0.0), handle), std::move(action));
        return handle;
    }

    void cancel(Handle handle) override {
        std::erase_if(pending_, [handle](const auto& item) { return item.first.second == handle; });
    }

    double now() const override { return now_; }

    // Moves the clock forward, running each action as its time comes (actions scheduled
    // by those actions included, when they fall due within the step).
    void advance(double seconds) {
        const double until = now_ + seconds;
        while (!pending_.empty() && pending_.begin()->first.first <= until) {
            auto due = pending_.begin();
            now_ = due->first.first;
            std::function<void()> action = std::move(due->second);
            pending_.erase(due);
            action();
        }
        now_ = until;
    }

    // Runs the next action alone, moving the clock to its time; false when nothing waits.
    bool runNext() {
        if (pending_.empty()) return false;
        auto due = pending_.begin();
        now_ = due->first.first;
        std::function<void()> action = std::move(due->second);
        pending_.erase(due);
        action();
        return true;
    }

    std::size_t pendingCount() const { return pending_.size(); }
    // Seconds until the next action, or none when nothing waits.
    std::optional<double> nextDelay() const {
        if (pending_.empty()) return std::nullopt;
        return pending_.begin()->first.first - now_;
    }

private:
    double now_ = 0;
    Handle lastHandle_ = 0;
    std::map<std::pair<double, Handle>, std::function<void()>> pending_;
};

}  // namespace loomwright::testing
