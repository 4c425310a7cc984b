#include "app/shell/ProjectWindow.h"

#include <optional>
#include <string>

#include <QCloseEvent>
#include <QMenuBar>
#include <QTimer>

#include "app/model/AppModel.h"
#include "app/model/UserInteraction.h"
#include "app/platform/QtUndoRecorder.h"
#include "app/platform/WorkingWindow.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightCommands.h"
#include "app/shell/PaneWidthRecorder.h"
#include "app/shell/WindowFocusObserver.h"
#include "app/widgets/AppIcon.h"
#include "app/widgets/KeyboardReturns.h"
#include "app/widgets/KeyboardStaysOnClick.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

// The update manifest the window's model reads: the program's own, unless the environment
// names another.
std::string updateManifest(const Environment* environment) {
    const std::optional<std::string> address =
        environment ? environment->value(std::string(AppModel::updateManifestURLVariable)) : std::nullopt;
    return address && !address->empty() ? *address : std::string(AppModel::updateManifestURL);
}

}  // namespace

ProjectWindow::ProjectWindow(std::optional<ProjectWindowRequest> request, AppController& controller)
    : QMainWindow(nullptr), request_(std::move(request)), controller_(controller) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(appIcon());
    services_ = controller_.services(this);
    model_ = std::make_unique<AppModel>(services_, updateManifest(services_.environment.get()));
    undoRecorder_ = std::make_unique<QtUndoRecorder>(undoStack_);
    // Steps name entries of the open project: another project's entries are not theirs.
    connect(model_.get(), &AppModel::projectURLChanged, &undoStack_, &QUndoStack::clear);
    // A step whose change has been typed on since leaves the history: neither Undo nor Redo
    // may throw away what came after it. Another version of the project restored leaves no
    // step at all: undone, one would write part of the version replaced into it.
    connect(model_.get(), &AppModel::siteChanged, &undoStack_, [this] {
        if (model_->siteChangeReplacesSite()) return undoStack_.clear();
        undoRecorder_->dropOvertakenSteps();
    });

    ContentView::Options options;
    options.widths = PaneWidthRecorder::storedWidths(*services_.settings);
    options.openSettings = [this] { controller_.openSettings(); };
    options.paneCreated = [this](QWidget* pane, ContentView::Pane which) {
        new PaneWidthRecorder(pane, QString::fromLatin1(PaneWidthRecorder::defaultsKey(which)), services_.settings,
                              services_.scheduler);
    };
    options.undo = undoRecorder_.get();
    contentView_ = new ContentView(*model_, std::move(options), this);
    setCentralWidget(contentView_);
    new KeyboardStaysOnClick(*this);
    new KeyboardReturns(*this);
    // The window's alerts stand where the person works for it (the settings, a sheet).
    WorkingWindow::follow(*this);
    setMinimumSize(ContentView::minimumWindowSize);
    resize(defaultWidth, defaultHeight);

    commands_ = new LoomwrightCommands(controller_, menuBar(), this, &undoStack_);
    // The menu bar lives inside the window here: the root view gives up its height, so that
    // the whole of it shows in a window of the minimum size.
    contentView_->setMinimumSize(ContentView::minimumWindowSize - QSize(0, menuBar()->sizeHint().height()));
    focusObserver_ = new WindowFocusObserver(services_.settings, [this] { controller_.setActiveModel(model_.get()); },
                                             this);
    connect(model_.get(), &AppModel::siteChanged, this, [this] {
        if (!model_->isBodyOnlyChange()) refreshTitle();
    });
    refreshTitle();
}

ProjectWindow::~ProjectWindow() {
    // The menus follow the focus and the undo history: they go first, so that the focus
    // changes of the closing window reach no command. The root view and its panes go
    // before the model they read.
    delete commands_;
    delete contentView_;
}

void ProjectWindow::refreshTitle() {
    const auto& site = model_->site();
    setWindowTitle(site ? QString::fromStdString(site->title) : QString::fromLatin1(untitled));
}

void ProjectWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (performedInitialLoad_) return;
    performInitialLoad();
    // The frame is watched from a later turn, once the window stands on the screen.
    QTimer::singleShot(0, this, [this] {
        if (!closed_) focusObserver_->attach(this);
    });
}

void ProjectWindow::performInitialLoad() {
    performedInitialLoad_ = true;
    controller_.setActiveModel(model_.get());
    if (!request_) return model_->selectRecentProject();
    if (request_->projectPath) return model_->openProject(*request_->projectPath, std::string(AppModel::loadingSiteTitle));
    if (request_->ghostExportPath) return model_->importGhostExport(*request_->ghostExportPath);
    if (request_->wordpressExportPath) return model_->importWordPressExport(*request_->wordpressExportPath);
    if (request_->createsSite) model_->setShowingNewSite(true);
}

void ProjectWindow::openFile(const std::filesystem::path& item) {
    if (!model_->site()) return model_->handleOpen(item);
    controller_.openWindow(ProjectWindowRequest::forOpenedFile(item));
}

bool ProjectWindow::closeSavingChanges() {
    contentView_->commitDrafts();
    if (model_->isDirty()) model_->saveProject();
    if (model_->isDirty()) return false;
    return close();
}

void ProjectWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || closed_) return;
    // A close asked for while the question below is open waits for its answer.
    if (confirmingClose_) return event->ignore();
    // A colour or size typed and not yet committed is part of what the window saves.
    contentView_->commitDrafts();
    std::optional<std::string> failure;
    if (model_->isDirty()) failure = model_->trySaveProject();
    // Changes the save could not write would go with the window: it stays open unless the
    // person lets them go. The question tells why the save failed, so it is the one alert:
    // the save's own would stand behind it and outlive a Cancel.
    if (model_->isDirty() && !confirmClosingUnsaved(failure.value_or(""))) return event->ignore();
    closed_ = true;
    focusObserver_->detach();
    controller_.windowClosed(*this);
}

bool ProjectWindow::confirmClosingUnsaved(const std::string& failure) {
    confirmingClose_ = true;
    const AlertResponse answer = services_.interaction->runAlert(
        {.style = AlertRequest::Style::warning,
         .message = QStringLiteral("Close without saving?"),
         .informativeText = QString::fromStdString(failure) +
                            QStringLiteral("\n\nThe changes since the last save are lost when the window closes."),
         .buttons = {QStringLiteral("Close Without Saving"), QStringLiteral("Cancel")}});
    confirmingClose_ = false;
    return answer.button == 0;
}

}  // namespace loomwright
