/*
 * Builds home page markup for a site: the whole document for one language, plus the theme layouts
 * and the single cards, rows and sections they are made of. Both indexPage overloads end in
 * homePage, which either renders the page chosen as home or orders the posts, cuts them to the
 * site's limit and passes copies to the layout of the resolved theme. Layouts append to one
 * growing string through small helpers; plain text is escaped as it is added, while pieces that
 * are already markup go in unchanged. Post lists hold bare pointers, so the entries behind them
 * must outlive the lists.
 */
#include "core/generator/StaticSiteGenerator+HomeLayouts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include <unicode/ucol.h>

#include "core/content/SiteContentComposer.h"
#include "core/content/SiteLanguageSupport.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/generator/StaticSiteGenerator+HostingFiles.h"
#include "core/markdown/MarkdownRenderer.h"

namespace loomwright {

namespace {

using GeneratorInternal::appendEscaped;
using GeneratorInternal::cardSummary;
using GeneratorInternal::prefixCharacters;
using GeneratorInternal::recencyKey;
using GeneratorInternal::safeLinkURL;
using GeneratorInternal::safeSourceURL;
using PostList = std::vector<const SiteEntry*>;

// Finished markup, appended without escaping. The layouts below show it where the lead story or
// the rows would stand when they get no posts.
constexpr std::string_view emptyNote =
    "<div class=\"empty-note\"><h2>No published articles yet</h2><p>Published posts will appear here.</p></div>";
// Finished markup too, so headlineMetaLine must append it raw; escaping it would show the tags as
// text.
constexpr std::string_view metaSeparator = "<span aria-hidden=\"true\">\u00B7</span>";
// Applies only to a chosen home page with neither a meta description nor an excerpt, whose
// description is cut from its plain text.
constexpr std::size_t descriptionLength = 180;
constexpr std::size_t headlineLatestCount = 7;
constexpr std::size_t headlineSectionCount = 7;
// One more than headlineLatestCount, so the archive link appears only when the latest section
// leaves something out: 7 posts all fit, 8 leave one over. Change the two together.
constexpr std::size_t headlineArchiveThreshold = 8;
// Counts topic groups from the largest down. With 8 groups, the first 3 become full sections, the
// next 3 compact ones, and the last 2 are not shown.
constexpr std::size_t headlineTopicSections = 3;
constexpr std::size_t headlineCompactSections = 3;
constexpr std::size_t headlineCompactPosts = 5;
constexpr std::size_t shelfCards = 4;

// ---- Shared values ----------------------------------------------------------------------



std::string_view optionalText(const std::optional<std::string>& text) { return text ? std::string_view(*text) : ""; }

// The encoded route is escaped as well because it is written inside a quoted href attribute.
void appendRoute(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site) {
    appendEscaped(markup, StaticSiteGenerator::encodedRoute(entry, site));
}

// A slug such as news gives /topic/news/, starting at the root so that it works from any page
// depth. headlineHome puts the same address together itself, so a change of shape is needed in
// both places.
void appendTopicAddress(std::string& markup, const SiteTag& topic) {
    markup.append("/topic/");
    appendEscaped(markup, StaticSiteGenerator::encodedPath(topic.slug));
    markup.push_back('/');
}

// The feature image with its own alternative text (empty when it has none).
void appendImage(std::string& markup, const SiteEntry& entry) {
    // An entry without an image adds nothing, so callers can call this without a test of their
    // own.
    if (!entry.featureImage) return;
    markup.append("<img src=\"");
    // safeSourceURL gets the address as stored, and its result is escaped afterwards; the other
    // way round it would be judging entities instead of the real address.
    appendEscaped(markup, safeSourceURL(*entry.featureImage));
    markup.append("\" alt=\"");
    appendEscaped(markup, optionalText(entry.featureImageAlt));
    markup.append("\">");
}

// Only the text is escaped. Both tags are written raw, so they must be fixed markup or text
// escaped earlier. They need not be whole tags: callers also pass fragments that close an
// attribute left open by the line before.
void appendElement(std::string& markup, std::string_view openingTag, std::string_view text,
                   std::string_view closingTag) {
    markup.append(openingTag);
    appendEscaped(markup, text);
    markup.append(closingTag);
}

// Stores the addresses of the vector's elements, so the vector must stay alive and must not grow
// or be reordered while the list is in use.
void appendPosts(PostList& list, const std::vector<SiteEntry>& posts) {
    list.reserve(list.size() + posts.size());
    for (const SiteEntry& post : posts) list.push_back(&post);
}

// Greater publication text first; equal texts keep their given order.
PostList newestFirst(PostList posts) {
    // The stable sort is what keeps equal keys in their given order, so the same input gives the
    // same page on each build.
    std::stable_sort(posts.begin(), posts.end(), [](const SiteEntry* left, const SiteEntry* right) {
        return recencyKey(*left) > recencyKey(*right);
    });
    return posts;
}

// Featured entries first, each group newest first; equal keys keep their given order.
PostList featuredFirst(std::span<const SiteEntry* const> posts) {
    PostList ordered(posts.begin(), posts.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const SiteEntry* left, const SiteEntry* right) {
        // When just one of the two is featured, it goes first whatever its date: an old featured
        // post comes before a new plain one. Keys are compared only within the same group.
        if (left->featured != right->featured) return left->featured;
        return recencyKey(*left) > recencyKey(*right);
    });
    return ordered;
}

// For every topic of the site, in the site's order, the posts filed under it in the order
// given. One pass over the posts, so a big site costs no more than its identifiers.
std::vector<PostList> postsByTopic(const std::vector<SiteTag>& topics, std::span<const SiteEntry* const> posts) {
    // One slot per topic at the same index as in topics, left empty when no post matches. Callers
    // pair the two lists by index, so slots must not be dropped or moved here.
    std::vector<PostList> byTopic(topics.size());
    // The keys are views of the topics' own identifiers, so the map is valid only while topics is.
    // Each key holds a list of indexes, so two topics with the same identifier both receive the
    // post.
    std::unordered_map<std::string_view, std::vector<std::size_t>> topicsByID;
    for (std::size_t index = 0; index < topics.size(); ++index) topicsByID[topics[index].id].push_back(index);
    for (const SiteEntry* post : posts) {
        const std::vector<std::string>& ids = post->resolvedTopicIDs();
        for (auto id = ids.begin(); id != ids.end(); ++id) {
            // Searches only the identifiers before this one. For a, b, a the third entry finds the
            // first and is skipped, so the post is filed once under a.
            if (std::find(ids.begin(), id, *id) != id) continue;  // a post counts once per topic
            const auto found = topicsByID.find(*id);
            // An identifier that no topic of the site has is passed over, and the post can still
            // be filed under its others.
            if (found == topicsByID.end()) continue;
            for (const std::size_t topic : found->second) byTopic[topic].push_back(post);
        }
    }
    return byTopic;
}

// Null tells appendPostCard to use the built-in card; a missing theme, missing templates and an
// empty template all end there. Otherwise the pointer leads into the theme itself, so it must not
// be kept longer than the theme.
const std::string* feedItemTemplate(const LoomwrightSite& site) {
    const SiteCustomTheme* theme = site.activeCustomTheme();
    if (!theme || !theme->templates || theme->templates->feedItem.empty()) return nullptr;
    return &theme->templates->feedItem;
}

// ---- Cards ------------------------------------------------------------------------------

void appendLeadStory(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site, std::string_view date,
                     std::string_view readArticle) {
    // One link wraps the image and the copy, so the whole card can be clicked.
    markup.append("<article class=\"lead-story\"><a href=\"");
    appendRoute(markup, entry, site);
    markup.append("\">");
    appendImage(markup, entry);
    appendElement(markup, "<div class=\"lead-copy\"><p class=\"eyebrow\">", date, "</p>");
    appendElement(markup, "<h2>", entry.title, "</h2>");
    appendElement(markup, "<p>", cardSummary(entry, 220), "</p>");
    appendElement(markup, "<span>", readArticle, " \u2192</span></div></a>");
    // The credit comes as finished markup and goes after the closing link tag. HTML does not allow
    // a link inside a link, so a credit that held one would break the card if it were moved
    // inside.
    markup.append(StaticSiteGenerator::featureImageCredit(entry, "p"));
    markup.append("</article>");
}

// Fills a custom theme's card template. The text values are escaped before they are handed over,
// so the template receives them ready for use in markup.
void appendTemplateCard(std::string& markup, const std::string& cardTemplate, const SiteEntry& entry,
                        const LoomwrightSite& site, std::string_view date) {
    using StaticSiteGenerator::escape;
    const std::string title = escape(entry.title);
    const std::string url = escape(StaticSiteGenerator::encodedRoute(entry, site));
    const std::string excerpt = escape(cardSummary(entry, 220));
    const std::string escapedDate = escape(date);
    // The image value is a complete tag from appendImage, whose address and alternative text are
    // already escaped. Escaping it again would print the tag as text. It stays empty when the
    // entry has no image.
    std::string image;
    appendImage(image, entry);
    const std::string siteTitle = escape(site.title);
    // The names here are what a theme's template can refer to, so renaming one breaks existing
    // themes. The content value is deliberately blank text: a card offers the excerpt, not the
    // body.
    const std::array<GeneratorInternal::TemplateValue, 7> values{{
        {"entry.title", title},
        {"entry.url", url},
        {"entry.excerpt", excerpt},
        {"entry.date", escapedDate},
        {"entry.content", ""},
        {"entry.image", image},
        {"site.title", siteTitle},
    }};
    markup.append(GeneratorInternal::fillTemplate(cardTemplate, values));
}

void appendPostCard(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site, std::string_view date,
                    const std::string* cardTemplate) {
    // A template replaces the built-in card completely, so nothing below is added to it. Its
    // summary limit is also larger, 220 against 150.
    if (cardTemplate) {
        appendTemplateCard(markup, *cardTemplate, entry, site, date);
        return;
    }
    markup.append("<article class=\"post-card\">\n  <a class=\"card-link\" href=\"");
    appendRoute(markup, entry, site);
    markup.append("\">\n    ");
    appendImage(markup, entry);
    appendElement(markup, "\n    <div class=\"card-copy\"><p class=\"eyebrow\">", date, "</p>");
    appendElement(markup, "<h2>", entry.title, "</h2>");
    appendElement(markup, "<p>", cardSummary(entry, 150), "</p></div>\n  </a>\n  ");
    markup.append(StaticSiteGenerator::featureImageCredit(entry, "p"));
    markup.append("\n</article>");
}

void appendIssueRow(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site, std::string_view date) {
    markup.append("<article class=\"issue-row\"><a href=\"");
    appendRoute(markup, entry, site);
    markup.append("\">");
    appendImage(markup, entry);
    appendElement(markup, "<div><p class=\"eyebrow\">", date, "</p>");
    // The title is an h3 because issuesHome places the rows under an h2 of its own.
    appendElement(markup, "<h3>", entry.title, "</h3>");
    appendElement(markup, "<p>", cardSummary(entry, 180), "</p></div><span aria-hidden=\"true\">\u2192</span></a>");
    markup.append(StaticSiteGenerator::featureImageCredit(entry, "p"));
    markup.append("</article>");
}

void appendResearchRow(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site,
                       std::string_view date) {
    markup.append("<article class=\"research-row\"><a href=\"");
    appendRoute(markup, entry, site);
    // The opening fragment starts by closing the href that appendRoute has just filled, so these
    // lines cannot be reordered.
    appendElement(markup, "\"><div><p class=\"eyebrow\">", date, "</p>");
    appendElement(markup, "<h2>", entry.title, "</h2>");
    appendElement(markup, "<p>", cardSummary(entry, 220), "</p></div>");
    // The image follows the copy here, unlike in the other cards, so the text comes first in
    // reading order.
    appendImage(markup, entry);
    markup.append("</a>");
    markup.append(StaticSiteGenerator::featureImageCredit(entry, "p"));
    markup.append("</article>");
}

// ---- Headline ---------------------------------------------------------------------------

// Topic names in the order a file browser shows them: letter case ignored, runs of digits
// compared by value ("Topic 2" before "Topic 10"). The site's locale decides, never the
// machine's, so a build reads the same everywhere.
class TopicNameOrder {
public:
    // Opens the collator once for the lifetime of the object. If that fails the object is still
    // usable, and isBefore compares the plain text.
    explicit TopicNameOrder(const std::string& locale) : collator_(open(locale.c_str()), ucol_close) {
        if (!collator_) return;
        UErrorCode status = U_ZERO_ERROR;
        // Makes digit runs count as numbers; without it "Topic 10" would sort before "Topic 2",
        // since 1 is less than 2.
        ucol_setAttribute(collator_.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        // Secondary strength drops differences of case but keeps those of accents: "News" and
        // "news" are equal, "resume" and "résumé" are not.
        ucol_setStrength(collator_.get(), UCOL_SECONDARY);
    }

    bool isBefore(std::string_view left, std::string_view right) const {
        // The fallback compares bytes, so capitals come before small letters and digits are no
        // longer read as numbers.
        if (!collator_) return left < right;
        UErrorCode status = U_ZERO_ERROR;
        // Takes UTF-8 directly with explicit lengths, so the views need no terminating zero and no
        // conversion to UTF-16.
        const UCollationResult result =
            ucol_strcollUTF8(collator_.get(), left.data(), static_cast<int32_t>(left.size()), right.data(),
                             static_cast<int32_t>(right.size()), &status);
        if (U_FAILURE(status)) return left < right;
        // Equal names answer false in both directions, as a sort's comparison must. The stable
        // sort then leaves them in the site's topic order.
        return result == UCOL_LESS;
    }

private:
    // ICU answers a locale it has no data for with the machine's default locale.
    static UCollator* open(const char* locale) {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(locale, &status);
        // The default-locale result is a warning, which U_SUCCESS accepts, so it has to be tested
        // by name. Without that test the order of topics could differ from one machine to another.
        if (U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING) return collator;
        // The collator that was opened for the machine's locale is of no use here and must be
        // closed before another is opened, or it would leak.
        if (collator) ucol_close(collator);
        status = U_ZERO_ERROR;
        // An empty name asks ICU for its root collation, which does not depend on the machine; a
        // null name would ask for the default locale instead.
        collator = ucol_open("", &status);
        return U_SUCCESS(status) ? collator : nullptr;
    }

    // Owns the collator and closes it with ucol_close. A null pointer is never passed to the
    // deleter, so a failed open needs no special handling.
    std::unique_ptr<UCollator, decltype(&ucol_close)> collator_;
};

// The topic pointer refers to an element of the site's topic list, so a group must not outlive the
// site or a change to that list.
struct TopicGroup {
    const SiteTag* topic = nullptr;
    PostList posts;
};

// Topics with posts, most posts first, equal counts by name.
std::vector<TopicGroup> headlineGroups(const LoomwrightSite& site, const PostList& posts) {
    const std::vector<SiteTag>& topics = site.resolvedTopics();
    // Keeps the order of the posts given, so when they arrive newest first, as from headlineHome,
    // each group is newest first as well.
    std::vector<PostList> byTopic = postsByTopic(topics, posts);
    std::vector<TopicGroup> groups;
    for (std::size_t index = 0; index < topics.size(); ++index)
        if (!byTopic[index].empty()) groups.push_back({&topics[index], std::move(byTopic[index])});
    // Created once for the whole sort, because opening a collator for each comparison would be far
    // more costly than comparing.
    const TopicNameOrder names(site.locale);
    std::stable_sort(groups.begin(), groups.end(), [&](const TopicGroup& left, const TopicGroup& right) {
        // Groups of 5, 9 and 5 posts come out as 9, 5, 5, and only the two fives are compared by
        // name.
        if (left.posts.size() != right.posts.size()) return left.posts.size() > right.posts.size();
        return names.isBefore(left.topic->name, right.topic->name);
    });
    return groups;
}

// Returns markup with the names and the date already escaped, so the caller appends it raw. Either
// part may be missing: the separator appears only when there is text on both sides of it.
std::string headlineMetaLine(const SiteEntry& entry, const LoomwrightSite& site, std::string_view date) {
    std::string line;
    bool hasAuthors = false;
    if (!entry.authorIDs.empty()) {
        // Walks the site's authors rather than the entry's identifiers, so names appear in the
        // site's order, and an identifier with no matching author adds nothing.
        for (const SiteAuthor& author : site.authors) {
            if (std::find(entry.authorIDs.begin(), entry.authorIDs.end(), author.id) == entry.authorIDs.end()) continue;
            // A flag is used instead of testing whether the line is empty, so an author with an
            // empty name still counts as the one before.
            if (hasAuthors) line.append(", ");
            appendEscaped(line, author.name);
            hasAuthors = true;
        }
    }
    // Leaves before the separator is added, so a line without a date does not end in a stray dot.
    if (date.empty()) return line;
    if (!line.empty()) line.append(metaSeparator);
    appendEscaped(line, date);
    return line;
}

void appendHeadlineCard(std::string& markup, const SiteEntry& entry, bool isLead, const LoomwrightSite& site,
                        std::string_view date) {
    // The class words add up: a featured lead card without an image gets "headline-card lead
    // featured no-image". Each added word brings its own leading space.
    markup.append("<article class=\"headline-card");
    if (isLead) markup.append(" lead");
    if (entry.featured) markup.append(" featured");
    if (!entry.featureImage) markup.append(" no-image");
    markup.append("\"><a href=\"");
    appendRoute(markup, entry, site);
    markup.append("\">");
    if (entry.featureImage) {
        markup.append("<figure><img src=\"");
        appendEscaped(markup, safeSourceURL(*entry.featureImage));
        markup.append("\" alt=\"");
        // Falls back to the title when no alternative text is set, where appendImage would leave
        // it empty. A text that is set but empty stays empty.
        appendEscaped(markup, entry.featureImageAlt ? std::string_view(*entry.featureImageAlt) : entry.title);
        markup.append("\"></figure>");
    }
    appendElement(markup, "<div class=\"headline-card-copy\"><h3>", entry.title, "</h3>");
    // Only the lead card carries a summary; the others show the title and the meta line.
    if (isLead) appendElement(markup, "<p>", cardSummary(entry, 260), "</p>");
    markup.append("<small>");
    // Appended without escaping because headlineMetaLine has already escaped its parts and added a
    // separator in markup.
    markup.append(headlineMetaLine(entry, site, date));
    markup.append("</small></div></a></article>");
}

void appendHeadlineSection(std::string& markup, std::string_view title, std::optional<std::string_view> href,
                           std::span<const SiteEntry* const> posts, const LoomwrightSite& site,
                           const DateFormatter& dates, std::string_view showMore) {
    markup.append("<section class=\"headline-section\"><h2>");
    // Without an address the title is plain text, and the footer link further down is left out as
    // well.
    if (href) {
        // appendElement escapes one text per call, so the link takes two: the first writes the
        // address, the second writes the title with no opening tag.
        appendElement(markup, "<a href=\"", safeLinkURL(*href), "\">");
        appendElement(markup, "", title, "</a>");
    } else {
        appendEscaped(markup, title);
    }
    markup.append("</h2><div class=\"headline-grid\">");
    // Shows all the posts it is given, the first as the lead card. Any limit has to be applied by
    // the caller, as headlineHome does with firstPosts.
    for (std::size_t index = 0; index < posts.size(); ++index)
        appendHeadlineCard(markup, *posts[index], index == 0, site,
                           StaticSiteGenerator::displayDate(posts[index]->publishedAt, dates));
    markup.append("</div>");
    if (href) {
        appendElement(markup, "<footer><a href=\"", safeLinkURL(*href), "\">");
        appendElement(markup, "", showMore, " \u2192</a></footer>");
    }
    markup.append("</section>");
}

void appendCompactSection(std::string& markup, const TopicGroup& group, const LoomwrightSite& site,
                          std::string_view more) {
    // Built once and used for both links. appendTopicAddress has escaped it already, so it is
    // appended raw below.
    std::string address;
    appendTopicAddress(address, *group.topic);
    markup.append("<section class=\"headline-minimal\"><header><h2><a href=\"");
    markup.append(address);
    appendElement(markup, "\">", group.topic->name, "</a></h2><a href=\"");
    markup.append(address);
    appendElement(markup, "\">", more, " \u2192</a></header><div>");
    // Keeps the loop within the list: a topic with 12 posts shows 5, one with 3 shows all 3.
    const std::size_t count = std::min(group.posts.size(), headlineCompactPosts);
    for (std::size_t index = 0; index < count; ++index) {
        markup.append("<article><a href=\"");
        appendRoute(markup, *group.posts[index], site);
        appendElement(markup, "\">", group.posts[index]->title, "</a></article>");
    }
    markup.append("</div></section>");
}

// Returns a view into the list without copying, shortened when the list has fewer than count
// posts. The list must outlive the view, so do not pass a temporary and keep the result.
std::span<const SiteEntry* const> firstPosts(const PostList& posts, std::size_t count) {
    return std::span<const SiteEntry* const>(posts.data(), std::min(posts.size(), count));
}

// ---- Collections ------------------------------------------------------------------------

void appendTopicShelf(std::string& markup, const SiteTag& topic, const PostList& posts, const LoomwrightSite& site,
                      const DateFormatter& dates, std::string_view topicWord, std::string_view viewAll,
                      const std::string* cardTemplate) {
    appendElement(markup, "<section class=\"topic-shelf\">\n  <div class=\"section-heading\"><div><p class=\"eyebrow\">",
                  topicWord, "</p>");
    appendElement(markup, "<h2>", topic.name, "</h2></div><a href=\"");
    appendTopicAddress(markup, topic);
    appendElement(markup, "\">", viewAll, "</a></div>\n  <div class=\"shelf-grid\">");
    // A topic with 9 posts shows its first 4 here, and the heading's link leads to the topic's own
    // page.
    for (const SiteEntry* post : firstPosts(posts, shelfCards))
        appendPostCard(markup, *post, site, StaticSiteGenerator::displayDate(post->publishedAt, dates), cardTemplate);
    markup.append("</div>\n</section>");
}

// ---- Home page --------------------------------------------------------------------------

const SiteEntry* chosenHomePage(const LoomwrightSite& site, std::span<const SiteEntry* const> pages) {
    // Null both when no page is chosen and when the chosen identifier is not among the pages
    // given. In either case homePage goes on to the theme's post layout.
    if (!site.homepagePageID) return nullptr;
    const auto page = std::find_if(pages.begin(), pages.end(),
                                   [&](const SiteEntry* entry) { return entry->id == *site.homepagePageID; });
    return page == pages.end() ? nullptr : *page;
}

std::string homePageDescription(const SiteEntry& page) {
    // A meta description that is set wins even if it is empty; the excerpt is tried only when
    // there is none at all.
    if (page.metaDescription) return *page.metaDescription;
    if (!page.excerpt.empty()) return page.excerpt;
    return std::string(prefixCharacters(page.plainText, descriptionLength));
}

std::string homeLayout(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    using namespace StaticSiteGenerator;
    // Has no default case, so compilers that check switches over enumerations can point out a
    // theme that was added without a layout. An unmatched value gives an empty string, which
    // homePage leaves out.
    switch (site.resolvedTheme()) {
        case SiteTheme::alto: return altoHome(site, posts);
        case SiteTheme::collections: return collectionsHome(site, posts);
        case SiteTheme::headline: return headlineHome(site, posts);
        case SiteTheme::issues: return issuesHome(site, posts);
        case SiteTheme::journal: return journalHome(site, posts);
        case SiteTheme::research: return researchHome(site, posts);
    }
    return {};
}

// The shared sections of the placement, their links to moved addresses leading on as
// `movedAddresses` says (all as written when it is null).
void appendGlobalSection(std::string& body, SiteGlobalSectionPlacement placement, const LoomwrightSite& site,
                         const StaticSiteGenerator::MovedAddresses* movedAddresses) {
    const std::string markdown = SiteContentComposer::homepageMarkdown(placement, site).markdown;
    // Leaves before anything is written, so a placement without text adds no empty section and no
    // line break.
    if (markdown.empty()) return;
    if (!body.empty()) body.push_back('\n');
    body.append("<section class=\"global-section content\">");
    const std::string html = MarkdownRenderer::html(markdown);
    // Stays unset when there is no list of moved addresses, and may also come back unset from
    // followingLinks. The rendered markup is then used as it is.
    const std::optional<std::string> followed = movedAddresses ? movedAddresses->followingLinks(html) : std::nullopt;
    body.append(followed ? *followed : html);
    body.append("</section>");
}

// The home page of `indexPage`; a chosen home page links the collections of
// `collectionPages`, or every one when it is null. The page's links to moved addresses (in
// the chosen page, the shared sections, the navigation, the announcement and the footer)
// lead on as `movedAddresses` says, or stay as written when it is null. The layouts link
// only topics their own posts carry, and those have pages wherever the posts are listed.
std::string homePage(const LoomwrightSite& site, std::span<const SiteEntry* const> posts,
                     std::span<const SiteEntry* const> pages, std::string_view languageCode,
                     const StaticSiteGenerator::CollectionPages* collectionPages,
                     const StaticSiteGenerator::MovedAddresses* movedAddresses, Date now) {
    using namespace StaticSiteGenerator;
    // Compares with the normalized form of the site's locale, so languageCode must be given in
    // that form too. A match puts the page at the root; another language, say fr, gets the path
    // /fr/ and the prefix "../" because it lies one folder down.
    const bool inSiteRoot = languageCode == SiteLanguageSupport::normalizedCode(site.locale);
    const std::string sitePath = inSiteRoot ? std::string("/") : "/" + std::string(languageCode) + "/";
    PageDocument page{
        .canonical = absoluteURL(sitePath, site),
        .rootPrefix = inSiteRoot ? "./" : "../",
        .socialType = "website",
        .languageCode = std::string(languageCode),
    };

    // A chosen page returns from inside this block, so neither the theme's layout nor the
    // appendGlobalSection calls below run for it.
    if (const SiteEntry* home = chosenHomePage(site, pages)) {
        page.title = home->metaTitle ? *home->metaTitle : home->title;
        page.description = homePageDescription(*home);
        // The longer call needs both objects, so both pointers are tested before they are
        // followed. The two indexPage overloads pass either both or neither.
        page.body = collectionPages && movedAddresses ? entryBody(*home, site, false, *collectionPages, *movedAddresses)
                                                      : entryBody(*home, site, false);
        page.socialImage = home->featureImage;
        return GeneratorInternal::document(page, site, now, movedAddresses);
    }

    // Ordering has to come before the cut. With a limit of 3 and posts A, B, C, D from new to old,
    // where only D is featured, the page gets D, A, B; cutting first would lose D.
    const PostList ordered = featuredFirst(posts);
    const auto limit = static_cast<std::size_t>(site.resolvedHomepageEntryLimit());
    // The layouts take a vector of entries, not pointers, so the chosen posts are copied. Copying
    // after the cut keeps the cost down to the posts that are shown.
    std::vector<SiteEntry> homePosts;
    homePosts.reserve(std::min(ordered.size(), limit));
    for (const SiteEntry* post : firstPosts(ordered, limit)) homePosts.push_back(*post);

    std::string body;
    appendGlobalSection(body, SiteGlobalSectionPlacement::homepageTop, site, movedAddresses);
    // An empty layout adds neither text nor a line break, so the two shared sections around it are
    // joined by a single break.
    if (const std::string layout = homeLayout(site, homePosts); !layout.empty()) {
        if (!body.empty()) body.push_back('\n');
        body.append(layout);
    }
    appendGlobalSection(body, SiteGlobalSectionPlacement::homepageBottom, site, movedAddresses);

    page.title = site.title;
    page.description = site.description;
    page.body = std::move(body);
    // The social image comes from the first post in the featured-first order, even in a layout
    // that sorts the posts again. It stays unset if that post has no image.
    if (!homePosts.empty()) page.socialImage = homePosts.front().featureImage;
    return GeneratorInternal::document(page, site, now, movedAddresses);
}

}  // namespace

// ---- Public operations ------------------------------------------------------------------

std::string StaticSiteGenerator::indexPage(const LoomwrightSite& site, const std::vector<SiteEntry>& posts,
                                           const std::vector<SiteEntry>& pages, std::string_view languageCode,
                                           Date now) {
    // The two null pointers make homePage leave links as written and use the short form of
    // entryBody.
    return homePage(site, GeneratorInternal::pointersTo(posts), GeneratorInternal::pointersTo(pages), languageCode,
                    nullptr, nullptr, now);
}

std::string StaticSiteGenerator::indexPage(const LoomwrightSite& site, std::span<const SiteEntry* const> posts,
                                           std::span<const SiteEntry* const> pages, std::string_view languageCode,
                                           const CollectionPages& collectionPages,
                                           const MovedAddresses& movedAddresses, Date now) {
    // Both arguments are references, so the pointers made here are never null and homePage takes
    // the path that knows the site's collections and moved addresses.
    return homePage(site, posts, pages, languageCode, &collectionPages, &movedAddresses, now);
}

std::string StaticSiteGenerator::siteIntro(const LoomwrightSite& site, std::string_view eyebrow) {
    std::string markup;
    // The title is counted twice because it can appear twice, as the logo's alternative text and
    // as the heading. This is only an estimate; the string still grows if escaping makes it
    // longer.
    markup.reserve(256 + site.title.size() * 2 + site.description.size());
    markup.append("<header class=\"hero\">\n  ");
    if (site.logoURL) {
        markup.append("<img class=\"site-logo\" src=\"");
        appendEscaped(markup, safeSourceURL(*site.logoURL));
        appendElement(markup, "\" alt=\"", site.title, "\">");
    }
    appendElement(markup, "\n  <p class=\"eyebrow\">", eyebrow, "</p>");
    appendElement(markup, "<h1>", site.title, "</h1>");
    appendElement(markup, "<p class=\"lede\">", site.description, "</p>\n</header>");
    return markup;
}

// Draws a single card and has the date formatted from the site's settings. The home layouts call
// the append helper instead, with one formatter shared by all their dates.
std::string StaticSiteGenerator::leadStory(const SiteEntry& entry, const LoomwrightSite& site) {
    std::string markup;
    appendLeadStory(markup, entry, site, displayDate(entry.publishedAt, site), site.themeText("readArticle"));
    return markup;
}

std::string StaticSiteGenerator::postCard(const SiteEntry& entry, const LoomwrightSite& site) {
    std::string markup;
    appendPostCard(markup, entry, site, displayDate(entry.publishedAt, site), feedItemTemplate(site));
    return markup;
}

// For callers that draw many cards: they make the formatter once and pass it in, rather than going
// through the site for each date.
std::string StaticSiteGenerator::postCard(const SiteEntry& entry, const LoomwrightSite& site,
                                          const DateFormatter& dates) {
    std::string markup;
    appendPostCard(markup, entry, site, displayDate(entry.publishedAt, dates), feedItemTemplate(site));
    return markup;
}

// The first post becomes the lead story, so the caller's order decides which one leads; homePage
// passes featured posts first. Shelves for topics with posts follow, or a plain grid when there
// are none.
std::string StaticSiteGenerator::collectionsHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    const DateFormatter dates = displayDateFormatter(site);
    const std::string latest = site.themeText("latest");
    const std::string* cardTemplate = feedItemTemplate(site);

