/*
 * Finds web addresses in Markdown by pattern, either all of them or, by joining three overlapping
 * searches, those that name media.
 */
#include "core/importers/MarkdownAssetScanner.h"

#include "core/importers/AssetMigrator.h"
#include "core/importers/HTMLAssetScanner.h"
#include "core/support/RegularExpression.h"

namespace loomwright {

namespace {

const RegularExpression& addressPattern() {
    static const RegularExpression pattern(R"(https?://[^\s)\]>'"]+)", RegularExpression::Options::caseInsensitive);
    return pattern;
}

// The target of an inline image, with or without angle brackets around it.
const RegularExpression& imageTargetPattern() {
    // The match stops at the end of the address, so a title that follows it inside the parentheses
    // is neither needed nor captured.
    static const RegularExpression pattern(R"(!\[[^\]\n]*\]\(\s*<?(https?://[^\s)\]>'"]+))",
                                           RegularExpression::Options::caseInsensitive);
    return pattern;
}

}  // namespace

std::set<std::string> MarkdownAssetScanner::urls(std::string_view markdown) {
    std::set<std::string> found;
    for (const RegularExpressionMatch& match : addressPattern().allMatches(markdown))
        found.emplace(markdown.substr(match.offset, match.length));
    return found;
}

std::set<std::string> MarkdownAssetScanner::mediaURLs(std::string_view markdown) {
    // Covers HTML inside the Markdown, where a src or poster counts even without a media
    // extension.
    std::set<std::string> found = HTMLAssetScanner::mediaURLs(markdown);
    for (const RegularExpressionMatch& match : imageTargetPattern().allMatches(markdown))
        found.emplace(match.group(1, markdown));
    // Picks up bare addresses and link targets by extension; those found above are already in the
    // set and stay single.
    for (const std::string& address : urls(markdown))
        if (AssetMigrator::hasMediaExtension(address)) found.insert(address);
    return found;
}

}  // namespace loomwright
