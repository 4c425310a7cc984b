#include "shell/LoomwrightApp.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "shell/ProjectWindow.h"
#include "views/AppIcon.h"

namespace loomwright {

LoomwrightApp::Options LoomwrightApp::parseArguments(const QStringList& arguments) {
    Options options;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument == QStringLiteral("--smoke-test")) options.smokeTest = true;
        else if (argument == QStringLiteral("--new-site")) options.newSite = true;
        else if (!argument.startsWith(QStringLiteral("--"))) options.paths.emplace_back(argument.toStdString());
    }
    return options;
}

LoomwrightApp::LoomwrightApp(AppController::ServicesFactory makeServices)
    : controller_(std::make_unique<AppController>(std::move(makeServices))) {}

LoomwrightApp::~LoomwrightApp() = default;

void LoomwrightApp::openFirstWindows(const Options& options) {
    for (const std::filesystem::path& path : options.paths) {
        controller_->openWindow(ProjectWindowRequest::forOpenedFile(std::filesystem::absolute(path)));
    }
    if (options.newSite) controller_->openWindow(ProjectWindowRequest::creatingSite());
    if (options.paths.empty() && !options.newSite) controller_->openWindow(std::nullopt);
}

int LoomwrightApp::run(const Options& options) {
    QApplication::setWindowIcon(appIcon());
    // Desktops without a theme of their own still get the freedesktop icons.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor")) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    openFirstWindows(options);
    if (options.smokeTest) QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    return QApplication::exec();
}

}  // namespace loomwright
