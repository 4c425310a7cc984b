/*
 * Keeps a timer for the soonest future publication among scheduled public entries, and marks the
 * build out of date when it fires.
 */
#include "app/model/AppModel.h"

#include <algorithm>
#include <chrono>

#include <QPointer>

#include "core/content/SitePublishing.h"

namespace loomwright {

void AppModel::scheduleNextPublication() {
    cancel(scheduledBuildTask_);
    // With the build already out of date, the timer would have nothing left to flag.
    if (buildNeedsUpdate_ || !site_) return;

    std::optional<Date> earliest;
    for (const SiteEntry& entry : site_->entries) {
        if (entry.status != SiteEntryStatus::scheduled || entry.visibility != "public") continue;
        const std::optional<Date> due = SitePublishing::publicationDate(entry);
        if (!due || *due <= services_.clock->now()) continue;
        if (!earliest || *due < *earliest) earliest = due;
    }
    if (!earliest) return;

    // In seconds: entries due in one and three hours give 3600. The clock has moved since the
    // loop, so a negative wait is raised to zero.
    const std::chrono::duration<double> wait = *earliest - services_.clock->now();
    TaskHandle task;
    task.delay = services_.scheduler->schedule(
        std::max(wait.count(), 0.0), [model = QPointer<AppModel>(this), stop = task.stop.get_token()] {
            // The pointer is null once the model is destroyed.
            if (!model || stop.stop_requested()) return;
            model->setBuildNeedsUpdate(true);
        });
    scheduledBuildTask_ = std::move(task);
}

}  // namespace loomwright
