/*
 * Builds a dialog of fixed parts once and fills them from the model's site check report. The
 * constructor stacks header, status row, body and footer, whose builders store the labels, badges
 * and buttons that refresh() later writes to. Each change of the report runs refresh(), which
 * derives texts, colours, the visible page and the Build Site button from the report alone. User
 * actions go back to the model, and their results arrive by the same signal.
 */
#include "app/publishing/SiteCheckView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/publishing/SiteCheckFindingList.h"
#include "app/widgets/CapsuleLabel.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/RoundedPanel.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

// The verdict's colour and symbol are chosen in these two helpers for both the header and the
// status tile, so the two places cannot disagree.
QColor verdictColour(bool ready) { return ready ? TextStyles::green() : TextStyles::orange(); }
const char* verdictSymbol(bool ready) { return ready ? "checkmark.seal.fill" : "exclamationmark.triangle.fill"; }

CapsuleLabel* countBadge(const char* name, QWidget* parent) {
    auto* badge = new CapsuleLabel(10, 6, parent);
    badge->setObjectName(QString::fromLatin1(name));
    badge->setFont(TextStyles::scaled(10.5, QFont::DemiBold));
    return badge;
}

// The words bring their own leading space: 2 and " blocking" make "2 blocking". A count of zero is
// still shown, but in the secondary colour, so that red or orange appears only where there is
// something to look at.
void showCount(CapsuleLabel* badge, std::size_t count, const char* words, const QColor& colour) {
    badge->setText(QString::number(count) + QString::fromUtf8(words));
    const QColor shown = count > 0 ? colour : TextStyles::secondary(badge->palette());
    badge->setColours(shown, shown, 0.1);
}

// A bar across the sheet, on the bar background, as the header and the footer are.
QWidget* bar(const char* name, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::AlternateBase);
    return widget;
}

}  // namespace

SiteCheckView::SiteCheckView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("siteCheck"));
    setWindowTitle(QStringLiteral("Site Check"));
    setMinimumSize(720, 540);
    resize(780, 620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Margins and spacing are zero so that the bars and dividers reach the edges of the sheet;
    // each part sets its own inner margins.
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(Divider::horizontal(this));
    column->addWidget(makeStatusRow());
    column->addWidget(Divider::horizontal(this));

    body_ = new QStackedWidget(this);
    // The order of the pages matters: refresh() selects them by number, 0 for this message and 1
    // for the findings.
    body_->addWidget(makeContentUnavailableView("everythingLooksGood", "checkmark.circle",
                                                QStringLiteral("Everything Looks Good"),
                                                QStringLiteral("Site name, public address, navigation and published "
                                                               "content are ready."),
                                                body_));
    // Sets `list_` as well, through the reference parameter. The list belongs to the view, so the
    // sheet must not delete it.
    findings_ = makeFindingListView("findings", list_, body_);
    body_->addWidget(findings_);
    column->addWidget(body_, 1);

    column->addWidget(Divider::horizontal(this));
    column->addWidget(makeFooter());

    // Connected with the sheet as context, so the connection ends when the sheet is destroyed and
    // the lambda cannot run on a dead one.
    connect(&model_, &AppModel::siteCheckReportChanged, this, [this] { refresh(); });
    // Has to come after all the parts are built, since it writes to their widgets without testing
    // for null.
    refresh();
}

QString SiteCheckView::summary(const SiteCheckReport& report) {
    // Tests the whole list of findings, so "0 blocking · 3 to review" is still spelled out when
    // there are only warnings.
    if (report.findings.empty()) return QStringLiteral("No problems found.");
    return QStringLiteral("%1 blocking · %2 to review").arg(report.errors().size()).arg(report.warnings().size());
}

QWidget* SiteCheckView::makeHeader() {
    QWidget* header = bar("header", this);
    header->setFixedHeight(64);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    headerSymbol_ = new QLabel(header);
    headerSymbol_->setObjectName(QStringLiteral("headerSymbol"));
    title->addWidget(headerSymbol_);
    headerTitle_ = new QLabel(QStringLiteral("Site Check"), header);
    headerTitle_->setObjectName(QStringLiteral("headerTitle"));
    headerTitle_->setFont(TextStyles::scaled(17, QFont::Bold));
    title->addWidget(headerTitle_);
    row->addLayout(title);
    summary_ = new QLabel(header);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setFont(TextStyles::callout());
    TextStyles::setSecondary(summary_);
    row->addWidget(summary_);
    row->addStretch(1);

    auto* checkAgain = new QPushButton(QStringLiteral("Check Again"), header);
    checkAgain->setObjectName(QStringLiteral("checkAgain"));
    // Push buttons in a dialog are auto-default unless told otherwise; with that off, Return
    // reaches Done even while this button has the focus.
    checkAgain->setAutoDefault(false);
    Symbols::apply(checkAgain, "arrow.clockwise");
    connect(checkAgain, &QPushButton::clicked, this, [this] {
        // The sheet goes first; the new check then opens it again with its report.
        QPointer<AppModel> model(&model_);
        reject();
        // Queued, so the click handler and the closing of the sheet finish before the check
        // starts. With the model as context the call is dropped if the model is destroyed first.
        QMetaObject::invokeMethod(
            model, [model] {
                if (model) model->runSiteCheck();
            },
            Qt::QueuedConnection);
    });
    row->addWidget(checkAgain);
    auto* done = new QPushButton(QStringLiteral("Done"), header);
    done->setObjectName(QStringLiteral("Done"));
    // Return presses this button, which ends the dialog as accepted; Check Again and Escape end it
    // as rejected.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    return header;
}

