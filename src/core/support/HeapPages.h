#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Loading and building a big site touches hundreds of megabytes of fresh heap. On 4 KiB
// pages every first touch is a page fault, and on a virtual machine the faults can cost
// more than the work itself: a third of a 10,000-entry build from the command line went to
// them. The C library backs its heap with transparent huge pages, one fault per 2 MiB, but
// only when its tunable says so as the process starts, before any code of ours runs; a
// process that wants them starts itself again, which costs it its libraries' loading twice.
namespace loomwright::HeapPages {

// The name of the C library's tunables variable.
inline constexpr std::string_view tunablesVariable = "GLIBC_TUNABLES";

// `current` (the tunables as the process found them, if set) with the heap's huge pages
// turned on; nullopt when they already name the setting, so a person's own choice stands.
std::optional<std::string> tunablesWithHugePages(std::optional<std::string_view> current);

// Call first in `main`, before any thread starts. When the system gives transparent huge
// pages only to memory that asks for them and the heap does not ask yet, starts this program again in this process with
// the same arguments and the heap on huge pages; the environment the restarted program and
// its child processes see is the one this one was given. Returns in the process that goes
// on: the restarted one, or this one when there is nothing to gain or the restart failed.
void startWithHugePages(char** argv);

// Asks for huge pages for the whole 2 MiB stretches of a big block of fresh memory that is
// about to be filled, where the system gives them on request: one fault for each 2 MiB
// instead of 512. Only advice; the block works the same without.
void preferHugePages(void* data, std::size_t size);

}  // namespace loomwright::HeapPages
