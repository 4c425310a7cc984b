/*
 * Shows the warnings of the last build in a dialog, reusing the list that shows the site check's
 * findings. `refresh` is the one path for data: it reads the warnings from the model, turns them
 * into a report for the list, and sets the count and the page shown. It runs once at the end of
 * construction, when the widgets it writes to exist, and again as the model's signals call for it.
 */
#include "app/publishing/BuildWarningsView.h"

#include <string>

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/publishing/SiteCheckFindingList.h"
#include "app/widgets/ContentUnavailableView.h"
#include "app/widgets/Divider.h"
#include "app/widgets/SheetHeader.h"
#include "core/publishing/SiteCheckReport.h"

namespace loomwright {
namespace {

// The warnings as findings of the site check's list, each named after its entry.
SiteCheckReport warningsAsFindings(const std::vector<AppModel::BuildWarning>& warnings) {
    SiteCheckReport report;
    report.findings.reserve(warnings.size());
    for (std::size_t index = 0; index < warnings.size(); ++index) {
        const AppModel::BuildWarning& warning = warnings[index];
        // The position makes the id unique within one report, even for two equal warnings; it may
        // name another warning after the next build.
        const std::string id = "build-warning-" + std::to_string(index);
        // With an entry, its title heads the row and the message is the detail; without one, the
        // message moves up and the detail stays empty.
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

    QWidget* header = makeSheetHeader(this, "exclamationmark.triangle", QStringLiteral("Build Warnings"),
                                      {.subtitleName = QStringLiteral("summary")});
    summary_ = header->findChild<QLabel*>(QStringLiteral("summary"));
    column->addWidget(header);
    column->addWidget(Divider::horizontal(this));

    body_ = new QStackedWidget(this);
    // Added first, so it is page 0; the list is page 1. `refresh` picks between them by these
    // numbers.
    body_->addWidget(makeContentUnavailableView("noWarnings", "checkmark.circle", QStringLiteral("No Warnings"),
                                                QStringLiteral("The last build raised no warnings."), body_));
    QListView* warnings = makeFindingListView("warnings", list_, body_);
    body_->addWidget(warnings);
    column->addWidget(body_, 1);

    connect(&model_, &AppModel::lastBuildReportChanged, this, [this] { refresh(); });
    // An entry renamed or deleted meanwhile is named as the site names it now.
    connect(&model_, &AppModel::siteChanged, this, [this] {
        // A change to body text alone leaves the titles as they are, so the list need not be
        // rebuilt.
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
