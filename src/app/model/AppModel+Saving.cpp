#include "model/AppModel.h"

namespace loomwright {

bool AppModel::createNewSite(const std::string&, const std::string&, const std::string&, const std::string&,
                             SiteTheme) {
    return false;
}

void AppModel::saveProject() {}

void AppModel::duplicateProject() {}

void AppModel::refreshHistory() {}

void AppModel::restore(const ProjectSnapshot&) {}

}  // namespace loomwright
