/*
 * Builds a complete site from a Ghost export and an optional analytics file. The export is read
 * into tables of loosely typed rows, small readers turn their values into text, flags or nothing,
 * and builders make settings, topics, authors and entries from them. Topics have to exist before
 * entries, because entries keep only the topics that were imported and their links are rewritten
 * by topic slug. Slugs are made unique and buildable once the lists are complete, and the counts
 * for the report are taken last, from the finished site.
 */
#include "core/importers/GhostImporter.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/importers/GhostImporterInternal.h"
#include "core/importers/ImportedRoutes.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/support/HTMLDocument.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

using GhostImporterInternal::GhostExportTables;
using GhostImporterInternal::GhostRow;
using GhostImporterInternal::GhostValue;
using Settings = std::map<std::string, std::string, std::less<>>;
using Relationships = std::map<std::string, std::vector<std::string>, std::less<>>;

std::string_view descriptionOf(GhostImportError::Case errorCase) {
    switch (errorCase) {
        case GhostImportError::Case::invalidExport: return "The selected file is not valid Ghost JSON.";
        case GhostImportError::Case::missingDatabase: return "The Ghost export does not contain a database section.";
        case GhostImportError::Case::unsupportedExport:
            return "The Ghost export uses a structure this version cannot read.";
    }
    return {};
}

// Null means that the column is absent, which differs from a column holding a JSON null; entryKind
// and metadata depend on the difference. The pointer leads into the row and is valid as long as
// the row is.
const GhostValue* field(const GhostRow& row, std::string_view key) {
    const auto found = row.find(key);
    return found == row.end() ? nullptr : &found->second;
}

// Ghost 4 and later write the site's own address as this placeholder in every field that
// holds an address (bodies, images, navigation, settings). "__GHOST_URL__/path" becomes
// the site-relative "/path", and the placeholder alone the site's root.
std::string resolvingGhostURL(std::string text) {
    static constexpr std::string_view placeholder = "__GHOST_URL__";
    std::size_t found = text.find(placeholder);
    // Most text has no placeholder and is handed back without building a second string.
    if (found == std::string::npos) return text;
    std::string resolved;
    resolved.reserve(text.size());
    std::size_t copied = 0;
    // "copied" marks the end of what has been dealt with, so each round appends just the text
    // between two placeholders.
    for (; found != std::string::npos; found = text.find(placeholder, copied)) {
        resolved.append(text, copied, found - copied);
        copied = found + placeholder.size();
        // Keeps the result site-relative when no slash follows: "__GHOST_URL__#about" becomes
        // "/#about", while "__GHOST_URL__/about" already brings its own slash.
        if (copied == text.size() || text[copied] != '/') resolved.push_back('/');
    }
    resolved.append(text, copied, std::string::npos);
    return resolved;
}

// Strings as they are (empty included, the address placeholder resolved), numbers and
// booleans as their decimal text.
std::optional<std::string> string(const GhostValue* value) {
    // Accepts the null pointer that field gives for an absent column, so the two can be chained
    // without a check between them.
    if (!value) return std::nullopt;
    switch (value->kind) {
        case GhostValue::Kind::string: return resolvingGhostURL(value->text);
        case GhostValue::Kind::number:
        case GhostValue::Kind::boolean: return value->text;
        case GhostValue::Kind::null:
        case GhostValue::Kind::compound: return std::nullopt;
    }
    return std::nullopt;
}

