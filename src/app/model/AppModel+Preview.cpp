#include "model/AppModel.h"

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
    if (previewRefreshCadence_ == PreviewRefreshCadence::manual) cancel(previewTask_);
}

}  // namespace loomwright
