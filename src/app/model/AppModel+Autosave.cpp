#include "app/model/AppModel.h"

#include <exception>

#include <QPointer>

#include "app/model/ProjectFileWorker.h"
#include "core/project/ProjectStore.h"

namespace loomwright {

namespace {

constexpr double autosaveDelay = 3;

}  // namespace

void AppModel::scheduleAutosave() {
    cancel(autosaveTask_);
    TaskHandle task;
    task.delay = services_.scheduler->schedule(
        autosaveDelay, [model = QPointer<AppModel>(this), stop = task.stop.get_token()] {
            if (!model || stop.stop_requested()) return;
            model->startAutosave(stop);
        });
    autosaveTask_ = std::move(task);
}

void AppModel::startAutosave(std::stop_token stop) {
    // Read after the wait: the write pairs the site and the folder current now.
    if (!site_ || !projectURL_) return;
    const int startingRevision = contentRevision_;
    setIsAutosaving(true);
    projectFileWorker_->run<bool>(
        [site = siteForJob(), folder = *projectURL_] {
            ProjectStore::save(*site, folder);
            return true;
        },
        this,
        [this, stop, startingRevision](JobOutcome<bool> outcome) {
            // A failure keeps isDirty: the edits stay in memory, and the next change, the
            // explicit save or a build writes them again.
            if (outcome.error) {
                if (!stop.stop_requested()) {
                    setAlertTitle("Could not autosave site");
                    setAlertMessage(outcome.errorDescription());
                    setShowingAlert(true);
                }
                setIsAutosaving(false);
                return;
            }
            // An edit made during the write has its own autosave coming.
            if (!stop.stop_requested() && contentRevision_ == startingRevision) setIsDirty(false);
            setIsAutosaving(false);
        });
}

}  // namespace loomwright
