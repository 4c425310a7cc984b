/*
 * Exercises a scheduler that runs callbacks from the Qt event loop after a delay in seconds: the
 * order of equal deadlines, waiting on its own clock, cancelling, and delays longer than one timer
 * wait. No action fires until events are processed, so a test first schedules and then pumps the
 * loop with one of the two helpers. The actions write to the test's locals through references, and
 * the assertions read those locals afterwards.
 */
#include "app/platform/TimerScheduler.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace loomwright {
namespace {

// Runs the event loop until `done` answers true or `seconds` have passed.
bool runEventsUntil(const std::function<bool()>& done, double seconds = 5) {
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is asked before the time limit, so one that already holds answers true without
    // processing an event.
    while (!done()) {
        if (elapsed.elapsed() > seconds * 1000) return false;
        // Returns at once when nothing is pending, so the loop polls and rechecks the clock
        // instead of sleeping until an event comes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The condition never holds, so the wait lasts its full time and the false it ends with is
// expected.
void runEventsFor(double seconds) {
    runEventsUntil([] { return false; }, seconds);
}

}  // namespace

TEST(TimerScheduler, runsActionsByDeadlineAndEqualDelaysInTheOrderScheduled) {
    TimerScheduler scheduler;
    std::vector<std::string> ran;
    // The action keeps its own copy of the name, because the parameter is gone by the time the
    // event loop runs it.
    auto record = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    scheduler.schedule(0.06, record("0.06"));
    scheduler.schedule(0.02, record("0.02"));
    scheduler.schedule(0.04, record("0.04 first"));
    scheduler.schedule(0.04, record("0.04 second"));
    // Zero, negative and NaN delays are all due at once. Scheduled last, these three must still
    // come out first, in the order given here.
    scheduler.schedule(0, record("0"));
    scheduler.schedule(-3, record("negative"));
    scheduler.schedule(std::nan(""), record("not a number"));

    ASSERT_TRUE(runEventsUntil([&] { return ran.size() == 7; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "negative", "not a number", "0.02", "0.04 first", "0.04 second",
                                             "0.06"}));
}

TEST(TimerScheduler, waitsOnItsMonotonicClockUntilTheDeadline) {
    TimerScheduler scheduler;
    const double start = scheduler.now();
    double ranAt = 0;
    // A reading above 0 doubles as the sign that the action has run.
    scheduler.schedule(0.05, [&] { ranAt = scheduler.now(); });
    ASSERT_TRUE(runEventsUntil([&] { return ranAt > 0; }));
    EXPECT_GE(ranAt - start, 0.05);
    EXPECT_LT(ranAt - start, 1.0);
}

TEST(TimerScheduler, cancelledActionsNeverRun) {
    TimerScheduler scheduler;
    std::vector<std::string> ran;
    // Declared ahead of the first action, which captures it by reference and reads it when it
    // runs, after the handle has been filled in below.
    Scheduler::Handle last = 0;
    scheduler.schedule(0.01, [&] {
        ran.push_back("first");
        scheduler.cancel(last);  // cancelled from inside another action
    });
    const auto second = scheduler.schedule(0.01, [&] { ran.push_back("second"); });
    last = scheduler.schedule(0.02, [&] { ran.push_back("last"); });
    scheduler.schedule(0.03, [&] { ran.push_back("end"); });
    scheduler.cancel(second);
    scheduler.cancel(second);  // twice
    scheduler.cancel(9999);    // unknown

    ASSERT_TRUE(runEventsUntil([&] { return !ran.empty() && ran.back() == "end"; }));
    // Pumps on past the end, so a cancelled action that fires late would still show up in the
    // list.
    runEventsFor(0.05);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "end"}));
}

TEST(TimerScheduler, anActionMaySchedule) {
    TimerScheduler scheduler;
    std::vector<std::string> ran;
    Scheduler::Handle own = 0;
    // Even a zero delay runs from the event loop and not inside schedule, so the handle has been
    // assigned before the action reads it.
    own = scheduler.schedule(0, [&] {
        scheduler.cancel(own);  // its own handle has finished: nothing happens
        ran.push_back("outer");
        scheduler.schedule(0.01, [&] { ran.push_back("inner"); });
    });
    ASSERT_TRUE(runEventsUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST(TimerScheduler, neverRunsBeforeItsDeadlineWhetherInOnePieceOrInSeveral) {
    // Pieces of 10 ms stand in for the longest wait a timer holds; a delay that is not a
    // whole number of milliseconds ends between two timer ticks.
    const struct { int piece; double delay; } rows[] = {
        {10, 0.0005}, {10, 0.0034}, {10, 0.008}, {10, 0.0101}, {10, 0.08}, {10, 0.0837}, {1, 0.0129}, {60000, 0.0415},
    };
    // With 10 ms pieces, 0.0837 s spans eight pieces and a rest of 3.7 ms; 0.0415 s fits whole
    // into a piece of 60000 ms.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.piece) + " ms pieces, " + std::to_string(row.delay) + " s");
        TimerScheduler scheduler{std::chrono::milliseconds(row.piece)};
        double scheduledAt = 0;
        double ranAt = 0;
        int runs = 0;
        // Several at once, as a busy window has, so a coalesced wake-up is met too.
        constexpr int copies = 4;
        for (int copy = 0; copy < copies; ++copy) {
            scheduledAt = scheduler.now();
            // The start time is copied into the action, since the next copy overwrites the shared
            // variable.
            scheduler.schedule(row.delay, [&, at = scheduledAt] {
                const double now = scheduler.now();
                EXPECT_GE(now - at, row.delay);
                ranAt = std::max(ranAt, now);
                ++runs;
            });
        }
        // The last one scheduled runs no sooner than its own delay; the earlier ones may.
        ASSERT_TRUE(runEventsUntil([&] { return runs == copies; }));
        EXPECT_GE(ranAt - scheduledAt, row.delay);
    }
}

TEST(TimerScheduler, aDelayCancelledInTheMiddleOfItsChainNeverRuns) {
    TimerScheduler scheduler(std::chrono::milliseconds(10));
    bool ran = false;
    // About fifty pieces of 10 ms, so the cancel after 0.05 s falls some five pieces in.
    const auto handle = scheduler.schedule(0.5, [&] { ran = true; });
    runEventsFor(0.05);
    scheduler.cancel(handle);
    // Ends about 0.1 s past the deadline, when a surviving chain would have run.
    runEventsFor(0.55);
    EXPECT_FALSE(ran);
}

// Thirty days are 2,592,000,000 ms, more than the 2,147,483,647 of a signed 32-bit count. A count
// that wrapped to a negative value would look overdue and fire within the short wait.
TEST(TimerScheduler, acceptsDelaysBeyondWhatATimerHolds) {
    TimerScheduler scheduler;
    bool ran = false;
    // 30 days overflow a timer's milliseconds; infinity must not run at once either.
    const auto month = scheduler.schedule(30.0 * 24 * 3600, [&] { ran = true; });
    const auto never = scheduler.schedule(std::numeric_limits<double>::infinity(), [&] { ran = true; });
    runEventsFor(0.05);
    EXPECT_FALSE(ran);
    scheduler.cancel(month);
    scheduler.cancel(never);
}

TEST(TimerScheduler, stopsItsTimersWhenDestroyed) {
    bool ran = false;
    {
        TimerScheduler scheduler;
        // Due at once, but no event is processed before the block ends, so the action is still
        // waiting when its scheduler goes.
        scheduler.schedule(0, [&] { ran = true; });
    }
    runEventsFor(0.03);
    EXPECT_FALSE(ran);
}

}  // namespace loomwright
