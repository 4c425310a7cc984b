#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"

// The plain-text files through which a generated site speaks to crawlers and language
// models: `robots.txt`, `llms.txt` and `llms-full.txt`. Each ends with one line feed.
namespace loomwright::StaticSiteGenerator {

// Each writer taking a span of entry pointers lets a build hand over its one resolved copy
// of every entry instead of copying them. Those overloads are templates only so that an
// empty `{}` still picks the overload taking the entries themselves, not an ambiguity.

// The text of `robots.txt` for the site's discovery settings (their defaults when it has
// none): the general rules with the Content-Signal line, the answer crawler, the training
// crawlers, the sitemap address, then the owner's own rules as written. Never fails.
std::string robotsFile(const LoomwrightSite& site);

// The text of `llms.txt`: the site's title, description and introduction, then a Markdown
// list of the given pages (in the given order) and articles (newest first), and a link to
// `llms-full.txt` when the settings ask for it. Never fails.
std::string llmsText(const LoomwrightSite& site, const std::vector<SiteEntry>& entries);
template <typename = void>
std::string llmsText(const LoomwrightSite& site, std::span<const SiteEntry* const> entries);

// The text of `llms-full.txt`: the complete Markdown of the given entries, newest
// publication first, separated by rules. Never fails.
std::string llmsFullText(const LoomwrightSite& site, const std::vector<SiteEntry>& entries);
template <typename = void>
std::string llmsFullText(const LoomwrightSite& site, std::span<const SiteEntry* const> entries);

}  // namespace loomwright::StaticSiteGenerator
