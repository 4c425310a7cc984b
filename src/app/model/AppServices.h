#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/support/Date.h"

namespace loomwright {

class UserInteraction;
class Scheduler;
class SettingsStore;
class Workspace;
class KeychainBackend;
class UpdateInstaller;

// The wall clock (dates written into sites and builds).
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

// The process environment.
class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> value(const std::string& name) const = 0;
};

// The desktop seams handed to every AppModel. The program wires the Qt implementations;
// tests wire scripted ones.
struct AppServices {
    std::shared_ptr<UserInteraction> interaction;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Environment> environment;
    std::shared_ptr<KeychainBackend> keychain;
    // None: the manifest is read with the system's certificate authorities and updates
    // cannot be installed.
    std::shared_ptr<UpdateInstaller> updates;
    // The largest project file a window opens or saves; none: what this computer's memory
    // allows (ProjectStore::maximumProjectFileSize). Tests set a small one.
    std::optional<std::uintmax_t> projectFileSizeLimit;
};

}  // namespace loomwright
