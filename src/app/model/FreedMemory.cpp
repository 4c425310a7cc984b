#include "model/FreedMemory.h"

#include <atomic>
#include <chrono>

#include <malloc.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

namespace loomwright {

namespace {

std::atomic<bool> returnWaiting{false};

// Copies are released in bursts (a job's value and its result, the next render's copy):
// waiting a little gives back the memory of the whole burst at once.
constexpr std::chrono::milliseconds gatheringTime{500};

}  // namespace

void returnFreedMemorySoon() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || returnWaiting.exchange(true)) return;
    // The wait is a timer of the main thread, which a quitting program drops, and the
    // return itself runs on the pool: neither holds up the person nor the program's end.
    QMetaObject::invokeMethod(
        application,
        [application] {
            QTimer::singleShot(gatheringTime, application, [] {
                returnWaiting = false;
                QThreadPool::globalInstance()->start([] { malloc_trim(0); });
            });
        },
        Qt::QueuedConnection);
}

}  // namespace loomwright
