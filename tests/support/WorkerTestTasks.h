#pragma once

#include <cstdint>

namespace loomwright::testing {

// What the worker program of the worker's tests does for a request.
enum WorkerTestTask : std::uint32_t {
    echo,       // the input, then the input reversed
    spin,       // works for ever
    grow,       // allocates for ever
    crash,      // aborts
    processID,  // its process's identifier
    allocate,   // allocates and writes as many bytes as the input's decimal number says, then answers "done"
    spinPastLimits,  // gives up the limit on its processor time, then works for ever
};

}  // namespace loomwright::testing
