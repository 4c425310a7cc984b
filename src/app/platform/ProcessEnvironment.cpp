/*
 * Looks variables up with getenv, telling an unset one from one set empty.
 */
#include "app/platform/ProcessEnvironment.h"

#include <cstdlib>

std::optional<std::string> loomwright::ProcessEnvironment::value(const std::string& name) const {
    const char* found = std::getenv(name.c_str());
    if (!found) return std::nullopt;
    return std::string(found);
}
