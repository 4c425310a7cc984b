#pragma once

// The complete HTML document around every generated page, and the small text operations
// that all page writers share: escaping, absolute addresses, JSON-LD and the relative
// rewriting of site-rooted links.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"
#include "core/support/Date.h"

namespace loomwright::StaticSiteGenerator {

// What a page writer hands to `document`: the page's own main markup and its metadata.
struct PageDocument {
    std::string title;        // as shown in the browser and in sharing cards
    std::string description;
    std::string canonical;    // absolute when the site has a base address
    // From the page's folder to the site root: "./" in the root, else "../" per level; or
    // the site root's own site-rooted path for a page served at any depth.
    std::string rootPrefix;
    std::string body;         // inserted unchanged
    std::optional<std::string> socialImage;  // an image path or address for sharing cards
    std::string socialType;   // the Open Graph type: "article" or "website"
    bool preventsIndexing = false;
    std::optional<std::string> structuredData;  // JSON-LD; absent means the site's own
    std::optional<std::string> languageCode;    // absent means the site's locale
    std::vector<SiteEntry> alternateEntries;    // one hreflang link each

    bool operator==(const PageDocument&) const = default;
};

// The generator's one HTML escaping rule: & < > " and ' become entities.
std::string escape(std::string_view text);

// A site path joined to the site's base address (its outer slashes dropped); the path
// unchanged when the site has no base address.
std::string absoluteURL(std::string_view path, const LoomwrightSite& site);

// A site path made of routes and slugs as every address the generator writes for it holds
// it, so that a static host, decoding the path, finds exactly that folder: what an address
// cannot hold is percent-encoded ("/caf%C3%A9/"), and so are "?", "#", "[" and "]" (a name
// in such a path, not a delimiter), "+" (which some hosts read as a space), "(" and ")"
// (which would end a Markdown link) and every "%", so that "50%25off" stays that folder and
// does not lead to "50%off". "/" stays.
std::string encodedPath(std::string_view path);

// `encodedPath` of the entry's route (`SiteLanguageSupport::route`): the site path every
// link to its page is written with.
std::string encodedRoute(const SiteEntry& entry, const LoomwrightSite& site);

// `encodedPath` of the path, joined as `absoluteURL` joins it.
std::string encodedAbsoluteURL(std::string_view path, const LoomwrightSite& site);

// An image's address as every file the build writes holds it, the sitemap, the sharing
// tags, the structured data and the image tags alike: what an address cannot hold is
// percent-encoded ("/assets/my%20caf%C3%A9.jpg"), escapes already written stay, so an
// address is never encoded twice. "?" and "#" stay delimiters: an image on another site may
// be asked for with a query.
std::string encodedImageAddress(std::string_view address);

// `encodedImageAddress` of the image: an http or https address as that is, anything else
// read as a site path and joined to the site's base address as `absoluteURL` joins it.
std::string socialImageURL(std::string_view imageAddressOrPath, const LoomwrightSite& site);

// Compact JSON with sorted keys and unescaped slashes, safe to stand inside a script
// element: no "</script" in any letter case and no "<!--" survives. "{}" for a value that
// JSON cannot write (a number that is not finite).
std::string jsonScript(const nlohmann::json& object);

// The JSON-LD text describing the site as a WebSite.
std::string siteStructuredData(const LoomwrightSite& site);

// The six values of the custom header and footer templates, keyed without braces
// ("site.title"). The brand and navigation markup go in unescaped; "site.year" is the year
// of `now` in the site's time zone (UTC when the zone is unknown).
std::map<std::string, std::string> siteTemplateValues(const LoomwrightSite& site, std::string_view navigation,
                                                      std::string_view brand, Date now = currentDate());

// Every attribute of a real tag written name="…" whose name ends in href or src (so
// data-src too) and whose value starts with a single "/" made relative to the page through
// the root prefix; a site-rooted folder address without query or fragment gets its
// "index.html", so that pages opened straight from disk work. Protocol-relative and absolute
// addresses stay as they are, and so does everything that is no tag to a parser: text (a
// code sample's "&lt;a href=…"), comments, and the contents of scripts, styles and other
// raw-text elements.
std::string relativeDocument(std::string_view html, std::string_view rootPrefix);

// The complete document: head with search, sharing and structured-data metadata, fonts,
// stylesheet and the mathematics script when the body needs it, then the announcement,
// header, body, footer and the site's custom code, with every site-rooted link made
// relative. The footer's year is that of `now` in the site's time zone. Never fails.
std::string document(const PageDocument& page, const LoomwrightSite& site, Date now = currentDate());

}  // namespace loomwright::StaticSiteGenerator
