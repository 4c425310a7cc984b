#include "app/shell/ProjectSettingsHost.h"

#include <QFileDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/platform/AlertWindow.h"
#include "app/platform/NestedLoopMark.h"
#include "app/settings/SettingsView.h"
#include "app/shell/AppController.h"
#include "app/shell/ProjectWindow.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/KeyboardReturns.h"
#include "app/widgets/KeyboardStaysOnClick.h"

namespace loomwright {

ProjectSettingsHost::ProjectSettingsHost(AppController& controller, QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(controller) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the size of what it shows: the placeholder's, or the view's, which
    // follows whether the model has a site.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    placeholder_ =
        makeContentUnavailableView("noProjectWindow", "macwindow", QStringLiteral("No Project Window"),
                                   QStringLiteral("Create or open a site project to see its settings."), this);
    placeholder_->setFixedSize(560, 300);
    layout->addWidget(placeholder_);

    // The window has no close control of its own: the keys every preferences window takes.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* closing = new QShortcut(keys, this);
        connect(closing, &QShortcut::activated, this, &QWidget::close);
    }

    new KeyboardStaysOnClick(*this);
    new KeyboardReturns(*this);
    connect(&controller_, &AppController::activeModelChanged, this, [this] { refresh(); });
    refresh();
}

bool ProjectSettingsHost::showsPlaceholder() const { return placeholder_->isVisibleTo(this); }

void ProjectSettingsHost::refresh() {
    AppModel* model = controller_.activeModel();
    if (view_ && &view_->model() != model) {
        rememberSelectedTab();
        retireView();
    }
    if (model && !view_) {
        view_ = new SettingsView(*model, this);
        view_->setSelectedTab(selectedTab_);
        layout()->addWidget(view_);
        // The view goes with its model, even before the controller hears of the window closing.
        connect(model, &QObject::destroyed, view_.data(), [this] { rememberSelectedTab(); });
        connect(model, &QObject::destroyed, view_.data(), &QObject::deleteLater);
        connect(model, &QObject::destroyed, this, [this] { placeholder_->show(); }, Qt::QueuedConnection);
    }
    placeholder_->setVisible(!view_);
    setActsForWindow(*this, windowShowing(model));
}

void ProjectSettingsHost::retireView() {
    SettingsView* view = view_;
    view_ = nullptr;
    if (!nestedLoopRuns()) {
        delete view;
        return;
    }
    // An alert may run from one of its buttons: the view must outlive the slot under it.
    // Its sheet, and the alerts standing over this window for its project, go now.
    view->hide();
    view->closeSheets();
    const QList<QDialog*> dialogs = findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    for (QDialog* dialog : dialogs) {
        if (qobject_cast<QMessageBox*>(dialog) || qobject_cast<QFileDialog*>(dialog)) delete dialog;
    }
    // Given away, so that only the active model's view is found in the window.
    view->setParent(nullptr);
    deleteOnceUnwound(*view);
}

void ProjectSettingsHost::rememberSelectedTab() {
    if (view_) selectedTab_ = view_->selectedTab();
}

const QWidget* ProjectSettingsHost::windowShowing(const AppModel* model) const {
    if (!model) return nullptr;
    for (ProjectWindow* window : controller_.windows()) {
        if (&window->model() == model) return window;
    }
    return nullptr;
}

}  // namespace loomwright
