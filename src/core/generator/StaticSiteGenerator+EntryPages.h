#pragma once

// The page of one post or page, its article markup, and the small formatters that the home
// layouts share with it: display date, reading time and photo credit.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"
#include "core/support/Date.h"
#include "core/support/DateFormatting.h"

namespace loomwright::GeneratorInternal {
struct GenerationContext;
}

namespace loomwright::StaticSiteGenerator {

class MovedAddresses;

// The topics, tags and authors that have collection pages in the output a page is written
// into, by the base path of their first page ("topic/travel", "tag/long-read",
// "author/ann"). Such a page links only these and names the others without a link: a topic
// carried by pages or drafts alone has no page to lead to.
struct CollectionPages {
    std::unordered_set<std::string> basePaths;

    // Whether the collection of `slug` below `folder` ("topic", "tag", "author") has pages.
    bool contains(std::string_view folder, std::string_view slug) const;

    bool operator==(const CollectionPages&) const = default;
};

// The long-date formatter of the site's locale and time zone. A build makes it once (and
// one copy per thread) and hands it to the overloads below that take one; the overloads
// without it make their own on every call.
DateFormatter displayDateFormatter(const LoomwrightSite& site);

// The complete HTML document of the entry's page, at the folder `outputRoute` gives it.
// `now` gives the footer's year.
std::string entryPage(const SiteEntry& entry, const LoomwrightSite& site, Date now = currentDate());
std::string entryPage(const SiteEntry& entry, const LoomwrightSite& site, const DateFormatter& dates, Date now);
// The page as an output with these collection pages holds it, its links to an address the
// redirect rules moved (in its content, navigation, announcement and footer) leading where
// `movedAddresses` says. The overloads
// without them link every topic, tag and author, and every address as written, as a page
// standing alone.
std::string entryPage(const SiteEntry& entry, const LoomwrightSite& site, const CollectionPages& collectionPages,
                      const MovedAddresses& movedAddresses, Date now);
// The same page from what a build has worked out once for all its pages (the footer's year
// is the context's moment, the collection pages and moved addresses are the context's). Safe to call from
// several threads with one context, each thread with its own formatter.
std::string entryPage(const SiteEntry& entry, const LoomwrightSite& site, const DateFormatter& dates,
                      const GeneratorInternal::GenerationContext& context);
// The same with the article's content already rendered: the HTML of the entry's Markdown
// as `SiteContentComposer::entryMarkdown` composes it.
std::string entryPage(const SiteEntry& entry, const LoomwrightSite& site, const DateFormatter& dates,
                      const GeneratorInternal::GenerationContext& context, std::string_view renderedContent);

// The article: the standard markup, or the active project theme's article template when
// it has a non-empty one. A page shows the "Page" label only when `showsPageLabel` is true
// (false when the page stands as the home page). Links are site-rooted; topics, tags,
// authors and moved addresses are linked as for `entryPage`.
std::string entryBody(const SiteEntry& entry, const LoomwrightSite& site, bool showsPageLabel);
std::string entryBody(const SiteEntry& entry, const LoomwrightSite& site, bool showsPageLabel,
                      const DateFormatter& dates);
std::string entryBody(const SiteEntry& entry, const LoomwrightSite& site, bool showsPageLabel,
                      const CollectionPages& collectionPages, const MovedAddresses& movedAddresses);

// "Photo by P on S" as one `element` ("figcaption", "p") of class "image-credit", with P
// and S linked; the empty text unless all four credit fields are present (empty counts).
std::string featureImageCredit(const SiteEntry& entry, std::string_view element);

// An ISO 8601 time stamp as a long date in the site's locale and time zone; the first ten
// characters of a text that does not read as one; empty for no text. Not escaped.
std::string displayDate(const std::optional<std::string>& text, const LoomwrightSite& site);
std::string displayDate(const std::optional<std::string>& text, const DateFormatter& dates);

// "3 min read": minutes at 200 words a minute, rounded up and at least 1, and the theme's
// escaped wording of "readingTime".
std::string readingTime(const SiteEntry& entry, const LoomwrightSite& site);

// The entry's JSON-LD (a BlogPosting or a WebPage), ready for the page's script element.
std::string entryStructuredData(const SiteEntry& entry, const LoomwrightSite& site);

}  // namespace loomwright::StaticSiteGenerator
