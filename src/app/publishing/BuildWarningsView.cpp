#include "app/publishing/BuildWarningsView.h"

#include <string>

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/publishing/SiteCheckFindingList.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"
#include "core/publishing/SiteCheckReport.h"

namespace loomwright {
namespace {

// The warnings as findings of the site check's list, each named after its entry.
SiteCheckReport warningsAsFindings(const std::vector<AppModel::BuildWarning>& warnings) {
    SiteCheckReport report;
    report.findings.reserve(warnings.size());
    for (std::size_t index = 0; index < warnings.size(); ++index) {
        const AppModel::BuildWarning& warning = warnings[index];
        const std::string id = "build-warning-" + std::to_string(index);
        if (warning.entryID)
            report.findings.push_back({id, SiteCheckSeverity::warning, warning.entryTitle, warning.message});
        else
            report.findings.push_back({id, SiteCheckSeverity::warning, warning.message, ""});
    }
    return report;
}

}  // namespace

BuildWarningsView::BuildWarningsView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("buildWarnings"));
    setWindowTitle(QStringLiteral("Build Warnings"));
    setMinimumSize(620, 420);
    resize(720, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::AlternateBase);
    header->setFixedHeight(64);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(12);
    auto* symbol = new QLabel(header);
    Symbols::apply(symbol, "exclamationmark.triangle.fill", 20, TextStyles::orange());
    row->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("Build Warnings"), header);
    title->setObjectName(QStringLiteral("headerTitle"));
    title->setFont(TextStyles::scaled(17, QFont::Bold));
    row->addWidget(title);
    summary_ = new QLabel(header);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setFont(TextStyles::callout());
    TextStyles::setSecondary(summary_);
    row->addWidget(summary_);
    row->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), header);
    done->setObjectName(QStringLiteral("Done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    column->addWidget(header);
    column->addWidget(Divider::horizontal(this));

    body_ = new QStackedWidget(this);
    body_->addWidget(makeContentUnavailableView("noWarnings", "checkmark.circle", QStringLiteral("No Warnings"),
                                                QStringLiteral("The last build raised no warnings."), body_));
    auto* warnings = new QListView(body_);
    warnings->setObjectName(QStringLiteral("warnings"));
    warnings->setFrameShape(QFrame::NoFrame);
    warnings->setSelectionMode(QAbstractItemView::NoSelection);
    warnings->setFocusPolicy(Qt::NoFocus);
    warnings->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    warnings->setResizeMode(QListView::Adjust);
    warnings->setWordWrap(true);
    list_ = new SiteCheckFindingList(warnings);
    warnings->setModel(list_);
    warnings->setItemDelegate(new SiteCheckFindingDelegate(warnings));
    body_->addWidget(warnings);
    column->addWidget(body_, 1);

    connect(&model_, &AppModel::lastBuildReportChanged, this, [this] { refresh(); });
    // An entry renamed or deleted meanwhile is named as the site names it now.
    connect(&model_, &AppModel::siteChanged, this, [this] {
        if (!model_.isBodyOnlyChange()) refresh();
    });
    refresh();
}

QString BuildWarningsView::countText(std::size_t count) {
    return count == 1 ? QStringLiteral("1 warning") : QStringLiteral("%1 warnings").arg(count);
}

void BuildWarningsView::refresh() {
    const std::vector<AppModel::BuildWarning> warnings = model_.buildWarnings();
    summary_->setText(countText(warnings.size()));
    list_->setReport(warningsAsFindings(warnings));
    body_->setCurrentIndex(warnings.empty() ? 0 : 1);
}

}  // namespace loomwright
