/*
 * Checks that desktopServices fills in its services, and that the clock and environment among them
 * reflect the real system.
 */
#include "app/platform/DesktopServices.h"

#include <gtest/gtest.h>

#include "app/model/KeychainBackend.h"
#include "app/model/Scheduler.h"
#include "app/model/SettingsStore.h"
#include "app/model/UserInteraction.h"
#include "app/model/Workspace.h"

namespace loomwright {

TEST(DesktopServices, wiresEverySeam) {
    const AppServices services = desktopServices(nullptr);
    EXPECT_NE(services.interaction, nullptr);
    EXPECT_NE(services.scheduler, nullptr);
    EXPECT_NE(services.settings, nullptr);
    EXPECT_NE(services.workspace, nullptr);
    EXPECT_NE(services.clock, nullptr);
    EXPECT_NE(services.environment, nullptr);
    EXPECT_NE(services.keychain, nullptr);

    // The service's time is bracketed: not before this reading, and less than five seconds after
    // it.
    const auto before = currentDate();
    const auto now = services.clock->now();
    EXPECT_LE(before, now);
    EXPECT_LT(now - before, std::chrono::seconds(5));
    qputenv("LOOMWRIGHT_TEST_VARIABLE", "1");
    EXPECT_EQ(services.environment->value("LOOMWRIGHT_TEST_VARIABLE"), "1");
    qunsetenv("LOOMWRIGHT_TEST_VARIABLE");
    // The same service object sees the variable go, so it reads the environment at each call, and
    // an unset variable is nullopt rather than empty text.
    EXPECT_EQ(services.environment->value("LOOMWRIGHT_TEST_VARIABLE"), std::nullopt);
}

}  // namespace loomwright