    std::string markup = siteIntro(site, site.themeText("publication"));
    markup.reserve(markup.size() + 1024 + posts.size() * 1024);
    appendElement(markup,
                  "\n<main class=\"collections-home\"><section class=\"latest-section\"><div class=\"section-heading\">"
                  "<p class=\"eyebrow\">",
                  latest, "</p></div>");
    if (posts.empty())
        markup.append(emptyNote);
    else
        appendLeadStory(markup, posts.front(), site, displayDate(posts.front().publishedAt, dates),
                        site.themeText("readArticle"));
    markup.append("</section>");

    PostList given;
    // The lead post is included, so it can appear again on the shelves of its topics.
    appendPosts(given, posts);
    const std::vector<SiteTag>& topics = site.resolvedTopics();
    const std::vector<PostList> byTopic = postsByTopic(topics, given);
    const std::string topicWord = site.themeText("topic");
    const std::string viewAll = site.themeText("viewAll");
    bool hasShelf = false;
    for (std::size_t index = 0; index < topics.size(); ++index) {
        if (byTopic[index].empty()) continue;
        // The break goes in front of each shelf but the first. The index cannot tell which is
        // first, since topics without posts are skipped.
        if (hasShelf) markup.push_back('\n');
        appendTopicShelf(markup, topics[index], byTopic[index], site, dates, topicWord, viewAll, cardTemplate);
        hasShelf = true;
    }
    if (!hasShelf) {
        appendElement(markup, "<section class=\"topic-shelf\"><div class=\"section-heading\"><h2>", latest,
                      "</h2></div><div class=\"shelf-grid\">");
        // Starts at 1 because post 0 is already the lead story above. With no posts or one, the
        // loop does not run and the grid stays empty. The shelf limit does not apply here.
        for (std::size_t index = 1; index < posts.size(); ++index)
            appendPostCard(markup, posts[index], site, displayDate(posts[index].publishedAt, dates), cardTemplate);
        markup.append("</div></section>");
    }
    markup.append("</main>");
    return markup;
}

