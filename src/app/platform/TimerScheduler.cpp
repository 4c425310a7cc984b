#include "app/platform/TimerScheduler.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include <QTimerEvent>

namespace {

// Qt cannot time a longer piece.
constexpr std::chrono::milliseconds longestTimer{std::numeric_limits<int>::max()};

}  // namespace

loomwright::TimerScheduler::TimerScheduler(std::chrono::milliseconds longestPiece)
    : longestPiece_(std::clamp(longestPiece, std::chrono::milliseconds(1), longestTimer)) {}

loomwright::TimerScheduler::~TimerScheduler() {
    for (const auto& [timerID, handle] : handleForTimer_) killTimer(timerID);
}

loomwright::Scheduler::Handle loomwright::TimerScheduler::schedule(double seconds,
                                                                   std::function<void()> action) {
    const Handle handle = nextHandle_++;
    // NaN and negative delays run on the next turn of the event loop, like zero.
    const double delay = seconds > 0 ? seconds : 0;
    auto& pending = pending_[handle];
    pending.deadline = now() + delay;
    pending.action = std::move(action);
    startPiece(handle, pending);
    return handle;
}

void loomwright::TimerScheduler::cancel(Handle handle) {
    const auto found = pending_.find(handle);
    if (found == pending_.end()) return;
    killTimer(found->second.timerID);
    handleForTimer_.erase(found->second.timerID);
    pending_.erase(found);
}

double loomwright::TimerScheduler::now() const {
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void loomwright::TimerScheduler::timerEvent(QTimerEvent* event) {
    const int timerID = event->timerId();
    killTimer(timerID);
    const auto handleFound = handleForTimer_.find(timerID);
    if (handleFound == handleForTimer_.end()) return;
    const Handle handle = handleFound->second;
    handleForTimer_.erase(handleFound);

    const auto found = pending_.find(handle);
    if (found == pending_.end()) return;
    // A timer may fire before its time (it rounds to the millisecond, and a busy machine
    // coalesces wake-ups): an action never runs before its deadline, so an early timer waits
    // for the rest.
    if (now() < found->second.deadline) {
        startPiece(handle, found->second);
        return;
    }
    // The action may schedule and cancel, so it leaves the table before it runs.
    auto action = std::move(found->second.action);
    pending_.erase(found);
    action();
}

void loomwright::TimerScheduler::startPiece(Handle handle, Pending& pending) {
    const double remaining = std::max(0.0, pending.deadline - now());
    const auto milliseconds = static_cast<double>(longestPiece_.count());
    // At least a millisecond, so a wait for a fraction of one does not spin.
    const auto piece = static_cast<int>(std::clamp(std::ceil(remaining * 1000), 1.0, milliseconds));
    pending.timerID = startTimer(piece, Qt::PreciseTimer);
    handleForTimer_[pending.timerID] = handle;
}
