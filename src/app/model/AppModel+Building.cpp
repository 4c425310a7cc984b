#include "model/AppModel.h"

namespace loomwright {

void AppModel::saveAndBuild(std::function<void()>) {}

void AppModel::finishWork() {}

void AppModel::cancelCurrentWork() {}

void AppModel::revealBuild() {}

void AppModel::openPreviewInBrowser() {}

void AppModel::testBuiltSite() {}

}  // namespace loomwright
