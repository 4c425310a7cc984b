#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/support/Cancellation.h"
#include "core/support/HeapPages.h"

// Independent pieces of work shared out among threads. Pieces are taken in index order by
// whichever thread is free, and the calling thread works too, so one thread runs them
// exactly in order.
namespace loomwright::ParallelWork {

// All the threads the machine offers, at least one.
inline unsigned allThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs `work(index)` for every index below `count` on up to `threadCount` threads. A
// failing piece does not stop the others, so the error thrown afterwards is always the one
// of the lowest failing index, whatever the timing. Once `stop` is requested no further
// piece starts and CancellationError is thrown. `finished(index)` runs on the calling thread
// once for every piece that ran, in index order, as soon as it and all before it are done:
// progress reported from it reads the same whatever the number of threads.
template <typename Work, typename Finished>
void forEachIndex(std::size_t count, unsigned threadCount, const std::stop_token& stop, Work&& work,
                  Finished&& finished) {
    std::vector<std::exception_ptr> errors(count);
    std::vector<std::atomic<bool>> done(count);
    std::size_t reported = 0;
    const auto reportFinished = [&] {
        while (reported < count && done[reported].load(std::memory_order_acquire)) finished(reported++);
    };
    std::atomic<std::size_t> next{0};
    const auto run = [&](bool isCaller) {
        for (std::size_t index = next++; index < count; index = next++) {
            if (stop.stop_requested()) return;
            try {
                work(index);
            } catch (...) {
                errors[index] = std::current_exception();
            }
            done[index].store(true, std::memory_order_release);
            if (isCaller) reportFinished();
        }
    };
    {
        HeapPages::preferHugePagesForThreadHeap();
        const std::size_t helpers = std::min<std::size_t>(std::max(1u, threadCount), count);
        std::vector<std::jthread> threads;
        threads.reserve(helpers > 0 ? helpers - 1 : 0);
        for (std::size_t helper = 1; helper < helpers; ++helper) {
            threads.emplace_back([&] {
                HeapPages::preferHugePagesForThreadHeap();
                run(false);
            });
        }
        run(true);
    }
    reportFinished();
    throwIfCancelled(stop);
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

template <typename Work>
void forEachIndex(std::size_t count, unsigned threadCount, const std::stop_token& stop, Work&& work) {
    forEachIndex(count, threadCount, stop, std::forward<Work>(work), [](std::size_t) {});
}

// Runs `work(begin, end)` for each of the consecutive ranges of at most `pieceSize` indices
// that cover [0, count), as forEachIndex runs its pieces: for work too small per index to be
// shared out one index at a time.
template <typename Work>
void forEachRange(std::size_t count, std::size_t pieceSize, unsigned threadCount, const std::stop_token& stop,
                  Work&& work) {
    forEachIndex((count + pieceSize - 1) / pieceSize, threadCount, stop, [&](std::size_t piece) {
        const std::size_t begin = piece * pieceSize;
        work(begin, std::min(count, begin + pieceSize));
    });
}

}  // namespace loomwright::ParallelWork
