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
    // A write of the site a restore under way replaces would undo the restore: the autosave
    // comes again later, and is made if the restore leaves the site in place.
    if (isRestoringProject_) return scheduleAutosave();
    setIsAutosaving(true);
    // Taken a slice at a time: a big site's copy would otherwise hold up the window at every
    // pause in typing. Edits made meanwhile are in the copy when it is done; the save goes on
    // even when a later edit asks for another, as a save on the worker does.
    takeSiteForJob([model = QPointer<AppModel>(this), stop](std::shared_ptr<const LoomwrightSite> site) {
        if (!model) return;
        if (!site || !model->projectURL_) return model->setIsAutosaving(false);
        model->saveTakenSite(std::move(site), stop);
    });
}

void AppModel::saveTakenSite(std::shared_ptr<const LoomwrightSite> site, std::stop_token stop) {
    const int startingRevision = contentRevision_;
    projectFileWorker_->run<bool>(
        [site = std::move(site), folder = *projectURL_, limit = projectFileSizeLimit()] {
            ProjectStore::save(*site, folder, limit);
            return true;
        },
        this,
        [this, stop, startingRevision](JobOutcome<bool> outcome) {
            // A failure keeps isDirty: the edits stay in memory, and the next change, the
            // explicit save or a build writes them again.
            if (outcome.error) {
                if (!stop.stop_requested()) tellAutosaveFailure(outcome.errorDescription());
                setIsAutosaving(false);
                return;
            }
            // An edit made during the write has its own autosave coming.
            if (!stop.stop_requested() && contentRevision_ == startingRevision) setIsDirty(false);
            setIsAutosaving(false);
        });
}

void AppModel::tellAutosaveFailure(const std::string& description) {
    // A save that keeps failing for the same reason says so once: the window goes on showing
    // the project as edited, and the explicit save says it again.
    if (autosaveFailureTold_ == description) return;
    // Another alert is in front: the next pause's failure tells it, once that one is closed.
    if (showingAlert_) return;
    autosaveFailureTold_ = description;
    showUnaskedAlert("Could not autosave site", description);
}

}  // namespace loomwright
