#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"

// Which language an entry is written in, the site path it is published under and which
// entries are language versions of one another. Pure functions; they never fail.
namespace loomwright::SiteLanguageSupport {

// The lower-case primary language subtag of a locale identifier or code ("pt_BR" gives
// "pt"); "en" when there is none.
std::string normalizedCode(std::string_view localeOrCode);

// The language's name in the user's system language, or the code in capitals when the
// locale data has no name for it.
std::string displayName(std::string_view code);

// The entry's own `languageCode` when present (even empty, which gives "en"), else the
// site's locale, normalised.
std::string languageCode(const SiteEntry& entry, const LoomwrightSite& site);

// "/slug/" for an entry in the language of the site's locale, "/code/slug/" otherwise;
// the slug's own outer slashes are dropped. Cheap enough to call for every link.
std::string route(const SiteEntry& entry, const LoomwrightSite& site);

// The site's entries sharing the entry's non-empty `translationGroupID`, in site order;
// just the entry itself when it has no group.
std::vector<SiteEntry> translations(const SiteEntry& entry, const LoomwrightSite& site);

}  // namespace loomwright::SiteLanguageSupport
