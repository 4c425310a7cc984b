#pragma once

#include <cstdint>
#include <functional>

namespace loomwright {

// One-shot delays on a monotonic clock, for the model's waits (autosave, preview,
// scheduled publication). Actions run on the main thread. The program uses timers; tests
// use virtual time that they advance themselves, so no test sleeps.
class Scheduler {
public:
    using Handle = std::uint64_t;

    virtual ~Scheduler() = default;

    // Runs `action` once, `seconds` from now (0 or less: on the next turn of the event
    // loop). Any delay is accepted, also one longer than a single timer can hold.
    virtual Handle schedule(double seconds, std::function<void()> action) = 0;
    // The action of `handle` will not run. Cancelling a finished or unknown handle does nothing.
    virtual void cancel(Handle handle) = 0;
    // Seconds on the monotonic clock.
    virtual double now() const = 0;
};

}  // namespace loomwright
