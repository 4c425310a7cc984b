#pragma once

namespace loomwright {

// Gives the heap that the allocator holds freed back to the system, soon and off the main
// thread. A copy of a big site (a job's value, a loaded file's pieces) leaves a hundred
// megabytes or more of freed heap in the middle of the allocator's arenas, where it would
// otherwise stay resident for as long as the program runs. Calls that come while one is
// waiting join it.
void returnFreedMemorySoon();

}  // namespace loomwright
