#include <string>
#include <vector>

#include <QApplication>

#include "app/platform/DesktopServices.h"
#include "app/shell/LoomwrightApp.h"
#include "app/views/WebPreview.h"
#include "core/support/HeapPages.h"
#include "core/support/ImageFile.h"

int main(int argc, char* argv[]) {
    loomwright::HeapPages::configureAllocator();
    loomwright::WebPreview::prepareBrowserEngine();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomwright"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brae Loomwright CMS"));
    QApplication::setApplicationVersion(QStringLiteral(LOOMWRIGHT_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Loomwright"));
    QApplication::setDesktopFileName(QStringLiteral("loomwright"));

    // Ready before the first window's first image, and out of the way of the window's start.
    loomwright::ImageFile::prepareInBackground();
    loomwright::LoomwrightApp app(loomwright::desktopServices);
    // argv as QApplication left it (its own options taken out), undecoded: a path is bytes.
    return app.run(loomwright::LoomwrightApp::parseArguments(std::vector<std::string>(argv, argv + argc)));
}
