/*
 * Builds the first in-memory value of a site by combining the caller's texts, theme and time with
 * fixed defaults.
 */
#include "core/project/SiteProjectFactory.h"

#include <utility>

namespace loomwright {

LoomwrightSite SiteProjectFactory::newSite(std::string title, std::string description, std::string baseURL,
                                           std::string locale, std::string timezone, SiteTheme theme, Date now) {
    LoomwrightSite site;
    site.title = std::move(title);
    site.description = std::move(description);
    site.baseURL = std::move(baseURL);
    // Kept as spelled. The languages are not set here: if they are absent when the saved file is
    // loaded, ProjectStore's migration makes a single language from this locale, normalizing its
    // code then.
    site.locale = std::move(locale);
    site.timezone = std::move(timezone);
    site.accentColor = "#1473E6";
    site.theme = theme;
    site.navigation = {SiteNavigationItem{.label = "Home", .url = "/"}};
    site.contentFolders = SiteContentFolder::defaultEditorialFolders();
    // An empty list, not an absent one: an absent list would mark a site from before topics.
    site.topics = std::vector<SiteTag>{};
    site.source = GhostSource{.importedAt = now, .exportFilename = "Created locally"};
    site.cloudflare = CloudflareConfiguration{.productionBranch = "main"};
    return site;
}

}  // namespace loomwright
