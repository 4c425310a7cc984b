/*
 * Turns one entry into its finished HTML page. The body comes first: the theme's article template
 * or the built-in layout is filled with the rendered Markdown, whose links to moved addresses are
 * led on, and the page frame with title, canonical address, translations and structured data is
 * then put around it. Each step works from the site alone or, for a whole build, from a generation
 * context made beforehand, which replaces scans of the site with lookups. That context keeps
 * pointers and positions into the site, so the site must outlive it and stay unchanged while pages
 * are made from it.
 */
#include "core/generator/StaticSiteGenerator+EntryPages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/content/SiteContentComposer.h"
#include "core/content/SiteLanguageSupport.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/generator/StaticSiteGenerator+HostingFiles.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/support/ISO8601.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

using GeneratorInternal::appendEscaped;
using GeneratorInternal::GenerationContext;
using GeneratorInternal::RecordPositions;
using GeneratorInternal::prefixCharacters;
using GeneratorInternal::safeLinkURL;
using GeneratorInternal::safeSourceURL;
using StaticSiteGenerator::CollectionPages;
using StaticSiteGenerator::MovedAddresses;

// How much of the plain text stands in for a missing description here, and for a missing excerpt
// in a theme's template below.
constexpr std::size_t descriptionLength = 180;
constexpr std::size_t templateExcerptLength = 220;
constexpr std::size_t wordsPerMinute = 200;

// The site's records whose identifier the entry names, in the site's order.
template <typename Record>
std::vector<const Record*> namedRecords(const std::vector<Record>& records, const std::vector<std::string>& ids) {
    // Walking the records rather than the identifiers is what gives the site's order. It also
    // means an identifier named twice yields its record once, and one that matches no record is
    // passed over.
    std::vector<const Record*> named;
    if (ids.empty()) return named;
    for (const Record& record : records)
        if (std::find(ids.begin(), ids.end(), record.id) != ids.end()) named.push_back(&record);
    return named;
}

// The same through a build's index: the positions of the named records, in site order.
template <typename Record>
std::vector<const Record*> indexedRecords(const std::vector<Record>& records, const RecordPositions& index,
                                          const std::vector<std::string>& ids) {
    std::vector<const Record*> named;
    if (ids.empty()) return named;
    // Gathered in the order the entry names them, so the list can be out of order and hold
    // repeats. With "a" at 0 and "b" at 2, the identifiers b, a, b give 2, 0, 2, which becomes 0,
    // 2 below.
    std::vector<std::size_t> positions;
    for (const std::string& id : ids) {
        const auto found = index.find(id);
        if (found != index.end()) positions.insert(positions.end(), found->second.begin(), found->second.end());
    }
    // The sort restores the site's order and must come before the removal of repeats, since
    // std::unique drops only equal neighbours.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    named.reserve(positions.size());
    // The positions are used unchecked, so the index must have been made from this same list, with
    // nothing added, removed or moved since.
    for (const std::size_t position : positions) named.push_back(&records[position]);
    return named;
}

// Looks records up through the index when there is one and scans the list otherwise. Both ways
// must give the same records in the same order, or a page made within a build would differ from
// the same page made alone. The pointers lead into `records`.
template <typename Record>
std::vector<const Record*> recordsOf(const std::vector<Record>& records, const std::vector<std::string>& ids,
                                     const RecordPositions* index) {
    return index ? indexedRecords(records, *index, ids) : namedRecords(records, ids);
}

// A null context means a page made outside a build, for which the site's list is scanned. The two
// functions below follow the same rule, each with the index that belongs to its own list.
std::vector<const SiteAuthor*> entryAuthors(const SiteEntry& entry, const LoomwrightSite& site,
                                            const GenerationContext* context) {
    return recordsOf(site.authors, entry.authorIDs, context ? &context->authors : nullptr);
}

std::vector<const SiteTag*> entryTopics(const SiteEntry& entry, const LoomwrightSite& site,
                                        const GenerationContext* context) {
    return recordsOf(site.resolvedTopics(), entry.resolvedTopicIDs(), context ? &context->topics : nullptr);
}

std::vector<const SiteTag*> entryTags(const SiteEntry& entry, const LoomwrightSite& site,
                                      const GenerationContext* context) {
    return recordsOf(site.resolvedTags(), entry.resolvedTagIDs(), context ? &context->tags : nullptr);
}

