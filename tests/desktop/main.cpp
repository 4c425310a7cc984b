#include <cstdio>

#include <QApplication>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

// These tests use the Secret Service, the session bus and the X display they find. Outside a
// private desktop they would write into the user's own keyring, so they refuse to run. Their
// Qt windows run offscreen unless the caller chose a platform; the X11 requests are sent to
// the display itself.
int main(int argc, char* argv[]) {
    loomwright::testing::printCallStackOnCrash();
    if (!qEnvironmentVariableIsSet("LOOMWRIGHT_PRIVATE_DESKTOP")) {
        std::fprintf(stderr, "These tests use the keyring and the session bus: run them under scripts/with-desktop.\n");
        return 1;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