// For fields where an empty text means that nothing was set, such as images and dates.
std::optional<std::string> optionalString(const GhostValue* value) {
    auto text = string(value);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// Flags may come as booleans, numbers or text. Of texts just "true" and "1" count, in exactly that
// spelling; an absent, null or compound value is false.
bool boolean(const GhostValue* value) {
    if (!value) return false;
    switch (value->kind) {
        case GhostValue::Kind::boolean:
        case GhostValue::Kind::number: return value->isNonZero;
        case GhostValue::Kind::string: return value->text == "true" || value->text == "1";
        case GhostValue::Kind::null:
        case GhostValue::Kind::compound: return false;
    }
    return false;
}

// A setting can hold the word "null" as text. It is taken as unset here, as inferBaseURL and
// announcement do for theirs.
std::optional<std::string> normalizedOptional(const std::optional<std::string>& text) {
    if (!text || text->empty() || *text == "null") return std::nullopt;
    return text;
}

std::optional<std::string> setting(const Settings& settings, std::string_view key) {
    const auto found = settings.find(key);
    if (found == settings.end()) return std::nullopt;
    return found->second;
}

// Settings without a value are left out, so that the defaults given through value_or apply to
// them. For a repeated key the last value that is not empty wins: "A" followed by "" keeps "A".
Settings keyedSettings(const std::vector<GhostRow>& rows) {
    Settings settings;
    for (const auto& row : rows) {
        auto key = string(field(row, "key"));
        auto value = string(field(row, "value"));
        if (!key || !value || value->empty()) continue;
        settings.insert_or_assign(std::move(*key), std::move(*value));
    }
    return settings;
}

// Lists the values of each owner in the order of the rows, repeats included. Ids go through
// string, so a numeric 7 in one table meets a textual "7" in another.
Relationships groupedRelationships(const std::vector<GhostRow>& rows, std::string_view ownerKey, std::string_view valueKey) {
    Relationships grouped;
    for (const auto& row : rows) {
        auto owner = string(field(row, ownerKey));
        auto value = string(field(row, valueKey));
        if (!owner || !value) continue;
        grouped[std::move(*owner)].push_back(std::move(*value));
    }
    return grouped;
}

// One metadata row per post; the first row of a repeated post id wins.
std::map<std::string, const GhostRow*, std::less<>> metadataByPost(const std::vector<GhostRow>& rows) {
    // The map points into the given rows, so they must outlive it and must not be added to or
    // moved meanwhile.
    std::map<std::string, const GhostRow*, std::less<>> byPost;
    for (const auto& row : rows) {
        if (auto postID = string(field(row, "post_id"))) byPost.emplace(std::move(*postID), &row);
    }
    return byPost;
}

// Takes slashes off both ends and leaves inner ones: "/a/b/" becomes "a/b", and text made of
// slashes alone becomes empty.
std::string trimmingSlashes(std::string_view text) {
    const auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of('/') - first + 1));
}

// The site's own setting comes first. Failing that, the address of the first analytics row is
// used, reduced to scheme and host, with https when it names no scheme. An empty result means that
// no address could be found.
std::string inferBaseURL(const Settings& settings, const std::vector<SiteAnalytics>& analytics) {
    if (auto url = setting(settings, "url"); url && *url != "null") return trimmingSlashes(*url);
    if (analytics.empty()) return {};
    const auto parsed = URL::parse(analytics.front().url);
    if (!parsed || !parsed->host) return {};
    return parsed->scheme.value_or("https") + "://" + *parsed->host;
}

// Content that leaves no text, such as empty markup, gives no announcement at all rather than an
// enabled blank one.
std::optional<SiteAnnouncement> announcement(const Settings& settings) {
    const auto content = setting(settings, "announcement_content");
    if (!content || *content == "null") return std::nullopt;
    const auto fragment = HTMLDocument::parseFragment(*content);
    const HTMLNode body = fragment.body();
    if (!body) return std::nullopt;
    const std::string text = body.textContent();
    if (text.empty()) return std::nullopt;

    SiteAnnouncement result;
    result.enabled = true;
    if (const HTMLNode link = body.selectFirst("a")) {
        result.linkText = link.textContent();
        result.linkURL = std::string(link.attribute("href").value_or(""));
    }
    result.message = text;
    // Link text at the end of the message is cut off, as it is stored separately: "Sale today Read
    // more" with the link "Read more" leaves "Sale today". A link in the middle stays in the
    // message, since cutting it would break the sentence.
    if (!result.linkText.empty() && text.ends_with(result.linkText)) {
        const std::string_view rest(text.data(), text.size() - result.linkText.size());
        result.message = std::string(UnicodeText::trimmingWhiteSpace(rest));
    }
    return result;
}

// The setting is JSON held as text, parsed with exceptions off so that bad JSON gives a discarded
// value. Anything but an array of objects yields no items at all, whereas an object lacking a
// label or address is merely left out.
std::vector<SiteNavigationItem> navigation(const std::optional<std::string>& text) {
    if (!text) return {};
    const auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return {};
    for (const auto& element : parsed)
        if (!element.is_object()) return {};

    std::vector<SiteNavigationItem> items;
    for (const auto& element : parsed) {
        const auto member = [&](std::string_view key) -> std::optional<std::string> {
            const auto found = element.find(key);
            if (found == element.end()) return std::nullopt;
            // Goes through the same conversion as table rows, so a number becomes its decimal
            // text, and null or nested values count as missing.
            const GhostValue value = GhostImporterInternal::valueOf(*found);
            return string(&value);
        };
        auto label = member("label");
        auto url = member("url");
        if (!label || !url) continue;
        SiteNavigationItem item;
        item.label = std::move(*label);
        item.url = std::move(*url);
        items.push_back(std::move(item));
    }
    return items;
}

