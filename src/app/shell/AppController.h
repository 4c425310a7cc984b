#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/model/AppServices.h"
#include "app/shell/ProjectWindowRequest.h"

class QWidget;

namespace loomwright {

class AppModel;
class ProjectSettingsHost;
class ProjectWindow;

// The one controller of the program: opens project windows by request, knows which
// window's model is active (the window that most recently became active or appeared),
// and runs the commands that act outside any window.
class AppController : public QObject {
    Q_OBJECT

public:
    // Makes the desktop seams of a new project window (Qt's in the program, scripted in tests).
    using ServicesFactory = std::function<AppServices(QWidget* window)>;

    explicit AppController(ServicesFactory makeServices, QObject* parent = nullptr);
    ~AppController() override;

    AppModel* activeModel() const;
    // Notifies on every assignment, also of the same model.
    void setActiveModel(AppModel* model);

    // Opens and shows a project window; none opens a plain window, as at start-up, which
    // reopens the most recent project. A project already open in a window brings that
    // window to the front instead, and it is returned. Emits windowsMade once it stands
    // among the windows, unless another window is still being made around it.
    ProjectWindow* openWindow(std::optional<ProjectWindowRequest> request);
    // A window is being made and is not among the windows yet. Making one may run an event
    // loop of its own (the keyring is read in one), in which other work can run.
    bool isMakingWindow() const { return windowsBeingMade_ > 0; }
    // Shows a window above the others and gives it the focus, restoring it when minimised.
    static void raiseWindow(ProjectWindow& window);
    // The open window showing the project folder `folder` (any spelling of it), or loading
    // it, or none.
    ProjectWindow* windowWithProject(const std::filesystem::path& folder) const;
    // The project windows still open, oldest first.
    std::vector<ProjectWindow*> windows() const;
    // A window closes: its model stops being the active one, if it is.
    void windowClosed(ProjectWindow& window);

    // The settings window, made on first use.
    void openSettings();
    ProjectSettingsHost* settingsHost() const;

    // The open panels of the File menu; each chosen item opens a window of its own.
    void chooseSitesToOpen();
    void chooseWordPressExport();
    void chooseGhostExport();

    // The seams of a new window; the update installer, unless the factory gave one, is the
    // self-updater, which quits through closeWindowsForUpdate.
    AppServices services(QWidget* window);
    // Closes every project window through its close path, saving unsaved projects, then the
    // settings window, and quits. Stops, quitting nothing, at a window whose project cannot
    // be saved: it stays open with its alert.
    bool closeWindowsForUpdate();

signals:
    void activeModelChanged();
    // The windows being made are all made, shown and among the windows.
    void windowsMade();

private:
    ServicesFactory makeServices_;
    QPointer<AppModel> activeModel_;
    std::vector<QPointer<ProjectWindow>> windows_;
    QPointer<ProjectSettingsHost> settingsHost_;
    int windowsBeingMade_ = 0;
};

}  // namespace loomwright
