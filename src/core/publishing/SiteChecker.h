#pragma once

#include <filesystem>
#include <optional>

#include "core/model/LoomwrightSite.h"
#include "core/publishing/SiteCheckReport.h"
#include "core/support/Date.h"

// The check of a site before it is built or published: site settings, discovery settings,
// navigation, identity images, colours and contrast, the public entries, the generator's
// route problems, reusable blocks, and the routes, links and image files the build will
// need. Pure: it reads the site value, the moment and the project's "Assets" folder
// (existence tests only), writes nothing, keeps nothing and never throws what it finds.
namespace loomwright::SiteChecker {

// Every finding, in a fixed order. Without a project folder no image file is looked up.
// The moment decides which entries are public; callers pass currentDate().
SiteCheckReport check(const LoomwrightSite& site, const std::optional<std::filesystem::path>& projectDirectory,
                      Date at);

// The same, as of now.
SiteCheckReport check(const LoomwrightSite& site, const std::optional<std::filesystem::path>& projectDirectory);

}  // namespace loomwright::SiteChecker
