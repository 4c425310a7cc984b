#pragma once

#include <stop_token>

#include "core/support/LoomwrightError.h"

namespace loomwright {

// Thrown by long operations at the points where they look at their stop token.
class CancellationError : public LoomwrightError {
public:
    CancellationError() : LoomwrightError("The operation was cancelled.") {}
};

inline void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

}  // namespace loomwright
