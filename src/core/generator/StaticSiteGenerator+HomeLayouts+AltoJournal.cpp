/*
 * Builds the HTML of two home layouts, Alto and Journal, and of a single post in each. Small
 * helpers append to one string in document order, so a tag opened by one call is often closed by a
 * later one. Text from the site goes through escaping, while tags, counts and the already escaped
 * reading time are appended raw. The home methods make the date formatter once and hand finished
 * dates to the helpers; the single-post methods give the same article markup but prepare
 * everything per call. Alto sorts the posts itself, whereas Journal takes them in the order given.
 */
#include "core/generator/StaticSiteGenerator+HomeLayouts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <limits>
#include <unordered_map>

#include "core/generator/GeneratorInternal.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/generator/StaticSiteGenerator+EntryPages.h"

namespace loomwright {

namespace {

using GeneratorInternal::appendEscaped;
using GeneratorInternal::cardSummary;
using GeneratorInternal::prefixCharacters;
using GeneratorInternal::recencyKey;
using GeneratorInternal::safeSourceURL;
using PostList = std::vector<const SiteEntry*>;

// Markup rather than text, so it must be appended raw; escaping would show the tag to readers. The
// aria-hidden attribute keeps screen readers from announcing the dot.
constexpr std::string_view metaSeparator = "<span aria-hidden=\"true\">\u00B7</span>";
// Caps only the featured section: posts beyond it still appear in the feed, which lists every
// post.
constexpr std::size_t altoFeatureCards = 10;
constexpr std::size_t journalFeaturedCards = 5;

// The class name is appended without escaping, so pass only fixed text, as both home methods do.
std::string emptyHome(std::string_view mainClass) {
    std::string markup = "<main class=\"";
    markup.append(mainClass);
    markup.append("\"><div class=\"empty-note\"><h2>No published articles yet</h2>"
                  "<p>Published posts will appear here.</p></div></main>");
    return markup;
}



// Writes just the attribute value; the caller opens the quote before and closes it after.
void appendRoute(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site) {
    appendEscaped(markup, StaticSiteGenerator::encodedRoute(entry, site));
}

// Only the middle argument is escaped, so site data belongs there and never in the tags. The tags
// need not match: callers pass an empty one, or one ending in a separator, to chain several texts
// inside one element.
void appendElement(std::string& markup, std::string_view openingTag, std::string_view text,
                   std::string_view closingTag) {
    markup.append(openingTag);
    appendEscaped(markup, text);
    markup.append(closingTag);
}

// The start tag of the link to the topic's page.
void appendTopicLinkStart(std::string& markup, const SiteTag& topic) {
    markup.append("<a href=\"/topic/");
    appendEscaped(markup, StaticSiteGenerator::encodedPath(topic.slug));
    markup.append("/\">");
}

// ---- Alto -------------------------------------------------------------------------------

// Finds an entry's Alto topic: the first of the site's topics, in the site's order, that
// the entry is filed under. Built once per layout, so each entry costs only its own
// identifiers.
class AltoTopics {
public:
    explicit AltoTopics(const LoomwrightSite& site) : topics_(site.resolvedTopics()) {
        // try_emplace keeps the position already stored, so if two topics share an id the earlier
        // one wins.
        for (std::size_t index = 0; index < topics_.size(); ++index) positions_.try_emplace(topics_[index].id, index);
    }

