#pragma once

// The small records a site holds besides its entries and its design: topics and tags,
// authors, folders, languages, reusable blocks and shared sections, navigation,
// redirects, analytics, the import record, the site's origin, the announcement bar, the
// discovery policy and the publishing target.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/SiteEntry.h"
#include "core/support/Date.h"
#include "core/support/RawValue.h"
#include "core/support/UUID.h"

namespace loomwright {

// A topic or a tag: the site keeps both as lists of this record.
struct SiteTag {
    std::string id;
    std::string name;
    std::string slug;  // below "topic/" or "tag/"
    std::string description;
    std::optional<std::string> featureImage;
    std::optional<std::string> metaTitle;
    std::optional<std::string> metaDescription;

    bool operator==(const SiteTag&) const = default;
};

struct SiteAuthor {
    std::string id;
    std::string name;
    std::string slug;  // below "author/"
    std::string bio;
    std::optional<std::string> profileImage;
    std::optional<std::string> website;

    bool operator==(const SiteAuthor&) const = default;
};

// An editorial folder that groups entries in the application.
struct SiteContentFolder {
    std::string id;
    std::string name;

    static constexpr std::string_view postsID = "brae-posts";
    static constexpr std::string_view pagesID = "brae-pages";

    // Posts, then Pages: what a new site starts with.
    static std::vector<SiteContentFolder> defaultEditorialFolders();
    static std::string_view defaultID(SiteEntryKind kind);

    bool operator==(const SiteContentFolder&) const = default;
};

struct SiteLanguage {
    std::string code;
    std::string name;

    bool operator==(const SiteLanguage&) const = default;
};

// Markdown that entries and sections include with a block marker.
struct SiteReusableBlock {
    std::string id;
    std::string name;
    std::string markdown;

    bool operator==(const SiteReusableBlock&) const = default;
};

enum class SiteGlobalSectionPlacement { homepageTop, homepageBottom, beforeEntry, afterEntry, footer };

template <>
struct EnumTable<SiteGlobalSectionPlacement> {
    static constexpr std::array cases{
        EnumCase<SiteGlobalSectionPlacement>{SiteGlobalSectionPlacement::homepageTop, "homepageTop"},
        EnumCase<SiteGlobalSectionPlacement>{SiteGlobalSectionPlacement::homepageBottom, "homepageBottom"},
        EnumCase<SiteGlobalSectionPlacement>{SiteGlobalSectionPlacement::beforeEntry, "beforeEntry"},
        EnumCase<SiteGlobalSectionPlacement>{SiteGlobalSectionPlacement::afterEntry, "afterEntry"},
        EnumCase<SiteGlobalSectionPlacement>{SiteGlobalSectionPlacement::footer, "footer"},
    };
};

std::string_view label(SiteGlobalSectionPlacement placement);

// A shared Markdown section placed around the content; only enabled ones are composed.
struct SiteGlobalSection {
    std::string id;
    std::string name;
    SiteGlobalSectionPlacement placement = SiteGlobalSectionPlacement::homepageTop;
    std::string markdown;
    bool isEnabled = false;

    bool operator==(const SiteGlobalSection&) const = default;
};

// A navigation link. Every new link gets a fresh identifier, so two links made from the
// same label and address are different links.
struct SiteNavigationItem {
    UUID id = UUID::random();
    std::string label;
    std::string url;

    bool operator==(const SiteNavigationItem&) const = default;
};

// A redirect rule; identified by `from`.
struct SiteRedirect {
    std::string from;
    std::string to;
    Date createdAt{};

    bool operator==(const SiteRedirect&) const = default;
};

// One member-analytics row imported from a newsletter export.
struct SiteAnalytics {
    std::string postID;
    std::string title;
    std::string url;
    std::optional<std::int64_t> opens;
    std::optional<std::int64_t> clicks;

    bool operator==(const SiteAnalytics&) const = default;
};

enum class SiteImportSource { ghost, wordpress };

template <>
struct EnumTable<SiteImportSource> {
    static constexpr std::array cases{
        EnumCase<SiteImportSource>{SiteImportSource::ghost, "Ghost"},
        EnumCase<SiteImportSource>{SiteImportSource::wordpress, "WordPress"},
    };
};

// What the import that created the site brought in.
struct SiteImportReport {
    SiteImportSource source = SiteImportSource::ghost;
    Date importedAt{};
    std::string sourceFilename;
    std::int64_t posts = 0;
    std::int64_t pages = 0;
    std::int64_t drafts = 0;
    std::int64_t scheduled = 0;
    std::int64_t restricted = 0;
    std::int64_t remoteImages = 0;
    std::vector<std::string> notes;

    bool operator==(const SiteImportReport&) const = default;
};

// Where the site came from. A site made in the application says "Created locally".
struct GhostSource {
    Date importedAt{};
    std::string exportFilename;
    std::optional<std::string> originalURL;
    std::optional<std::string> refreshURL;  // kept and written back as stored

    bool operator==(const GhostSource&) const = default;
};

struct SiteAnnouncement {
    bool enabled = false;
    std::string message;
    std::string linkText;
    std::string linkURL;

    bool operator==(const SiteAnnouncement&) const = default;
};

enum class AIContentUse { immediate, reference, full };

template <>
struct EnumTable<AIContentUse> {
    static constexpr std::array cases{
        EnumCase<AIContentUse>{AIContentUse::immediate, "immediate"},
        EnumCase<AIContentUse>{AIContentUse::reference, "reference"},
        EnumCase<AIContentUse>{AIContentUse::full, "full"},
    };
};

std::string_view name(AIContentUse use);

// The site's search and AI discovery policy. Every field is required when read.
struct SiteDiscoverySettings {
    bool searchIndexing = false;
    bool aiAnswers = false;
    bool aiTraining = false;
    AIContentUse aiContentUse = AIContentUse::immediate;
    bool generatesLLMSText = false;
    bool generatesLLMSFullText = false;
    std::string llmsIntroduction;
    std::string customRobotsRules;

    bool operator==(const SiteDiscoverySettings&) const = default;
};

// The hosting target the site is published to.
struct CloudflareConfiguration {
    std::string accountID;
    std::string projectName;
    std::string productionBranch;
    std::string customDomain;  // empty when none
    std::optional<std::string> lastDeploymentURL;
    std::optional<Date> lastPublishedAt;

    bool operator==(const CloudflareConfiguration&) const = default;
};

}  // namespace loomwright
