#pragma once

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

// An absolute address (one with a scheme) trimmed of white space, otherwise the site path
// without surrounding white space and slashes: "/blog/old/" gives "blog/old", "/" gives "".
// The empty text means there is no address. Letter case is kept.
std::string normalizedPath(std::string_view address);

// The sentences that keep the rules from being published: a rule without both addresses,
// a rule that points to itself, two rules with one source, and an address holding white
// space or control characters (it would add columns or lines to `_redirects`). Without
// repeats, sorted; empty when every rule is sound.
std::vector<std::string> problems(const std::vector<SiteRedirect>& redirects);

}  // namespace loomwright::RedirectRules