// Characters that may stand before a site-relative address. They keep "/tag/" in the middle of a
// longer path, such as "/blog/tag/news/", from being taken for a tag page.
bool isAddressStart(char c) { return c == '"' || c == '\'' || c == '(' || c == '=' || c == ' ' || c == '\n' || c == '\t'; }

// Covers the end of a path segment, of a quoted or bracketed address, and the start of a query or
// fragment, so "/tag/news?page=2" gives the slug "news".
bool endsSlug(char c) {
    return c == '/' || c == '"' || c == '\'' || c == ')' || c == '?' || c == '#' || c == ' ' || c == '<' || c == '>' || c == '\n';
}

// Ghost shows a tag's posts at /tag/NAME/; an imported tag becomes a topic, shown at
// /topic/NAME/. Site-relative links to the tag page of an imported topic are pointed
// there, in link addresses and in whole HTML bodies.
std::string topicLinks(std::string text, const std::unordered_set<std::string>& topicSlugs) {
    static constexpr std::string_view tagFolder = "/tag/";
    std::size_t found = text.find(tagFolder);
    if (found == std::string::npos) return text;
    std::string linked;
    // "/topic/" is two characters longer than "/tag/", so 16 spare characters hold eight rewritten
    // links before the string has to grow.
    linked.reserve(text.size() + 16);
    std::size_t copied = 0;
    for (; found != std::string::npos; found = text.find(tagFolder, found + tagFolder.size())) {
        // A passed-over match needs no copying here: "copied" stays where it was, and the next
        // append takes that text along unchanged.
        if (found > 0 && !isAddressStart(text[found - 1])) continue;
        const std::size_t slugStart = found + tagFolder.size();
        std::size_t slugEnd = slugStart;
        while (slugEnd < text.size() && !endsSlug(text[slugEnd])) ++slugEnd;
        // The slug must match an imported topic exactly. Links to other tags, and a bare "/tag/",
        // stay as they are, since no topic page would answer them.
        if (slugEnd == slugStart || !topicSlugs.contains(text.substr(slugStart, slugEnd - slugStart))) continue;
        linked.append(text, copied, found - copied);
        linked.append("/topic/");
        // Copying resumes at the slug, so with a topic "news" the address "/tag/news/#top" becomes
        // "/topic/news/#top".
        copied = slugStart;
    }
    linked.append(text, copied, std::string::npos);
    return linked;
}

void linkTopicPages(std::vector<SiteNavigationItem>& navigation, const std::unordered_set<std::string>& topicSlugs) {
    for (auto& item : navigation) item.url = topicLinks(std::move(item.url), topicSlugs);
}

// Only the text is lowercased, so the word has to be given in lower case already.
bool containsIgnoringCase(std::string_view text, std::string_view word) {
    return UnicodeText::lowercased(text).find(word) != std::string::npos;
}

// Matches parts of the theme name, so a renamed copy that still contains "alto" is recognised. The
// first match wins. With no match, or no theme set, the fonts keep the site's initial values.
void applyActiveTheme(const Settings& settings, LoomwrightSite& site) {
    const std::string activeTheme = setting(settings, "active_theme").value_or("");
    if (containsIgnoringCase(activeTheme, "alto")) {
        site.theme = SiteTheme::alto;
        site.headingFont = site.bodyFont = SiteFontStyle::inter;
    } else if (containsIgnoringCase(activeTheme, "headline")) {
        site.theme = SiteTheme::headline;
        site.headingFont = site.bodyFont = SiteFontStyle::inter;
    } else if (containsIgnoringCase(activeTheme, "journal")) {
        site.theme = SiteTheme::journal;
        site.headingFont = SiteFontStyle::spaceGrotesk;
        site.bodyFont = SiteFontStyle::spaceMono;
    } else {
        site.theme = SiteTheme::collections;
    }
}

