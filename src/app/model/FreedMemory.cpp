#include "app/model/FreedMemory.h"

#include <optional>

#include <malloc.h>

#include <QCoreApplication>
#include <QThreadPool>

#include "app/model/Scheduler.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();
#endif

namespace loomwright {

namespace {

// Copies are released in bursts (a job's value and its result, the next render's copy):
// waiting a little gives back the memory of the whole burst at once.
constexpr double gatheringSeconds = 0.5;
// Long enough that a person who writes, pausing now and then, is not in the middle of it.
constexpr double quietSeconds = 30;

// The one wait of the process, touched on the main thread only. Its times are on the clock
// of the scheduler it waits on.
struct Waiting {
    std::weak_ptr<Scheduler> scheduler;
    double quietUntil = 0;
};
std::optional<Waiting> waiting;

void giveBackFreedHeap() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stands in for glibc's heap, which malloc_trim trims: what it
    // holds freed (its quarantine, its free lists) goes back instead.
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
}

void waitOn(const std::shared_ptr<Scheduler>& scheduler, double seconds) {
    scheduler->schedule(seconds, [] {
        std::shared_ptr<Scheduler> clock = waiting ? waiting->scheduler.lock() : nullptr;
        if (!clock) return waiting.reset();
        // A copy released meanwhile that asked for quiet makes it wait again.
        if (const double rest = waiting->quietUntil - clock->now(); rest > 0) return waitOn(clock, rest);
        waiting.reset();
        // On the pool: neither the person nor the program's end waits for it.
        QThreadPool::globalInstance()->start(giveBackFreedHeap);
    });
}

void request(std::shared_ptr<Scheduler> scheduler, bool quiet) {
    std::shared_ptr<Scheduler> clock = waiting ? waiting->scheduler.lock() : nullptr;
    if (!clock) {
        // The scheduler of an earlier wait went with its window: this one takes over.
        waiting = Waiting{scheduler, 0};
        clock = std::move(scheduler);
        if (quiet) waiting->quietUntil = clock->now() + quietSeconds;
        return waitOn(clock, quiet ? quietSeconds : gatheringSeconds);
    }
    if (quiet) waiting->quietUntil = clock->now() + quietSeconds;
}

void requestOnMainThread(std::weak_ptr<Scheduler> scheduler, bool quiet) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [scheduler = std::move(scheduler), quiet] {
            if (std::shared_ptr<Scheduler> alive = scheduler.lock()) request(std::move(alive), quiet);
        },
        Qt::QueuedConnection);
}

}  // namespace

void returnFreedMemorySoon(std::weak_ptr<Scheduler> scheduler) { requestOnMainThread(std::move(scheduler), false); }

void returnFreedMemoryWhenQuiet(std::weak_ptr<Scheduler> scheduler) {
    requestOnMainThread(std::move(scheduler), true);
}

}  // namespace loomwright
