#pragma once

#include <string>
#include <string_view>

#include "core/model/LoomwrightSite.h"

// The two files a generated site carries for its static hosting service: `_redirects`
// with the site's redirect rules, and `_headers` with fixed response headers.
namespace loomwright::StaticSiteGenerator {

// How an address stands in `_redirects`: an absolute address (one with a scheme) as
// written, trimmed; otherwise "/" + the site path without outer slashes + "/", or "/"
// when nothing is left. Inside a site path, control characters are dropped and other
// white space is percent-encoded, so one rule always stays one line of three columns.
std::string redirectLocation(std::string_view address);

// The `_redirects` text: one "from to 301" line per usable rule, the site's own rules
// first, then a redirect from every former tag page to the topic page that replaced it
// (a topic whose slug no tag has). Rules whose addresses, as stored, are empty or equal,
// or hold a wildcard or placeholder, are left out. Ends with a line feed; the empty text when there is no line, in which
// case no file is written.
std::string redirectsText(const LoomwrightSite& site);

// The `_headers` text, the same for every site: security headers for every path and a
// year-long immutable cache for "/assets/*". It has no final line feed.
std::string_view headersText();

}  // namespace loomwright::StaticSiteGenerator