std::vector<SiteTag> topics(const std::vector<GhostRow>& rows) {
    std::vector<SiteTag> result;
    for (const auto& row : rows) {
        // Comparing an optional that holds nothing with a text is false, so a tag without a
        // visibility is kept.
        if (string(field(row, "visibility")) == "internal") continue;
        auto id = string(field(row, "id"));
        auto name = string(field(row, "name"));
        auto slug = string(field(row, "slug"));
        // A leading # also marks a tag as internal in Ghost. Tags dropped here never reach the
        // known topics, so entries lose their references to them as well. The pointers are tested
        // before the name is read.
        if (!id || !name || !slug || name->starts_with('#')) continue;
        SiteTag tag;
        tag.id = std::move(*id);
        tag.name = std::move(*name);
        tag.slug = std::move(*slug);
        // Descriptions are plain text and fall back to empty, while the optional fields below turn
        // an empty text into no value.
        tag.description = string(field(row, "description")).value_or("");
        tag.featureImage = optionalString(field(row, "feature_image"));
        tag.metaTitle = optionalString(field(row, "meta_title"));
        tag.metaDescription = optionalString(field(row, "meta_description"));
        result.push_back(std::move(tag));
    }
    return result;
}

std::vector<SiteAuthor> authors(const std::vector<GhostRow>& rows) {
    std::vector<SiteAuthor> result;
    for (const auto& row : rows) {
        auto id = string(field(row, "id"));
        auto name = string(field(row, "name"));
        auto slug = string(field(row, "slug"));
        // An author needs an id, a name and a slug to be referred to and shown; a row lacking one
        // is left out without an error.
        if (!id || !name || !slug) continue;
        SiteAuthor author;
        author.id = std::move(*id);
        author.name = std::move(*name);
        author.slug = std::move(*slug);
        author.bio = string(field(row, "bio")).value_or("");
        author.profileImage = optionalString(field(row, "profile_image"));
        author.website = optionalString(field(row, "website"));
        result.push_back(std::move(author));
    }
    return result;
}

// Ghost 3 replaced the "page" flag with "type"; older exports only have the flag.
SiteEntryKind entryKind(const GhostRow& row) {
    // A type that is present and not null settles the matter even against the flag: type "post"
    // with page 1 is a post. Values other than "page" also count as posts.
    if (const GhostValue* type = field(row, "type"); type && type->kind != GhostValue::Kind::null)
        return string(type) == "page" ? SiteEntryKind::page : SiteEntryKind::post;
    return boolean(field(row, "page")) ? SiteEntryKind::page : SiteEntryKind::post;
}

// A metadata column, or the post's own column of that name in exports from before
// posts_meta held it.
std::optional<std::string> metadata(const GhostRow* metaRow, const GhostRow& post, std::string_view key) {
    if (metaRow) {
        // A column present in the metadata row is final even when null or empty; the post's own
        // column is consulted only when the metadata row or the column is absent.
        if (const GhostValue* value = field(*metaRow, key)) return optionalString(value);
    }
    return optionalString(field(post, key));
}

// Lookups prepared once, so that converting an entry does not search whole tables. The metadata
// points into the export's rows, which must therefore outlive this. Topics are held twice because
// posts refer to them by id and links by slug.
struct EntryTables {
    std::map<std::string, const GhostRow*, std::less<>> metadata;
    Relationships topicsByPost;
    Relationships authorsByPost;
    std::unordered_set<std::string> knownTopics;
    std::unordered_set<std::string> topicSlugs;
};

// Returns a copy, which lets the caller move the ids out of it without disturbing the shared
// table.
std::vector<std::string> listFor(const Relationships& relationships, std::string_view postID) {
    const auto found = relationships.find(postID);
    return found == relationships.end() ? std::vector<std::string>{} : found->second;
}