// Keeps a list of positions for each identifier, so records that share one are all found, as a
// scan would find them. Positions go in ascending within a list.
template <typename Record>
RecordPositions recordPositions(const std::vector<Record>& records) {
    RecordPositions positions;
    for (std::size_t position = 0; position < records.size(); ++position)
        positions[records[position].id].push_back(position);
    return positions;
}

// The entry's own description wins whenever it is set, even when it is set to an empty text; an
// empty excerpt, by contrast, falls through to the start of the plain text.
std::string pageDescription(const SiteEntry& entry) {
    if (entry.metaDescription) return *entry.metaDescription;
    if (!entry.excerpt.empty()) return entry.excerpt;
    return std::string(prefixCharacters(entry.plainText, descriptionLength));
}

// An address set on the entry is used exactly as written. Otherwise the entry's encoded route is
// made absolute for this site.
std::string canonicalAddress(const SiteEntry& entry, const LoomwrightSite& site) {
    if (entry.canonicalURL) return *entry.canonicalURL;
    return StaticSiteGenerator::absoluteURL(StaticSiteGenerator::encodedRoute(entry, site), site);
}

// "../" for every folder of the output route, and at least once.
std::string rootPrefix(std::string_view outputRoute) {
    std::size_t segments = 0;
    std::size_t position = 0;
    while (position < outputRoute.size()) {
        // The last segment may have no slash after it: `find` then gives npos, which is cut to the
        // length. For "about" the slash counts as 5, one segment is found, and the position moves
        // to 6, which ends the loop.
        const std::size_t slash = std::min(outputRoute.find('/', position), outputRoute.size());
        // Empty segments from a leading or doubled slash are not counted. "/blog/first/" has two
        // segments and gives "../../", while an empty route has none and still gives "../" through
        // the minimum below.
        if (slash > position) ++segments;
        position = slash + 1;
    }
    std::string prefix;
    for (std::size_t level = 0; level < std::max<std::size_t>(segments, 1); ++level) prefix.append("../");
    return prefix;
}

// Each record's name, linked to the first page of its collection below `folder` when the
// output has that page (every one when `collectionPages` is null), joined with ", ".
template <typename Record>
void appendLinks(std::string& markup, std::string_view folder, const std::vector<const Record*>& records,
                 const CollectionPages* collectionPages) {
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (index > 0) markup.append(", ");
        const Record& record = *records[index];
        // A record whose collection page is not in the output keeps its name as plain text, so no
        // link leads to a page that does not exist.
        const bool linked = !collectionPages || collectionPages->contains(folder, record.slug);
        if (linked) {
            markup.append("<a href=\"/").append(folder).push_back('/');
            // The slug is encoded as a path first and escaped for the attribute second; the other
            // way round, the characters of the escapes would themselves be encoded.
            appendEscaped(markup, StaticSiteGenerator::encodedPath(record.slug));
            markup.append("/\">");
        }
        appendEscaped(markup, record.name);
        if (linked) markup.append("</a>");
    }
}

// Builds the authors, topics and tags of the publication line. A group with no records adds
// nothing, and with none at all the result is empty, which the caller takes as the sign to leave
// out the whole paragraph.
std::string detailsLine(const SiteEntry& entry, const LoomwrightSite& site, const GenerationContext* context,
                        const CollectionPages* collectionPages) {
    // Collected before joining so that a dot stands only between groups that are present: authors
    // and tags without topics give two spans and one dot.
    std::vector<std::string> spans;
    if (const auto authors = entryAuthors(entry, site, context); !authors.empty()) {
        std::string span = "<span>By ";
        appendLinks(span, OutputNames::authors, authors, collectionPages);
        spans.push_back(span.append("</span>"));
    }
    if (const auto topics = entryTopics(entry, site, context); !topics.empty()) {
        std::string span = "<span>";
        appendLinks(span, OutputNames::topics, topics, collectionPages);
        spans.push_back(span.append("</span>"));
    }
    if (const auto tags = entryTags(entry, site, context); !tags.empty()) {
        std::string span = "<span>Tagged ";
        appendLinks(span, OutputNames::tags, tags, collectionPages);
        spans.push_back(span.append("</span>"));
    }
    std::string line;
    for (std::size_t index = 0; index < spans.size(); ++index) {
        if (index > 0) line.append("<span aria-hidden=\"true\">\u00B7</span>");
        line.append(spans[index]);
    }
    return line;
}

