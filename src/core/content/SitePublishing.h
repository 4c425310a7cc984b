#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"
#include "core/support/Date.h"

// What is public at a given moment and where the site lives on the web. Pure functions;
// none of them fails. The moment is always a parameter so that a build, the checker and
// the tests agree on one instant.
namespace loomwright::SitePublishing {

// Public means visibility exactly "public" and either status `published` (whatever its
// publication time) or status `scheduled` with a readable publication time no later than
// `at`. Drafts are never public.
bool isPublic(const SiteEntry& entry, Date at);

// The entries public at `at`, in the site's order.
std::vector<SiteEntry> publicEntries(const LoomwrightSite& site, Date at);

// `publishedAt` read as an ISO 8601 date and time with a zone, with or without fractional
// seconds; none when absent or unreadable.
std::optional<Date> publicationDate(const SiteEntry& entry);

// The site's public address: the hosting custom domain, else the base address, else the
// hosting project's default address; none when nothing usable is set.
std::optional<std::string> websiteURL(const LoomwrightSite& site);

// An http or https address with a host, as written ("https://" is put in front of text
// without "://"); none otherwise. The text is not trimmed.
std::optional<std::string> webURL(std::string_view text);

// The public posts and the public pages at `now`, in the site's order. Callers pass
// currentDate().
std::vector<SiteEntry> publishedPosts(const LoomwrightSite& site, Date now);
std::vector<SiteEntry> publishedPages(const LoomwrightSite& site, Date now);

}  // namespace loomwright::SitePublishing
