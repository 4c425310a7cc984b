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

// Faults in a big block of fresh memory ahead of its filling, on all the machine's threads at
// once: the system clears every page it gives, and on a virtual machine clearing hundreds
// of megabytes on one thread takes the better part of a second, and a fault costs some
// 10 us. Blocks of under 4 MiB are left to fault in as they are filled. The block's bytes
// are left as they were.
void prefault(void* data, std::size_t size);

// Asks for huge pages for the heap the allocator keeps for the calling thread, as for a
// big block: a build's threads fill hundreds of megabytes of small blocks there, one fault
// per 4 KiB page otherwise. Called by every thread that shares out work; once per heap
// (and again after giveBackFreeHeap) it costs two system calls and a block of 64 KiB kept
// for giveBackFreeHeap, later calls only a lookup. The main thread's heap is left as it
// is: a window's thread should not wait for a huge page. Only advice.
void preferHugePagesForThreadHeap();

// Gives the heap the allocator holds free back to the system: the free blocks of every heap
// and the free tops of the threads' heaps, which the allocator keeps otherwise (see
// configureAllocator). The heaps of threads asked for huge pages give up that advice, which
// the next work on them asks for again. For a program at rest: what the next work fills is
// then faulted in anew.
void giveBackFreeHeap();

// Sets the allocator up for the program's whole process; once, at its start.
// - Every small block is merged with its free neighbours as it is freed. By default the
//   allocator sets small blocks apart and merges them all at once, at the next large
//   request or release of a thread's heap. After a big site's copy is freed that is
//   millions of blocks: on a 100,000-entry site a keystroke in the editor, whose text
//   layout makes such a request, then waited 50-110 ms for the merge.
// - Freed heap stays with the process until it is given back on purpose (giveBackFreeHeap,
//   which the application's FreedMemory calls once the window rests), and blocks of up to
//   32 MiB come from the heap, not from mappings of their own that go back when freed: what
//   a build or a load fills next is then memory already faulted in, instead of fresh pages
//   that cost a fault each.
// - Heaps grow 64 MiB at a time, so that huge pages can back a thread's whole heap (see
//   preferHugePagesForThreadHeap): a build of ten thousand entries then takes some 4,000
//   faults instead of 58,000.
void configureAllocator();

}  // namespace loomwright::HeapPages
