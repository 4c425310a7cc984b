#pragma once

#include <memory>

namespace loomwright {

class Scheduler;
struct LoomwrightSite;

// Gives the heap that the allocator holds freed back to the system, soon and off the main
// thread. A copy of a big site (a job's value, a loaded file's pieces) leaves a hundred
// megabytes or more of freed heap in the middle of the allocator's arenas, where it would
// otherwise stay resident for as long as the program runs. Calls that come while one is
// waiting join it. Either may be called from any thread; the wait runs on the main thread.
void returnFreedMemorySoon();

// The same, but only once no call of this kind has come for half a minute. For the copies
// that every pause in the writing makes (the preview's, the autosave's): the next one reuses
// the freed heap, while heap given back must be faulted in again, and the return itself
// holds the allocator, each costing the window hundreds of milliseconds on a big site.
void returnFreedMemoryWhenQuiet();

// Frees a site, a copy of one or the part of a copy made so far, and then returns the heap
// as returnFreedMemoryWhenQuiet. Freeing a big site takes about as long as copying it,
// which the window does a slice at a time: called on the main thread, the pool frees it.
void freeSiteAside(const LoomwrightSite* site);

// The return is one for the whole process, not one per window, so it waits on a scheduler
// of its own, set once on the main thread. Without one, freed heap stays with the allocator.
void setFreedMemoryScheduler(std::shared_ptr<Scheduler> scheduler);
const std::shared_ptr<Scheduler>& freedMemoryScheduler();

}  // namespace loomwright