// Empty without a feature image, so callers can insert the result unconditionally. The "alt"
// attribute is written even when the entry has no text for it, and the credit is finished markup
// that must not be escaped again.
std::string featureFigure(const SiteEntry& entry) {
    if (!entry.featureImage) return {};
    std::string figure = "<figure class=\"feature-figure\"><img class=\"feature-image\" src=\"";
    appendEscaped(figure, safeSourceURL(*entry.featureImage));
    figure.append("\" alt=\"");
    appendEscaped(figure, entry.featureImageAlt.value_or(""));
    figure.append("\">");
    figure.append(StaticSiteGenerator::featureImageCredit(entry, "figcaption"));
    figure.append("</figure>");
    return figure;
}

// A post gets its date paragraph whatever `showsPageLabel` says, and even when the date is empty.
// The flag matters to pages alone.
std::string eyebrow(const SiteEntry& entry, std::string_view date, bool showsPageLabel) {
    switch (entry.kind) {
        case SiteEntryKind::post: return "<p class=\"eyebrow\">" + StaticSiteGenerator::escape(date) + "</p>";
        case SiteEntryKind::page: return showsPageLabel ? "<p class=\"eyebrow\">Page</p>" : "";
    }
    // Reached only by a value outside the two kinds above, since both cases return.
    return {};
}

std::string contentHTML(const SiteEntry& entry, const LoomwrightSite& site) {
    return MarkdownRenderer::html(SiteContentComposer::entryMarkdown(entry, site).markdown);
}

// The content with its links to moved addresses leading to their destinations; none when
// no link changed (or nothing moved).
std::optional<std::string> followingMovedAddresses(std::string_view content, const MovedAddresses* movedAddresses) {
    if (!movedAddresses) return std::nullopt;
    return movedAddresses->followingLinks(content);
}

// Null when there is no active custom theme, when it has no templates or when its article template
// is empty; `bodyWithDate` then uses the built-in layout.
const std::string* articleTemplate(const LoomwrightSite& site) {
    const SiteCustomTheme* theme = site.activeCustomTheme();
    if (!theme || !theme->templates || theme->templates->article.empty()) return nullptr;
    return &theme->templates->article;
}

// Fills a theme's template. Plain text such as the title, excerpt and date is escaped here, while
// the content and the image are already markup and go in as they are.
std::string templateArticle(const std::string& articleTemplate, const SiteEntry& entry, const LoomwrightSite& site,
                            std::string_view date, const std::string_view* renderedContent,
                            const MovedAddresses* movedAddresses) {
    using StaticSiteGenerator::escape;
    const std::string title = escape(entry.title);
    // The route within the site, not the canonical address, so an address set on the entry does
    // not show up here.
    const std::string url = escape(StaticSiteGenerator::encodedRoute(entry, site));
    const std::string excerpt = escape(entry.excerpt.empty()
                                           ? prefixCharacters(entry.plainText, templateExcerptLength)
                                           : std::string_view(entry.excerpt));
    const std::string escapedDate = escape(date);
    // Renders only when the caller brought no content; otherwise this stays empty and the Markdown
    // work is not done twice.
    const std::string renderedNow = renderedContent ? std::string() : contentHTML(entry, site);
    const std::optional<std::string> followed =
        followingMovedAddresses(renderedContent ? *renderedContent : renderedNow, movedAddresses);
    // The content with changed links comes first, then what the caller brought, then what was
    // rendered here. This is a view of one of those texts, so `followed` and `renderedNow` have to
    // live until the template is filled.
    const std::string_view content = followed ? *followed : renderedContent ? *renderedContent : renderedNow;
    const std::string image = featureFigure(entry);
    const std::string siteTitle = escape(site.title);
    const std::array<GeneratorInternal::TemplateValue, 7> values{{
        {"entry.title", title},
        {"entry.url", url},
        {"entry.excerpt", excerpt},
        {"entry.date", escapedDate},
        {"entry.content", content},
        {"entry.image", image},
        {"site.title", siteTitle},
    }};
    return GeneratorInternal::fillTemplate(articleTemplate, values);
}

