/*
 * Maps each record of a site to JSON by listing, in a compile-time tuple, a key string beside a
 * pointer to the member that holds its value. The site's table at the end is the root: its members
 * are lists or single objects of the records listed before it, so one encode or decode of a site
 * passes through these tables. A member left out of its table is not part of the JSON, yet the
 * records' defaulted equality still compares it, so a new member needs a row here too.
 */
#pragma once

// The JSON form of every site record: each record's fields, declared once. The key of
// every field is its name. Encode and decode with encodeJSON / decodeJSON<T>.

#include <tuple>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteDesignJSON.h"
#include "core/support/JSONCoding.h"

namespace loomwright {

// The compiler checks only the member pointer. Renaming a member without touching its row stops
// the build, while changing the quoted key compiles and silently changes the format, so that
// existing projects no longer match.
template <>
struct JSONFields<SiteEntry> {
    // The tuple is used because the rows differ in type: each one carries the type of the member
    // it points to, which a plain array could not hold.
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteEntry::id),
        jsonField("title", &SiteEntry::title),
        jsonField("slug", &SiteEntry::slug),
        jsonField("kind", &SiteEntry::kind),
        jsonField("status", &SiteEntry::status),
        jsonField("visibility", &SiteEntry::visibility),
        jsonField("html", &SiteEntry::html),
        jsonField("markdown", &SiteEntry::markdown),
        jsonField("plainText", &SiteEntry::plainText),
        jsonField("excerpt", &SiteEntry::excerpt),
        jsonField("featureImage", &SiteEntry::featureImage),
        jsonField("featureImageAlt", &SiteEntry::featureImageAlt),
        jsonField("featureImageCredit", &SiteEntry::featureImageCredit),
        jsonField("featureImageCreditURL", &SiteEntry::featureImageCreditURL),
        jsonField("featureImageSourceName", &SiteEntry::featureImageSourceName),
        jsonField("featureImageSourceURL", &SiteEntry::featureImageSourceURL),
        jsonField("featured", &SiteEntry::featured),
        jsonField("createdAt", &SiteEntry::createdAt),
        jsonField("updatedAt", &SiteEntry::updatedAt),
        jsonField("publishedAt", &SiteEntry::publishedAt),
        jsonField("topicIDs", &SiteEntry::topicIDs),
        jsonField("tagIDs", &SiteEntry::tagIDs),
        jsonField("authorIDs", &SiteEntry::authorIDs),
        jsonField("metaTitle", &SiteEntry::metaTitle),
        jsonField("metaDescription", &SiteEntry::metaDescription),
        jsonField("canonicalURL", &SiteEntry::canonicalURL),
        jsonField("excludeFromIndex", &SiteEntry::excludeFromIndex),
        jsonField("folderID", &SiteEntry::folderID),
        jsonField("languageCode", &SiteEntry::languageCode),
        jsonField("translationGroupID", &SiteEntry::translationGroupID));
};

// Serves both `topics` and `tags`, so a change here alters both lists. Sharing one record is also
// what lets an older site's `tags` be handed out as topics without converting anything.
template <>
struct JSONFields<SiteTag> {
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteTag::id),
        jsonField("name", &SiteTag::name),
        jsonField("slug", &SiteTag::slug),
        jsonField("description", &SiteTag::description),
        jsonField("featureImage", &SiteTag::featureImage),
        jsonField("metaTitle", &SiteTag::metaTitle),
        jsonField("metaDescription", &SiteTag::metaDescription));
};

// Only `profileImage` and `website` are optional, so they can tell "not given" from an empty
// string; an author without a bio simply has an empty one.
template <>
struct JSONFields<SiteAuthor> {
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteAuthor::id),
        jsonField("name", &SiteAuthor::name),
        jsonField("slug", &SiteAuthor::slug),
        jsonField("bio", &SiteAuthor::bio),
        jsonField("profileImage", &SiteAuthor::profileImage),
        jsonField("website", &SiteAuthor::website));
};

// The static folder identifiers are constants of the type and have no row, but their values reach
// the file through `id`: the default Posts folder is stored with id "brae-posts" and name "Posts".
// Changing those constants would therefore cut the link to folders already saved.
template <>
struct JSONFields<SiteContentFolder> {
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteContentFolder::id),
        jsonField("name", &SiteContentFolder::name));
};

// `code` is what resolvedLanguages compares with the locale's language; `name` plays no part in
// that match.
template <>
struct JSONFields<SiteLanguage> {
    static constexpr auto fields = std::make_tuple(
        jsonField("code", &SiteLanguage::code),
        jsonField("name", &SiteLanguage::name));
};

