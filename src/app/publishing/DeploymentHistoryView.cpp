/*
 * Shows the model's deployments on one of three stacked pages and passes the user's actions back
 * to the model. The constructor builds the header and all pages first, then connects the model's
 * signals and calls refresh(), which uses the stored widget pointers unchecked and so must not run
 * earlier. Actions go one way: a click calls the model, and whatever changes comes back through
 * its signals into refresh(), which recomputes the whole display.
 */
#include "app/publishing/DeploymentHistoryView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/publishing/DeploymentHistoryList.h"
#include "app/widgets/ActivitySpinner.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/QtText.h"
#include "app/widgets/SheetHeader.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The values double as indices in the stacked widget. The pages must be inserted in this order,
// because an index past the end is simply appended.
enum Page { loadingPage, emptyPage, listPage };

// Keeps the loading panel's headline from going blank while the model names no activity.
QString activityOrLoading(const AppModel& model) {
    return model.deploymentActivity().empty() ? QStringLiteral("Loading published versions…")
                                              : qstring(model.deploymentActivity());
}

}  // namespace

DeploymentHistoryView::DeploymentHistoryView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("deploymentHistory"));
    setWindowTitle(QStringLiteral("Published Versions"));
    setFixedSize(680, 540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(Divider::horizontal(this));
    body_ = new QStackedWidget(this);
    body_->insertWidget(loadingPage, makeLoadingPanel());
    body_->insertWidget(emptyPage, makeContentUnavailableView(
                                       "noPublishedVersions", "cloud", QStringLiteral("No Published Versions"),
                                       QStringLiteral("Cloudflare has not returned any deployments for this project."),
                                       body_));
    body_->insertWidget(listPage, makeList());
    column->addWidget(body_, 1);

    // The array works because these signals share one signature. Passing the dialog as context
    // ends the connections with it, so the model can outlive the sheet without calling into it.
    for (auto signal : {&AppModel::deploymentsChanged, &AppModel::isLoadingDeploymentsChanged,
                        &AppModel::hasLoadedDeploymentsChanged, &AppModel::deploymentActivityChanged}) {
        connect(&model_, signal, this, [this] { refresh(); });
    }
    connect(&model_, &AppModel::siteChanged, this, [this] {
        // The sheet takes only the project name and the last deployment address from the site, so
        // changes to body text need no refresh.
        if (!model_.isBodyOnlyChange()) refresh();
    });
    refresh();
}

QWidget* DeploymentHistoryView::makeHeader() {
    refresh_ = new QPushButton(QStringLiteral("Refresh"));
    refresh_->setObjectName(QStringLiteral("Refresh"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then start
    // a refresh.
    refresh_->setAutoDefault(false);
    Symbols::apply(refresh_, "arrow.clockwise");
    connect(refresh_, &QPushButton::clicked, this, [this] { model_.refreshDeployments(); });
    // Escape, the sheet's cancel action, closes it as Done does.
    QWidget* header = makeSheetHeader(this, "cloud", QStringLiteral("Published Versions"),
                                      {.subtitleName = QStringLiteral("projectName"),
                                       .trailingButton = refresh_,
                                       .doneIsDefault = false});
    // The label is looked up by the name given as subtitleName above. The two strings must stay
    // equal, since refresh() uses the pointer without a check.
    projectName_ = header->findChild<QLabel*>(QStringLiteral("projectName"));
    return header;
}

QWidget* DeploymentHistoryView::makeLoadingPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("loadingPublishedVersions"));
    auto* column = new QVBoxLayout(panel);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    column->addWidget(new ActivitySpinner(32, panel), 0, Qt::AlignHCenter);
    loadingActivity_ = new QLabel(panel);
    loadingActivity_->setObjectName(QStringLiteral("loadingActivity"));
    // The activity text comes from the model at run time, so it is shown literally and not tried
    // as rich text.
    loadingActivity_->setTextFormat(Qt::PlainText);
    loadingActivity_->setFont(TextStyles::headline());
    loadingActivity_->setAlignment(Qt::AlignHCenter);
    column->addWidget(loadingActivity_);
    auto* note = new QLabel(QStringLiteral("This can take a moment for larger Cloudflare projects."), panel);
    note->setFont(TextStyles::callout());
    note->setAlignment(Qt::AlignHCenter);
    TextStyles::setSecondary(note);
    column->addWidget(note);
    return panel;
}

