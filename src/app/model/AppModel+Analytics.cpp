#include "app/model/AppModel.h"

#include <exception>

#include <QPointer>

#include "app/model/UserInteraction.h"
#include "core/importers/GhostImporter.h"
#include "core/project/ProjectHistoryStore.h"

namespace fs = std::filesystem;

namespace loomwright {

void AppModel::attachAnalytics() {
    if (!site_ || !projectURL_) return;
    const QPointer<AppModel> alive(this);
    const std::vector<fs::path> chosen = services_.interaction->runOpenPanel({
        .title = QStringLiteral("Import Ghost Analytics"),
        .nameFilters = {QStringLiteral("Comma-separated text (*.csv *.CSV)")},
    });
    if (!alive || chosen.empty() || chosen.front().empty() || !site_ || !projectURL_) return;

    const auto fail = [this](const std::string& description) {
        setAlertTitle("Analytics import failed");
        setAlertMessage(description);
        setShowingAlert(true);
    };
    std::vector<SiteAnalytics> rows;
    try {
        rows = GhostImporter::importAnalytics(chosen.front());
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }

    // Not an edit of the site's content: nothing to preview, no autosave to start and the
    // build stays as it was; the rows are saved at once instead.
    site_->analytics = std::move(rows);
    siteChangedInPlace(true);
    try {
        // On the worker, behind any autosave already queued there, so that the two never
        // write the project file at once; the main thread waits, so the job may read the site.
        runOnWorkerAndWait([this] { ProjectHistoryStore::save(*site_, *projectURL_); });
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }
    setIsDirty(false);
}

}  // namespace loomwright
