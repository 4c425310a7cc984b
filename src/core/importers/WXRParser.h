#pragma once

// The reader of WordPress export files; private to the importers folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace loomwright {

struct WXRCategory {
    std::string domain;
    std::string slug;
    std::string name;

    bool operator==(const WXRCategory&) const = default;
};

// One "item" of the channel: a post, page, attachment, menu item or any other post type.
struct WXRItem {
    // Element name as written ("wp:post_id", "content:encoded") to its trimmed text; only
    // non-empty texts are kept, and a later element of the same name wins.
    std::map<std::string, std::string, std::less<>> fields;
    std::map<std::string, std::string, std::less<>> meta;  // post-meta key to value
    std::vector<WXRCategory> categories;                   // in document order

    // The field's text, or none when the item has no such non-empty element.
    std::optional<std::string_view> field(std::string_view name) const;

    bool operator==(const WXRItem&) const = default;
};

struct WXRAuthor {
    std::string login;
    std::string displayName;

    bool operator==(const WXRAuthor&) const = default;
};

// Reads one export; one object serves one import.
class WXRParser {
public:
    // The channel's own "title", "link", "description" and "language" (non-empty texts
    // only), not those of an element inside it such as its "image".
    std::map<std::string, std::string, std::less<>> channel;
    std::vector<WXRItem> items;
    std::vector<WXRAuthor> authors;
    std::int64_t commentCount = 0;

    // Reads the file in pieces. Throws FileSystemError(cannotRead) when it cannot be read,
    // WordPressImportError(invalidExport) when it is not well-formed XML, declares an
    // entity, is in an encoding ICU does not know, or has neither a channel title nor an
    // item; CancellationError when `stop` is requested between pieces.
    void parse(const std::filesystem::path& file, std::stop_token stop = {});

    // The same for bytes already in memory.
    void parse(std::string_view bytes);
};

}  // namespace loomwright
