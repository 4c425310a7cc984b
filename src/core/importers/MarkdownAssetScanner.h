#pragma once

#include <set>
#include <string>
#include <string_view>

// Finds web addresses in the Markdown of entries.
namespace loomwright::MarkdownAssetScanner {

// Every run that starts with "http://" or "https://" (any letter case) and ends before
// white space, ")", "]", ">", "'" or a double quote: what the site counts as its web
// addresses. Punctuation right after an address belongs to it.
std::set<std::string> urls(std::string_view markdown);

// Of the addresses in the text, the ones that name media: image targets ("![…](address)"),
// src and poster values of HTML written in the Markdown, and any address whose path ends
// in a known media extension. Plain links to web pages are left out.
std::set<std::string> mediaURLs(std::string_view markdown);

}  // namespace loomwright::MarkdownAssetScanner
