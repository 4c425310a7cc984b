#pragma once

// The home page of one site language and the six home layouts of the built-in themes,
// with the cards and rows they are made of. The post card is also the card of the
// archive, topic, tag and author pages.
//
// Every operation is pure: it reads the values it is given, returns markup and never
// fails. Texts from the site or an entry are escaped; links and image sources inside the
// markup are site-rooted, for the page document to make relative.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"
#include "core/support/Date.h"
#include "core/support/DateFormatting.h"

namespace loomwright::StaticSiteGenerator {

// The complete home page of the language `languageCode`: the page the site chose as its
// home page when `pages` holds it, else the base theme's layout of `posts` (featured
// first, then newest, cut to the home-page entry limit) between the enabled global
// sections of the top and bottom of the home page. The home page of the locale's own
// language stands in the site root, the others in their language's folder. `now` gives
// the footer's year.
std::string indexPage(const LoomwrightSite& site, const std::vector<SiteEntry>& posts,
                      const std::vector<SiteEntry>& pages, std::string_view languageCode,
                      Date now = currentDate());
// The same as an output with these collection pages and moved addresses holds it: a chosen
// home page links only those collections, and the page's links to moved addresses lead on,
// in its content and shared sections as in its navigation, announcement and footer (the
// overload above links every topic, tag and author and every address as written, as
// `entryBody` does). The entries come as pointers, so that a build hands over its one
// resolved copy of each.
std::string indexPage(const LoomwrightSite& site, std::span<const SiteEntry* const> posts,
                      std::span<const SiteEntry* const> pages, std::string_view languageCode,
                      const CollectionPages& collectionPages, const MovedAddresses& movedAddresses, Date now);

// The hero header: the logo when the site has one, the eyebrow (escaped here, so pass it
// as plain text), the site title and description.
std::string siteIntro(const LoomwrightSite& site, std::string_view eyebrow);

// The large first story of the Collections and Issues layouts.
std::string leadStory(const SiteEntry& entry, const LoomwrightSite& site);

// The card of one entry: the active project theme's feed-item template when it has a
// non-empty one, else the standard card with its photo credit. Callers that make many
// cards pass one date formatter (`displayDateFormatter`) to all of them.
std::string postCard(const SiteEntry& entry, const LoomwrightSite& site);
std::string postCard(const SiteEntry& entry, const LoomwrightSite& site, const DateFormatter& dates);

// The layouts take the home page's posts in the order the home page gives them and
// return the page's main markup. Headline and Alto sort them again, newest first.
std::string collectionsHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts);
std::string headlineHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts);
std::string issuesHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts);
std::string researchHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts);
std::string altoHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts);
std::string journalHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts);

// One Headline section: the title (linked, with a footer link, when `href` is given) over
// a grid of cards of which the first is the lead.
std::string headlineSection(std::string_view title, std::optional<std::string_view> href,
                            const std::vector<SiteEntry>& posts, const LoomwrightSite& site);
std::string headlineCard(const SiteEntry& entry, bool isLead, const LoomwrightSite& site);

std::string issueRow(const SiteEntry& entry, const LoomwrightSite& site);
std::string researchRow(const SiteEntry& entry, const LoomwrightSite& site);
std::string altoPost(const SiteEntry& entry, const LoomwrightSite& site);
std::string journalIssue(const SiteEntry& entry, const LoomwrightSite& site);

}  // namespace loomwright::StaticSiteGenerator