// The built-in layout. Unlike the template path it shows the excerpt only when the entry has one,
// without falling back to the plain text.
std::string standardArticle(const SiteEntry& entry, const LoomwrightSite& site, std::string_view date,
                            bool showsPageLabel, const CollectionPages* collectionPages, const GenerationContext* context,
                            const std::string_view* renderedContent, const MovedAddresses* movedAddresses) {
    const std::string renderedNow = renderedContent ? std::string() : contentHTML(entry, site);
    const std::optional<std::string> followed =
        followingMovedAddresses(renderedContent ? *renderedContent : renderedNow, movedAddresses);
    const std::string_view content = followed ? *followed : renderedContent ? *renderedContent : renderedNow;
    const std::string details = detailsLine(entry, site, context, collectionPages);
    std::string article;
    // Sizes the string up front to spare repeated growth. The 512 is an allowance for the markup
    // and the parts not counted here; going beyond it costs a reallocation and nothing else.
    article.reserve(content.size() + entry.title.size() + entry.excerpt.size() + details.size() + 512);
    article.append("<main class=\"article-shell\">\n  <article>\n    <header class=\"article-header\">\n      ");
    article.append(eyebrow(entry, date, showsPageLabel));
    article.append("\n      <h1>");
    appendEscaped(article, entry.title);
    article.append("</h1>\n      ");
    if (!entry.excerpt.empty()) {
        article.append("<p class=\"lede\">");
        appendEscaped(article, entry.excerpt);
        article.append("</p>");
    }
    article.append("\n      ");
    if (!details.empty()) {
        article.append("<p class=\"publication-details\">");
        article.append(details);
        article.append("</p>");
    }
    article.append("\n    </header>\n    ");
    article.append(featureFigure(entry));
    article.append("\n    <div class=\"content\">");
    // Already HTML, so it is appended without escaping, unlike the title and excerpt above.
    article.append(content);
    article.append("</div>\n  </article>\n</main>");
    return article;
}

// The range from tab to carriage return is bytes 9 to 13, which takes in line feed, vertical tab
// and form feed. The parameter is unsigned so that bytes from 0x80 up do not turn negative.
bool isASCIIWhiteSpace(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// Counts the changes from white space to anything else, so runs of spaces and spaces at either end
// add nothing: " two  words " gives 2 and an empty text 0.
std::size_t wordCount(std::string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto byte = static_cast<unsigned char>(text[position]);
        bool isSpace = false;
        // In UTF-8 a byte below 0x80 is a whole character and needs no decoding. For the rest the
        // loop relies on `decodeNext` to move `position` past the character it reads.
        if (byte < 0x80) {
            isSpace = isASCIIWhiteSpace(byte);
            ++position;
        } else {
            isSpace = UnicodeText::isWhiteSpace(UnicodeText::decodeNext(text, position));
        }
        if (!isSpace && !inWord) ++words;
        inWord = !isSpace;
    }
    return words;
}

// Names and addresses go in unescaped because they are JSON values here, not markup. An empty
// website counts as none and leaves "url" out.
nlohmann::json authorObjects(const std::vector<const SiteAuthor*>& authors) {
    nlohmann::json objects = nlohmann::json::array();
    for (const SiteAuthor* author : authors) {
        nlohmann::json object = {{"@type", "Person"}, {"name", author->name}};
        if (author->website && !author->website->empty()) object["url"] = *author->website;
        objects.push_back(std::move(object));
    }
    return objects;
}

// The article with its date formatted. `collectionPages` as for `appendLinks`; links to
// addresses `movedAddresses` knows lead to their destinations (all as written when null).
std::string bodyWithDate(const SiteEntry& entry, const LoomwrightSite& site, bool showsPageLabel,
                         std::string_view date, const CollectionPages* collectionPages,
                         const MovedAddresses* movedAddresses, const GenerationContext* context = nullptr,
                         const std::string_view* renderedContent = nullptr) {
    // A theme's template takes the whole decision: the page label, the collection pages and the
    // context have no effect on that path. `renderedContent`, when given, stands for the output of
    // `contentHTML` with its links not yet followed, as both paths do that themselves.
    if (const std::string* article = articleTemplate(site))
        return templateArticle(*article, entry, site, date, renderedContent, movedAddresses);
    return standardArticle(entry, site, date, showsPageLabel, collectionPages, context, renderedContent,
                           movedAddresses);
}

// Declared ahead because `pageAround` needs it, while its definition stands in the second unnamed
// namespace at the end, which is the same namespace within this source.
std::string structuredData(const SiteEntry& entry, const LoomwrightSite& site, const GenerationContext* context);

