/*
 * Builds the set of services a project window works with, one implementation for each seam. Each
 * call makes new objects, held by shared pointers, so two calls share none of them. Only the
 * dialogs are given the window.
 */
#include "app/platform/DesktopServices.h"

#include "app/platform/DesktopWorkspace.h"
#include "app/platform/ProcessEnvironment.h"
#include "app/platform/QtSettingsStore.h"
#include "app/platform/QtUserInteraction.h"
#include "app/platform/SecretServiceKeychain.h"
#include "app/platform/SystemClock.h"
#include "app/platform/TimerScheduler.h"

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
