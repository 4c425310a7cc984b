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

// The folder of a generated site that serves a site path, read as a host and a browser read
// it: the path without outer slashes and without a last segment "index.html", which names
// the folder's own page. So "/blog/", "blog" and "/blog/index.html" all name "blog", and "/"
// and "/index.html" the home page (""). The build, its redirects and Site Check all read
// addresses through it. Escapes stay as written.
std::string_view pageFolder(std::string_view path);

// How an address stands in `_redirects`: an absolute address (one with a scheme) as
// written, trimmed; otherwise "/" + the `pageFolder` of the site path + "/", or "/" when
// nothing is left ("/about/index.html" stands as "/about/"). Inside a site path, control characters are dropped and other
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

    // Where a link whose href is `href` (as a parser reads the attribute: references decoded)
    // leads in place of the moved address it names: the `destination` of the folder of a
    // site-rooted href ("/old/", "/old", "/old/index.html", with or without query and
    // fragment, white space around it ignored as a browser ignores it); none for any other,
    // a link relative to its page included. Site Check asks this of every link it reads, so
    // it reports exactly the links the build leaves as written.
    std::optional<std::string> linkDestination(std::string_view href) const;

    // The markup with the href of every element (as a parser finds elements and attributes)
    // that names a moved address leading to its `destination`, with any query and fragment
    // kept, written in double quotes. Text, comments and the contents of scripts and other
    // raw-text elements stay as written, so markup shown as text ("&lt;a href=…") never
    // changes. None when no link changed.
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
