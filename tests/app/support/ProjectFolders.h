#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/project/ProjectStore.h"
#include "core/project/SiteProjectFactory.h"

namespace loomwright::testing {

// A new site titled `title` holding `entries`.
inline LoomwrightSite siteWith(std::string title, std::vector<SiteEntry> entries) {
    LoomwrightSite site = SiteProjectFactory::newSite(std::move(title), "A site for tests", "https://example.com",
                                                      "en_US", "UTC", SiteTheme::alto);
    site.entries = std::move(entries);
    return site;
}

inline SiteEntry entryNamed(std::string id, std::string title = "") {
    SiteEntry entry;
    entry.id = id;
    entry.title = title.empty() ? "Entry " + id : std::move(title);
    entry.slug = "entry-" + id;
    entry.visibility = "public";
    entry.status = SiteEntryStatus::published;
    return entry;
}

// Saves the site as the project folder `folder` and returns the folder as loaded back.
inline LoomwrightSite writeProject(const std::filesystem::path& folder, const LoomwrightSite& site) {
    ProjectStore::save(site, folder);
    return ProjectStore::load(folder);
}

// Every file and folder under `folder` with its size and modification time, to show that
// nothing was written.
inline std::map<std::string, std::string> folderState(const std::filesystem::path& folder) {
    std::map<std::string, std::string> state;
    std::error_code error;
    for (auto item = std::filesystem::recursive_directory_iterator(folder, error);
         item != std::filesystem::recursive_directory_iterator(); item.increment(error)) {
        if (error) break;
        std::error_code ignored;
        const auto size = item->is_regular_file(ignored) ? item->file_size(ignored) : 0;
        const auto time = std::filesystem::last_write_time(item->path(), ignored).time_since_epoch().count();
        state[item->path().lexically_relative(folder).string()] = std::to_string(size) + "@" + std::to_string(time);
    }
    return state;
}

}  // namespace loomwright::testing