// The page around the body; the links of its header, announcement and footer follow
// `movedAddresses` (all as written when it is null).
std::string pageAround(std::string body, const SiteEntry& entry, const LoomwrightSite& site, Date now,
                       const MovedAddresses* movedAddresses = nullptr) {
    // The search title replaces the entry's title in the page frame only; the article's heading
    // keeps the entry's own. The root prefix follows the output route rather than the canonical
    // address, which may lead elsewhere. Designated initialisers must stay in the order in which
    // `PageDocument` declares its members.
    const StaticSiteGenerator::PageDocument page{
        .title = entry.metaTitle ? *entry.metaTitle : entry.title,
        .description = pageDescription(entry),
        .canonical = canonicalAddress(entry, site),
        .rootPrefix = rootPrefix(StaticSiteGenerator::outputRoute(entry, site)),
        .body = std::move(body),
        .socialImage = entry.featureImage,
        .socialType = "article",
        .preventsIndexing = entry.excludeFromIndex.value_or(false),
        .structuredData = StaticSiteGenerator::entryStructuredData(entry, site),
        .languageCode = SiteLanguageSupport::languageCode(entry, site),
        .alternateEntries = SiteLanguageSupport::translations(entry, site),
    };
    return GeneratorInternal::document(page, site, now, movedAddresses);
}

// The same page with what the build shares: the translations come from its groups (as
// pointers, not copies) and the header and footer are the build's own.
std::string pageAround(std::string body, const SiteEntry& entry, const LoomwrightSite& site,
                       const GenerationContext& context) {
    // Must agree with the other `pageAround` on each shared value, or a built page and a single
    // one would drift apart. The alternate entries stay empty because their links are made below
    // and handed over separately.
    StaticSiteGenerator::PageDocument page{
        .title = entry.metaTitle ? *entry.metaTitle : entry.title,
        .description = pageDescription(entry),
        .canonical = canonicalAddress(entry, site),
        .rootPrefix = rootPrefix(StaticSiteGenerator::outputRoute(entry, site)),
        .body = std::move(body),
        .socialImage = entry.featureImage,
        .socialType = "article",
        .preventsIndexing = entry.excludeFromIndex.value_or(false),
        .structuredData = structuredData(entry, site, &context),
        .languageCode = SiteLanguageSupport::languageCode(entry, site),
        .alternateEntries = {},
    };
    std::string alternates;
    // A named pointer is needed because the call below takes a run of pointers, and this serves as
    // a run of one.
    const SiteEntry* const self = &entry;
    // An entry outside any translation group is its own only alternate. For one in a group, the
    // context's list is used, which holds the entry itself too when it is among the site's
    // entries; a group the context does not know leaves no links.
    if (!entry.translationGroupID || entry.translationGroupID->empty()) {
        alternates = GeneratorInternal::alternateLinks({&self, 1}, site);
    } else if (const auto group = context.translationGroups.find(*entry.translationGroupID);
               group != context.translationGroups.end()) {
        alternates = GeneratorInternal::alternateLinks(group->second, site);
    }
    return GeneratorInternal::document(page, site, context.document, alternates);
}

}  // namespace

// Making a formatter is the costly part of showing a date, so a caller with many entries should
// make one and pass it to the overloads that take it.
DateFormatter StaticSiteGenerator::displayDateFormatter(const LoomwrightSite& site) {
    return DateFormatter::longDate(site.locale, site.timezone);
}

// The key is folder and slug with one slash between and none around them: "tags" and "news" look
// for "tags/news". The slug is used as written, not in the encoded form links carry.
bool StaticSiteGenerator::CollectionPages::contains(std::string_view folder, std::string_view slug) const {
    std::string basePath;
    basePath.reserve(folder.size() + 1 + slug.size());
    basePath.append(folder).append("/").append(slug);
    return basePaths.contains(basePath);
}

// Without knowledge of the output, each author, topic and tag is linked and no address counts as
// moved.
std::string StaticSiteGenerator::entryPage(const SiteEntry& entry, const LoomwrightSite& site, Date now) {
    return pageAround(entryBody(entry, site, true), entry, site, now);
}

std::string StaticSiteGenerator::entryPage(const SiteEntry& entry, const LoomwrightSite& site,
                                           const DateFormatter& dates, Date now) {
    return pageAround(entryBody(entry, site, true, dates), entry, site, now);
}

