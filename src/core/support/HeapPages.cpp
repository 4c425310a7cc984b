#include "core/support/HeapPages.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

void loomwright::HeapPages::preferHugePages(void* data, std::size_t size) {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t start = (address + hugePage - 1) / hugePage * hugePage;
    const std::uintptr_t end = (address + size) / hugePage * hugePage;
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void loomwright::HeapPages::mergeSmallBlocksAsTheyAreFreed() {
    // The largest block kept apart for a later merge: none.
    ::mallopt(M_MXFAST, 0);
}
