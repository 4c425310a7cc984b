#include "app/model/AppModel.h"

#include <QPointer>

#include "app/model/ProjectFileWorker.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectStore.h"
#include "core/support/Cancellation.h"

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
    // Taken a slice at a time, so that a big site's copy does not hold up the window at every
    // pause in typing; a newer request drops it.
    takeSiteForJob(
        [model = QPointer<AppModel>(this), scope, generation, stop](std::shared_ptr<const LoomwrightSite> site) {
            if (!model || !site || stop.stop_requested() || !model->projectURL_) return;
            model->renderTakenPreview(std::move(site), scope, generation, stop);
        },
        stop);
}

void AppModel::renderTakenPreview(std::shared_ptr<const LoomwrightSite> site, const PreviewScope& scope,
                                  int generation, std::stop_token stop) {
    if (scope.isFullSite()) {
        // The stylesheet and the pages the windows show go first and are shown at once; the
        // whole site follows. A change of colour is then seen in a moment, not after every
        // page of a big site has been rendered again.
        projectFileWorker_->run<StaticSiteGenerator::PreviewFirstPages>(
            [site, folder = *projectURL_, entryID = selectedEntryID_, stop] {
                throwIfCancelled(stop);
                return StaticSiteGenerator::previewFirstPages(*site, folder, entryID, stop);
            },
            this,
            [this, site, stop, generation](JobOutcome<StaticSiteGenerator::PreviewFirstPages> outcome) {
                if (generation != previewGeneration_ || stop.stop_requested()) return;
                // A failure here is left to the whole render, which meets it again.
                if (!outcome.error && !outcome.value->files.empty()) {
                    previewFilesAhead_.clear();
                    for (const std::filesystem::path& file : outcome.value->files)
                        previewFilesAhead_.insert(file.lexically_normal());
                    previewFilesWaiting_ = false;
                    // What the views show is current: nothing waits for a refresh any more,
                    // though the request stays until the whole site has followed.
                    setHasPendingPreviewChanges(false);
                    // A colour lives in the stylesheet: the pages in view keep their markup
                    // and need not be loaded again to show it.
                    if (outcome.value->onlyStylesheetChanged)
                        setPreviewStylesheetRevision(previewRevision_ + 1);
                    else
                        setPreviewRevision(previewRevision_ + 1);
                    previewFilesAheadRevision_ = previewRevision_;
                }
                renderWholePreview(site, generation, stop);
            });
        return;
    }
    projectFileWorker_->run<bool>(
        [site = std::move(site), folder = *projectURL_, scope, stop] {
            throwIfCancelled(stop);
            StaticSiteGenerator::previewEntry(*scope.entryID, *site, folder, stop);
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

void AppModel::renderWholePreview(std::shared_ptr<const LoomwrightSite> site, int generation, std::stop_token stop) {
    if (!projectURL_) return;
    projectFileWorker_->run<bool>(
        [site = std::move(site), folder = *projectURL_, stop] {
            throwIfCancelled(stop);
            StaticSiteGenerator::preview(*site, folder, stop);
            throwIfCancelled(stop);
            return true;
        },
        this,
        [this, stop, generation](JobOutcome<bool> outcome) {
            if (generation != previewGeneration_) return;
            if (!outcome.error && stop.stop_requested()) return;
            pendingPreviewScope_.reset();
            setHasPendingPreviewChanges(false);
            // The pages in view were shown when they went ahead, with the same bytes: only a
            // view waiting for another page needs the revision again (after a failure too,
            // to show what there is).
            const bool shownAhead = previewFilesAheadRevision_ == previewRevision_;
            if (outcome.error ? shownAhead && previewFilesWaiting_ : !shownAhead || previewFilesWaiting_)
                setPreviewRevision(previewRevision_ + 1);
        });
}

bool AppModel::preparePreviewFile(const std::filesystem::path& file) {
    if (previewFilesAheadRevision_ != previewRevision_ || !site_ || !projectURL_) return true;
    const std::filesystem::path normal = file.lexically_normal();
    if (previewFilesAhead_.contains(normal)) return true;
    const std::filesystem::path relative =
        normal.lexically_relative((*projectURL_ / ProjectStore::previewDirectoryName).lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return true;
    if (const std::optional<std::string> entryID =
            StaticSiteGenerator::entryAtPreviewFile(*site_, *projectURL_, normal)) {
        try {
            StaticSiteGenerator::previewEntry(*entryID, *site_, *projectURL_);
            previewFilesAhead_.insert(normal);
            return true;
        } catch (...) {
            // Rendered with the rest, then.
        }
    }
    previewFilesWaiting_ = true;
    return false;
}

}  // namespace loomwright