// The Markdown is kept once, in this record, and a block marker in an entry or section stands for
// it, so editing the block changes its text wherever it is included.
template <>
struct JSONFields<SiteReusableBlock> {
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteReusableBlock::id),
        jsonField("name", &SiteReusableBlock::name),
        jsonField("markdown", &SiteReusableBlock::markdown));
};

// `placement` has its stored words in its EnumTable, for example "beforeEntry". The longer wording
// from label() is for display and can change without affecting saved sites.
template <>
struct JSONFields<SiteGlobalSection> {
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteGlobalSection::id),
        jsonField("name", &SiteGlobalSection::name),
        jsonField("placement", &SiteGlobalSection::placement),
        jsonField("markdown", &SiteGlobalSection::markdown),
        jsonField("isEnabled", &SiteGlobalSection::isEnabled));
};

// The identifier must be stored although it looks redundant: a new item starts with a random UUID,
// so without this row every load would give each link a new identity, and a reloaded site would
// compare unequal to the one saved.
template <>
struct JSONFields<SiteNavigationItem> {
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &SiteNavigationItem::id),
        jsonField("label", &SiteNavigationItem::label),
        jsonField("url", &SiteNavigationItem::url));
};

// There is no separate id key because `from` identifies the rule; editing `from` thus makes it a
// different rule.
template <>
struct JSONFields<SiteRedirect> {
    static constexpr auto fields = std::make_tuple(
        jsonField("from", &SiteRedirect::from),
        jsonField("to", &SiteRedirect::to),
        jsonField("createdAt", &SiteRedirect::createdAt));
};

// `opens` and `clicks` are optional so that a row without a figure stays distinct from one that
// counted 0.
template <>
struct JSONFields<SiteAnalytics> {
    static constexpr auto fields = std::make_tuple(
        jsonField("postID", &SiteAnalytics::postID),
        jsonField("title", &SiteAnalytics::title),
        jsonField("url", &SiteAnalytics::url),
        jsonField("opens", &SiteAnalytics::opens),
        jsonField("clicks", &SiteAnalytics::clicks));
};

// Here `source` is an enum whose table spells its words "Ghost" and "WordPress", unlike the
// lower-case enumerators. The site's own `source` key is something else: a whole GhostSource
// object.
template <>
struct JSONFields<SiteImportReport> {
    static constexpr auto fields = std::make_tuple(
        jsonField("source", &SiteImportReport::source),
        jsonField("importedAt", &SiteImportReport::importedAt),
        jsonField("sourceFilename", &SiteImportReport::sourceFilename),
        jsonField("posts", &SiteImportReport::posts),
        jsonField("pages", &SiteImportReport::pages),
        jsonField("drafts", &SiteImportReport::drafts),
        jsonField("scheduled", &SiteImportReport::scheduled),
        jsonField("restricted", &SiteImportReport::restricted),
        jsonField("remoteImages", &SiteImportReport::remoteImages),
        jsonField("notes", &SiteImportReport::notes));
};

// Stored under the site's `source` key for every site, including one made locally, since that
// member is not optional.
template <>
struct JSONFields<GhostSource> {
    static constexpr auto fields = std::make_tuple(
        jsonField("importedAt", &GhostSource::importedAt),
        jsonField("exportFilename", &GhostSource::exportFilename),
        jsonField("originalURL", &GhostSource::originalURL),
        jsonField("refreshURL", &GhostSource::refreshURL));
};

// The members are all plain values, so "no announcement" is expressed by the site's optional
// member and not in here. Turning `enabled` off keeps the message and link for later use.
template <>
struct JSONFields<SiteAnnouncement> {
    static constexpr auto fields = std::make_tuple(
        jsonField("enabled", &SiteAnnouncement::enabled),
        jsonField("message", &SiteAnnouncement::message),
        jsonField("linkText", &SiteAnnouncement::linkText),
        jsonField("linkURL", &SiteAnnouncement::linkURL));
};

// A site without a policy leaves out the whole record, and resolvedDiscovery then supplies the
// defaults. The initial values in the struct are not those defaults: `searchIndexing` starts as
// false there, while a site with no stored policy has indexing on. Filling in a missing key from
// the struct would therefore change the policy.
template <>
struct JSONFields<SiteDiscoverySettings> {
    static constexpr auto fields = std::make_tuple(
        jsonField("searchIndexing", &SiteDiscoverySettings::searchIndexing),
        jsonField("aiAnswers", &SiteDiscoverySettings::aiAnswers),
        jsonField("aiTraining", &SiteDiscoverySettings::aiTraining),
        jsonField("aiContentUse", &SiteDiscoverySettings::aiContentUse),
        jsonField("generatesLLMSText", &SiteDiscoverySettings::generatesLLMSText),
        jsonField("generatesLLMSFullText", &SiteDiscoverySettings::generatesLLMSFullText),
        jsonField("llmsIntroduction", &SiteDiscoverySettings::llmsIntroduction),
        jsonField("customRobotsRules", &SiteDiscoverySettings::customRobotsRules));
};