QWidget* SiteCheckView::makeStatusRow() {
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("status"));
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    // The fill is a function that reads the report from the model instead of a stored colour.
    // Nothing on the tile changes when the verdict does, so refresh() has to ask for the repaint
    // itself. It captures the sheet, which owns the tile and so outlives it.
    auto* tile = new RoundedPanel({.radius = 15, .fill = [this](const QPalette&) {
                                       QColor fill = verdictColour(model_.siteCheckReport().isReady());
                                       fill.setAlphaF(0.1f);
                                       return fill;
                                   }},
                                  status);
    tile->setFixedSize(58, 58);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    statusSymbol_ = new QLabel(tile);
    statusSymbol_->setObjectName(QStringLiteral("statusSymbol"));
    statusSymbol_->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(statusSymbol_);
    row->addWidget(tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    statusTitle_ = new QLabel(status);
    statusTitle_->setObjectName(QStringLiteral("statusTitle"));
    statusTitle_->setFont(TextStyles::scaled(15, QFont::Bold));
    texts->addWidget(statusTitle_);
    statusDetail_ = new QLabel(status);
    statusDetail_->setObjectName(QStringLiteral("statusDetail"));
    statusDetail_->setFont(TextStyles::callout());
    TextStyles::setSecondary(statusDetail_);
    texts->addWidget(statusDetail_);
    row->addLayout(texts);
    row->addStretch(1);
    errorBadge_ = countBadge("blockingCount", status);
    row->addWidget(errorBadge_);
    warningBadge_ = countBadge("reviewCount", status);
    row->addWidget(warningBadge_);
    return status;
}

QWidget* SiteCheckView::makeFooter() {
    QWidget* footer = bar("footer", this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(18, 18, 18, 18);
    footerText_ = new QLabel(footer);
    footerText_->setObjectName(QStringLiteral("footerText"));
    footerText_->setFont(TextStyles::callout());
    TextStyles::setSecondary(footerText_);
    row->addWidget(footerText_);
    row->addStretch(1);
    buildSite_ = new QPushButton(QStringLiteral("Build Site"), footer);
    buildSite_->setObjectName(QStringLiteral("buildSite"));
    buildSite_->setAutoDefault(false);
    Symbols::apply(buildSite_, "hammer");
    // Calls the model directly and does not close the sheet. refresh() disables the button while
    // the report is not ready, so this is reached only with a ready one.
    connect(buildSite_, &QPushButton::clicked, this, [this] { model_.saveAndBuild(); });
    row->addWidget(buildSite_);
    return footer;
}

void SiteCheckView::refresh() {
    const SiteCheckReport& report = model_.siteCheckReport();
    const bool ready = report.isReady();
    Symbols::apply(headerSymbol_, verdictSymbol(ready), 20, verdictColour(ready));
    // Changes one role in a copy of the label's palette, so the label's other colours stay as they
    // are.
    QPalette titleColours = headerTitle_->palette();
    titleColours.setColor(QPalette::WindowText, verdictColour(ready));
    headerTitle_->setPalette(titleColours);
    summary_->setText(summary(report));

    Symbols::apply(statusSymbol_, verdictSymbol(ready), 34, verdictColour(ready));
    // The parent is the tile, whose fill follows the verdict and would otherwise keep the old tint
    // until something else repainted it.
    statusSymbol_->parentWidget()->update();
    statusTitle_->setText(ready ? QStringLiteral("Ready to build") : QStringLiteral("The site needs attention"));
    statusDetail_->setText(ready ? QStringLiteral("No blocking problems were found.")
                                 : QStringLiteral("Resolve the blocking items, then run the check again."));
    showCount(errorBadge_, report.errors().size(), " blocking", TextStyles::red());
    showCount(warningBadge_, report.warnings().size(), " to review", TextStyles::orange());

    list_->setReport(report);
    // The page depends on whether there are findings and not on the verdict: a ready report that
    // still has warnings shows the list, not "Everything Looks Good".
    body_->setCurrentIndex(report.findings.empty() ? 0 : 1);
    footerText_->setText(ready ? QStringLiteral("No blocking problems found.")
                               : QStringLiteral("Resolve the blocking problems before publishing."));
    buildSite_->setEnabled(ready);
}

}  // namespace loomwright
