#pragma once

#include <cstddef>

// Loading and building a big site fills hundreds of megabytes of fresh memory. On 4 KiB
// pages every first touch is a page fault, and on a virtual machine the faults can cost
// more than the work itself: on the 10,000-entry corpus a third of a build went to them.
namespace loomwright::HeapPages {

// Asks for huge pages for the whole 2 MiB stretches of a big block of fresh memory that is
// about to be filled, where the system gives them on request: one fault for each 2 MiB
// instead of 512. Only advice; the block works the same without.
void preferHugePages(void* data, std::size_t size);

// Has the heap of every thread grow 64 MiB at a time instead of a few pages: a build fills
// hundreds of megabytes in pieces of a few kilobytes, and each small growth goes through the
// allocator's slow path and the system (a fifth of a 10,000-entry build on a busy machine).
// The reserve costs address space only until it is touched. Called once, first in `main`.
void growHeapInLargeSteps();

}  // namespace loomwright::HeapPages