    // Takes the smallest position among the entry's identifiers, so their order in the entry does
    // not matter. With site topics a, b, c and an entry filed under c then b, the positions are 2
    // and 1, and b is returned. Identifiers the site does not have are passed over.
    const SiteTag* topic(const SiteEntry& entry) const {
        std::size_t first = std::numeric_limits<std::size_t>::max();
        for (const std::string& id : entry.resolvedTopicIDs())
            if (const auto found = positions_.find(id); found != positions_.end()) first = std::min(first, found->second);
        // When nothing matched, first still holds the largest size_t, which fails this test and
        // gives null. Callers then leave the topic out.
        return first < topics_.size() ? &topics_[first] : nullptr;
    }

private:
    // A reference, not a copy: the keys of positions_ and the pointers that topic returns also
    // lead into this vector, so the site must outlive them and its topics must stay unchanged.
    const std::vector<SiteTag>& topics_;
    std::unordered_map<std::string_view, std::size_t> positions_;
};

// The feature image; without an alternative text of its own the title describes it.
void appendAltoImage(std::string& markup, const SiteEntry& entry) {
    if (!entry.featureImage) return;
    markup.append("<img src=\"");
    appendEscaped(markup, safeSourceURL(*entry.featureImage));
    markup.append("\" alt=\"");
    // Only an absent alternative text falls back to the title; one that is present but empty stays
    // empty.
    appendEscaped(markup, entry.featureImageAlt ? std::string_view(*entry.featureImageAlt) : entry.title);
    markup.append("\">");
}

// The whole card is one link, so the topic is a plain span: HTML does not allow a link inside
// another.
void appendAltoFeature(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site, const SiteTag* topic,
                       std::string_view date) {
    markup.append("<article class=\"alto-feature\"><a href=\"");
    appendRoute(markup, entry, site);
    // The figure is written even without an image, because it also holds the topic label.
    markup.append("\"><figure>");
    appendAltoImage(markup, entry);
    if (topic) appendElement(markup, "<span>", topic->name, "</span>");
    appendElement(markup, "</figure><h2>", entry.title, "</h2>");
    appendElement(markup, "<small>", date, "</small></a></article>");
}

// Only the title is wrapped in the post's link, which leaves the topic free to have a link of its
// own.
void appendAltoPost(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site, const SiteTag* topic,
                    std::string_view date) {
    markup.append("<article class=\"alto-post\">");
    if (entry.featureImage) {
        markup.append("<figure>");
        appendAltoImage(markup, entry);
        markup.append("</figure>");
    }
    markup.append("<header><p class=\"alto-meta\">");
    appendEscaped(markup, date);
    const std::string readingTime = StaticSiteGenerator::readingTime(entry, site);
    if (!readingTime.empty()) {
        // A separator is written only when something stands before it. With no date, a reading
        // time of "3 min read" and the topic Travel, the line has one dot, between the last two.
        if (!date.empty()) markup.append(metaSeparator);
        markup.append(readingTime);
    }
    if (topic) {
        if (!date.empty() || !readingTime.empty()) markup.append(metaSeparator);
        appendTopicLinkStart(markup, *topic);
        appendElement(markup, "", topic->name, "</a>");
    }
    markup.append("</p><h2><a href=\"");
    appendRoute(markup, entry, site);
    appendElement(markup, "\">", entry.title, "</a></h2></header>");
    appendElement(markup, "<p>", cardSummary(entry, 220), "</p></article>");
}

// ---- Journal ----------------------------------------------------------------------------

void appendJournalIssue(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site,
                        std::string_view date) {
    markup.append("<article class=\"journal-issue\"><a href=\"");
    appendRoute(markup, entry, site);
    appendElement(markup, "\"><div><h3>", entry.title, "</h3>");
    appendElement(markup, "<p>", cardSummary(entry, 200), "</p>");
    // The closing tag carries the dot, and small stays open for the reading time, which is
    // appended raw because it comes escaped.
    appendElement(markup, "<small><span class=\"journal-date\">", date, "</span> \u00B7 ");
    markup.append(StaticSiteGenerator::readingTime(entry, site));
    markup.append("</small></div></a></article>");
}

void appendJournalFeatured(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site,
                           std::string_view date) {
    markup.append("<article><a href=\"");
    appendRoute(markup, entry, site);
    appendElement(markup, "\"><h3>", entry.title, "</h3>");
    appendElement(markup, "<p>", cardSummary(entry, 100), "</p>");
    appendElement(markup, "<small>", date, " \u00B7 ");
    markup.append(StaticSiteGenerator::readingTime(entry, site));
    markup.append("</small></a></article>");
}

void appendJournalLead(std::string& markup, const SiteEntry& entry, const LoomwrightSite& site,
                       std::string_view date) {
    markup.append("\n  <article class=\"journal-latest\"><a href=\"");
    appendRoute(markup, entry, site);
    // The paragraph stays open after the dash; the next call, with an empty opening tag, adds the
    // date and closes it.
    appendElement(markup, "\">\n    <div><p class=\"journal-date\">", site.themeText("latest"), " \u2014 ");
    appendElement(markup, "", date, "</p>");
    appendElement(markup, "<h1>", entry.title, "</h1>");
    appendElement(markup, "<p>", cardSummary(entry, 260), "</p><small>");
    markup.append(StaticSiteGenerator::readingTime(entry, site));
    markup.append("</small></div>\n  </a></article>");
}

void appendAboutBox(std::string& markup, const LoomwrightSite& site) {
    appendElement(markup, "<section><h2 class=\"journal-section-title\">", site.themeText("about"),
                  "</h2><div class=\"journal-about\">");
    // The icon is optional, and its alternative text is the site title. The text block below is
    // written either way.
    if (site.iconURL) {
        markup.append("<img class=\"journal-icon\" src=\"");
        appendEscaped(markup, safeSourceURL(*site.iconURL));
        appendElement(markup, "\" alt=\"", site.title, "\">");
    }
    appendElement(markup, "<div><h3>", site.title, "</h3>");
    appendElement(markup, "<p>", site.description, "</p></div></div></section>");
}

void appendCount(std::string& markup, std::size_t count) {
    // A 64-bit count has at most 20 digits, so the conversion cannot run out of room. It writes no
    // terminating null, hence the append by pointer range.
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), count);
    markup.append(digits.data(), written.ptr);
}

