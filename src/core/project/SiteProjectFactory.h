#pragma once

#include <string>

#include "core/model/LoomwrightSite.h"
#include "core/support/Date.h"

// The site value of a brand-new project, with the defaults every new site starts from.
namespace loomwright::SiteProjectFactory {

// The five texts are stored as given, neither trimmed nor checked. `now` becomes the date
// the site was created (`source.importedAt`). Nothing is written: the caller saves the site.
LoomwrightSite newSite(std::string title, std::string description, std::string baseURL, std::string locale,
                       std::string timezone, SiteTheme theme, Date now = currentDate());

}  // namespace loomwright::SiteProjectFactory