// Converts one row, or gives nothing when its id, title or slug is missing, in which case the
// import goes on without it. Empty texts are present and therefore accepted.
std::optional<SiteEntry> entry(const GhostRow& row, const EntryTables& tables) {
    auto id = string(field(row, "id"));
    auto title = string(field(row, "title"));
    auto slug = string(field(row, "slug"));
    if (!id || !title || !slug) return std::nullopt;

    const auto metaFound = tables.metadata.find(*id);
    const GhostRow* metaRow = metaFound == tables.metadata.end() ? nullptr : metaFound->second;

    SiteEntry entry;
    entry.kind = entryKind(row);
    // A missing status is read as "draft" and a missing visibility as "public", so an entry of
    // unknown state is not taken for a published one.
    entry.status = statusFromGhostValue(string(field(row, "status")).value_or("draft"));
    entry.visibility = string(field(row, "visibility")).value_or("public");
    // Links are rewritten before the Markdown is made from the HTML, so both forms of the body
    // lead to the same topic pages.
    entry.html = topicLinks(string(field(row, "html")).value_or(""), tables.topicSlugs);
    entry.markdown = HTMLMarkdownConverter::markdown(entry.html);
    entry.plainText = string(field(row, "plaintext")).value_or("");
    entry.excerpt = string(field(row, "custom_excerpt")).value_or("");
    entry.featureImage = optionalString(field(row, "feature_image"));
    entry.featureImageAlt = metaRow ? optionalString(field(*metaRow, "feature_image_alt")) : std::nullopt;
    entry.featured = boolean(field(row, "featured"));
    entry.createdAt = optionalString(field(row, "created_at"));
    entry.updatedAt = optionalString(field(row, "updated_at"));
    entry.publishedAt = optionalString(field(row, "published_at"));

    // Setting the optional first records an empty list, not a missing one, for an entry without
    // topics. Ids of tags that were not imported are then filtered out, while author ids are taken
    // as they stand.
    auto& topicIDs = entry.topicIDs.emplace();
    for (auto& topicID : listFor(tables.topicsByPost, *id))
        if (tables.knownTopics.contains(topicID)) topicIDs.push_back(std::move(topicID));
    entry.authorIDs = listFor(tables.authorsByPost, *id);
    // Ghost 1 kept one author per post, in "author_id".
    if (entry.authorIDs.empty()) {
        if (auto authorID = optionalString(field(row, "author_id"))) entry.authorIDs.push_back(std::move(*authorID));
    }

    entry.metaTitle = metadata(metaRow, row, "meta_title");
    entry.metaDescription = metadata(metaRow, row, "meta_description");
    entry.canonicalURL = optionalString(field(row, "canonical_url"));
    // Depends on the kind, which has to be set by now.
    entry.folderID = std::string(SiteContentFolder::defaultID(entry.kind));
    // Moved from last, because the lookups above still need the id.
    entry.id = std::move(*id);
    entry.title = std::move(*title);
    entry.slug = std::move(*slug);
    return entry;
}

// Gives every entry a route of its own (see ImportedRoutes). Returns how many slugs changed.
ImportedRoutes::Changes makeRoutesUnique(std::vector<SiteEntry>& entries) {
    // One object serves the whole list, since it has to remember the routes already given out to
    // notice a repeat.
    ImportedRoutes routes;
    for (auto& entry : entries) entry.slug = routes.unique(entry.slug);
    return routes.changes();
}

// Counts distinct addresses, so an image shared by three posts and used as the logo adds one.
std::int64_t remoteImageCount(const LoomwrightSite& site) {
    std::set<std::string> images;
    for (const auto& entry : site.entries)
        if (entry.featureImage) images.insert(*entry.featureImage);
    for (const auto& topic : site.resolvedTopics())
        if (topic.featureImage) images.insert(*topic.featureImage);
    if (site.logoURL) images.insert(*site.logoURL);
    if (site.iconURL) images.insert(*site.iconURL);
    return static_cast<std::int64_t>(images.size());
}

// The counts overlap: a draft page with visibility "members" adds one each to pages, drafts and
// restricted. Posts and pages alone split the entries without overlap.
GhostImportReport reportOf(const LoomwrightSite& site, const ImportedRoutes::Changes& routeChanges) {
    GhostImportReport report;
    for (const auto& entry : site.entries) {
        (entry.kind == SiteEntryKind::page ? report.pages : report.posts) += 1;
        if (entry.status == SiteEntryStatus::draft) ++report.drafts;
        if (entry.status == SiteEntryStatus::scheduled) ++report.scheduled;
        // Whatever is not exactly "public" counts, so a visibility this code does not know is
        // reported as restricted.
        if (entry.visibility != "public") ++report.restricted;
    }
    report.tags = static_cast<std::int64_t>(site.resolvedTopics().size());
    report.authors = static_cast<std::int64_t>(site.authors.size());
    report.remoteImages = remoteImageCount(site);
    report.analyticsRows = static_cast<std::int64_t>(site.analytics.size());
    report.renamedRoutes = routeChanges.numbered;
    report.unbuildableRoutes = routeChanges.madeSafe;
    return report;
}

}  // namespace

