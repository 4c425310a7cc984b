#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/RawValue.h"

namespace loomwright {

enum class SiteEntryKind { post, page };

template <>
struct EnumTable<SiteEntryKind> {
    static constexpr std::array cases{
        EnumCase<SiteEntryKind>{SiteEntryKind::post, "post"},
        EnumCase<SiteEntryKind>{SiteEntryKind::page, "page"},
    };
};

enum class SiteEntryStatus { draft, published, scheduled };

template <>
struct EnumTable<SiteEntryStatus> {
    static constexpr std::array cases{
        EnumCase<SiteEntryStatus>{SiteEntryStatus::draft, "draft"},
        EnumCase<SiteEntryStatus>{SiteEntryStatus::published, "published"},
        EnumCase<SiteEntryStatus>{SiteEntryStatus::scheduled, "scheduled"},
    };
};

// The status of an entry imported from a Ghost export. Exact, case-sensitive words;
// anything that is not "published" or "scheduled" is a draft, so nothing imported goes
// public by accident.
SiteEntryStatus statusFromGhostValue(std::string_view ghostValue);

// One post or page. The three times are ISO 8601 text kept exactly as stored; only the
// publication rules parse `publishedAt`.
struct SiteEntry {
    std::string id;
    std::string title;
    std::string slug;
    SiteEntryKind kind = SiteEntryKind::post;
    SiteEntryStatus status = SiteEntryStatus::draft;
    std::string visibility;  // exactly "public" is public; any other word is restricted
    std::string html;
    std::optional<std::string> markdown;  // when present, the source of the body
    std::string plainText;  // as stored; SiteEntryText (content/) derives the text from the body
    std::string excerpt;
    std::optional<std::string> featureImage;
    std::optional<std::string> featureImageAlt;
    std::optional<std::string> featureImageCredit;
    std::optional<std::string> featureImageCreditURL;
    std::optional<std::string> featureImageSourceName;
    std::optional<std::string> featureImageSourceURL;
    bool featured = false;
    std::optional<std::string> createdAt;
    std::optional<std::string> updatedAt;
    std::optional<std::string> publishedAt;
    std::optional<std::vector<std::string>> topicIDs;  // absent in entries from before topics
    std::vector<std::string> tagIDs;
    std::vector<std::string> authorIDs;
    std::optional<std::string> metaTitle;
    std::optional<std::string> metaDescription;
    std::optional<std::string> canonicalURL;
    std::optional<bool> excludeFromIndex;
    std::optional<std::string> folderID;
    std::optional<std::string> languageCode;
    std::optional<std::string> translationGroupID;

    // False only when `excludeFromIndex` is present and true.
    bool isIndexable() const { return !excludeFromIndex.value_or(false); }

    // Entries written before topics existed keep their topics in `tagIDs`: while
    // `topicIDs` is absent, the tag identifiers are the topics and there are no tags.
    const std::vector<std::string>& resolvedTopicIDs() const { return topicIDs ? *topicIDs : tagIDs; }
    const std::vector<std::string>& resolvedTagIDs() const {
        static const std::vector<std::string> none;
        return topicIDs ? tagIDs : none;
    }

    bool operator==(const SiteEntry&) const = default;
};

}  // namespace loomwright
