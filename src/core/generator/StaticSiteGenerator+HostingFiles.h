#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/model/LoomwrightSite.h"

// The two files a generated site carries for its static hosting service: `_redirects`
// with the site's redirect rules, and `_headers` with fixed response headers.
namespace loomwright::StaticSiteGenerator {

// How an address stands in `_redirects`: an absolute address (one with a scheme) as
// written, trimmed; otherwise "/" + the site path without outer slashes + "/", or "/"
// when nothing is left. Inside a site path, control characters are dropped and other
// white space is percent-encoded, so one rule always stays one line of three columns.
std::string redirectLocation(std::string_view address);

// Whether the build wrote a page in a folder below its output folder, named as a host
// finds it once it has decoded an address, without outer slashes ("" for the home page).
using PageLookup = std::function<bool(std::string_view folder)>;

// The `_redirects` text: one "from to 301" line per usable rule, the site's own rules
// first, then a redirect from every former tag page to the topic page that replaced it
// (a topic whose slug no tag has). Rules whose addresses, as stored, are empty or equal,
// or hold a wildcard or placeholder, are left out, and so is every rule that would end on
// no page: only a rule to an address with a scheme, to a page `hasPage` knows, or to the
// source of a rule that arrives in turn is written. Ends with a line feed; the empty text
// when there is no line, in which case no file is written.
std::string redirectsText(const LoomwrightSite& site, const PageLookup& hasPage);

// The addresses the site's redirect rules move, read as `redirectsText` reads them, and
// where a page's link to one of them leads instead: the page the rules end on, so that the
// link works in an output opened from disk as well as on the host. Made once per output;
// safe to read from several threads when `hasPage` is.
class MovedAddresses {
public:
    // Nothing moved: every link stays as written.
    MovedAddresses() = default;
    MovedAddresses(const LoomwrightSite& site, PageLookup hasPage);

    // Where a link to the folder (named as for `PageLookup`) should lead: the rules followed
    // from it, in the host's order, to the first address that holds a page ("/" + the path,
    // percent-encoded, + "/"; "/" for the home page), or to an address with a scheme, as
    // written. None when the folder holds a page or a file of the generator's own, when no
    // rule starts there, or when the rules end on no page, run in a loop or lead to an
    // address a browser would run as script.
    std::optional<std::string> destination(std::string_view folder) const;

    // Where a link whose href holds `href` (as the markup holds it) leads in place of the
    // moved address it names: the `destination` of the folder of a site-rooted href ("/old/",
    // "/old", "/old/index.html", with or without query and fragment); none for any other.
    std::optional<std::string> linkDestination(std::string_view href) const;

    // The markup with every double-quoted site-rooted href ("/old/", "/old", "/old/index.html",
    // with any query and fragment kept) that names a moved address leading to its
    // `destination`; every other text as it was. None when no link changed.
    std::optional<std::string> followingLinks(std::string_view html) const;

    bool empty() const { return targets_.empty(); }

private:
    // By the folder a rule starts at, the target of the first rule from there (the one the
    // host applies) as `_redirects` writes it.
    std::unordered_map<std::string, std::string> targets_;
    PageLookup hasPage_;
};

// The `_headers` text, the same for every site: security headers for every path and a
// year-long immutable cache for "/assets/*". It has no final line feed.
std::string_view headersText();

}  // namespace loomwright::StaticSiteGenerator