GhostImportError::GhostImportError(Case errorCase) : CaseError(errorCase, std::string(descriptionOf(errorCase))) {}

// Runs the whole import. An error from either file leaves as an exception before any part of the
// site has been built, so no partial result is returned.
GhostImportResult GhostImporter::importExport(const std::filesystem::path& at,
                                              const std::optional<std::filesystem::path>& analyticsURL) {
    // Kept until the function ends, because the metadata lookup below points into its rows.
    const GhostExportTables tables = GhostImporterInternal::readExport(at);
    std::vector<SiteAnalytics> analytics;
    if (analyticsURL) analytics = importAnalytics(*analyticsURL);

    const Settings settings = keyedSettings(tables.settings);
    // Taken once, so the site's source and its import record carry the same time.
    const Date now = currentDate();
    const std::string filename = at.filename().string();

    LoomwrightSite site;
    site.schemaVersion = LoomwrightSite::currentSchemaVersion;
    site.id = UUID::random();
    // Without a title setting, the export's file name minus its extension serves as the title.
    site.title = setting(settings, "title").value_or(at.stem().string());
    site.description = setting(settings, "description").value_or("");
    // Needs the analytics rows, which is why they are read before the site is put together.
    site.baseURL = inferBaseURL(settings, analytics);
    site.locale = setting(settings, "locale").value_or("en");
    site.timezone = setting(settings, "timezone").value_or("UTC");
    site.accentColor = setting(settings, "accent_color").value_or("#1473E6");
    applyActiveTheme(settings, site);
    site.announcement = announcement(settings);
    site.logoURL = normalizedOptional(setting(settings, "logo"));
    site.iconURL = normalizedOptional(setting(settings, "icon"));
    site.navigation = navigation(setting(settings, "navigation"));
    site.secondaryNavigation = navigation(setting(settings, "secondary_navigation"));
    site.contentFolders = SiteContentFolder::defaultEditorialFolders();
    site.topics = topics(tables.tags);
    site.authors = authors(tables.users);

    EntryTables entryTables;
    entryTables.metadata = metadataByPost(tables.postsMeta);
    entryTables.topicsByPost = groupedRelationships(tables.postsTags, "post_id", "tag_id");
    entryTables.authorsByPost = groupedRelationships(tables.postsAuthors, "post_id", "author_id");
    for (const auto& topic : *site.topics) {
        entryTables.knownTopics.insert(topic.id);
        entryTables.topicSlugs.insert(topic.slug);
    }
    // Navigation can be adjusted only now that the imported topic slugs are known.
    linkTopicPages(site.navigation, entryTables.topicSlugs);
    linkTopicPages(site.secondaryNavigation, entryTables.topicSlugs);
    // An upper limit, as rows without an id, title or slug add no entry.
    site.entries.reserve(tables.posts.size());
    for (const auto& row : tables.posts) {
        if (auto imported = entry(row, entryTables)) site.entries.push_back(std::move(*imported));
    }
    // Topic and author slugs become folders and addresses too.
    ImportedRoutes::Changes routeChanges = makeRoutesUnique(site.entries);
    // Added to the changes from the entries, so the two route counts in the report cover topics
    // and authors too.
    routeChanges += ImportedRoutes::makeSafe(*site.topics);
    routeChanges += ImportedRoutes::makeSafe(site.authors);
    // Moved in after the base URL was inferred from the rows and before the report counts them.
    site.analytics = std::move(analytics);

    site.source.importedAt = now;
    site.source.exportFilename = filename;
    if (!site.baseURL.empty()) site.source.originalURL = site.baseURL;
    site.cloudflare.productionBranch = "main";

    // Has to follow the steps above, because it counts what the site holds at this point.
    GhostImportReport report = reportOf(site, routeChanges);
    SiteImportReport record;
    record.source = SiteImportSource::ghost;
    record.importedAt = now;
    record.sourceFilename = filename;
    record.posts = report.posts;
    record.pages = report.pages;
    record.drafts = report.drafts;
    record.scheduled = report.scheduled;
    record.restricted = report.restricted;
    record.remoteImages = report.remoteImages;
    // The changed slugs are not copied to the record as numbers; they reach it through the wording
    // of these notes.
    record.notes = report.reviewNotes();
    site.importReport = std::move(record);
    return GhostImportResult{std::move(site), report};
}

}  // namespace loomwright