// Lays the posts out by date and then by topic: a latest section, full sections for the largest
// topics, and a compact grid for those that follow.
std::string StaticSiteGenerator::headlineHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    if (posts.empty()) return "<main class=\"headline-home\">" + std::string(emptyNote) + "</main>";
    const DateFormatter dates = displayDateFormatter(site);
    const std::string showMore = site.themeText("showMore");
    PostList given;
    appendPosts(given, posts);
    // homePage passes featured posts first, so they are sorted again by date alone. Here being
    // featured affects only a card's class, not its place. The topic groups below rely on this
    // order too.
    const PostList sorted = newestFirst(std::move(given));
    const std::vector<TopicGroup> groups = headlineGroups(site, sorted);

    std::string markup;
    markup.reserve(1024 + posts.size() * 1536);
    markup.append("<main class=\"headline-home\">\n  ");
    // Decided from the posts given, which homePage has already cut to the site's limit, and not
    // from the total number of published posts.
    const std::optional<std::string_view> archive =
        sorted.size() >= headlineArchiveThreshold ? std::optional<std::string_view>("/archive/") : std::nullopt;
    appendHeadlineSection(markup, site.themeText("latest"), archive, firstPosts(sorted, headlineLatestCount), site,
                          dates, showMore);
    markup.append("\n  ");
    // The smaller of the two counts bounds the loop, so a site with two topic groups gets two
    // sections. The temporary address built in the call lives until the call returns, which is
    // long enough for the view that refers to it.
    for (std::size_t index = 0; index < std::min(groups.size(), headlineTopicSections); ++index) {
        if (index > 0) markup.push_back('\n');
        appendHeadlineSection(markup, groups[index].topic->name,
                              "/topic/" + StaticSiteGenerator::encodedPath(groups[index].topic->slug) + "/",
                              firstPosts(groups[index].posts, headlineSectionCount), site, dates, showMore);
    }
    markup.append("\n  ");
    // The grid's wrapper is written only if there is a fourth group, so it is never left empty.
    if (groups.size() > headlineTopicSections) {
        const std::string more = site.themeText("more");
        // With 5 groups the loop takes indexes 3 and 4; with 10 it takes 3, 4 and 5 and stops.
        const std::size_t end = std::min(groups.size(), headlineTopicSections + headlineCompactSections);
        markup.append("<div class=\"headline-minimal-grid\">");
        for (std::size_t index = headlineTopicSections; index < end; ++index) {
            if (index > headlineTopicSections) markup.push_back('\n');
            appendCompactSection(markup, groups[index], site, more);
        }
        markup.append("</div>");
    }
    markup.append("\n</main>");
    return markup;
}

