#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "app/platform/KeyboardPlace.h"
#include "app/views/WorkspaceState.h"

class QDialog;
class QMessageBox;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace loomwright {

class AppModel;
class TopBar;
class UndoRecorder;
class WorkingOverlay;

// The root view of a project window. It shows one of three screens (loading, welcome,
// workspace), puts Theme Studio in the workspace's place while it is open, lays out the
// workspace's three panes and presents every sheet and alert of the window over whichever
// screen shows. It reads the model and calls its operations; it keeps no project data.
class ContentView : public QWidget, public WorkspaceState {
    Q_OBJECT

public:
    enum class Screen { loading, welcome, workspace, themeStudio };
    enum class Pane { contentSidebar, editor, inspector };

    struct PaneWidths {
        double contentSidebar = 280;
        double editor = 600;
        double inspector = 600;
        bool operator==(const PaneWidths&) const = default;
    };

    struct Options {
        // The widths the workspace's panes start with, read when the window is made.
        PaneWidths widths;
        // Opens the application's settings window.
        std::function<void()> openSettings;
        // Called each time a pane is made, so that the window can record its width.
        std::function<void(QWidget* pane, Pane which)> paneCreated;
        // The window's undo history, which the editor's HTML conversion records into; null:
        // the conversion cannot be undone.
        UndoRecorder* undo = nullptr;
    };

    static constexpr QSize minimumWindowSize{1180, 760};

    ContentView(AppModel& model, Options options, QWidget* parent = nullptr);
    ~ContentView() override;

    Screen screen() const { return screen_; }
    const PaneWidths& paneWidths() const { return options_.widths; }
    // The workspace's split view, or null while the content workspace is not shown.
    QSplitter* split() const { return split_; }
    TopBar* topBar() const { return topBar_; }
    WorkingOverlay* overlay() const { return overlay_; }
    QDialog* newSiteSheet() const;
    QDialog* historySheet() const;
    QDialog* contentLibrarySheet() const;
    QMessageBox* alert() const;
    QDialog* entryLanguagesSheet() const;
    QDialog* siteCheckSheet() const;
    QDialog* buildWarningsSheet() const;
    QDialog* publishResultSheet() const;
    QMessageBox* oversizedPublishFileAlert() const;
    QDialog* publicationOverviewSheet() const;
    QDialog* deploymentsSheet() const;
    // The action that brings up the settings window (none in some tests).
    const std::function<void()>& openSettings() const { return options_.openSettings; }
    void setShowingEntryLanguages(bool showing) override;
    // Hands what is typed in a field that keeps a draft until it is left (the Theme Studio's
    // colours and sizes) to the model, whether or not the field has the keyboard: whatever
    // ends the window does so first, as leaving the Studio does.
    void commitDrafts();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeLoadingScreen();
    QWidget* makeWelcomeScreen();
    Screen wantedScreen() const;
    void refreshScreen();
    void commitStudioFields();
    void showContentWorkspace();
    void showThemeStudio();
    void clearWorkspace();
    void presentAlert();
    // The widget an alert of this window is made over.
    QWidget* alertParent();
    // Gives the keyboard back where it is now in this window, or to `place`, once `sheet` closes.
    void returnKeyboardOnClose(QDialog& sheet);
    void returnKeyboardOnClose(QDialog& sheet, const KeyboardPlace& place);
    template <typename Sheet>
    void bindSheet(QPointer<QDialog>& sheet, bool (AppModel::*flag)() const, void (AppModel::*setFlag)(bool),
                   void (AppModel::*changed)());

    AppModel& model_;
    // Null once the model is gone: a window may outlive the model it showed.
    QPointer<AppModel> liveModel_;
    Options options_;
    Screen screen_ = Screen::welcome;
    // Where the keyboard was in the content workspace when the Theme Studio took its place.
    KeyboardPlace keyboardBeforeStudio_;
    // While the fields hand their drafts to the site: the screen changes once they are done,
    // not under them.
    bool committingDrafts_ = false;
    QStackedWidget* screens_ = nullptr;
    QWidget* workspace_ = nullptr;
    QVBoxLayout* workspaceLayout_ = nullptr;
    QWidget* workspaceContent_ = nullptr;
    QSplitter* split_ = nullptr;
    TopBar* topBar_ = nullptr;
    WorkingOverlay* overlay_ = nullptr;
    QPointer<QDialog> newSiteSheet_;
    QPointer<QDialog> historySheet_;
    QPointer<QDialog> contentLibrarySheet_;
    QPointer<QMessageBox> alert_;
    QPointer<QDialog> entryLanguagesSheet_;
    QPointer<QDialog> importReportSheet_;
    QPointer<QDialog> mediaLibrarySheet_;
    QPointer<QDialog> mediaHousekeepingSheet_;
    QPointer<QDialog> siteCheckSheet_;
    QPointer<QDialog> buildWarningsSheet_;
    QPointer<QDialog> publishResultSheet_;
    QPointer<QMessageBox> oversizedPublishFileAlert_;
    void presentOversizedPublishFileAlert();
    QPointer<QDialog> stockPhotoSheet_;
    QPointer<QDialog> publicationOverviewSheet_;
    QPointer<QDialog> deploymentsSheet_;
};

}  // namespace loomwright
