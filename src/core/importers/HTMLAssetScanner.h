#pragma once

#include <set>
#include <string>
#include <string_view>

// Finds web addresses in the HTML of entries.
namespace loomwright::HTMLAssetScanner {

// The quoted value of every src, poster or href attribute (any letter case) that starts
// with "http://" or "https://", up to the first quote: what the site counts as its web
// addresses.
std::set<std::string> urls(std::string_view html);

// Of those, the ones that name media: every src and poster value, and an href only when
// its path ends in a known media extension (`AssetMigrator::hasMediaExtension`). Links to
// web pages are left out.
std::set<std::string> mediaURLs(std::string_view html);

}  // namespace loomwright::HTMLAssetScanner
