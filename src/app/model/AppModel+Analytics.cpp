#include "app/model/AppModel.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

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

    // A file of tens of megabytes takes a while to read: the window stays responsive. The
    // rows are adopted only while the same project is still open.
    QThreadPool::globalInstance()->start([model = QPointer<AppModel>(this), file = chosen.front(),
                                          project = *projectURL_] {
        auto rows = std::make_shared<std::vector<SiteAnalytics>>();
        std::string failure;
        try {
            *rows = GhostImporter::importAnalytics(file);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, project, rows, failure] {
                // The window may have moved on to another project, or closed its site.
                if (!model || !model->site_ || model->projectURL_ != project) return;
                AppModel& self = *model;
                const auto fail = [&self](const std::string& description) {
                    self.setAlertTitle("Analytics import failed");
                    self.setAlertMessage(description);
                    self.setShowingAlert(true);
                };
                if (!failure.empty()) return fail(failure);

                // Not an edit of the site's content: nothing to preview, no autosave to start
                // and the build stays as it was; the rows are saved at once instead.
                self.site_->analytics = std::move(*rows);
                self.siteChangedInPlace(true);
                try {
                    // On the worker, behind any autosave already queued there, so that the two
                    // never write the project file at once; the main thread waits, so the job
                    // may read the site.
                    self.runOnWorkerAndWait([&self] { ProjectHistoryStore::save(*self.site_, *self.projectURL_); });
                } catch (const std::exception& error) {
                    return fail(error.what());
                }
                self.setIsDirty(false);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace loomwright