// The same moved addresses go to the body and to the frame, so links in the text and in the header
// or footer lead to the same destinations.
std::string StaticSiteGenerator::entryPage(const SiteEntry& entry, const LoomwrightSite& site,
                                           const CollectionPages& collectionPages,
                                           const MovedAddresses& movedAddresses, Date now) {
    return pageAround(entryBody(entry, site, true, collectionPages, movedAddresses), entry, site, now, &movedAddresses);
}

// The path for a whole build: the date formatter, the record indexes, the translation groups and
// the shared document parts are all made once by the caller and only read here.
std::string StaticSiteGenerator::entryPage(const SiteEntry& entry, const LoomwrightSite& site,
                                           const DateFormatter& dates, const GeneratorInternal::GenerationContext& context) {
    return pageAround(bodyWithDate(entry, site, true, displayDate(entry.publishedAt, dates), &context.collectionPages,
                                   &context.movedAddresses, &context),
                      entry, site, context);
}

// For content rendered earlier. It must be this entry's HTML before moved links are followed, and
// the text behind the view has to last until the call returns.
std::string StaticSiteGenerator::entryPage(const SiteEntry& entry, const LoomwrightSite& site,
                                           const DateFormatter& dates, const GeneratorInternal::GenerationContext& context,
                                           std::string_view renderedContent) {
    return pageAround(bodyWithDate(entry, site, true, displayDate(entry.publishedAt, dates), &context.collectionPages,
                                   &context.movedAddresses, &context, &renderedContent),
                      entry, site, context);
}

GeneratorInternal::GenerationContext GeneratorInternal::makeGenerationContext(
    const LoomwrightSite& site, Date now, StaticSiteGenerator::CollectionPages collectionPages,
    StaticSiteGenerator::MovedAddresses movedAddresses) {
    GenerationContext context;
    // Kept as a pointer, like the entries in the translation groups below, so the context is valid
    // only as long as this site object.
    context.site = &site;
    context.now = now;
    context.collectionPages = std::move(collectionPages);
    context.movedAddresses = std::move(movedAddresses);
    // Has to follow the move of `movedAddresses` into the context: the parameter has been emptied
    // into it, and the shared links must see the full set.
    context.document = sharedDocumentParts(site, now, &context.movedAddresses);
    // Entries join their group in the site's order, which is the order the alternate links are
    // handed over in. Unset and empty group names are skipped, or unrelated entries would appear
    // as translations of each other.
    for (const SiteEntry& entry : site.entries)
        if (entry.translationGroupID && !entry.translationGroupID->empty())
            context.translationGroups[*entry.translationGroupID].push_back(&entry);
    context.authors = recordPositions(site.authors);
    context.topics = recordPositions(site.resolvedTopics());
    context.tags = recordPositions(site.resolvedTags());
    return context;
}

// The two nulls mean that each record is linked and links stay as written.
std::string StaticSiteGenerator::entryBody(const SiteEntry& entry, const LoomwrightSite& site, bool showsPageLabel) {
    return bodyWithDate(entry, site, showsPageLabel, displayDate(entry.publishedAt, site), nullptr, nullptr);
}

std::string StaticSiteGenerator::entryBody(const SiteEntry& entry, const LoomwrightSite& site, bool showsPageLabel,
                                           const DateFormatter& dates) {
    return bodyWithDate(entry, site, showsPageLabel, displayDate(entry.publishedAt, dates), nullptr, nullptr);
}

std::string StaticSiteGenerator::entryBody(const SiteEntry& entry, const LoomwrightSite& site, bool showsPageLabel,
                                           const CollectionPages& collectionPages,
                                           const MovedAddresses& movedAddresses) {
    return bodyWithDate(entry, site, showsPageLabel, displayDate(entry.publishedAt, site), &collectionPages,
                        &movedAddresses);
}

// `element` is the name of the surrounding tag and is written unescaped at both ends, so it must
// be a plain tag name such as "figcaption".
std::string StaticSiteGenerator::featureImageCredit(const SiteEntry& entry, std::string_view element) {
    // The sentence needs all four parts, two names and two addresses. With one missing there is no
    // credit at all rather than half of one.
    if (!entry.featureImageCredit || !entry.featureImageCreditURL || !entry.featureImageSourceName
        || !entry.featureImageSourceURL)
        return {};
    std::string credit = "<";
    credit.append(element);
    credit.append(" class=\"image-credit\">Photo by <a href=\"");
    // `safeLinkURL` is applied to the address before escaping, since escaping alone protects the
    // attribute but does not look at where a link leads.
    appendEscaped(credit, safeLinkURL(*entry.featureImageCreditURL));
    credit.append("\">");
    appendEscaped(credit, *entry.featureImageCredit);
    credit.append("</a> on <a href=\"");
    appendEscaped(credit, safeLinkURL(*entry.featureImageSourceURL));
    credit.append("\">");
    appendEscaped(credit, *entry.featureImageSourceName);
    credit.append("</a></");
    credit.append(element);
    credit.append(">");
    return credit;
}