// Puts a status bar above the list, so that progress can be shown while the rows already loaded
// stay in view.
QWidget* DeploymentHistoryView::makeList() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    statusBar_ = new QWidget(page);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    statusBar_->setFixedHeight(38);
    statusBar_->setAutoFillBackground(true);
    statusBar_->setBackgroundRole(QPalette::AlternateBase);
    auto* status = new QHBoxLayout(statusBar_);
    status->setContentsMargins(16, 0, 16, 0);
    status->setSpacing(9);
    status->addWidget(new ActivitySpinner(14, statusBar_));
    statusActivity_ = new QLabel(statusBar_);
    statusActivity_->setObjectName(QStringLiteral("statusActivity"));
    statusActivity_->setTextFormat(Qt::PlainText);
    statusActivity_->setFont(TextStyles::callout());
    TextStyles::setSecondary(statusActivity_);
    status->addWidget(statusActivity_, 1);
    column->addWidget(statusBar_);

    list_ = new QListView(page);
    list_->setObjectName(QStringLiteral("deployments"));
    list_->setFrameShape(QFrame::NoFrame);
    // Rows are neither selected nor focused; the delegate handles clicks itself.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMouseTracking(true);
    list_->setSpacing(2);
    // The view takes ownership of neither its model nor its delegate, so both get the list as
    // parent and are destroyed with it.
    rows_ = new DeploymentHistoryList(list_);
    list_->setModel(rows_);
    auto* delegate = new DeploymentRowDelegate(list_);
    list_->setItemDelegate(delegate);
    // The row number is resolved to a record as soon as the signal arrives, before a later
    // setDeployments() can give that number to another deployment.
    connect(delegate, &DeploymentRowDelegate::restoreRequested, this,
            [this](int row) { model_.rollback(rows_->deployment(row)); });
    connect(delegate, &DeploymentRowDelegate::linkActivated, this,
            [this](int row) { model_.openDeploymentAddress(rows_->deployment(row).url); });
    column->addWidget(list_, 1);
    return page;
}

// Recomputes everything from the model and remembers nothing between calls, so it can run after
// any signal and in any order.
void DeploymentHistoryView::refresh() {
    const auto& site = model_.site();
    projectName_->setText(site ? qstring(site->cloudflare.projectName) : QStringLiteral("Cloudflare Pages"));
    const bool loading = model_.isLoadingDeployments();
    refresh_->setEnabled(!loading);

    const auto& deployments = model_.deployments();
    // Without a site there is no current address, so no row is marked as current.
    const std::optional<std::string> current = site ? site->cloudflare.lastDeploymentURL : std::nullopt;
    // The vector is passed by value, so the rows hold their own copy. The loading flag serves as
    // the busy flag, which disables the restore buttons during a request.
    rows_->setDeployments(deployments, current, loading);
    loadingActivity_->setText(activityOrLoading(model_));
    statusActivity_->setText(qstring(model_.deploymentActivity()));
    statusBar_->setVisible(loading);
    // The order of the tests matters. Existing rows win even during loading, so a refresh keeps
    // the list on screen with the status bar above it. The empty page appears only after a load
    // has finished with nothing, not before the first request has begun.
    if (!deployments.empty()) body_->setCurrentIndex(listPage);
    else if (loading || !model_.hasLoadedDeployments()) body_->setCurrentIndex(loadingPage);
    else body_->setCurrentIndex(emptyPage);
}

}  // namespace loomwright
