/*
 * Fills a window's menu bar and keeps its items in step with the controller's active model. Each
 * item is recorded with optional functions for its text, visibility and enabled state, and refresh
 * runs them against the active model when a menu opens, when another model becomes active or when
 * a watched model signal comes. Undo and Redo go by the keyboard focus instead: a text field with
 * a step of its own takes it, otherwise the window's undo stack does. The menu text, the triggered
 * item and the key filter all ask the same two questions, so they agree on who takes a step.
 */
#include "app/shell/LoomwrightCommands.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/platform/KeyboardPlace.h"
#include "app/shell/AppController.h"
#include "app/shell/ProjectWindowRequest.h"
#include "app/widgets/AppIcon.h"

namespace loomwright {
namespace {

// These tests answer false for no model, because refresh passes them whatever is active, also
// null.
bool hasSite(AppModel* model) { return model && model->site().has_value(); }
bool hasBuild(AppModel* model) { return model && model->lastBuildReport().has_value(); }
bool canPublish(AppModel* model) { return model && model->canPublish(); }

bool isMenu(const QWidget* widget) { return qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget); }

// The date, time or number field `widget` is, or is the text of.
QAbstractSpinBox* steppedField(QWidget* widget) {
    if (!widget) return nullptr;
    if (auto* field = qobject_cast<QAbstractSpinBox*>(widget)) return field;
    // The focus may be in the line edit inside the field, whose parent is the field. A widget
    // without a parent gives null here, as the cast accepts null.
    return qobject_cast<QAbstractSpinBox*>(widget->parentWidget());
}

}  // namespace

