#include <QApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

// App tests need one QApplication for the whole run. They run offscreen unless the
// caller chose a platform (a private desktop, for tests that need a real display).
int main(int argc, char* argv[]) {
    loomwright::testing::printCallStackOnCrash();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Background loads and checks a test left behind end before the application does.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}
