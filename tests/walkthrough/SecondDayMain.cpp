// libvips (through glib) first: Qt's keywords would otherwise rename glib's fields.
#include <vips/vips8>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <QApplication>

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "app/views/WebPreview.h"

// The second day's walk-through: publishing, design, a migrated blog and settings, each
// step in a file of its own, all driven through the real program on a private display.
int main(int argc, char* argv[]) {
    loomwright::testing::printCallStackOnCrash();
    if (!qEnvironmentVariableIsSet("LOOMWRIGHT_PRIVATE_DESKTOP")) {
        std::fprintf(stderr, "The walk-through needs a desktop of its own: run it under scripts/with-desktop.\n");
        return 1;
    }
    // Settings of its own, so that the program starts as on a new machine.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("loomwright-second-day-" + std::to_string(::getpid()));
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    qputenv("BRAE_DISABLE_AUTO_UPDATE", "1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (VIPS_INIT(argv[0]) != 0) return 1;
    loomwright::WebPreview::prepareBrowserEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomwright"));
    QApplication::setOrganizationName(QStringLiteral("Loomwright"));
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::filesystem::remove_all(config);
    return status;
}
