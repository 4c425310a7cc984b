#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "core/support/Date.h"
#include "core/support/JSONCoding.h"

namespace loomwright {

// What the media library knows of one project image beyond the file itself: its
// alternative text and who made it and where it came from. An empty text is a set value,
// distinct from an absent one.
struct MediaAssetRecord {
    std::string sitePath;  // "/assets/" and the file name; the record's identity
    std::string altText;
    std::optional<std::string> credit;
    std::optional<std::string> creditURL;
    std::optional<std::string> sourceName;
    std::optional<std::string> sourceURL;
    Date importedAt{};

    const std::string& id() const { return sitePath; }

    // The last component of the site path: "sea-view.jpg" for "/assets/sea-view.jpg".
    std::string filename() const;

    bool operator==(const MediaAssetRecord&) const = default;
};

// The form in the library file: ISO 8601 to whole seconds in UTC, and the same form only
// when read (a time with a fraction of a second is refused).
struct MediaImportDateCoder {
    static void encode(JSONTextWriter& writer, Date value) { JSONCoder<Date>::encode(writer, value); }
    static void decode(JSONReader& reader, JSONPath& path, Date& into);
};

template <>
struct JSONFields<MediaAssetRecord> {
    static constexpr auto fields = std::make_tuple(
        jsonField("sitePath", &MediaAssetRecord::sitePath),
        jsonField("altText", &MediaAssetRecord::altText),
        jsonField("credit", &MediaAssetRecord::credit),
        jsonField("creditURL", &MediaAssetRecord::creditURL),
        jsonField("sourceName", &MediaAssetRecord::sourceName),
        jsonField("sourceURL", &MediaAssetRecord::sourceURL),
        jsonField<MediaImportDateCoder>("importedAt", &MediaAssetRecord::importedAt));
};

}  // namespace loomwright
