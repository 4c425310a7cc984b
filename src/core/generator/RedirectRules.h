#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/SiteContentRecords.h"
#include "core/support/Date.h"

// Redirect rules as people import and keep them: reading a rules text (two-column CSV,
// plain text or a hosting `_redirects` file), the form in which two addresses compare,
// and the sentences that explain why a site's rules cannot be published. Pure functions;
// none of them fails.
namespace loomwright::RedirectRules {

// The rules of the text, one per usable line, in line order, each `from` and `to` in
// normalised form and made at `createdAt`. Lines that are empty, comments ("#"), hold
// fewer than two addresses, or whose two addresses are empty or equal are skipped. No
// header row is recognised and repeated sources are kept.
std::vector<SiteRedirect> parse(std::string_view text, Date createdAt = currentDate());

// What a rules text gives: its rules as `parse` reads them, and how many lines that would
// otherwise have been rules were left out because an address holds a wildcard or a
// placeholder (see `holdsPlaceholder`).
struct ParsedRedirects {
    std::vector<SiteRedirect> rules;
    std::size_t linesWithPlaceholders = 0;
    bool operator==(const ParsedRedirects&) const = default;
};
ParsedRedirects read(std::string_view text, Date createdAt = currentDate());

// Whether the address holds a "*" or a ":name" (a path segment that begins with a colon).
// The hosting service reads either as standing for other addresses, so a rule holding one
// would apply to paths beyond its own; such a rule is never published.
bool holdsPlaceholder(std::string_view address);

// An absolute address (one with a scheme) trimmed of white space, otherwise the site path
// without surrounding white space and slashes: "/blog/old/" gives "blog/old", "/" gives "".
// The empty text means there is no address. Letter case is kept.
std::string normalizedPath(std::string_view address);

// The sentences that keep the rules from being published: a rule without both addresses,
// a rule that points to itself, two rules with one source, an address holding white
// space or control characters (it would add columns or lines to `_redirects`), and an
// address holding a wildcard or placeholder. Without repeats, sorted; empty when every
// rule is sound.
std::vector<std::string> problems(const std::vector<SiteRedirect>& redirects);

}  // namespace loomwright::RedirectRules