// The topic list: each topic of the site with the number of given posts filed under it,
// topics without posts left out. Empty when no topic has a post.
std::string journalTopicItems(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    // The keys view the identifier strings inside the posts, so nothing is copied, and the posts
    // must not change while the map is in use.
    std::unordered_map<std::string_view, std::size_t> counts;
    for (const SiteEntry& post : posts) {
        const std::vector<std::string>& ids = post.resolvedTopicIDs();
        // The search from the start stops at the current element only on its first occurrence.
        // Identifiers a, b, a therefore add one to a and one to b.
        for (auto id = ids.begin(); id != ids.end(); ++id)
            if (std::find(ids.begin(), id, *id) == id) ++counts[*id];  // a post counts once per topic
    }
    const std::string oneIssue = site.themeText("issue");
    const std::string manyIssues = site.themeText("issues");
    std::string items;
    for (const SiteTag& topic : site.resolvedTopics()) {
        // Walking the site's topics fixes the order of the list and drops counted identifiers the
        // site does not have. A stored count is at least 1, so a missing key means no posts.
        const auto found = counts.find(topic.id);
        if (found == counts.end()) continue;
        items.append("<li>");
        appendTopicLinkStart(items, topic);
        appendElement(items, "<span>", topic.name, "</span><small>");
        appendCount(items, found->second);
        appendElement(items, " ", found->second == 1 ? oneIssue : manyIssues, "</small></a></li>");
    }
    return items;
}

}  // namespace

std::string StaticSiteGenerator::altoHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    if (posts.empty()) return emptyHome("alto-home");
    const DateFormatter dates = displayDateFormatter(site);
    const AltoTopics topics(site);
    // Sorting pointers leaves the caller's vector untouched and avoids copying whole entries.
    PostList sorted;
    sorted.reserve(posts.size());
    for (const SiteEntry& post : posts) sorted.push_back(&post);
    // Largest recency key first; the stable sort keeps posts with equal keys in the order given.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SiteEntry* left, const SiteEntry* right) {
        return recencyKey(*left) > recencyKey(*right);
    });

    std::string markup;
    markup.reserve(256 + posts.size() * 1024);
    markup.append("<main class=\"alto-home\">");
    std::size_t featureCards = 0;
    for (const SiteEntry* post : sorted) {
        if (!post->featured) continue;
        // The section opens with its first card and closes below on the same count, so a site
        // without featured posts gets no empty section.
        if (featureCards == 0) markup.append("<section class=\"alto-featured\">");
        appendAltoFeature(markup, *post, site, topics.topic(*post), displayDate(post->publishedAt, dates));
        // Counts the card just written, so the loop ends right after the tenth.
        if (++featureCards == altoFeatureCards) break;
    }
    if (featureCards > 0) markup.append("</section>");
    markup.append("<section class=\"alto-feed\">");
    for (const SiteEntry* post : sorted)
        appendAltoPost(markup, *post, site, topics.topic(*post), displayDate(post->publishedAt, dates));
    markup.append("</section></main>");
    return markup;
}

