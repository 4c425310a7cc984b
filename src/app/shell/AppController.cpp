#include "app/shell/AppController.h"

#include <QApplication>
#include <QScopeGuard>

#include "app/model/AppModel.h"
#include "app/model/UserInteraction.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/shell/ProjectWindow.h"
#include "app/updates/SelfUpdaterInstaller.h"
#include "app/widgets/PopupTakesEscape.h"

namespace loomwright {
namespace {

// A chosen folder comes back with a trailing separator, so its parent path is the folder
// itself; a chosen file's parent path is the folder that holds it.
std::filesystem::path folderOf(const std::filesystem::path& item) { return item.parent_path(); }

// The same folder, also when reached by another name (a link, a trailing separator).
bool isSameFolder(const std::filesystem::path& first, const std::filesystem::path& second) {
    std::error_code error;
    if (std::filesystem::equivalent(first, second, error)) return true;
    return first.lexically_normal() / "" == second.lexically_normal() / "";
}

// The window shows the project in `folder`, or opens it: by its request, by reopening the
// most recent project, or by a file handed to it. While it loads, the project is its own.
bool isWindowOf(ProjectWindow& window, const std::filesystem::path& folder) {
    for (const std::optional<std::filesystem::path>* project :
         {&window.model().projectURL(), &window.model().openingProjectURL()}) {
        if (*project && isSameFolder(**project, folder)) return true;
    }
    return false;
}

}  // namespace

AppController::AppController(ServicesFactory makeServices, QObject* parent)
    : QObject(parent), makeServices_(std::move(makeServices)) {
    new PopupTakesEscape(this);
}

AppController::~AppController() {
    // Closed windows still waiting for their deferred deletion go too.
    for (const QPointer<ProjectWindow>& window : windows_) delete window.data();
    delete settingsHost_.data();
}

AppModel* AppController::activeModel() const { return activeModel_; }

ProjectSettingsHost* AppController::settingsHost() const { return settingsHost_; }

void AppController::setActiveModel(AppModel* model) {
    activeModel_ = model;
    emit activeModelChanged();
}

ProjectWindow* AppController::openWindow(std::optional<ProjectWindowRequest> request) {
    // A project has one window: asked for again, it comes to the front.
    if (request && request->projectPath) {
        if (ProjectWindow* open = windowWithProject(*request->projectPath)) {
            raiseWindow(*open);
            return open;
        }
    }
    ProjectWindow* window = nullptr;
    {
        ++windowsBeingMade_;
        const auto made = qScopeGuard([this] { --windowsBeingMade_; });
        window = new ProjectWindow(std::move(request), *this);
        std::erase_if(windows_, [](const QPointer<ProjectWindow>& open) { return open.isNull(); });
        windows_.emplace_back(window);
        // Shown before it counts as made: that starts the loading of its project, by which
        // it is found as that project's window.
        window->show();
    }
    if (!isMakingWindow()) emit windowsMade();
    return window;
}

void AppController::raiseWindow(ProjectWindow& window) {
    if (window.isMinimized()) window.showNormal();
    else window.show();
    window.raise();
    window.activateWindow();
}

std::vector<ProjectWindow*> AppController::windows() const {
    std::vector<ProjectWindow*> open;
    for (const QPointer<ProjectWindow>& window : windows_) {
        if (window && !window->isClosed()) open.push_back(window);
    }
    return open;
}

ProjectWindow* AppController::windowWithProject(const std::filesystem::path& folder) const {
    for (ProjectWindow* window : windows()) {
        if (isWindowOf(*window, folder)) return window;
    }
    return nullptr;
}

void AppController::windowClosed(ProjectWindow& window) {
    if (activeModel_ == &window.model()) setActiveModel(nullptr);
}

AppServices AppController::services(QWidget* window) {
    AppServices services = makeServices_(window);
    if (!services.updates) {
        services.updates = std::make_shared<SelfUpdaterInstaller>([this] { return closeWindowsForUpdate(); });
    }
    return services;
}

bool AppController::closeWindowsForUpdate() {
    for (ProjectWindow* window : windows()) {
        if (!window->closeSavingChanges()) return false;
    }
    if (settingsHost_) settingsHost_->close();
    QCoreApplication::quit();
    return true;
}

void AppController::openSettings() {
    if (!settingsHost_) settingsHost_ = new ProjectSettingsHost(*this);
    settingsHost_->show();
    settingsHost_->raise();
    settingsHost_->activateWindow();
}

void AppController::chooseSitesToOpen() {
    const std::vector<std::filesystem::path> chosen = makeServices_(nullptr).interaction->runOpenPanel(
        {.title = QStringLiteral("Open a Site Project"), .chooseFiles = true, .chooseFolders = true, .multiple = true});
    for (const std::filesystem::path& item : chosen) openWindow(ProjectWindowRequest::openingProject(folderOf(item)));
}

void AppController::chooseWordPressExport() {
    const std::vector<std::filesystem::path> chosen = makeServices_(nullptr).interaction->runOpenPanel(
        {.title = QStringLiteral("Import a WordPress export"),
         .message = QStringLiteral("The imported publication becomes a separate local site project. The original "
                                   "XML file is not changed."),
         .nameFilters = {QStringLiteral("XML files (*.xml)")}});
    if (chosen.empty()) return;
    openWindow(ProjectWindowRequest::importingWordPressExport(chosen.front()));
}

void AppController::chooseGhostExport() {
    const std::vector<std::filesystem::path> chosen = makeServices_(nullptr).interaction->runOpenPanel(
        {.title = QStringLiteral("Import a Ghost export"),
         .message = QStringLiteral("The imported publication becomes a separate local site project. The original "
                                   "file is not changed."),
         .nameFilters = {QStringLiteral("JSON files (*.json)")}});
    if (chosen.empty()) return;
    openWindow(ProjectWindowRequest::importingGhostExport(chosen.front()));
}

}  // namespace loomwright
