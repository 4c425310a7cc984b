#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUndoStack>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace loomwright {

class AppController;
class AppModel;

// The program's menus, built into one window's menu bar from one command table. Items
// that open something new open a new project window; every other item acts on the active
// model and is disabled while there is none. Labels and enabled states follow the active
// model's properties. Undo and Redo act on the window's own history, or on the text field
// that has the focus while that field has something of its own to undo or redo.
class LoomwrightCommands : public QObject {
    Q_OBJECT

public:
    // `undoStack`, which may be null, is the history of `window`.
    LoomwrightCommands(AppController& controller, QMenuBar* menuBar, QWidget* window, QUndoStack* undoStack = nullptr);

    // The item whose label (its update label aside) is `label`; null when there is none.
    QAction* action(const QString& label) const;
    const QList<QMenu*>& menus() const { return menus_; }

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Command {
        QAction* action;
        // Whether the item can be chosen now; null: always.
        std::function<bool(AppModel*)> enabled;
        // The label now; null: the fixed label.
        std::function<QString(AppModel*)> label;
        // Whether the item is shown now; null: always.
        std::function<bool(AppModel*)> visible;
    };

    QAction* add(QMenu* menu, const char* label, QKeySequence shortcut, std::function<void(AppModel*)> action,
                 std::function<bool(AppModel*)> enabled = {});
    void observeActiveModel();
    QMenu* addEditMenu(QMenuBar* menuBar);
    // The step Undo (or Redo) takes now: in the focused text field of this window when
    // that field has one of its own, else in the window's history, unless the focus is in
    // a date, time or number field, whose steps are its own alone.
    enum class Step { undo, redo };
    // The widget with the keyboard focus, or, while a menu or the menu bar has it or no
    // widget has it, the one that had it last.
    QWidget* focusedWidget() const;
    QWidget* fieldTaking(Step step) const;
    bool historyCanTake(Step step) const;
    void take(Step step);

    AppController& controller_;
    QWidget* window_;
    QPointer<QUndoStack> undoStack_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    // The last widget outside the menus to have the keyboard focus.
    QPointer<QWidget> lastFocus_;
    std::vector<Command> commands_;
    QList<QMenu*> menus_;
    std::vector<QMetaObject::Connection> modelConnections_;
};

}  // namespace loomwright
