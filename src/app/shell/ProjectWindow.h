#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QMainWindow>
#include <QUndoStack>

#include "app/model/AppServices.h"
#include "app/shell/ProjectWindowRequest.h"

namespace loomwright {

class AppController;
class AppModel;
class ContentView;
class LoomwrightCommands;
class QtUndoRecorder;
class WindowFocusObserver;

// The window of one site project: its own model, the root view, the menus, and what the
// window does when it first appears, when a file is handed to it and when it closes.
class ProjectWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1440;
    static constexpr int defaultHeight = 900;
    static constexpr const char* untitled = "Brae Loomwright CMS";

    // `request` is none for a window opened plainly, as the first window at start-up.
    ProjectWindow(std::optional<ProjectWindowRequest> request, AppController& controller);
    ~ProjectWindow() override;

    AppModel& model() { return *model_; }
    const std::optional<ProjectWindowRequest>& request() const { return request_; }
    ContentView* contentView() const { return contentView_; }
    LoomwrightCommands* commands() const { return commands_; }
    // The window's undo history: the model's undoable operations, undone and redone from
    // the Edit menu.
    QUndoStack& undoStack() { return undoStack_; }
    WindowFocusObserver* focusObserver() const { return focusObserver_; }
    // Closed, and waiting to be deleted.
    bool isClosed() const { return closed_; }

    // A file handed over by the desktop: a window without a site opens or imports it
    // itself; a window showing a site opens a new window for it.
    void openFile(const std::filesystem::path& item);
    // Saves unsaved changes, then closes; false, staying open with the model's alert, when
    // the project could not be saved.
    bool closeSavingChanges();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void performInitialLoad();
    void refreshTitle();
    // Asks whether to close although the project's changes could not be saved, saying why
    // (`failure`, the save's error).
    bool confirmClosingUnsaved(const std::string& failure);

    std::optional<ProjectWindowRequest> request_;
    AppController& controller_;
    AppServices services_;
    std::unique_ptr<AppModel> model_;
    // Its steps call into the model, so the history goes before the model does.
    QUndoStack undoStack_;
    std::unique_ptr<QtUndoRecorder> undoRecorder_;
    ContentView* contentView_ = nullptr;
    LoomwrightCommands* commands_ = nullptr;
    WindowFocusObserver* focusObserver_ = nullptr;
    bool performedInitialLoad_ = false;
    bool closed_ = false;
    bool confirmingClose_ = false;
};

}  // namespace loomwright
