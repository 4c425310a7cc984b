#include "model/AppModel.h"

namespace loomwright {

void AppModel::importGhostExport(const std::filesystem::path&) {
    setWorkTitle("Reading Ghost export");
    setWorkDetail("Reading content, settings and relationships…");
    setIsWorking(true);
}

void AppModel::importWordPressExport(const std::filesystem::path&) {
    setWorkTitle("Reading WordPress export");
    setWorkDetail("Finding posts, pages, authors, topics and media…");
    setIsWorking(true);
}

}  // namespace loomwright
