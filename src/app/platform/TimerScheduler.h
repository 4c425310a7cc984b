#pragma once

#include <chrono>
#include <functional>
#include <unordered_map>

#include <QObject>

#include "app/model/Scheduler.h"

namespace loomwright {

// The program's Scheduler: Qt timers on the thread that creates it (the main thread).
//
// Qt's timers count on a clock that stops while the computer sleeps, and hold at most
// 2^31 - 1 milliseconds. So each deadline is kept on the boot clock, which keeps counting
// through sleep, and waited for in pieces of at most `longestPiece`; after each piece the
// rest is measured again. A wait that spans a sleep ends at most one piece late, and a wait
// of any length works.
class TimerScheduler final : public QObject, public Scheduler {
public:
    explicit TimerScheduler(std::chrono::milliseconds longestPiece = std::chrono::minutes(1));
    ~TimerScheduler() override;

    Handle schedule(double seconds, std::function<void()> action) override;
    void cancel(Handle handle) override;
    // Seconds on the boot clock.
    double now() const override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Pending {
        double deadline = 0;
        int timerID = 0;
        std::function<void()> action;
    };

    void startPiece(Handle handle, Pending& pending);

    std::chrono::milliseconds longestPiece_;
    std::unordered_map<Handle, Pending> pending_;
    std::unordered_map<int, Handle> handleForTimer_;
    Handle nextHandle_ = 1;
};

}  // namespace loomwright
