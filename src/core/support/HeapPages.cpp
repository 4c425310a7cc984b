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

}  // namespace

void loomwright::HeapPages::preferHugePagesForThreadHeap() {
    // The allocator reserves each heap of a thread at an address aligned to the heap's
    // largest size, 64 MiB, and finds the heap of a block from the block's address the same
    // way; its first 2 MiB stretch holds the heap's own records.
    constexpr std::uintptr_t threadHeapSize = 64 * 1024 * 1024;
    void* probe = std::malloc(64);
    const auto address = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    // The main heap lies below the program break; the threads' heaps are mapped above it.
    if (probe == nullptr || address < reinterpret_cast<std::uintptr_t>(::sbrk(0))) return;
    const std::uintptr_t heap = address & ~(threadHeapSize - 1);
    static std::mutex mutex;
    static std::vector<std::uintptr_t> advised;
    {
        const std::lock_guard lock(mutex);
        if (std::find(advised.begin(), advised.end(), heap) != advised.end()) return;
        advised.push_back(heap);
    }
    ::madvise(reinterpret_cast<void*>(heap), threadHeapSize, MADV_HUGEPAGE);
    gatherFirstStretch(heap);
}

void loomwright::HeapPages::configureAllocator() {
    // The largest block kept apart for a later merge: none.
    ::mallopt(M_MXFAST, 0);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Heaps grow in steps of at least this much: a thread's heap is writable whole from its
    // start, so that huge pages can back all of it, where growing a page at a time leaves
    // its growth to 4 KiB pages.
    ::mallopt(M_TOP_PAD, 64 * 1024 * 1024);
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
