#pragma once

#include "app/model/AppServices.h"

namespace loomwright {

// The computer's wall clock.
class SystemClock final : public Clock {
public:
    Date now() const override;
};

}  // namespace loomwright
