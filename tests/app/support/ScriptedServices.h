#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QtTest/QTest>

#include "app/model/AppServices.h"
#include "app/support/IniSettingsStore.h"
#include "app/support/MemoryKeychain.h"
#include "app/support/RecordingWorkspace.h"
#include "app/support/ScriptedUserInteraction.h"
#include "app/support/VirtualScheduler.h"
#include "support/TestSupport.h"

namespace loomwright::testing {

// A wall clock that says what the test tells it.
class FixedClock : public Clock {
public:
    explicit FixedClock(Date now) : time(now) {}
    Date now() const override { return time; }
    Date time;
};

// Environment variables from a map.
class MapEnvironment : public Environment {
public:
    std::map<std::string, std::string> variables;
    std::optional<std::string> value(const std::string& name) const override {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    }
};

// One set of scripted seams, with typed access for the test and the AppServices value a
// model is made with. The automatic update check is off unless a test turns it on, so
// that no model reaches for the network by accident.
struct ScriptedServices {
    TemporaryFolder settingsFolder;
    std::shared_ptr<ScriptedUserInteraction> interaction = std::make_shared<ScriptedUserInteraction>();
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<IniSettingsStore> settings =
        std::make_shared<IniSettingsStore>(settingsFolder.path() / "settings.ini");
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(Date(std::chrono::milliseconds(1'780'000'000'000)));  // 2026-05-28
    std::shared_ptr<MapEnvironment> environment = [] {
        auto environment = std::make_shared<MapEnvironment>();
        environment->variables["BRAE_DISABLE_AUTO_UPDATE"] = "1";
        return environment;
    }();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();

    AppServices services() const {
        return {interaction, scheduler, settings, workspace, clock, environment, keychain};
    }
};

// Processes events until `condition` holds or a minute has passed; false on time-out. The
// limit is reached only by a fault, so it leaves room for a busy machine.
inline bool waitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 60'000);
}

}  // namespace loomwright::testing
