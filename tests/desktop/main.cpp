#include <cstdio>

#include <QApplication>

#include <gtest/gtest.h>

// These tests use the Secret Service, the session bus and the display they find. Outside
// a private desktop they would write into the user's own keyring, so they refuse to run.
int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("LOOMWRIGHT_PRIVATE_DESKTOP")) {
        std::fprintf(stderr, "These tests use the keyring and the session bus: run them under scripts/with-desktop.\n");
        return 1;
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