std::string StaticSiteGenerator::altoPost(const SiteEntry& entry, const LoomwrightSite& site) {
    std::string markup;
    // The temporary topic index lives until this call ends, and the topic pointer leads into the
    // site's own vector. Both index and formatter are built anew on each call, which is wasteful
    // in a loop over many posts.
    appendAltoPost(markup, entry, site, AltoTopics(site).topic(entry), displayDate(entry.publishedAt, site));
    return markup;
}

// Does not sort: the first post becomes the lead and the rest the issue list, so the caller's
// order decides what counts as latest.
std::string StaticSiteGenerator::journalHome(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    if (posts.empty()) return emptyHome("journal-home");
    const DateFormatter dates = displayDateFormatter(site);

    std::string markup;
    markup.reserve(1024 + posts.size() * 1024);
    markup.append("<main class=\"journal-home\">");
    // front needs at least one post, which the early return above ensures.
    appendJournalLead(markup, posts.front(), site, displayDate(posts.front().publishedAt, dates));
    appendElement(markup,
                  "\n  <div class=\"journal-wrapper\">\n    <section class=\"journal-issues\">"
                  "<h2 class=\"journal-section-title\">",
                  site.themeText("moreIssues"), "</h2>");
    // A lone post is already the lead, so a note fills the otherwise empty list.
    if (posts.size() == 1)
        appendElement(markup, "<p class=\"empty-note\">", site.themeText("archiveEmpty"), "</p>");
    // Starts at 1 because the lead already shows post 0.
    for (std::size_t index = 1; index < posts.size(); ++index) {
        if (index > 1) markup.push_back('\n');
        appendJournalIssue(markup, posts[index], site, displayDate(posts[index].publishedAt, dates));
    }
    markup.append("</section>\n    <aside class=\"journal-sidebar\">\n      ");
    appendAboutBox(markup, site);
    markup.append("\n      ");

    std::size_t featuredCards = 0;
    // Runs over all posts, so a featured lead or issue shows up here a second time, up to five
    // cards.
    for (const SiteEntry& post : posts) {
        if (!post.featured) continue;
        if (featuredCards == 0)
            appendElement(markup, "<section><h2 class=\"journal-section-title\">", site.themeText("featured"),
                          "</h2><div class=\"journal-featured\">");
        appendJournalFeatured(markup, post, site, displayDate(post.publishedAt, dates));
        if (++featuredCards == journalFeaturedCards) break;
    }
    if (featuredCards > 0) markup.append("</div></section>");
    markup.append("\n      ");

    // The items are built before the heading is written, so the section is left out whole when no
    // topic has a post. The counts include the lead.
    if (const std::string items = journalTopicItems(site, posts); !items.empty()) {
        appendElement(markup, "<section><h2 class=\"journal-section-title\">", site.themeText("topics"),
                      "</h2><ul class=\"journal-topics\">");
        markup.append(items);
        markup.append("</ul></section>");
    }
    markup.append("\n    </aside>\n  </div>\n</main>");
    return markup;
}

// Gives the same markup as one item of the issue list in journalHome, without the line break
// between items.
std::string StaticSiteGenerator::journalIssue(const SiteEntry& entry, const LoomwrightSite& site) {
    std::string markup;
    appendJournalIssue(markup, entry, site, displayDate(entry.publishedAt, site));
    return markup;
}

}  // namespace loomwright