// Keeps the posts in the order given and shows them all, without the sorting and the limits of
// headlineHome. The first one becomes the lead card.
std::string StaticSiteGenerator::headlineSection(std::string_view title, std::optional<std::string_view> href,
                                                 const std::vector<SiteEntry>& posts, const LoomwrightSite& site) {
    PostList given;
    appendPosts(given, posts);
    std::string markup;
    appendHeadlineSection(markup, title, href, given, site, displayDateFormatter(site), site.themeText("showMore"));
    return markup;
}

std::string StaticSiteGenerator::headlineCard(const SiteEntry& entry, bool isLead, const LoomwrightSite& site) {
    std::string markup;
    appendHeadlineCard(markup, entry, isLead, site, displayDate(entry.publishedAt, site));
    return markup;
}

// Shows the first post as the latest issue and the others as rows below it, in the order given.
std::string StaticSiteGenerator::issuesHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    const DateFormatter dates = displayDateFormatter(site);
    std::string markup = siteIntro(site, site.themeText("publication"));
    markup.reserve(markup.size() + 1024 + posts.size() * 768);
    appendElement(markup,
                  "\n<main class=\"issues-home\">\n  <section><div class=\"section-heading\"><p class=\"eyebrow\">",
                  site.themeText("latestIssue"), "</p></div>");
    if (posts.empty())
        markup.append(emptyNote);
    else
        appendLeadStory(markup, posts.front(), site, displayDate(posts.front().publishedAt, dates),
                        site.themeText("readArticle"));
    appendElement(markup, "</section>\n  <section class=\"issue-archive\"><div class=\"section-heading\"><h2>",
                  site.themeText("moreIssues"), "</h2></div>");
    // The first post is shown above, so one post leaves the archive as empty as none does. From
    // two posts on, the rows take the place of this note.
    if (posts.size() <= 1)
        appendElement(markup, "<p class=\"empty-note\">", site.themeText("archiveEmpty"), "</p>");
    // Starts at 1 to leave out the lead, which is also why the line break is added only from index
    // 2 on.
    for (std::size_t index = 1; index < posts.size(); ++index) {
        if (index > 1) markup.push_back('\n');
        appendIssueRow(markup, posts[index], site, displayDate(posts[index].publishedAt, dates));
    }
    markup.append("</section>\n</main>");
    return markup;
}

