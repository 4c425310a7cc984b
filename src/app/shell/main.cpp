#include <QApplication>

#include <string>
#include <vector>

#include "app/platform/DesktopServices.h"
#include "app/shell/LoomwrightApp.h"
#include "app/views/WebPreview.h"
#include "core/support/HeapPages.h"
#include "core/support/ImageFile.h"

int main(int argc, char* argv[]) {
    loomwright::HeapPages::configureAllocator();
    loomwright::WebPreview::prepareBrowserEngine();
    const auto desktopTokens = loomwright::LoomwrightApp::desktopTokens();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomwright"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brae Loomwright CMS"));
    QApplication::setApplicationVersion(QStringLiteral(LOOMWRIGHT_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Loomwright"));
    QApplication::setDesktopFileName(QStringLiteral("loomwright"));

    loomwright::LoomwrightApp app(loomwright::desktopServices);
    // From argv itself, which QApplication has cleared of its own options: a path's bytes
    // reach the program as they are, UTF-8 or not.
    const auto options = loomwright::LoomwrightApp::parseArguments(std::vector<std::string>(argv, argv + argc));
    if (app.handOverToRunningProgram(options, desktopTokens)) return 0;
    // Ready before the first window's first image, and out of the way of the window's start.
    loomwright::ImageFile::prepareInBackground();
    return app.run(options);
}
