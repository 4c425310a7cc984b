#include "core/support/HeapPages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/support/ParallelWork.h"

void loomwright::HeapPages::preferHugePages(void* data, std::size_t size) {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t start = (address + hugePage - 1) / hugePage * hugePage;
    const std::uintptr_t end = (address + size) / hugePage * hugePage;
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

namespace {

constexpr std::uintptr_t hugePageSize = 2 * 1024 * 1024;

// Linux's advice to gather a stretch into a huge page at once (since 6.1), which the C
// library's headers do not name yet. Older systems refuse it, and nothing else changes.
#ifdef MADV_COLLAPSE
constexpr int gatherIntoHugePage = MADV_COLLAPSE;
#else
constexpr int gatherIntoHugePage = 25;
#endif

// Huge pages for the heap's first 2 MiB stretch too, which the allocator has begun to fill
// with its own records before anyone could ask: the pages there are gathered into one.
void gatherFirstStretch(std::uintptr_t heap) {
    ::madvise(reinterpret_cast<void*>(heap), hugePageSize, gatherIntoHugePage);
}

// The allocator reserves each heap of a thread at an address aligned to the heap's largest
// size, 64 MiB, and finds the heap of a block from the block's address the same way; its
// first 2 MiB stretch holds the heap's own records.
constexpr std::uintptr_t threadHeapSize = 64 * 1024 * 1024;

// A thread's heap asked for huge pages, with a block the asking thread took from it. The
// allocator looks at the free top of a thread's heap only when a block of 64 KiB or more
// of that heap is freed, and gives back only what exceeds the top pad; malloc_trim leaves
// the tops of threads' heaps alone. Freeing this block with the pad lowered is how the top
// goes back when its thread no longer works, or has ended.
struct AdvisedHeap {
    std::uintptr_t heap;
    void* key;
};
constexpr std::size_t heapKeySize = 64 * 1024;
// The allocator's own default: at rest a heap keeps no more free at its top than this.
constexpr int restingTrimThreshold = 128 * 1024;

// The heaps asked for, and their keys, until giveBackFreeHeap frees the keys. Never
// destroyed: a key not yet given back stays reachable to the process's very end, where a
// leak check looks, and a thread still at work while the process ends finds the list whole.
struct AdvisedHeaps {
    std::mutex mutex;
    std::vector<AdvisedHeap> heaps;
};
AdvisedHeaps& advisedHeaps() {
    static auto* const advised = new AdvisedHeaps;
    return *advised;
}

// What configureAllocator set, for giveBackFreeHeap to put back; zero when it was not called.
std::atomic<int> workingTrimThreshold{0};
std::atomic<int> workingTopPad{0};

}  // namespace

void loomwright::HeapPages::preferHugePagesForThreadHeap() {
    void* probe = std::malloc(64);
    const auto address = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    // The main heap lies below the program break; the threads' heaps are mapped above it.
    if (probe == nullptr || address < reinterpret_cast<std::uintptr_t>(::sbrk(0))) return;
    const std::uintptr_t heap = address & ~(threadHeapSize - 1);
    {
        AdvisedHeaps& advised = advisedHeaps();
        const std::lock_guard lock(advised.mutex);
        if (std::ranges::any_of(advised.heaps, [heap](const AdvisedHeap& known) { return known.heap == heap; }))
            return;
        // Taken by this thread, so that it lies in this thread's arena.
        advised.heaps.push_back({heap, std::malloc(heapKeySize)});
    }
    ::madvise(reinterpret_cast<void*>(heap), threadHeapSize, MADV_HUGEPAGE);
    gatherFirstStretch(heap);
}

void loomwright::HeapPages::giveBackFreeHeap() {
    std::vector<AdvisedHeap> heaps;
    {
        AdvisedHeaps& advised = advisedHeaps();
        const std::lock_guard lock(advised.mutex);
        heaps.swap(advised.heaps);
    }
    // At rest the allocator keeps no pad: each thread's heap shrinks to the blocks in use.
    const int trimThreshold = workingTrimThreshold.load();
    const int topPad = workingTopPad.load();
    if (trimThreshold != 0) {
        ::mallopt(M_TOP_PAD, 0);
        ::mallopt(M_TRIM_THRESHOLD, restingTrimThreshold);
    }
    for (const AdvisedHeap& advised : heaps) {
        // What stays in use keeps small pages: otherwise the system would in time gather the
        // pages given back around it into huge pages again, and they would be resident once
        // more. The next work on the heap asks for huge pages anew.
        ::madvise(reinterpret_cast<void*>(advised.heap), threadHeapSize, MADV_NOHUGEPAGE);
        std::free(advised.key);
    }
    // The free blocks of every heap, and the main heap's top.
    ::malloc_trim(0);
    if (trimThreshold != 0) {
        ::mallopt(M_TRIM_THRESHOLD, trimThreshold);
        ::mallopt(M_TOP_PAD, topPad);
    }
}

void loomwright::HeapPages::configureAllocator() {
    // The largest block kept apart for a later merge: none.
    ::mallopt(M_MXFAST, 0);
    workingTrimThreshold = 1024 * 1024 * 1024;
    ::mallopt(M_TRIM_THRESHOLD, workingTrimThreshold);
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Heaps grow in steps of at least this much: a thread's heap is writable whole from its
    // start, so that huge pages can back all of it, where growing a page at a time leaves
    // its growth to 4 KiB pages.
    workingTopPad = 64 * 1024 * 1024;
    ::mallopt(M_TOP_PAD, workingTopPad);
}

void loomwright::HeapPages::prefault(void* data, std::size_t size) {
    constexpr std::size_t smallest = 4 * 1024 * 1024;
    // A huge page each, where the system gives them.
    constexpr std::size_t piece = 2 * 1024 * 1024;
    if (size < smallest) return;
    preferHugePages(data, size);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    auto* bytes = static_cast<unsigned char*>(data);
    try {
        ParallelWork::forEachRange(size, piece, ParallelWork::allThreads(), {}, [&](std::size_t begin, std::size_t end) {
            // A write of what is there: the page is made writable and the byte stays. The
            // atomic access keeps the compiler from leaving it out.
            for (std::size_t offset = begin; offset < end; offset += page) {
                std::atomic_ref<unsigned char> byte(bytes[offset]);
                byte.fetch_or(0, std::memory_order_relaxed);
            }
        });
    } catch (...) {
        // Only starting a thread can fail: the pages then fault in as the block is filled.
    }
}