std::string StaticSiteGenerator::issueRow(const SiteEntry& entry, const LoomwrightSite& site) {
    std::string markup;
    appendIssueRow(markup, entry, site, displayDate(entry.publishedAt, site));
    return markup;
}

// Has no lead story, so the rows start with post 0 and each post is drawn the same way.
std::string StaticSiteGenerator::researchHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    const DateFormatter dates = displayDateFormatter(site);
    std::string markup = siteIntro(site, site.themeText("publication"));
    markup.reserve(markup.size() + 512 + posts.size() * 768);
    appendElement(markup, "\n<main class=\"research-home\"><div class=\"section-heading\"><h2>",
                  site.themeText("latestArticles"), "</h2></div>");
    // Needs no else branch, since the loop below does nothing for an empty list.
    if (posts.empty()) markup.append(emptyNote);
    for (std::size_t index = 0; index < posts.size(); ++index) {
        if (index > 0) markup.push_back('\n');
        appendResearchRow(markup, posts[index], site, displayDate(posts[index].publishedAt, dates));
    }
    markup.append("</main>");
    return markup;
}

std::string StaticSiteGenerator::researchRow(const SiteEntry& entry, const LoomwrightSite& site) {
    std::string markup;
    appendResearchRow(markup, entry, site, displayDate(entry.publishedAt, site));
    return markup;
}

}  // namespace loomwright