// Two ways of saying "none" meet here: `customDomain` is an empty string, while the last
// deployment address and publishing time are absent optionals.
template <>
struct JSONFields<CloudflareConfiguration> {
    static constexpr auto fields = std::make_tuple(
        jsonField("accountID", &CloudflareConfiguration::accountID),
        jsonField("projectName", &CloudflareConfiguration::projectName),
        jsonField("productionBranch", &CloudflareConfiguration::productionBranch),
        jsonField("customDomain", &CloudflareConfiguration::customDomain),
        jsonField("lastDeploymentURL", &CloudflareConfiguration::lastDeploymentURL),
        jsonField("lastPublishedAt", &CloudflareConfiguration::lastPublishedAt));
};

// Lists the stored members, not the resolved values, so what the user never chose stays unset and
// follows the theme's defaults. Numbers are stored unclamped too: a `homepageEntryLimit` of 500
// remains 500 in the file, and only resolvedHomepageEntryLimit brings it down to 100.
template <>
struct JSONFields<LoomwrightSite> {
    using S = LoomwrightSite;
    // Absent and empty differ for `topics`. When it is absent, `tags` are read as the topics and
    // the site has no tags; when it is an empty list, the site has no topics and `tags` really are
    // tags. Writing an empty list in place of an absent one would turn an older site's topics into
    // tags.
    static constexpr auto fields = std::make_tuple(
        jsonField("schemaVersion", &S::schemaVersion),
        jsonField("id", &S::id),
        jsonField("title", &S::title),
        jsonField("description", &S::description),
        jsonField("baseURL", &S::baseURL),
        jsonField("locale", &S::locale),
        jsonField("timezone", &S::timezone),
        jsonField("accentColor", &S::accentColor),
        jsonField("theme", &S::theme),
        jsonField("headingFont", &S::headingFont),
        jsonField("bodyFont", &S::bodyFont),
        jsonField("brandFont", &S::brandFont),
        jsonField("navigationFont", &S::navigationFont),
        jsonField("footerFont", &S::footerFont),
        jsonField("headingScale", &S::headingScale),
        jsonField("bodyFontSize", &S::bodyFontSize),
        jsonField("navigationFontSize", &S::navigationFontSize),
        jsonField("brandFontSize", &S::brandFontSize),
        jsonField("footerFontSize", &S::footerFontSize),
        jsonField("brandStyle", &S::brandStyle),
        jsonField("contentWidth", &S::contentWidth),
        jsonField("palette", &S::palette),
        jsonField("customColors", &S::customColors),
        jsonField("headerStyle", &S::headerStyle),
        jsonField("surfaceStyle", &S::surfaceStyle),
        jsonField("imageShape", &S::imageShape),
        jsonField("themeTextOverrides", &S::themeTextOverrides),
        jsonField("announcement", &S::announcement),
        jsonField("customThemes", &S::customThemes),
        jsonField("activeCustomThemeID", &S::activeCustomThemeID),
        jsonField("homepageEntryLimit", &S::homepageEntryLimit),
        jsonField("archivePageSize", &S::archivePageSize),
        jsonField("homepagePageID", &S::homepagePageID),
        jsonField("customHeadCode", &S::customHeadCode),
        jsonField("customFooterCode", &S::customFooterCode),
        jsonField("footerText", &S::footerText),
        jsonField("logoURL", &S::logoURL),
        jsonField("iconURL", &S::iconURL),
        jsonField("navigation", &S::navigation),
        jsonField("secondaryNavigation", &S::secondaryNavigation),
        jsonField("entries", &S::entries),
        jsonField("contentFolders", &S::contentFolders),
        jsonField("topics", &S::topics),
        jsonField("tags", &S::tags),
        jsonField("authors", &S::authors),
        jsonField("analytics", &S::analytics),
        jsonField("redirects", &S::redirects),
        jsonField("importReport", &S::importReport),
        jsonField("discovery", &S::discovery),
        jsonField("languages", &S::languages),
        jsonField("reusableBlocks", &S::reusableBlocks),
        jsonField("globalSections", &S::globalSections),
        jsonField("source", &S::source),
        jsonField("cloudflare", &S::cloudflare));
};

}  // namespace loomwright