std::string StaticSiteGenerator::displayDate(const std::optional<std::string>& text, const LoomwrightSite& site) {
    if (!text) return {};
    // Only a readable time stamp needs the formatter, which is the costly part.
    if (const auto date = ISO8601::parse(*text)) return displayDateFormatter(site).format(*date);
    // Text that is no time stamp is shown by its first ten characters: "Spring 2024 issue" becomes
    // "Spring 202".
    return std::string(prefixCharacters(*text, 10));
}

// Must treat missing and unreadable dates exactly as the overload above does, or a page's date
// would depend on which path made it.
std::string StaticSiteGenerator::displayDate(const std::optional<std::string>& text, const DateFormatter& dates) {
    if (!text) return {};
    if (const auto date = ISO8601::parse(*text)) return dates.format(*date);
    return std::string(prefixCharacters(*text, 10));
}

std::string StaticSiteGenerator::readingTime(const SiteEntry& entry, const LoomwrightSite& site) {
    // Rounds up by adding 199 before the division: 200 words give 399 / 200 = 1 minute and 201
    // give 400 / 200 = 2. No words give 0, which the minimum lifts to 1.
    const std::size_t minutes = std::max<std::size_t>(1, (wordCount(entry.plainText) + wordsPerMinute - 1) / wordsPerMinute);
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), minutes);
    // `to_chars` writes no terminating zero, so the end comes from the pointer it returns. Its 24
    // places are more than the 20 digits a 64-bit number can need.
    std::string text(digits.data(), written.ptr);
    text.push_back(' ');
    appendEscaped(text, site.themeText("readingTime"));
    return text;
}

// Without a context the authors, topics and tags are found by scanning the site.
std::string StaticSiteGenerator::entryStructuredData(const SiteEntry& entry, const LoomwrightSite& site) {
    return structuredData(entry, site, nullptr);
}

namespace {

std::string structuredData(const SiteEntry& entry, const LoomwrightSite& site, const GenerationContext* context) {
    using StaticSiteGenerator::absoluteURL;
    using StaticSiteGenerator::jsonScript;
    using StaticSiteGenerator::socialImageURL;
    // Used both as "url" and as the identifier of the main page, so the two cannot differ.
    const std::string canonical = canonicalAddress(entry, site);
    // The library turns a braced list of name and value pairs into an object. The headline is the
    // entry's own title, even when a separate search title is set.
    nlohmann::json data = {
        {"@context", "https://schema.org"},
        {"@type", entry.kind == SiteEntryKind::page ? "WebPage" : "BlogPosting"},
        {"headline", entry.title},
        {"description", pageDescription(entry)},
        {"url", canonical},
        {"mainEntityOfPage", {{"@type", "WebPage"}, {"@id", canonical}}},
        {"inLanguage", SiteLanguageSupport::languageCode(entry, site)},
        {"publisher", {{"@type", "Organization"}, {"name", site.title}, {"url", absoluteURL("/", site)}}},
    };
    // From here on a key is added only when there is something to say; an entry without authors
    // has no "author" key rather than an empty list.
    if (const auto authors = entryAuthors(entry, site, context); !authors.empty()) data["author"] = authorObjects(authors);
    // Topics come before tags, and a name that is both a topic and a tag appears twice.
    nlohmann::json keywords = nlohmann::json::array();
    for (const SiteTag* topic : entryTopics(entry, site, context)) keywords.push_back(topic->name);
    for (const SiteTag* tag : entryTags(entry, site, context)) keywords.push_back(tag->name);
    if (!keywords.empty()) data["keywords"] = std::move(keywords);
    // The time stamps go in as the entry stores them, not in the form readers see on the page.
    if (entry.publishedAt) data["datePublished"] = *entry.publishedAt;
    if (entry.updatedAt) data["dateModified"] = *entry.updatedAt;
    if (entry.featureImage) data["image"] = socialImageURL(*entry.featureImage, site);
    return jsonScript(data);
}

}  // namespace

}  // namespace loomwright
