#include "app/model/FreedMemory.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include "app/model/Scheduler.h"
#include "core/model/LoomwrightSite.h"
#include "core/support/HeapPages.h"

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

// Touched on the main thread only; times are on the scheduler's clock.
std::shared_ptr<Scheduler> scheduler;
bool waiting = false;
double quietUntil = 0;

void giveBackFreedHeap() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stands in for glibc's heap: what it holds freed (its
    // quarantine, its free lists) goes back instead.
    __sanitizer_purge_allocator();
#else
    HeapPages::giveBackFreeHeap();
#endif
}

void waitFor(double seconds) {
    scheduler->schedule(seconds, [] {
        // A copy released meanwhile that asked for quiet makes it wait again.
        if (const double rest = quietUntil - scheduler->now(); rest > 0) return waitFor(rest);
        waiting = false;
        // On the pool: neither the person nor the program's end waits for it.
        QThreadPool::globalInstance()->start(giveBackFreedHeap);
    });
}

void request(bool quiet) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [quiet] {
            if (!scheduler) return;
            if (quiet) quietUntil = scheduler->now() + quietSeconds;
            if (waiting) return;
            waiting = true;
            waitFor(quiet ? quietSeconds : gatheringSeconds);
        },
        Qt::QueuedConnection);
}

}  // namespace

void returnFreedMemorySoon() { request(false); }

void returnFreedMemoryWhenQuiet() { request(true); }

void freeSiteAside(const LoomwrightSite* site) {
    if (!site) return;
    const auto free = [site] {
        delete site;
        returnFreedMemoryWhenQuiet();
    };
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return free();
    QThreadPool::globalInstance()->start(free);
}

void setFreedMemoryScheduler(std::shared_ptr<Scheduler> replacement) {
    scheduler = std::move(replacement);
    waiting = false;
    quietUntil = 0;
}

const std::shared_ptr<Scheduler>& freedMemoryScheduler() { return scheduler; }

}  // namespace loomwright
