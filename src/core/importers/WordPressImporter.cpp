/*
 * Turns a WordPress export into a new site and a report of what was changed or left out. The posts
 * and pages are picked out as pointers into the parsed items, so those items must stay unchanged
 * until the import ends. Attachments, topics, tags and authors are gathered first, because entries
 * refer to them by id. Entries are then built one after another, since each takes its id and slug
 * from state shared with those before it, and only their bodies are converted in parallel. The
 * counts, the remaining slugs and last the report's notes follow, each step relying on the ones
 * before it.
 */
#include "core/importers/WordPressImporter.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

#include "core/importers/AssetMigrator.h"
#include "core/importers/ImportedRoutes.h"
#include "core/importers/WordPressImporterSlug.h"
#include "core/importers/WXRParser.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/support/Cancellation.h"
#include "core/support/HTMLDocument.h"
#include "core/support/ISO8601.h"
#include "core/support/ParallelWork.h"
#include "core/support/RegularExpression.h"
#include "core/support/UnicodeText.h"
#include "core/support/UUID.h"

namespace loomwright {

namespace {

std::string errorText(WordPressImportErrorCase errorCase) {
    switch (errorCase) {
    case WordPressImportErrorCase::invalidExport:
        return "The selected file is not a valid WordPress export. Choose the XML file created by Tools → Export in "
               "WordPress.";
    case WordPressImportErrorCase::noContent: return "The WordPress export does not contain any posts or pages.";
    }
    // Reached only by a value outside the cases above, which then gets an empty text.
    return {};
}

// ---- Times ----

// Reads an unsigned decimal of `minimum` to `maximum` digits at `position`, moving past it.
std::optional<int> number(std::string_view text, std::size_t& position, std::size_t minimum, std::size_t maximum) {
    // Stops at `maximum` even when more digits follow, so a surplus digit fails the caller's next
    // check: with a maximum of 2, "123-" leaves "3-" where "-" is expected.
    std::size_t end = position;
    while (end < text.size() && end - position < maximum && text[end] >= '0' && text[end] <= '9') ++end;
    // On failure `position` stays where it was. Callers ask for at least one digit and at most
    // four, so the conversion below never sees an empty range and cannot overflow an int.
    if (end - position < minimum) return std::nullopt;
    int value = 0;
    std::from_chars(text.data() + position, text.data() + end, value);
    position = end;
    return value;
}

// Moves past `expected` only on a match. `position` may equal the size of the text, where substr
// gives an empty view and the match fails, but must not exceed it, for substr would throw.
bool literal(std::string_view text, std::size_t& position, std::string_view expected) {
    if (text.substr(position, expected.size()) != expected) return false;
    position += expected.size();
    return true;
}

// A moment from calendar fields read in UTC; none for an impossible date or time, year 0
// included (WordPress writes "0000-00-00 00:00:00" for a draft that has no date yet).
std::optional<Date> moment(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    // The fields come from unsigned reads, so the time parts need only an upper bound. A leap
    // second (60) and hour 24 are refused.
    if (year < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // Catches month 0 or 13 and days the month lacks, such as 30 February. The conversion to
    // sys_days does not refuse them and would yield some other day.
    if (!date.ok()) return std::nullopt;
    return time_point_cast<milliseconds>(sys_days(date) + hours(hour) + minutes(minute) + seconds(second));
}

// "2024-03-05 14:07:00", read as UTC.
std::optional<Date> databaseDate(std::string_view text) {
    std::size_t position = 0;
    // The year needs exactly four digits, the other parts one or two, so "2024-3-5 4:07:00" is
    // read as well.
    const auto year = number(text, position, 4, 4);
    if (!year || !literal(text, position, "-")) return std::nullopt;
    const auto month = number(text, position, 1, 2);
    if (!month || !literal(text, position, "-")) return std::nullopt;
    const auto day = number(text, position, 1, 2);
    if (!day || !literal(text, position, " ")) return std::nullopt;
    const auto hour = number(text, position, 1, 2);
    if (!hour || !literal(text, position, ":")) return std::nullopt;
    const auto minute = number(text, position, 1, 2);
    if (!minute || !literal(text, position, ":")) return std::nullopt;
    const auto second = number(text, position, 1, 2);
    // Text left over is a failure: a longer form, such as one with a zone, must not be cut short
    // and taken for UTC, but go on to the next reader in isoDate.
    if (!second || position != text.size()) return std::nullopt;
    return moment(*year, *month, *day, *hour, *minute, *second);
}

std::optional<int> monthNumber(std::string_view abbreviation) {
    static constexpr std::array<std::string_view, 12> months{"jan", "feb", "mar", "apr", "may", "jun",
                                                             "jul", "aug", "sep", "oct", "nov", "dec"};
    // Lowers ASCII letters only, so the result does not depend on the program's locale. "Mar"
    // becomes "mar", found at index 2, and gives month 3.
    std::string lowered(abbreviation);
    for (char& character : lowered)
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    const auto found = std::find(months.begin(), months.end(), lowered);
    if (found == months.end()) return std::nullopt;
    return static_cast<int>(found - months.begin()) + 1;
}

// The zone of an RFC 822 date: "+0100", "-05:30", "GMT", "UTC", "UT" or "Z", in minutes east.
std::optional<int> zoneOffset(std::string_view zone) {
    if (zone == "GMT" || zone == "UTC" || zone == "UT" || zone == "Z") return 0;
    if (zone.size() != 5 && zone.size() != 6) return std::nullopt;
    if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
    std::size_t position = 1;
    // "+0100" gives 1 * 60 + 0 = 60. "-05:30" has six characters, so the colon is required, and
    // gives -(5 * 60 + 30) = -330.
    const auto hours = number(zone, position, 2, 2);
    if (zone.size() == 6 && !literal(zone, position, ":")) return std::nullopt;
    const auto minutes = number(zone, position, 2, 2);
    if (!hours || !minutes || position != zone.size() || *hours > 23 || *minutes > 59) return std::nullopt;
    const int offset = *hours * 60 + *minutes;
    return zone[0] == '-' ? -offset : offset;
}

// "Tue, 05 Mar 2024 14:07:00 +0100", the form of RSS dates.
std::optional<Date> rssDate(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && std::isalpha(static_cast<unsigned char>(text[position]))) ++position;
    // The weekday must be three letters but is not compared with the date.
    if (position != 3 || !literal(text, position, ", ")) return std::nullopt;
    const auto day = number(text, position, 1, 2);
    if (!day || !literal(text, position, " ")) return std::nullopt;
    const auto month = monthNumber(text.substr(position, 3));
    position += 3;
    // `month` must be tested first. With fewer than three characters left, `position` is now past
    // the end and literal would throw, but monthNumber has then already failed, so literal is not
    // called.
    if (!month || !literal(text, position, " ")) return std::nullopt;
    const auto year = number(text, position, 4, 4);
    if (!year || !literal(text, position, " ")) return std::nullopt;
    const auto hour = number(text, position, 2, 2);
    if (!hour || !literal(text, position, ":")) return std::nullopt;
    const auto minute = number(text, position, 2, 2);
    if (!minute || !literal(text, position, ":")) return std::nullopt;
    const auto second = number(text, position, 2, 2);
    if (!second || !literal(text, position, " ")) return std::nullopt;
    const auto offset = zoneOffset(text.substr(position));
    if (!offset) return std::nullopt;
    const auto local = moment(*year, *month, *day, *hour, *minute, *second);
    if (!local) return std::nullopt;
    // The offset is minutes east, so it is subtracted to reach UTC: 14:07 at +0100 becomes 13:07,
    // and at -0500 it becomes 19:07.
    return *local - std::chrono::minutes(*offset);
}

std::optional<std::string> isoDate(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    // The first reader that succeeds decides. The database form begins with digits and the RSS
    // form with letters, so no text fits both; whatever neither can read is tried as ISO 8601.
    std::optional<Date> date = databaseDate(*text);
    if (!date) date = rssDate(*text);
    if (!date) date = ISO8601::parse(*text);
    if (!date) return std::nullopt;
    return ISO8601::format(*date);
}

std::optional<std::string_view> firstPresent(std::initializer_list<std::optional<std::string_view>> values) {
    for (const auto& value : values)
        if (value) return value;
    return std::nullopt;
}

// The time of a universal-time field, else of its local counterpart (and any later ones)
// when the export has no universal field at all. WordPress writes an all-zero universal
// time for a draft that was never given one: the time is absent then, for the local time
// beside it is the writer's wall clock, and read as universal time it would be wrong by
// the site's offset.
std::optional<std::string> universalTime(const WXRItem& item, std::string_view universalName,
                                         std::initializer_list<std::optional<std::string_view>> fallbacks) {
    if (const auto universal = item.field(universalName)) return isoDate(universal);
    // firstPresent chooses by presence, not by whether the text can be read, so a local time that
    // isoDate cannot read gives no date, even with another fallback after it.
    return isoDate(firstPresent(fallbacks));
}

// ---- Entries ----

SiteEntryStatus status(std::optional<std::string_view> word) {
    // An absent status equals neither word, so it ends as a draft, as does any other word, such as
    // "pending" or "private". Nothing goes online unless the export says so.
    if (word == "publish") return SiteEntryStatus::published;
    if (word == "future") return SiteEntryStatus::scheduled;
    return SiteEntryStatus::draft;
}

// Gives both the id of a topic or tag and the references entries hold to it, so the two agree only
// while both are made here. The domain keeps a category and a tag of the same slug apart:
// "wordpress-category-news" and "wordpress-post_tag-news".
std::string categoryKey(const WXRCategory& category) {
    return "wordpress-" + category.domain + "-" + category.slug;
}

// Decides which items become entries, and through them which categories and creators count. An
// item without a type is left out.
bool isImportable(const WXRItem& item) {
    const auto type = item.field("wp:post_type");
    return type == "post" || type == "page";
}

struct Attachment {
    std::string url;
    // None when the attachment has no alternative text or an empty one.
    std::optional<std::string> alt;
};

// What building the entries needs besides the item.
struct EntryContext {
    // This map and the next are only referred to, so both must outlive the context.
    const std::map<std::string, Attachment, std::less<>>& attachments;
    const std::map<std::string, std::string, std::less<>>& authorIDsByCreator;
    ImportedRoutes routes;
    // Ids given out so far, generated ones included.
    std::unordered_set<std::string> usedIDs;
};

std::string text(std::optional<std::string_view> value) { return value ? std::string(*value) : std::string(); }

std::vector<std::string> categoryIDs(const WXRItem& item, std::string_view domain) {
    std::vector<std::string> ids;
    // Keeps the order in which the item lists its categories.
    for (const WXRCategory& category : item.categories)
        if (category.domain == domain) ids.push_back(categoryKey(category));
    return ids;
}

// The text a reader sees of the HTML. Excerpts are read this way too: lists, meta tags and
// feeds show them as plain text, where Markdown escapes would stand as written.
std::string plainText(const std::string& html) {
    if (html.empty()) return {};
    return HTMLDocument::parseFragment(html).textContent();
}

SiteEntry entry(const WXRItem& item, EntryContext& context) {
    SiteEntry entry;
    // Two items under one post id (exports joined by hand) must not become one entry twice.
    entry.id = text(item.field("wp:post_id"));
    // The first item with a given post id keeps it; a later one, or an item with no id, gets a
    // random UUID.
    if (entry.id.empty() || context.usedIDs.contains(entry.id)) entry.id = UUID::random().uuidString();
    context.usedIDs.insert(entry.id);
    entry.title = text(item.field("title"));
    const auto name = firstPresent({item.field("wp:post_name"), item.field("title")});
    // Routes are shared by all entries, so the slug depends on the entries built before this one.
    // Fields are never empty, so a missing name falls back to the title, and "untitled" serves
    // when there is neither.
    entry.slug = context.routes.unique(WordPressImporterSlug::safeSlug(name.value_or(""), "untitled"));
    entry.kind = item.field("wp:post_type") == "page" ? SiteEntryKind::page : SiteEntryKind::post;
    entry.status = status(item.field("wp:status"));
    // A password makes the entry "members", which countEntries later counts as restricted. It does
    // not change the status, so a protected draft is both.
    entry.visibility = item.field("wp:post_password") ? "members" : "public";
    entry.html = text(item.field("content:encoded"));
    // This meta value is the post id of an attachment item, the key of the attachments map. When
    // the export lacks that attachment, the entry has no feature image.
    if (const auto thumbnail = item.meta.find("_thumbnail_id"); thumbnail != item.meta.end()) {
        if (const auto found = context.attachments.find(thumbnail->second); found != context.attachments.end()) {
            entry.featureImage = found->second.url;
            entry.featureImageAlt = found->second.alt;
        }
    }
    const auto created = item.field("wp:post_date");
    entry.createdAt = universalTime(item, "wp:post_date_gmt", {created});
    entry.updatedAt = universalTime(item, "wp:post_modified_gmt", {item.field("wp:post_modified")});
    // Takes pubDate as a further fallback, which createdAt does not. It is filled whatever the
    // status, so a draft can carry a date here.
    entry.publishedAt = universalTime(item, "wp:post_date_gmt", {created, item.field("pubDate")});
    entry.topicIDs = categoryIDs(item, "category");
    entry.tagIDs = categoryIDs(item, "post_tag");
    // Without a creator the entry has no authors. The map is keyed by the creator's text exactly
    // as written, case included.
    if (const auto creator = item.field("dc:creator")) {
        const auto found = context.authorIDsByCreator.find(*creator);
        if (found != context.authorIDsByCreator.end()) entry.authorIDs = {found->second};
    }
    // Needs the kind set above.
    entry.folderID = std::string(SiteContentFolder::defaultID(entry.kind));
    return entry;
}

// The Markdown, plain text and excerpt of every entry: the bulk of an import's work, and
// independent per entry, so shared out among threads that each fill their own entries.
void convertBodies(std::vector<SiteEntry>& entries, const std::vector<const WXRItem*>& importable,
                   const std::stop_token& stop) {
    // Needs entries[i] and importable[i] to come from the same item, and neither vector to change
    // size meanwhile. Each call writes only to the entry at its own index, so no lock is needed.
    ParallelWork::forEachIndex(entries.size(), ParallelWork::allThreads(), stop, [&](std::size_t index) {
        SiteEntry& entry = entries[index];
        entry.markdown = HTMLMarkdownConverter::markdown(entry.html);
        entry.plainText = plainText(entry.html);
        entry.excerpt = plainText(text(importable[index]->field("excerpt:encoded")));
    });
}

// ---- Collections ----

std::map<std::string, Attachment, std::less<>> attachments(const std::vector<WXRItem>& items) {
    std::map<std::string, Attachment, std::less<>> found;
    for (const WXRItem& item : items) {
        if (item.field("wp:post_type") != "attachment") continue;
        const auto id = item.field("wp:post_id");
        const auto url = item.field("wp:attachment_url");
        // An attachment lacking either one cannot be found by id or shown, so it is passed over.
        if (!id || !url) continue;
        Attachment attachment{.url = std::string(*url), .alt = std::nullopt};
        if (const auto alt = item.meta.find("_wp_attachment_image_alt"); alt != item.meta.end() && !alt->second.empty())
            attachment.alt = alt->second;
        // When two attachments share an id, the later one wins.
        found.insert_or_assign(std::string(*id), std::move(attachment));
    }
    return found;
}

// An ICU collator must be released with ucol_close, not delete.
struct CollatorDeleter {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// Names in the reader's order, letter case ignored; equal names keep their order.
void sortByName(std::vector<SiteTag>& tags) {
    UErrorCode status = U_ZERO_ERROR;
    // A null locale means the process's default one. ICU may report a warning, such as falling
    // back to default data; U_FAILURE is false for it, so the collator is still used.
    std::unique_ptr<UCollator, CollatorDeleter> collator(ucol_open(nullptr, &status));
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(tags.begin(), tags.end(), [](const SiteTag& left, const SiteTag& right) {
            return UnicodeText::lowercased(left.name) < UnicodeText::lowercased(right.name);
        });
        return;
    }
    // Secondary strength ignores case but still compares accents: "News" and "news" are equal,
    // while "resume" comes before "résumé".
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    std::stable_sort(tags.begin(), tags.end(), [&](const SiteTag& left, const SiteTag& right) {
        // A fresh status for each comparison, because ICU functions do nothing when handed one
        // that already holds an error.
        UErrorCode compareStatus = U_ZERO_ERROR;
        return ucol_strcollUTF8(collator.get(), left.name.data(), static_cast<int32_t>(left.name.size()),
                                right.name.data(), static_cast<int32_t>(right.name.size()),
                                &compareStatus) == UCOL_LESS;
    });
}

struct TopicsAndTags {
    std::vector<SiteTag> topics;
    std::vector<SiteTag> tags;
};

TopicsAndTags topicsAndTags(const std::vector<const WXRItem*>& importable) {
    // Points into the items' own category lists, so no item may change while this map is in use.
    std::map<std::string, const WXRCategory*> byKey;
    // Only categories on imported items are collected, and only in the two domains entries refer
    // to. When a key occurs again, the later name and slug replace the earlier.
    for (const WXRItem* item : importable)
        for (const WXRCategory& category : item->categories)
            if (category.domain == "category" || category.domain == "post_tag") byKey[categoryKey(category)] = &category;
    TopicsAndTags result;
    // Goes through the keys in sorted order, so topics or tags with equal names end up ordered by
    // id after the stable sorts below.
    for (const auto& [key, category] : byKey) {
        SiteTag tag{.id = key, .name = category->name, .slug = category->slug, .description = {}};
        (category->domain == "category" ? result.topics : result.tags).push_back(std::move(tag));
    }
    sortByName(result.topics);
    sortByName(result.tags);
    return result;
}

struct Authors {
    std::vector<SiteAuthor> authors;
    std::map<std::string, std::string, std::less<>> idsByCreator;
};

// One author per distinct creator, in code-point order. Two creators whose slugs come out the
// same get distinct identifiers and slugs, so that neither takes the other's posts or page.
Authors authors(const std::vector<const WXRItem*>& importable, const std::vector<WXRAuthor>& channelAuthors) {
    std::map<std::string, std::string, std::less<>> displayNames;
    for (const WXRAuthor& author : channelAuthors)
        if (!author.login.empty()) displayNames.insert_or_assign(author.login, author.displayName);
    // A set gives each creator once and in a fixed order, so numbered slugs do not depend on the
    // order of the posts.
    std::set<std::string, std::less<>> creators;
    for (const WXRItem* item : importable)
        if (const auto creator = item->field("dc:creator")) creators.emplace(*creator);

    Authors result;
    std::unordered_set<std::string> usedSlugs;
    for (const std::string& creator : creators) {
        const std::string base = WordPressImporterSlug::safeSlug(creator, "author");
        std::string slug = base;
        // Tries numbers until one is free, comparing without case. If three creators share the
        // base "ann", they get "ann", "ann-2" and "ann-3"; a creator whose own base is "ann-2"
        // moves on to "ann-2-2" if that is taken.
        for (int number = 2; usedSlugs.contains(UnicodeText::lowercased(slug)); ++number)
            slug = base + "-" + std::to_string(number);
        usedSlugs.insert(UnicodeText::lowercased(slug));
        const auto displayName = displayNames.find(creator);
        // The id holds the numbered slug, so it is as distinct as the slug. The name falls back to
        // the creator's login when the channel lists no display name or an empty one.
        SiteAuthor author{.id = "wordpress-author-" + slug,
                          .name = displayName != displayNames.end() && !displayName->second.empty()
                                      ? displayName->second
                                      : creator,
                          .slug = slug,
                          .bio = {}};
        // Must come before the move below, which takes the id away from `author`.
        result.idsByCreator.emplace(creator, author.id);
        result.authors.push_back(std::move(author));
    }
    return result;
}

std::int64_t shortcodeCount(const std::vector<const WXRItem*>& importable) {
    // Compiled once and kept. A letter must follow the bracket, so "[gallery ids=1]" counts while
    // "[/gallery]" and "[1]" do not, and a pair of tags counts once. Caption, audio and video are
    // excluded as whole words, so "[captioned]" still counts. Any bracketed word matches, as in
    // "[note]", so the number is an upper estimate.
    static const RegularExpression shortcode(R"(\[(?!/?(?:caption|audio|video)\b)[A-Za-z][^\]\n]*\])");
    std::int64_t count = 0;
    for (const WXRItem* item : importable)
        if (const auto html = item->field("content:encoded"))
            count += static_cast<std::int64_t>(shortcode.allMatches(*html).size());
    return count;
}

std::string trimmedSlashes(std::string_view text) {
    // Drops every slash at both ends and keeps those inside: "//a/b/" becomes "a/b". A text of
    // slashes alone becomes empty.
    const auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of('/');
    return std::string(text.substr(first, last - first + 1));
}

// An absent element and an empty one look the same to the caller, which supplies its own default.
std::string channelText(const WXRParser& parser, std::string_view name) {
    const auto found = parser.channel.find(name);
    return found == parser.channel.end() ? std::string() : found->second;
}

LoomwrightSite newSite(const WXRParser& parser, const std::filesystem::path& file, Date now) {
    LoomwrightSite site;
    site.id = UUID::random();
    site.title = channelText(parser, "title");
    // An export may lack a channel title as long as it has an item, so the file's name without its
    // extension stands in.
    if (site.title.empty()) site.title = file.stem().string();
    site.description = channelText(parser, "description");
    site.baseURL = trimmedSlashes(channelText(parser, "link"));
    site.locale = channelText(parser, "language");
    if (site.locale.empty()) site.locale = "en";
    // Matches the entries' times, which are all written in UTC.
    site.timezone = "UTC";
    site.accentColor = "#1473E6";
    site.theme = SiteTheme::collections;
    site.navigation = {SiteNavigationItem{.label = "Home", .url = "/"}};
    site.contentFolders = SiteContentFolder::defaultEditorialFolders();
    // An empty base address is recorded as no original address, not as an empty one.
    site.source = GhostSource{.importedAt = now,
                              .exportFilename = file.filename().string(),
                              .originalURL = site.baseURL.empty() ? std::nullopt : std::optional(site.baseURL),
                              .refreshURL = std::nullopt};
    site.cloudflare = CloudflareConfiguration{.productionBranch = "main"};
    return site;
}

// The counts overlap: a password-protected draft page adds one each to pages, drafts and
// restricted.
void countEntries(const std::vector<SiteEntry>& entries, WordPressImportReport& report) {
    for (const SiteEntry& entry : entries) {
        ++(entry.kind == SiteEntryKind::post ? report.posts : report.pages);
        if (entry.status == SiteEntryStatus::draft) ++report.drafts;
        if (entry.status == SiteEntryStatus::scheduled) ++report.scheduled;
        if (entry.visibility != "public") ++report.restricted;
    }
}

}  // namespace

WordPressImportError::WordPressImportError(Case errorCase) : CaseError(errorCase, errorText(errorCase)) {}

std::vector<std::string> WordPressImportReport::reviewNotes() const {
    std::vector<std::string> notes;
    // A count of zero gives no note. The texts begin with a space because the number is put
    // directly before them: 3 gives "3 comments are not imported."
    const auto add = [&](std::int64_t count, std::string_view text) {
        if (count > 0) notes.push_back(std::to_string(count) + std::string(text));
    };
    add(commentsSkipped, " comments are not imported.");
    add(shortcodesToReview, " shortcode references remain in the imported Markdown for review.");
    add(customItemsSkipped, " plugin or custom post-type items are not imported.");
    add(renamedRoutes, " duplicate URLs receive a numbered suffix so every imported page can be built.");
    add(unbuildableRoutes, " URL slugs that could not be built as written are changed so every imported page can be built.");
    add(restricted, " password-protected entries remain restricted and are excluded from Build and Publish.");
    // States a rule that holds for any number of scheduled entries, so it carries no count.
    if (scheduled > 0) notes.emplace_back("Scheduled entries go online only after their date and the next Build or Publish.");
    return notes;
}

WordPressImportResult WordPressImporter::importExport(const std::filesystem::path& at, std::stop_token stop) {
    WXRParser parser;
    parser.parse(at, stop);

    const auto attachmentsByID = attachments(parser.items);
    // These pointers stay valid only while parser.items is neither changed nor moved.
    std::vector<const WXRItem*> importable;
    for (const WXRItem& item : parser.items)
        if (isImportable(item)) importable.push_back(&item);
    // An export holding only attachments, menu items or custom types parses well but still ends
    // here.
    if (importable.empty()) throw WordPressImportError(WordPressImportErrorCase::noContent);

    TopicsAndTags collections = topicsAndTags(importable);
    Authors people = authors(importable, parser.authors);

    const Date now = currentDate();
    LoomwrightSite site = newSite(parser, at, now);
    // Refers to people.idsByCreator, which is why only people.authors is moved out further down.
    EntryContext context{.attachments = attachmentsByID, .authorIDsByCreator = people.idsByCreator};
    site.entries.reserve(importable.size());
    // Kept sequential and in document order, because every call changes the context's ids and
    // routes; threads would need a lock, and slugs would vary from run to run.
    for (const WXRItem* item : importable) {
        throwIfCancelled(stop);
        site.entries.push_back(entry(*item, context));
    }
    // Starts only when all entries are in place, with the indexes of both vectors matching.
    convertBodies(site.entries, importable, stop);

    WordPressImportReport report;
    countEntries(site.entries, report);
    // The sizes are read before the moves below, which leave the source vectors without dependable
    // contents.
    report.categories = static_cast<std::int64_t>(collections.topics.size());
    report.tags = static_cast<std::int64_t>(collections.tags.size());
    report.authors = static_cast<std::int64_t>(people.authors.size());
    site.topics = std::move(collections.topics);
    site.tags = std::move(collections.tags);
    site.authors = std::move(people.authors);
    // Counted once the bodies are converted and the topics, tags and authors are in the site.
    report.remoteImages = static_cast<std::int64_t>(AssetMigrator::remoteAssetURLs(site).size());
    report.commentsSkipped = parser.commentCount;
    report.shortcodesToReview = shortcodeCount(importable);
    report.customItemsSkipped = static_cast<std::int64_t>(parser.items.size() - importable.size() - attachmentsByID.size());
    // Category, tag and author slugs become folders and addresses too.
    ImportedRoutes::Changes routeChanges = context.routes.changes();
    // site.topics is optional and may be dereferenced here only because it was assigned above.
    routeChanges += ImportedRoutes::makeSafe(*site.topics);
    routeChanges += ImportedRoutes::makeSafe(site.tags);
    routeChanges += ImportedRoutes::makeSafe(site.authors);
    report.renamedRoutes = routeChanges.numbered;
    report.unbuildableRoutes = routeChanges.madeSafe;

    // reviewNotes turns the counts into text at this moment, so each count must be final by now; a
    // later change to the report would not reach the site's notes.
    site.importReport = SiteImportReport{.source = SiteImportSource::wordpress,
                                         .importedAt = now,
                                         .sourceFilename = at.filename().string(),
                                         .posts = report.posts,
                                         .pages = report.pages,
                                         .drafts = report.drafts,
                                         .scheduled = report.scheduled,
                                         .restricted = report.restricted,
                                         .remoteImages = report.remoteImages,
                                         .notes = report.reviewNotes()};
    return {.site = std::move(site), .report = report};
}

}  // namespace loomwright
