#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QMetaObject>
#include <QObject>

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
// model's properties.
class LoomwrightCommands : public QObject {
    Q_OBJECT

public:
    LoomwrightCommands(AppController& controller, QMenuBar* menuBar, QWidget* window);

    // The item whose label (its update label aside) is `label`; null when there is none.
    QAction* action(const QString& label) const;
    const QList<QMenu*>& menus() const { return menus_; }

    void refresh();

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

    AppController& controller_;
    QWidget* window_;
    std::vector<Command> commands_;
    QList<QMenu*> menus_;
    std::vector<QMetaObject::Connection> modelConnections_;
};

}  // namespace loomwright
