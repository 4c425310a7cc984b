#pragma once

#include "app/model/AppServices.h"

namespace loomwright {

// The variables the program was started with.
class ProcessEnvironment final : public Environment {
public:
    std::optional<std::string> value(const std::string& name) const override;
};

}  // namespace loomwright
