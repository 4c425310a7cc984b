/*
 * Picks http and https addresses out of HTML by pattern, without parsing tags; both functions walk
 * the same matches, with the attribute name in group 1 and the address in group 2, and differ in
 * which ones they keep.
 */
#include "core/importers/HTMLAssetScanner.h"

#include "core/importers/AssetMigrator.h"
#include "core/support/RegularExpression.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

const RegularExpression& attributePattern() {
    static const RegularExpression pattern(R"((src|poster|href)\s*=\s*["'](https?://[^"']+)["'])",
                                           RegularExpression::Options::caseInsensitive);
    return pattern;
}

}  // namespace

std::set<std::string> HTMLAssetScanner::urls(std::string_view html) {
    // A set, so an address used several times is returned once.
    std::set<std::string> found;
    for (const RegularExpressionMatch& match : attributePattern().allMatches(html))
        found.emplace(match.group(2, html));
    return found;
}

std::set<std::string> HTMLAssetScanner::mediaURLs(std::string_view html) {
    std::set<std::string> found;
    for (const RegularExpressionMatch& match : attributePattern().allMatches(html)) {
        const std::string_view address = match.group(2, html);
        // "data-src" and other lazy-loading forms end in "src" and name images too.
        const bool namesMedia = UnicodeText::lowercased(match.group(1, html)) != "href";
        // An address under src or poster counts without an extension, while an href has to pass
        // the extension check.
        if (namesMedia || AssetMigrator::hasMediaExtension(address)) found.emplace(address);
    }
    return found;
}

}  // namespace loomwright