// The menu bar is the parent, so this object and its connections end with it. The undo stack may
// be null: then Undo and Redo serve text fields alone, and neither the focus tracking nor the key
// filter is set up.
LoomwrightCommands::LoomwrightCommands(AppController& controller, QMenuBar* menuBar, QWidget* window,
                                       QUndoStack* undoStack)
    : QObject(menuBar), controller_(controller), window_(window), undoStack_(undoStack) {
    AppController* app = &controller_;

    QMenu* file = menuBar->addMenu(QStringLiteral("File"));
    add(file, "New Site…", QKeySequence(Qt::CTRL | Qt::Key_N),
        [app](AppModel*) { app->openWindow(ProjectWindowRequest::creatingSite()); });
    add(file, "Open Site…", QKeySequence(Qt::CTRL | Qt::Key_O), [app](AppModel*) { app->chooseSitesToOpen(); });
    file->addSeparator();
    QMenu* import = file->addMenu(QStringLiteral("Import"));
    add(import, "WordPress Export…", {}, [app](AppModel*) { app->chooseWordPressExport(); });
    add(import, "Ghost Export…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
        [app](AppModel*) { app->chooseGhostExport(); });
    // The model is used unchecked because add skips the action when an enabled test is given and
    // there is no model. An item whose action uses the model therefore needs such a test; those
    // without one, like the imports above, must ignore their argument.
    add(import, "Ghost Analytics…", {}, [](AppModel* model) { model->attachAnalytics(); }, hasSite);
    file->addSeparator();
    add(file, "Save and Build", QKeySequence(Qt::CTRL | Qt::Key_S), [](AppModel* model) { model->saveAndBuild(); },
        hasSite);
    file->addSeparator();
    // The application menu's items go where desktop programs put them: settings and quit
    // in File, about and updates in Help.
    add(file, "Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma), [app](AppModel*) { app->openSettings(); });
    file->addSeparator();
    add(file, "Close Window", QKeySequence(Qt::CTRL | Qt::Key_W), [this](AppModel*) { window_->close(); });
    // Each window gets a close event, and one that refuses it stops the closing, so the program
    // then goes on running.
    add(file, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [](AppModel*) { QApplication::closeAllWindows(); });

    QMenu* edit = addEditMenu(menuBar);

    QMenu* site = menuBar->addMenu(QStringLiteral("Site"));
    add(site, "Duplicate Post or Page", QKeySequence(Qt::CTRL | Qt::Key_D),
        [](AppModel* model) { model->duplicateSelectedEntry(); }, [](AppModel* model) { return model && model->selectedEntry() != nullptr; });
    add(site, "Duplicate Site…", {}, [](AppModel* model) { model->duplicateProject(); }, hasSite);
    add(site, "Create Portable Copy…", {}, [](AppModel* model) { model->createPortableCopy(); }, hasSite);
    site->addSeparator();
    add(site, "Design Site…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        [](AppModel* model) { model->setShowingThemeStudio(true); }, hasSite);
    add(site, "Content Library…", {}, [](AppModel* model) { model->setShowingContentLibrary(true); }, hasSite);
    // The images are read as the sheet opens, so that a site opened since it was last read
    // does not show an empty library; where the picked image goes stays as it was.
    add(site, "Media Library…", {}, [](AppModel* model) {
        model->setShowingMediaLibrary(true);
        model->refreshMediaLibrary();
    }, hasSite);
    add(site, "Check Site…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
        [](AppModel* model) { model->runSiteCheck(); }, hasSite);
    add(site, "Publication Overview…", {}, [](AppModel* model) { model->openPublicationOverview(); }, hasSite);
    add(site, "Media Housekeeping…", {}, [](AppModel* model) { model->openMediaHousekeeping(); }, hasSite);
    add(site, "Import Summary…", {}, [](AppModel* model) { model->setShowingImportReport(true); },
        [](AppModel* model) { return hasSite(model) && model->site()->importReport.has_value(); });
    add(site, "Project History…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
        [](AppModel* model) {
            model->refreshHistory();
            model->setShowingHistory(true);
        },
        hasSite);
    add(site, "Published Versions…", {}, [](AppModel* model) { model->openDeployments(); }, canPublish);
    site->addSeparator();
    add(site, "Reveal Build", {}, [](AppModel* model) { model->revealBuild(); }, hasBuild);
    add(site, "Open Preview in Browser", {}, [](AppModel* model) { model->openPreviewInBrowser(); }, hasBuild);
    site->addSeparator();
    add(site, "Publish to Cloudflare", {}, [](AppModel* model) { model->publish(); }, canPublish);

    QMenu* help = menuBar->addMenu(QStringLiteral("Help"));
    add(help, "About Brae Loomwright CMS", {}, [this](AppModel*) {
        QMessageBox about(window_);
        about.setWindowTitle(QStringLiteral("About Brae Loomwright CMS"));
        about.setIconPixmap(appIcon().pixmap(64, 64));
        about.setText(QStringLiteral("Brae Loomwright CMS"));
        about.setInformativeText(QStringLiteral("Version ") + QApplication::applicationVersion());
        // Noted before the box opens, since exec runs until it is closed and the box takes the
        // keyboard meanwhile.
        const KeyboardPlace keyboard = KeyboardPlace::ofActiveWindow();
        about.exec();
        keyboard.restore();
    });
    add(help, "Update to", {}, [](AppModel* model) { model->promptForUpdate(); },
        [](AppModel* model) { return model && !model->isUpdating(); });
    // back() is the item that add has just recorded, so these assignments must stay directly after
    // its add call. With an available version "2.1" the item reads "Update to 2.1…"; its object
    // name stays "Update to".
    commands_.back().label = [](AppModel* model) {
        if (model && model->isUpdating()) return QStringLiteral("Installing Update…");
        if (!model || !model->availableUpdate()) return QStringLiteral("Update to …");
        return QStringLiteral("Update to ") + QString::fromStdString(model->availableUpdate()->version) +
               QStringLiteral("…");
    };
    commands_.back().visible = [](AppModel* model) { return model && model->availableUpdate().has_value(); };
    add(help, "Check for Updates…", {}, [](AppModel* model) { model->checkForUpdates(true); },
        [](AppModel* model) { return model && !model->isCheckingForUpdate() && !model->isUpdating(); });
    commands_.back().label = [](AppModel* model) {
        return model && model->isCheckingForUpdate() ? QStringLiteral("Checking for Updates…")
                                                      : QStringLiteral("Check for Updates…");
    };

    menus_ = {file, import, edit, site, help};
    // Refreshing on opening also catches state that changed without one of the watched signals.
    // Import is listed with the others because a submenu announces its own opening.
    for (QMenu* menu : menus_) connect(menu, &QMenu::aboutToShow, this, [this] { refresh(); });
    connect(&controller_, &AppController::activeModelChanged, this, [this] { observeActiveModel(); });
    // A model that was active before the connection above sent its signal too early for it, so it
    // is picked up here. This comes last because the refresh it ends with goes through the
    // finished list of commands.
    observeActiveModel();
}

// Makes its items without add, whose handler does nothing without an active model once a test is
// given. Undo and Redo depend only on the focus and the undo stack, so they must work without a
// model too.
QMenu* LoomwrightCommands::addEditMenu(QMenuBar* menuBar) {
    QMenu* edit = menuBar->addMenu(QStringLiteral("Edit"));
    for (const Step step : {Step::undo, Step::redo}) {
        const bool undo = step == Step::undo;
        auto* item = new QAction(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"), edit);
        item->setObjectName(item->text());
        item->setShortcut(undo ? QKeySequence(Qt::CTRL | Qt::Key_Z) : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this, [this, step] { take(step); });
        edit->addAction(item);
        (undo ? undo_ : redo_) = item;
        commands_.push_back({item, [this, step](AppModel*) { return fieldTaking(step) || historyCanTake(step); },
                             [this, step, undo](AppModel*) {
                                 const QString name = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
                                 // The history's text is shown only when the history would take
                                 // the step: "Undo Rename" for a change named "Rename", but plain
                                 // "Undo" while a text field would undo its own typing.
                                 if (fieldTaking(step) || !historyCanTake(step)) return name;
                                 const QString text = undo ? undoStack_->undoText() : undoStack_->redoText();
                                 return text.isEmpty() ? name : name + QLatin1Char(' ') + text;
                             },
                             {}});
    }
    if (undoStack_) {
        // Two loops, because a braced list needs one type: these signals carry a bool, those below
        // a string.
        for (auto signal : {&QUndoStack::canUndoChanged, &QUndoStack::canRedoChanged})
            connect(undoStack_, signal, this, [this] { refresh(); });
        for (auto signal : {&QUndoStack::undoTextChanged, &QUndoStack::redoTextChanged})
            connect(undoStack_, signal, this, [this] { refresh(); });
        // Which of the two takes a step depends on where the focus is.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // A menu, or no widget at all when the focus leaves the program, keeps the last real
            // widget remembered.
            if (now && !isMenu(now)) lastFocus_ = now;
            refresh();
        });
        // A text field claims Ctrl+Z for itself even with nothing of its own to undo; then
        // the key goes to the window's history, as the menu item does.
        qApp->installEventFilter(this);
    }
    return edit;
}

QWidget* LoomwrightCommands::focusedWidget() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus && !isMenu(focus)) return focus;
    // An open menu, on some desktops, and a menu closed with Escape take the keyboard; the
    // steps stay with the widget the person was in, as the menu said while it was open.
    return lastFocus_ && lastFocus_->isVisible() ? lastFocus_.data() : nullptr;
}

