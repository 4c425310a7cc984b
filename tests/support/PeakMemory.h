#pragma once

#include <sys/resource.h>

namespace loomwright::testing {

// AddressSanitizer holds freed memory back (256 MB by default) to catch late uses of it, so
// the peak then says nothing of what the code under test keeps.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool freedMemoryIsHeldBack = true;
#elif defined(__has_feature)
inline constexpr bool freedMemoryIsHeldBack = __has_feature(address_sanitizer);
#else
inline constexpr bool freedMemoryIsHeldBack = false;
#endif

// The most this process has held resident so far, in kilobytes.
inline long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace loomwright::testing
