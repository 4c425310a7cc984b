#pragma once

#include <string>
#include <string_view>

// The slugs the WordPress importer gives to entries, authors and categories: lower-case
// letters, marks and digits of any script joined by "-", with diacritics folded away.
namespace loomwright::WordPressImporterSlug {

// The slug of a category name that came without a "nicename": diacritics and case folded,
// every run of characters that are not letters, marks or digits ("_" included) made one
// "-", none at either end. May be empty.
std::string slug(std::string_view text);

// The slug of a post name, title or author login: the text is percent-decoded first (left
// as written when it is not valid percent-encoded UTF-8), then made a slug as `slug`
// does; `fallback` when nothing is left.
std::string safeSlug(std::string_view text, std::string_view fallback);

}  // namespace loomwright::WordPressImporterSlug