// Finds the widget that can take the step by itself, or null when the step is left to the history.
// A read-only field, or one with nothing to undo or redo, counts as not taking it.
QWidget* LoomwrightCommands::fieldTaking(Step step) const {
    QWidget* focus = focusedWidget();
    // The remembered widget may belong to another window, as focus changes are reported for the
    // whole application. Its steps are not for this window's menu.
    if (!focus || focus->window() != window_) return nullptr;
    const bool undo = step == Step::undo;
    // A date or time field's steps are those of its text.
    if (QAbstractSpinBox* field = steppedField(focus))
        focus = field->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    // A field without a line edit leaves focus null here; each cast below then fails and the
    // answer is null.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool available = undo ? line->isUndoAvailable() : line->isRedoAvailable();
        return !line->isReadOnly() && available ? line : nullptr;
    }
    // Asked ahead of the general text editors, so that a document's undo state is not consulted
    // for it.
    if (auto* markdown = qobject_cast<MarkdownTextEditor*>(focus)) {
        // Its undo is its own, not its shown document's.
        const bool available = undo ? markdown->isUndoAvailable() : markdown->isRedoAvailable();
        return !markdown->isReadOnly() && available ? markdown : nullptr;
    }
    QTextDocument* document = nullptr;
    bool readOnly = true;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        document = plain->document();
        readOnly = plain->isReadOnly();
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        document = rich->document();
        readOnly = rich->isReadOnly();
    }
    // Any other widget, such as a button or a list, leaves the document null, and the step is free
    // for the history.
    if (!document || readOnly) return nullptr;
    return (undo ? document->isUndoAvailable() : document->isRedoAvailable()) ? focus : nullptr;
}

// Does not look at whether a text field has a step of its own: callers ask fieldTaking as well and
// give the field precedence.
bool LoomwrightCommands::historyCanTake(Step step) const {
    if (!undoStack_) return false;
    // Ctrl+Z in a date or time field was meant for the date: the field takes its own step
    // or none, never another entry's change.
    if (steppedField(focusedWidget())) return false;
    return step == Step::undo ? undoStack_->canUndo() : undoStack_->canRedo();
}

