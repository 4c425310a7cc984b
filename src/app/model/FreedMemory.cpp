#include "model/FreedMemory.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include <malloc.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

namespace loomwright {

namespace {

using std::chrono::milliseconds;

std::atomic<bool> returnWaiting{false};
// When the latest copy that asked for quiet was released, in steady-clock milliseconds.
std::atomic<std::int64_t> lastQuietRequest{0};

// Copies are released in bursts (a job's value and its result, the next render's copy):
// waiting a little gives back the memory of the whole burst at once.
constexpr milliseconds gatheringTime{500};
// Long enough that a person who writes, pausing now and then, is not in the middle of it.
constexpr milliseconds quietTime{30'000};

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits on a main-thread timer, which a quitting program drops, then gives the heap back
// on the pool: neither holds up the person nor the program's end. A copy released
// meanwhile that asked for quiet makes it wait again.
void returnAfter(QCoreApplication* application, milliseconds wait) {
    QTimer::singleShot(wait, application, [application] {
        const milliseconds quietSoFar(nowMilliseconds() - lastQuietRequest.load());
        if (quietSoFar < quietTime) return returnAfter(application, quietTime - quietSoFar);
        returnWaiting = false;
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    });
}

void requestReturn(milliseconds wait) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || returnWaiting.exchange(true)) return;
    QMetaObject::invokeMethod(
        application, [application, wait] { returnAfter(application, wait); }, Qt::QueuedConnection);
}

}  // namespace

void returnFreedMemorySoon() { requestReturn(gatheringTime); }

void returnFreedMemoryWhenQuiet() {
    lastQuietRequest = nowMilliseconds();
    requestReturn(quietTime);
}

}  // namespace loomwright
