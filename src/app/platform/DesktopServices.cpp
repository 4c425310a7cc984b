#include "platform/DesktopServices.h"

#include "platform/DesktopWorkspace.h"
#include "platform/ProcessEnvironment.h"
#include "platform/QtSettingsStore.h"
#include "platform/QtUserInteraction.h"
#include "platform/SecretServiceKeychain.h"
#include "platform/SystemClock.h"
#include "platform/TimerScheduler.h"

loomwright::AppServices loomwright::desktopServices(QWidget* window) {
    return {
        .interaction = std::make_shared<QtUserInteraction>(window),
        .scheduler = std::make_shared<TimerScheduler>(),
        .settings = std::make_shared<QtSettingsStore>(),
        .workspace = std::make_shared<DesktopWorkspace>(),
        .clock = std::make_shared<SystemClock>(),
        .environment = std::make_shared<ProcessEnvironment>(),
        .keychain = std::make_shared<SecretServiceKeychain>(),
    };
}