void LoomwrightCommands::take(Step step) {
    const bool undo = step == Step::undo;
    if (QWidget* field = fieldTaking(step)) {
        // Called by name because these widgets share no base class with undo and redo. Any widget
        // fieldTaking returns must therefore offer both as slots or invokable methods.
        QMetaObject::invokeMethod(field, undo ? "undo" : "redo");
        // What is typed next goes where the step was taken, not to the menu bar.
        if (isMenu(QApplication::focusWidget())) field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Asked again because the item's enabled state dates from the last refresh.
    if (!historyCanTake(step)) return;
    if (undo) undoStack_->undo();
    else undoStack_->redo();
}

// Qt offers a key to the focused widget as a ShortcutOverride before it runs a shortcut; a widget
// that accepts it gets the key as ordinary input. Returning true keeps the event from the widget.
// With an empty text field and one change in the history, Ctrl+Z so undoes that change; once
// something is typed in the field, the filter lets the event through and the field undoes its
// typing.
bool LoomwrightCommands::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the events of the whole application. As watched is never null, passing this
    // test also means there is a focus widget, which the window check below relies on.
    if (event->type() != QEvent::ShortcutOverride || watched != QApplication::focusWidget()) return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const auto& [item, step] : {std::pair{undo_, Step::undo}, std::pair{redo_, Step::redo}}) {
        if (pressed != item->shortcut()) continue;
        // Filtered here, the field never claims the key, and the window's shortcut runs.
        return !fieldTaking(step) && historyCanTake(step) && QApplication::focusWidget()->window() == window_;
    }
    return false;
}

QAction* LoomwrightCommands::add(QMenu* menu, const char* label, QKeySequence shortcut,
                                 std::function<void(AppModel*)> action, std::function<bool(AppModel*)> enabled) {
    auto* item = new QAction(QString::fromUtf8(label), menu);
    // The lookup name for action, which stays the same when refresh changes the text shown.
    item->setObjectName(QString::fromUtf8(label));
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WindowShortcut);
    if (action) {
        // The test is copied into the handler because the original is moved into the command list
        // below. The model is looked up when the item is triggered, so one item serves whichever
        // model is active by then.
        connect(item, &QAction::triggered, this, [this, action = std::move(action), enabled] {
            AppModel* model = controller_.activeModel();
            // Commands on a model do nothing while there is none, whatever the menu showed.
            if (enabled && !model) return;
            action(model);
        });
    }
    menu->addAction(item);
    commands_.push_back({item, std::move(enabled), {}, {}});
    return item;
}

// Looks for the label given at creation, ellipsis included, as in "New Site…", and gives null when
// no command has it. Submenus are not commands and are not found.
QAction* LoomwrightCommands::action(const QString& label) const {
    for (const Command& command : commands_) {
        if (command.action->objectName() == label) return command.action;
    }
    return nullptr;
}

void LoomwrightCommands::observeActiveModel() {
    // The controller also signals when the same model is set again. Without dropping the old
    // connections, each such signal would add another set, and one change would refresh the menus
    // several times.
    for (const QMetaObject::Connection& connection : modelConnections_) disconnect(connection);
    modelConnections_.clear();
    if (AppModel* model = controller_.activeModel()) {
        for (auto signal : {&AppModel::siteChanged, &AppModel::selectedEntryIDChanged, &AppModel::lastBuildReportChanged,
                            &AppModel::availableUpdateChanged, &AppModel::isCheckingForUpdateChanged,
                            &AppModel::isUpdatingChanged, &AppModel::isWorkingChanged,
                            &AppModel::cloudflareAPITokenChanged}) {
            // The captured model cannot outlive its use here, since the connection ends when the
            // model is destroyed.
            modelConnections_.push_back(connect(model, signal, this, [this, model] {
                // What a skipped change leaves behind is caught up when a menu next opens.
                if (!model->isBodyOnlyChange()) refresh();
            }));
        }
    }
    refresh();
}

// An item without a label or visibility function keeps what it has, and one without an enabled
// test is always enabled. With no active model "New Site…" so stays usable while "Save and Build"
// is greyed out. The functions get the model as it is, so each must cope with null.
void LoomwrightCommands::refresh() {
    AppModel* model = controller_.activeModel();
    for (const Command& command : commands_) {
        if (command.label) command.action->setText(command.label(model));
        if (command.visible) command.action->setVisible(command.visible(model));
        command.action->setEnabled(!command.enabled || command.enabled(model));
    }
}

}  // namespace loomwright
