#include "app/model/AppModel.h"

#include <memory>
#include <optional>

#include "app/model/ProjectFileWorker.h"
#include "core/publishing/SitePublicationOverview.h"

namespace fs = std::filesystem;

namespace loomwright {

void AppModel::openPublicationOverview() {
    setShowingPublicationOverview(true);
    if (!site_) return;
    std::shared_ptr<const LoomwrightSite> site = siteForJob();
    const std::optional<fs::path> folder = projectURL_;
    setPublicationOverview(std::nullopt);
    setIsLoadingPublicationOverview(true);
    // On the worker, after the file jobs queued before it: the check and the media report
    // read the project folder, and a big site takes its time.
    projectFileWorker_->run<SitePublicationOverview>(
        [site, folder, at = services_.clock->now()] {
            return SiteContentManager::publicationOverview(*site, folder, at);
        },
        this, [this, folder](JobOutcome<SitePublicationOverview> outcome) {
            // Counts of another project than the open one are no use to anybody.
            if (projectURL_ != folder) return;
            // The count throws only when the machine fails (memory); the sheet then shows
            // zeros rather than waiting for ever.
            if (outcome.value) setPublicationOverview(*outcome.value);
            setIsLoadingPublicationOverview(false);
        });
}

}  // namespace loomwright
