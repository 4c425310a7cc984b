#include "model/FreedMemory.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <malloc.h>

#include <QThreadPool>

namespace loomwright {

namespace {

std::atomic<bool> returnWaiting{false};

// Copies are released in bursts (a job's value and its result, the next render's copy):
// waiting a little gives back the memory of the whole burst at once.
constexpr std::chrono::milliseconds gatheringTime{500};

}  // namespace

void returnFreedMemorySoon() {
    if (returnWaiting.exchange(true)) return;
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) {
        returnWaiting = false;
        return;
    }
    pool->start([] {
        std::this_thread::sleep_for(gatheringTime);
        returnWaiting = false;
        malloc_trim(0);
    });
}

}  // namespace loomwright
