#include "model/AppModel.h"

#include <QPointer>

#include "generator/StaticSiteGenerator+Driver.h"
#include "model/ProjectFileWorker.h"
#include "support/Cancellation.h"

namespace loomwright {

void AppModel::schedulePreview(const std::optional<std::string>& entryID) {
    // One entry stays one entry; anything else, two different entries included, becomes
    // the whole site.
    if (!pendingPreviewScope_)
        pendingPreviewScope_ = entryID ? PreviewScope::entry(*entryID) : PreviewScope::fullSite();
    else if (!entryID || pendingPreviewScope_->entryID != entryID)
        pendingPreviewScope_ = PreviewScope::fullSite();
    setHasPendingPreviewChanges(true);

    // Under the manual cadence the request waits for the refresh command.
    if (previewRefreshCadence_ == PreviewRefreshCadence::manual) {
        cancel(previewTask_);
        return;
    }
    queuePendingPreviewRender(false);
}

double AppModel::previewDelay(PreviewRefreshCadence cadence, const PreviewScope& scope) {
    const bool entry = !scope.isFullSite();
    switch (cadence) {
    case PreviewRefreshCadence::balanced: return entry ? 2 : 5;
    case PreviewRefreshCadence::fast: return entry ? 0.6 : 2.2;
    case PreviewRefreshCadence::relaxed: return entry ? 5 : 10;
    case PreviewRefreshCadence::manual: return 0;
    }
    return 0;
}

void AppModel::queuePendingPreviewRender(bool immediate) {
    if (!pendingPreviewScope_) return;
    cancel(previewTask_);
    const int generation = ++previewGeneration_;
    const PreviewScope scope = *pendingPreviewScope_;
    TaskHandle task;
    // Even an immediate render starts on the next turn of the event loop, never inside the
    // operation that asked for it.
    const double delay = immediate ? 0 : previewDelay(previewRefreshCadence_, scope);
    task.delay = services_.scheduler->schedule(
        delay, [model = QPointer<AppModel>(this), stop = task.stop.get_token(), scope, generation] {
            if (!model || stop.stop_requested()) return;
            model->renderPreview(scope, generation, stop);
        });
    previewTask_ = std::move(task);
}

void AppModel::renderPreview(const PreviewScope& scope, int generation, std::stop_token stop) {
    // Without a project folder the request stays pending.
    if (!site_ || !projectURL_) return;
    projectFileWorker_->run<bool>(
        [site = siteForJob(), folder = *projectURL_, scope, stop] {
            throwIfCancelled(stop);
            if (scope.entryID)
                StaticSiteGenerator::previewEntry(*scope.entryID, *site, folder, stop);
            else
                StaticSiteGenerator::preview(*site, folder, stop);
            throwIfCancelled(stop);
            return true;
        },
        this,
        [this, stop, generation](JobOutcome<bool> outcome) {
            // Only the newest render settles the pending state; a failed one is not shown,
            // and the preview keeps its previous pages.
            if (generation != previewGeneration_) return;
            if (!outcome.error && stop.stop_requested()) return;
            pendingPreviewScope_.reset();
            setHasPendingPreviewChanges(false);
            if (!outcome.error) setPreviewRevision(previewRevision_ + 1);
        });
}

}  // namespace loomwright
