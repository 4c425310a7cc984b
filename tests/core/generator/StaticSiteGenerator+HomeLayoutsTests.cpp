/*
 * Renders home pages from small in-memory sites and checks the markup in two ways: exact string
 * comparison where whitespace and nesting matter, and CSS selection on the parsed result where
 * only content and order do. Tests that go through indexPage see the whole path, in which posts
 * are sorted and limited, a layout is picked and links become relative to the page. Tests that
 * call a layout or card function directly get its fragment, with links still starting at the site
 * root. Expected layout strings often embed the output of a card function, whose own markup is
 * spelled out in a separate test. The builders below supply the shared site and posts, and their
 * fixed titles, dates and topic ids are repeated in the expectations.
 */
#include "core/generator/StaticSiteGenerator+HomeLayouts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/support/HTMLDocument.h"
#include "core/support/ISO8601.h"
#include "core/support/UnicodeText.h"

namespace loomwright {
namespace {

using namespace StaticSiteGenerator;

// A fixed moment handed to indexPage throughout, so that no test passes in the current time. It is
// parsed during static initialization, before a test body runs.
const Date summer2024 = ISO8601::parse("2024-06-01T12:00:00Z").value();

// The array size is deduced from the list, but the list itself is kept by hand: a new theme has to
// be added here before the loops over layouts and over escaping reach it.
constexpr std::array allThemes{SiteTheme::alto,   SiteTheme::collections, SiteTheme::headline,
                               SiteTheme::issues, SiteTheme::journal,     SiteTheme::research};

// The order of the topics is part of the expectations, since shelves and the Alto topic link
// follow the site's list and not the entry's. Logo, icon, custom themes, global sections and entry
// limit are left alone here, so a test that needs one sets it on its own copy.
LoomwrightSite blogSite(SiteTheme theme = SiteTheme::collections) {
    LoomwrightSite site;
    site.title = "Field Notes";
    site.description = "Notes from the field";
    site.baseURL = "https://example.com";
    site.locale = "en_US";
    site.timezone = "UTC";
    site.theme = theme;
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "News", .slug = "news"},
                                       {.id = "t2", .name = "Travel", .slug = "travel"},
                                       {.id = "t3", .name = "Food", .slug = "food"}};
    site.authors = {{.id = "a", .name = "Ann", .slug = "ann"}, {.id = "b", .name = "Bob", .slug = "bob"}};
    return site;
}

// A published post of March `day`, 2024; a later day is newer.
SiteEntry post(const std::string& id, int day, std::vector<std::string> topicIDs = {}, bool featured = false) {
    // The padded day keeps the timestamp well formed: day 5 gives 2024-03-05T10:00:00Z, which is
    // 20 characters plus the terminator and fits the buffer. Ten o'clock, in a site whose zone is
    // UTC, is displayed as the same calendar day, so the tests can expect "March 5, 2024".
    char date[32];
    std::snprintf(date, sizeof date, "2024-03-%02dT10:00:00Z", day);
    // Without an argument, topicIDs holds an empty list rather than no value; tests that need no
    // value call reset() themselves. There is no excerpt either, so cards built from this entry
    // show the plain text as their summary.
    return {.id = id,
            .title = "Post " + id,
            .slug = id,
            .kind = SiteEntryKind::post,
            .status = SiteEntryStatus::published,
            .visibility = "public",
            .plainText = "Words of " + id,
            .featured = featured,
            .publishedAt = std::string(date),
            .topicIDs = std::move(topicIDs)};
}

// Posts p1 … pN given newest first; every post is filed under News, every other one
// under Travel as well.
std::vector<SiteEntry> manyPosts(int count) {
    // The day doubles as the number in the id, so count may be at most 31 to stay within March.
    // For example, manyPosts(3) gives p3 under News, p2 under News and Travel, and p1 under News;
    // a count of 0 gives an empty list.
    std::vector<SiteEntry> posts;
    for (int day = count; day >= 1; --day)
        posts.push_back(post("p" + std::to_string(day), day,
                             day % 2 == 0 ? std::vector<std::string>{"t1", "t2"} : std::vector<std::string>{"t1"}));
    return posts;
}

// Fills the excerpt and all the image and credit fields, so that one entry drives the optional
// parts of a card at once. The ampersand in the title must come out as &amp; in exact markup but
// as a plain character when read back through textContent.
SiteEntry helloPost() {
    SiteEntry entry = post("hello", 5, {"t1"});
    entry.title = "Hello & welcome";
    entry.excerpt = "First words";
    entry.featureImage = "/assets/a.png";
    entry.featureImageAlt = "A cat";
    entry.featureImageCredit = "Jo";
    entry.featureImageCreditURL = "https://p.example/jo";
    entry.featureImageSourceName = "Unsplash";
    entry.featureImageSourceURL = "https://u.example";
    return entry;
}

// Returns one string per match in the order of selection, so comparing the whole vector checks
// number, order and wording together. An expected empty vector therefore means that nothing
// matched.
std::vector<std::string> texts(const HTMLDocument& html, std::string_view selector) {
    std::vector<std::string> result;
    for (const HTMLNode& node : html.select(selector)) result.push_back(node.textContent());
    return result;
}

std::vector<std::string> attributes(const HTMLDocument& html, std::string_view selector, std::string_view name) {
    std::vector<std::string> result;
    for (const HTMLNode& node : html.select(selector)) result.emplace_back(node.attribute(name).value_or("<none>"));
    return result;
}

// Repeats the "Post " prefix that post() puts before the id, so the two have to change together.
std::vector<std::string> titles(std::initializer_list<std::string_view> ids) {
    std::vector<std::string> result;
    for (std::string_view id : ids) result.push_back("Post " + std::string(id));
    return result;
}

// The class on a layout's main element is the theme's raw value plus "-home", for example
// "alto-home".
std::string mainClass(SiteTheme theme) { return std::string(rawValue(theme)) + "-home"; }

// ---- Home page --------------------------------------------------------------------------

TEST(StaticSiteGeneratorHomeLayoutsTests, EveryLayoutRendersNoneOneAndManyPosts) {
    // Six themes times three post sets gives eighteen pages. Twenty posts are more than the twelve
    // shown when a site sets no limit, so the last set also passes through the cut made by
    // indexPage.
    const struct {
        std::string_view name;
        std::vector<SiteEntry> posts;
    } postSets[] = {{"no posts", {}}, {"one post", {post("solo", 3, {"t1"})}}, {"many posts", manyPosts(20)}};
    for (const SiteTheme theme : allThemes) {
        for (const auto& postSet : postSets) {
            // The assertions are shared by all the combinations, so the trace is what tells which
            // theme and post set failed.
            SCOPED_TRACE(std::string(rawValue(theme)) + ", " + std::string(postSet.name));
            const HTMLDocument page = HTMLDocument::parse(indexPage(blogSite(theme), postSet.posts, {}, "en", summer2024));
            EXPECT_EQ(texts(page, "title"), std::vector<std::string>{"Field Notes"});
            // Together with the next check this pins a single main element, placed directly under
            // body and carrying the class of the chosen layout.
            EXPECT_EQ(page.select("body > main").size(), 1u);
            EXPECT_EQ(page.select("main." + mainClass(theme)).size(), 1u);
            // Only Headline, Alto and Journal do without the hero header.
            const bool hasHero =
                theme == SiteTheme::collections || theme == SiteTheme::issues || theme == SiteTheme::research;
            EXPECT_EQ(page.select("header.hero").size(), hasHero ? 1u : 0u);
            // The h2 in the selector matters. Issues and Journal also print a paragraph with the
            // class empty-note when a lone post leaves their archive empty, and that paragraph has
            // no heading, so it must not count as the note for a site without posts.
            EXPECT_EQ(page.select("main .empty-note h2").size(), postSet.posts.empty() ? 1u : 0u);
            if (postSet.posts.empty()) continue;
            // The newest post leads or heads every layout and is linked from it.
            const std::string newest = postSet.posts.front().title;
            // Looks for the title inside the link text instead of comparing the two, because some
            // layouts wrap the date, heading and summary of a card in one link. manyPosts lists
            // the newest first, so front() is the post expected to be linked.
            const auto linked = texts(page, "main a");
            EXPECT_NE(std::find_if(linked.begin(), linked.end(),
                                   [&](const std::string& text) { return text.find(newest) != std::string::npos; }),
                      linked.end());
        }
    }
}

TEST(StaticSiteGeneratorHomeLayoutsTests, LayoutFollowsTheActiveProjectThemesBaseTheme) {
    LoomwrightSite site = blogSite(SiteTheme::alto);
    // The site's own theme is Alto while the active custom theme builds on Journal, so a Journal
    // page can only come from the custom theme taking precedence.
    site.customThemes = std::vector<SiteCustomTheme>{{.id = "mine", .name = "Mine", .baseTheme = SiteTheme::journal}};
    site.activeCustomThemeID = "mine";
    const HTMLDocument page = HTMLDocument::parse(indexPage(site, manyPosts(2), {}, "en", summer2024));
    EXPECT_EQ(page.select("main.journal-home").size(), 1u);

    // The custom theme stays in the list but is no longer active, and the site names no theme of
    // its own; the layout then falls back to Collections.
    site.theme.reset();
    site.activeCustomThemeID.reset();
    EXPECT_EQ(HTMLDocument::parse(indexPage(site, {}, {}, "en", summer2024)).select("main.collections-home").size(), 1u);
}

TEST(StaticSiteGeneratorHomeLayoutsTests, PostsComeFeaturedFirstThenNewestAndStable) {
    // The twins share a date and are separated in the input by a featured post, so their order in
    // the result shows that ties keep the input order. The two featured posts come first and are
    // sorted by date among themselves, which puts day 25 before day 2.
    std::vector<SiteEntry> posts = {post("old", 1), post("mid", 10), post("featuredOld", 2, {}, true),
                                    post("twinA", 20), post("featuredNew", 25, {}, true), post("twinB", 20)};
    // Without a publishing date the update date takes its place: March 15 sorts between the twins
    // of day 20 and the post of day 10.
    SiteEntry updatedOnly = post("updatedOnly", 1);
    updatedOnly.publishedAt.reset();
    updatedOnly.updatedAt = "2024-03-15T00:00:00Z";
    SiteEntry undated = post("undated", 1);
    undated.publishedAt.reset();
    // An entry with neither date belongs at the end. Putting it first in the input, and the one
    // with just an update date last, means that neither can reach its expected place by staying
    // where it was.
    posts.insert(posts.begin(), undated);
    posts.push_back(updatedOnly);

    // The Research layout prints one row per post in the order it receives, so its headings show
    // the order that indexPage decided.
    const HTMLDocument page = HTMLDocument::parse(indexPage(blogSite(SiteTheme::research), posts, {}, "en", summer2024));
    EXPECT_EQ(texts(page, ".research-row h2"),
              titles({"featuredNew", "featuredOld", "twinA", "twinB", "updatedOnly", "mid", "old", "undated"}));
}

TEST(StaticSiteGeneratorHomeLayoutsTests, HomePageEntryLimitIsClamped) {
    // No limit means 12 rows, 0 and -3 are raised to 1, 5 is kept, and 250 is lowered to 100.
    const struct {
        std::optional<std::int64_t> limit;
        std::size_t rows;
    } rows[] = {{std::nullopt, 12}, {0, 1}, {-3, 1}, {5, 5}, {250, 100}};
    std::vector<SiteEntry> posts;
    // There must be more than 100 posts, or the last row would measure the length of the list
    // instead of the upper bound. The remainder keeps the day between 1 and 28, so p0 and p28
    // share March 1 and each date stays valid.
    for (int index = 0; index < 120; ++index) posts.push_back(post("p" + std::to_string(index), 1 + index % 28));
    for (const auto& row : rows) {
        // -999 is just the label for "no limit" in a failure message and does not occur in the
        // table.
        SCOPED_TRACE(row.limit.value_or(-999));
        LoomwrightSite site = blogSite(SiteTheme::research);
        site.homepageEntryLimit = row.limit;
        EXPECT_EQ(HTMLDocument::parse(indexPage(site, posts, {}, "en", summer2024)).select(".research-row").size(),
                  row.rows);
    }
}

TEST(StaticSiteGeneratorHomeLayoutsTests, LanguageDecidesSitePathAndRootPrefix) {
    // A code equal to the language part of the locale is served from the site root, so pt_BR with
    // "pt" has no extra path. Another code gets its own folder, and assets and posts, which stay
    // at the root, are then reached through "../". An empty locale behaves like "en".
    const struct {
        std::string_view locale, code, canonical, stylesheet, postLink;
    } rows[] = {
        {"pt_BR", "pt", "https://example.com/", "./assets/site.css", "./p1/index.html"},
        {"pt_BR", "de", "https://example.com/de/", "../assets/site.css", "../p1/index.html"},
        {"", "en", "https://example.com/", "./assets/site.css", "./p1/index.html"},
        {"", "EN", "https://example.com/EN/", "../assets/site.css", "../p1/index.html"},  // compared exactly
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + std::string(row.code));
        LoomwrightSite site = blogSite(SiteTheme::research);
        site.locale = row.locale;
        const HTMLDocument page =
            HTMLDocument::parse(indexPage(site, {post("p1", 1)}, {}, row.code, summer2024));
        EXPECT_EQ(attributes(page, "link[rel=canonical]", "href"), std::vector<std::string>{std::string(row.canonical)});
        EXPECT_EQ(attributes(page, "link[rel=stylesheet]", "href"), std::vector<std::string>{std::string(row.stylesheet)});
        EXPECT_EQ(attributes(page, ".research-row > a", "href"), std::vector<std::string>{std::string(row.postLink)});
        // The lang attribute is lower-cased although the path keeps the spelling of the code: "EN"
        // gives the folder /EN/ and lang "en".
        EXPECT_EQ(attributes(page, "html", "lang"), std::vector<std::string>{UnicodeText::lowercased(row.code)});
    }
}

TEST(StaticSiteGeneratorHomeLayoutsTests, GlobalSectionsFrameTheLayoutAndFirstPostGivesTheSocialImage) {
    LoomwrightSite site = blogSite(SiteTheme::research);
    // The bottom section is listed before the top ones, so its place on the page has to come from
    // its placement and not from the order of the list. The third section is switched off and must
    // leave no text behind.
    site.globalSections = std::vector<SiteGlobalSection>{
        {.id = "1", .placement = SiteGlobalSectionPlacement::homepageBottom, .markdown = "Bottom", .isEnabled = true},
        {.id = "2", .placement = SiteGlobalSectionPlacement::homepageTop, .markdown = "Top *words*", .isEnabled = true},
        {.id = "3", .placement = SiteGlobalSectionPlacement::homepageTop, .markdown = "Hidden", .isEnabled = false},
    };
    std::vector<SiteEntry> posts = {post("plain", 9), helloPost()};
    posts[1].featured = true;  // leads despite its older date
    // The raw string is kept besides the parsed page because the next checks are about neighbours:
    // the top section has to end right before the hero header, and the bottom one has to follow
    // right after the closing main tag.
    const std::string html = indexPage(site, posts, {}, "en", summer2024);

    EXPECT_NE(html.find("<section class=\"global-section content\"><p>Top <em>words</em></p>\n</section>\n"
                        "<header class=\"hero\">"),
              std::string::npos);
    EXPECT_NE(html.find("</main>\n<section class=\"global-section content\"><p>Bottom</p>\n</section>"),
              std::string::npos);
    EXPECT_EQ(html.find("Hidden"), std::string::npos);
    const HTMLDocument page = HTMLDocument::parse(html);
    // The image comes from the featured post that leads the page, and its root-relative path is
    // joined to the site's base URL, since the og:image value is expected as a full address.
    EXPECT_EQ(attributes(page, "meta[property=\"og:image\"]", "content"),
              std::vector<std::string>{"https://example.com/assets/a.png"});
    EXPECT_EQ(attributes(page, "meta[property=\"og:type\"]", "content"), std::vector<std::string>{"website"});
    EXPECT_EQ(attributes(page, "meta[name=description]", "content"), std::vector<std::string>{"Notes from the field"});

    // When the leading post has no feature image, the meta element is left out altogether instead
    // of being written with an empty value.
    EXPECT_TRUE(HTMLDocument::parse(indexPage(site, {post("plain", 9)}, {}, "en", summer2024))
                    .select("meta[property=\"og:image\"]")
                    .empty());
}

TEST(StaticSiteGeneratorHomeLayoutsTests, ChosenHomePageReplacesTheLayout) {
    // Without an excerpt or meta fields the description is cut from the plain text. The 200
    // letters here are longer than the 180 that are kept, so the cut shows.
    SiteEntry longPage{.id = "home", .title = "Welcome", .slug = "welcome", .kind = SiteEntryKind::page,
                       .markdown = "Page body", .plainText = std::string(200, 'w'), .featureImage = "/assets/h.png"};
    SiteEntry titledPage = longPage;
    // A meta title that is set but empty is used as it stands: the page title becomes empty and
    // does not fall back to "Welcome".
    titledPage.metaTitle = "";
    titledPage.excerpt = "Short intro";
    const struct {
        std::string_view name;
        SiteEntry page;
        std::string title, description;
    } rows[] = {
        {"no meta fields, empty excerpt", longPage, "Welcome", std::string(180, 'w')},
        {"empty meta title, excerpt", titledPage, "", "Short intro"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = blogSite();
        // The limit of 1 and the enabled top section are there to have no effect, since a chosen
        // page takes over the whole body. The page stands second in the list below, so it has to
        // be found by its id and not by its position.
        site.homepagePageID = "home";
        site.homepageEntryLimit = 1;
        site.globalSections = std::vector<SiteGlobalSection>{
            {.id = "1", .placement = SiteGlobalSectionPlacement::homepageTop, .markdown = "Top", .isEnabled = true}};
        const std::vector<SiteEntry> pages = {
            {.id = "other", .title = "Other", .slug = "other", .kind = SiteEntryKind::page}, row.page};
        const HTMLDocument page = HTMLDocument::parse(indexPage(site, manyPosts(3), pages, "de", summer2024));
        EXPECT_EQ(texts(page, "title"), std::vector<std::string>{row.title});
        EXPECT_EQ(attributes(page, "meta[name=description]", "content"), std::vector<std::string>{row.description});
        // The page is shown as the home page, so its canonical address is that of the language's
        // root, /de/, and not one built from its slug "welcome".
        EXPECT_EQ(attributes(page, "link[rel=canonical]", "href"), std::vector<std::string>{"https://example.com/de/"});
        EXPECT_EQ(attributes(page, "meta[property=\"og:type\"]", "content"), std::vector<std::string>{"website"});
        EXPECT_EQ(attributes(page, "meta[property=\"og:image\"]", "content"),
                  std::vector<std::string>{"https://example.com/assets/h.png"});
        EXPECT_EQ(texts(page, "main.article-shell h1"), std::vector<std::string>{"Welcome"});
        EXPECT_TRUE(page.select(".eyebrow").empty());  // no "Page" label on the home page
        EXPECT_TRUE(page.select(".global-section").empty());
        EXPECT_TRUE(page.select(".collections-home").empty());
    }
}

TEST(StaticSiteGeneratorHomeLayoutsTests, HomePageIdentifierOfNoPageGivesTheLayout) {
    LoomwrightSite site = blogSite();
    // The posts passed in do contain the id p1, but the list of pages is empty. The identifier is
    // matched against pages alone, and a failed match quietly yields the normal layout.
    site.homepagePageID = "p1";  // a post, not a page
    const HTMLDocument page = HTMLDocument::parse(indexPage(site, manyPosts(2), {}, "en", summer2024));
    EXPECT_EQ(page.select("main.collections-home").size(), 1u);
}

// ---- Shared cards -----------------------------------------------------------------------

TEST(StaticSiteGeneratorHomeLayoutsTests, HeroPostCardAndLeadStoryMarkup) {
    LoomwrightSite site = blogSite();
    // The label is passed unescaped and is escaped by siteIntro. Without a logo its slot stays as
    // a line of two spaces, which the exact string has to include; plainHero further down depends
    // on the same detail.
    EXPECT_EQ(siteIntro(site, "Tom & Jerry"),
              "<header class=\"hero\">\n  \n  <p class=\"eyebrow\">Tom &amp; Jerry</p><h1>Field Notes</h1>"
              "<p class=\"lede\">Notes from the field</p>\n</header>");
    // The logo fills the slot that was blank before, and its alternative text is taken from the
    // site title.
    site.logoURL = "/assets/logo.png";
    EXPECT_EQ(siteIntro(site, "Publication"),
              "<header class=\"hero\">\n  <img class=\"site-logo\" src=\"/assets/logo.png\" alt=\"Field Notes\">\n"
              "  <p class=\"eyebrow\">Publication</p><h1>Field Notes</h1><p class=\"lede\">Notes from the field</p>\n"
              "</header>");

    const std::string credit = "<p class=\"image-credit\">Photo by <a href=\"https://p.example/jo\">Jo</a> on "
                               "<a href=\"https://u.example\">Unsplash</a></p>";
    // The credit stands after the closing tag of the card link because it contains links itself,
    // and HTML does not allow one anchor inside another. The address here is /hello/; the relative
    // form ending in index.html is seen only in pages from indexPage.
    EXPECT_EQ(postCard(helloPost(), site),
              "<article class=\"post-card\">\n  <a class=\"card-link\" href=\"/hello/\">\n"
              "    <img src=\"/assets/a.png\" alt=\"A cat\">\n"
              "    <div class=\"card-copy\"><p class=\"eyebrow\">March 5, 2024</p><h2>Hello &amp; welcome</h2>"
              "<p>First words</p></div>\n  </a>\n  " + credit + "\n</article>");
    // An entry without an image leaves the image and credit slots as lines that hold only their
    // indentation. Its summary is the plain text, as it has no excerpt.
    EXPECT_EQ(postCard(post("bare", 1), site),
              "<article class=\"post-card\">\n  <a class=\"card-link\" href=\"/bare/\">\n    \n"
              "    <div class=\"card-copy\"><p class=\"eyebrow\">March 1, 2024</p><h2>Post bare</h2>"
              "<p>Words of bare</p></div>\n  </a>\n  \n</article>");
    // Handing in a formatter built beforehand for the site must not change the card compared with
    // the call that takes none.
    EXPECT_EQ(postCard(helloPost(), site, displayDateFormatter(site)), postCard(helloPost(), site));

    EXPECT_EQ(leadStory(helloPost(), site),
              "<article class=\"lead-story\"><a href=\"/hello/\"><img src=\"/assets/a.png\" alt=\"A cat\">"
              "<div class=\"lead-copy\"><p class=\"eyebrow\">March 5, 2024</p><h2>Hello &amp; welcome</h2>"
              "<p>First words</p><span>Read article \u2192</span></div></a>" + credit + "</article>");
}

TEST(StaticSiteGeneratorHomeLayoutsTests, FeedItemTemplateReplacesThePostCard) {
    // The rows fix how a template is filled: a repeated placeholder is replaced each time, values
    // arrive escaped, and an unknown name such as {{other}} stays as written. The brackets make an
    // empty value visible. Three spaces still count as a template, whereas an empty string brings
    // back the built-in card.
    const struct {
        std::string_view name, feedItem, expected;
    } rows[] = {
        {"title twice", "<li>{{entry.title}}|{{entry.title}}</li>", "<li>Hello &amp; welcome|Hello &amp; welcome</li>"},
        {"every placeholder",
         "{{entry.url}} {{entry.excerpt}} {{entry.date}} [{{entry.content}}] {{entry.image}} {{site.title}} {{other}}",
         "/hello/ First words March 5, 2024 [] <img src=\"/assets/a.png\" alt=\"A cat\"> Field Notes {{other}}"},
        {"spaces only", "   ", "   "},
        {"empty falls back", "", "<article class=\"post-card\">"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = blogSite();
        site.customThemes = std::vector<SiteCustomTheme>{
            {.id = "mine", .name = "Mine", .baseTheme = SiteTheme::collections,
             .templates = SiteThemeTemplates{.feedItem = std::string(row.feedItem)}}};
        site.activeCustomThemeID = "mine";
        // Comparing just the beginning lets the fallback row name the opening tag of the built-in
        // card instead of repeating its full markup.
        EXPECT_TRUE(postCard(helloPost(), site).starts_with(row.expected));
    }
}

TEST(StaticSiteGeneratorHomeLayoutsTests, InsertedValuesAreNotFilledAgain) {
    LoomwrightSite site = blogSite();
    site.customThemes = std::vector<SiteCustomTheme>{
        {.id = "mine", .name = "Mine", .baseTheme = SiteTheme::collections,
         .templates = SiteThemeTemplates{.feedItem = "{{entry.title}}/{{site.title}}"}}};
    site.activeCustomThemeID = "mine";
    SiteEntry entry = post("x", 1);
    // The title is itself a placeholder. Filling the template in one pass leaves it as text, while
    // replacing one name after the other over the growing result would turn the card into "Field
    // Notes/Field Notes".
    entry.title = "{{site.title}}";
    EXPECT_EQ(postCard(entry, site), "{{site.title}}/Field Notes");
}

TEST(StaticSiteGeneratorHomeLayoutsTests, SummariesFallBackToTheirOwnLengthOfPlainText) {
    // The entry has no excerpt, so each layout cuts its summary from the plain text at its own
    // length. It is featured because the last row needs it in the Journal sidebar, and its 300
    // characters exceed the longest limit of 260.
    SiteEntry entry = post("long", 1, {"t1"}, true);
    entry.plainText.clear();
    // The limits count characters, not bytes. For the post card, 150 characters are 300 bytes; a
    // cut after 150 bytes would leave just 75 of them.
    for (int index = 0; index < 300; ++index) entry.plainText += "\u00E9";  // two bytes, one character
    const LoomwrightSite site = blogSite();
    const struct {
        std::string_view name;
        std::string markup;
        std::string_view selector;
        std::size_t characters;
    } rows[] = {
        {"post card", postCard(entry, site), ".card-copy > p", 150},
        {"lead story", leadStory(entry, site), ".lead-copy > p", 220},
        {"issue row", issueRow(entry, site), ".issue-row div > p", 180},
        {"research row", researchRow(entry, site), ".research-row div > p", 220},
        {"headline lead", headlineCard(entry, true, site), ".headline-card-copy > p", 260},
        {"alto post", altoPost(entry, site), ".alto-post > p", 220},
        {"journal lead", journalHome(site, {entry, post("x", 1)}), ".journal-latest div > p", 260},
        {"journal issue", journalIssue(entry, site), ".journal-issue div > p", 200},
        {"journal featured", journalHome(site, {entry}), ".journal-featured p", 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto paragraphs = texts(HTMLDocument::parseFragment(row.markup), row.selector);
        ASSERT_FALSE(paragraphs.empty());
        // Some selectors also match the date line above the summary, so the last paragraph is the
        // one to compare. The expected text is exactly the cut prefix, two bytes per character,
        // with no ellipsis added.
        EXPECT_EQ(paragraphs.back(), entry.plainText.substr(0, row.characters * 2));
    }
}

// ---- Collections, Headline, Issues, Research --------------------------------------------

std::vector<std::string> nodeTexts(const HTMLNode& node, std::string_view selector) {
    std::vector<std::string> result;
    for (const HTMLNode& found : node.select(selector)) result.push_back(found.textContent());
    return result;
}

// The two halves surround the label of the hero header, so a test writes plainHero, the label,
// then heroEnd. They fit only a site that has no logo and keeps the title and description from
// blogSite().
const std::string plainHero = "<header class=\"hero\">\n  \n  <p class=\"eyebrow\">";
const std::string heroEnd = "</p><h1>Field Notes</h1><p class=\"lede\">Notes from the field</p>\n</header>";
// The note for a site without any posts, a div with a heading. The line about an empty archive in
// Issues and Journal is a separate paragraph with its own wording.
const std::string emptyNoteMarkup =
    "<div class=\"empty-note\"><h2>No published articles yet</h2><p>Published posts will appear here.</p></div>";

TEST(StaticSiteGeneratorHomeLayoutsTests, CollectionsMarkupOfOnePost) {
    const LoomwrightSite site = blogSite();
    const SiteEntry only = post("p1", 1, {"t1"});
    // The single post appears twice, as the lead story and again in the shelf of its topic. Using
    // leadStory and postCard in the expectation limits this test to the frame around them.
    EXPECT_EQ(collectionsHome(site, {only}),
              plainHero + "Publication" + heroEnd +
                  "\n<main class=\"collections-home\"><section class=\"latest-section\"><div class=\"section-heading\">"
                  "<p class=\"eyebrow\">Latest</p></div>" + leadStory(only, site) +
                  "</section><section class=\"topic-shelf\">\n  <div class=\"section-heading\"><div>"
                  "<p class=\"eyebrow\">Topic</p><h2>News</h2></div><a href=\"/topic/news/\">View all</a></div>\n"
                  "  <div class=\"shelf-grid\">" + postCard(only, site) + "</div>\n</section></main>");
    // Without posts the fallback shelf is still written, with its heading and an empty grid, so
    // the page keeps both of its sections.
    EXPECT_EQ(collectionsHome(site, {}),
              plainHero + "Publication" + heroEnd +
                  "\n<main class=\"collections-home\"><section class=\"latest-section\"><div class=\"section-heading\">"
                  "<p class=\"eyebrow\">Latest</p></div>" + emptyNoteMarkup +
                  "</section><section class=\"topic-shelf\"><div class=\"section-heading\"><h2>Latest</h2></div>"
                  "<div class=\"shelf-grid\"></div></section></main>");
}

TEST(StaticSiteGeneratorHomeLayoutsTests, CollectionsShelvesFollowTheSitesTopics) {
    // p9 … p1, all under News, the even ones under Travel too; nothing under Food.
    const std::string markup = collectionsHome(blogSite(), manyPosts(9));
    const HTMLDocument html = HTMLDocument::parseFragment(markup);
    EXPECT_EQ(texts(html, ".latest-section .lead-story h2"), titles({"p9"}));
    EXPECT_EQ(texts(html, ".topic-shelf .section-heading h2"), (std::vector<std::string>{"News", "Travel"}));
    EXPECT_EQ(attributes(html, ".topic-shelf .section-heading > a", "href"),
              (std::vector<std::string>{"/topic/news/", "/topic/travel/"}));
    const auto shelves = html.select(".topic-shelf");
    ASSERT_EQ(shelves.size(), 2u);
    // A shelf holds at most four cards: News has nine posts and shows the newest four, while
    // Travel has exactly four. Food has no posts and gets no shelf, which is why just two are
    // expected.
    EXPECT_EQ(nodeTexts(shelves[0], ".post-card h2"), titles({"p9", "p8", "p7", "p6"}));  // the lead again
    EXPECT_EQ(nodeTexts(shelves[1], ".post-card h2"), titles({"p8", "p6", "p4", "p2"}));
    EXPECT_NE(markup.find("</section>\n<section class=\"topic-shelf\">"), std::string::npos);
}

TEST(StaticSiteGeneratorHomeLayoutsTests, CollectionsFallsBackToOneLatestShelf) {
    LoomwrightSite tagsOnly = blogSite();
    // The topic list is present but empty, which is different from having no list. Only a missing
    // list lets the tags stand in for topics, as the Alto test on topics shows, so the matching
    // tag g1 must produce no shelf here.
    tagsOnly.topics = std::vector<SiteTag>{};
    tagsOnly.tags = {{.id = "g1", .name = "Tagged", .slug = "tagged"}};
    std::vector<SiteEntry> tagged = {post("p2", 2), post("p1", 1)};
    for (SiteEntry& entry : tagged) {
        entry.topicIDs.reset();
        entry.tagIDs = {"g1"};
    }
    const struct {
        std::string_view name;
        LoomwrightSite site;
        std::vector<SiteEntry> posts;
        std::vector<std::string> cards;
    } rows[] = {
        {"posts without topics", blogSite(), {post("p3", 3), post("p2", 2), post("p1", 1)}, titles({"p2", "p1"})},
        {"one post", blogSite(), {post("p1", 1)}, {}},
        {"empty topic list, tags not consulted", tagsOnly, tagged, titles({"p1"})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HTMLDocument html = HTMLDocument::parseFragment(collectionsHome(row.site, row.posts));
        EXPECT_EQ(texts(html, ".topic-shelf .section-heading h2"), std::vector<std::string>{"Latest"});
        EXPECT_EQ(texts(html, ".topic-shelf .shelf-grid .post-card h2"), row.cards);
    }
}

TEST(StaticSiteGeneratorHomeLayoutsTests, HeadlineLatestSectionLinksTheArchiveFromEightPosts) {
    // Seven cards are shown for either count, so eight is the first count at which a post is left
    // over and a link to the archive has something more to offer.
    for (const int count : {7, 8}) {
        SCOPED_TRACE(count);
        const HTMLDocument html = HTMLDocument::parseFragment(headlineHome(blogSite(SiteTheme::headline), manyPosts(count)));
        // Topic groups use the same class as the latest section, and News forms such a group here.
        // The first match is therefore the section to inspect, and the searches below stay within
        // it.
        const HTMLNode latest = html.selectFirst(".headline-section");
        EXPECT_EQ(nodeTexts(latest, "h2"), std::vector<std::string>{"Latest"});
        EXPECT_EQ(latest.select(".headline-card").size(), 7u);
        // Two links are expected from eight posts on, one in the heading and one in the footer;
        // below that, neither is written.
        const std::vector<std::string> links =
            count >= 8 ? std::vector<std::string>{"/archive/", "/archive/"} : std::vector<std::string>{};
        std::vector<std::string> hrefs;
        for (const HTMLNode& link : latest.select("h2 > a, footer > a"))
            hrefs.emplace_back(link.attribute("href").value_or(""));
        EXPECT_EQ(hrefs, links);
        EXPECT_EQ(nodeTexts(latest, "footer"), count >= 8 ? std::vector<std::string>{"Show more \u2192"}
                                                          : std::vector<std::string>{});
    }
}

TEST(StaticSiteGeneratorHomeLayoutsTests, HeadlineCardsGoByDateAndCarryTheirClasses) {
    LoomwrightSite site = blogSite(SiteTheme::headline);
    SiteEntry featuredOld = post("featuredOld", 1, {}, true);
    featuredOld.featureImage = "/assets/old.png";
    SiteEntry newest = post("p4", 4);
    // The entry names b before a, but the byline reads "Ann, Bob", which is the order of the
    // site's own author list.
    newest.authorIDs = {"b", "a"};
    newest.excerpt = "Lead summary";
    SiteEntry undated = post("undated", 1);
    undated.publishedAt.reset();
    undated.authorIDs = {"a"};
    // Given featured first, as the home page orders them.
    const std::string markup = headlineHome(site, {featuredOld, post("p2", 2), newest, undated});
    const HTMLDocument html = HTMLDocument::parseFragment(markup);
    // The layout sorts by date again and ignores the featured flag: p4 moves from third place to
    // first, featuredOld drops behind p2, and the undated post goes last.
    EXPECT_EQ(texts(html, ".headline-card h3"), titles({"p4", "p2", "featuredOld", "undated"}));
    // Lead goes to the newest card, no-image to those without a picture, and featured to the
    // flagged post, which has a picture. The lead alone prints a summary, and a missing
    // alternative text is replaced by the title.
    EXPECT_EQ(attributes(html, ".headline-card", "class"),
              (std::vector<std::string>{"headline-card lead no-image", "headline-card no-image",
                                        "headline-card featured", "headline-card no-image"}));
    EXPECT_EQ(texts(html, ".headline-card-copy > p"), std::vector<std::string>{"Lead summary"});
    EXPECT_EQ(attributes(html, ".headline-card figure > img", "alt"), std::vector<std::string>{"Post featuredOld"});
    EXPECT_NE(markup.find("<small>Ann, Bob<span aria-hidden=\"true\">\u00B7</span>March 4, 2024</small>"),
              std::string::npos);
    // The dot separates author and date only when both are there. A post with just one of them
    // shows it alone, with no dot left over.
    EXPECT_NE(markup.find("<h3>Post undated</h3><small>Ann</small>"), std::string::npos);
    EXPECT_NE(markup.find("<h3>Post p2</h3><small>March 2, 2024</small>"), std::string::npos);
}

TEST(StaticSiteGeneratorHomeLayoutsTests, HeadlineTopicGroupsByCountThenByName) {
    LoomwrightSite site = blogSite(SiteTheme::headline);
    // Posts per topic are Alpha 3, Topic 10 and Topic 2 two each, Delta, beta, Gamma and Epsilon
    // one each, and Unused none. The list order differs from the expected order, so the result has
    // to come from sorting by count and then by name.
    site.topics = std::vector<SiteTag>{
        {.id = "t10", .name = "Topic 10", .slug = "topic-10"}, {.id = "g", .name = "Gamma", .slug = "gamma"},
        {.id = "t2", .name = "Topic 2", .slug = "topic-2"},    {.id = "d", .name = "Delta", .slug = "delta"},
        {.id = "al", .name = "Alpha", .slug = "alpha"},        {.id = "e", .name = "Epsilon", .slug = "epsilon"},
        {.id = "b", .name = "beta", .slug = "beta"},           {.id = "u", .name = "Unused", .slug = "unused"}};
    const std::vector<SiteEntry> posts = {post("q1", 7, {"al", "t10"}), post("q2", 6, {"al", "t10", "t2"}),
                                          post("q3", 5, {"al", "t2", "al"}), post("q4", 4, {"d"}),
                                          post("q5", 3, {"b"}), post("q6", 2, {"g"}), post("q7", 1, {"e"})};
    const std::string markup = headlineHome(site, posts);
    const HTMLDocument html = HTMLDocument::parseFragment(markup);
    // The three largest topics get full sections after Latest. Topic 2 and Topic 10 tie at two
    // posts, and their numbers are compared as numbers; comparing letter by letter would put Topic
    // 10 first.
    EXPECT_EQ(texts(html, ".headline-section > h2"),
              (std::vector<std::string>{"Latest", "Alpha", "Topic 2", "Topic 10"}));
    EXPECT_EQ(attributes(html, ".headline-section > footer > a", "href"),
              (std::vector<std::string>{"/topic/alpha/", "/topic/topic-2/", "/topic/topic-10/"}));
    // Index 1 skips the Latest section. Post q3 lists the topic al twice but must not appear twice
    // among its cards.
    const auto alpha = html.select(".headline-section")[1];
    EXPECT_EQ(nodeTexts(alpha, ".headline-card h3"), titles({"q1", "q2", "q3"}));  // each post once
    // The next three topics get the small form. Case is ignored when sorting, since comparing raw
    // characters would put "Delta" before "beta".
    EXPECT_EQ(texts(html, ".headline-minimal-grid .headline-minimal h2"),
              (std::vector<std::string>{"beta", "Delta", "Epsilon"}));  // Gamma, the seventh, is left out
    EXPECT_EQ(texts(html, ".headline-minimal header > a"),
              (std::vector<std::string>{"More \u2192", "More \u2192", "More \u2192"}));
    EXPECT_EQ(attributes(html, ".headline-minimal div article a", "href"),
              (std::vector<std::string>{"/q5/", "/q4/", "/q7/"}));
    EXPECT_TRUE(markup.starts_with("<main class=\"headline-home\">\n  <section class=\"headline-section\">"));
    EXPECT_NE(markup.find("</section>\n  <section class=\"headline-section\">"), std::string::npos);
    EXPECT_NE(markup.find("</section>\n  <div class=\"headline-minimal-grid\"><section class=\"headline-minimal\">"),
              std::string::npos);
    EXPECT_TRUE(markup.ends_with("</section></div>\n</main>"));
}

TEST(StaticSiteGeneratorHomeLayoutsTests, HeadlineWithoutTopicsOrPosts) {
    const LoomwrightSite site = blogSite(SiteTheme::headline);
    const SiteEntry only = post("p1", 1);
    // With no topics to group, the slots for the sections and for the small grid remain as
    // indented blank lines, so the exact string contains both.
    EXPECT_EQ(headlineHome(site, {only}),
              "<main class=\"headline-home\">\n  " + headlineSection("Latest", std::nullopt, {only}, site) +
                  "\n  \n  \n</main>");
    EXPECT_EQ(headlineSection("Latest", std::nullopt, {only}, site),
              "<section class=\"headline-section\"><h2>Latest</h2><div class=\"headline-grid\">" +
                  headlineCard(only, true, site) + "</div></section>");
    EXPECT_EQ(headlineHome(site, {}), "<main class=\"headline-home\">" + emptyNoteMarkup + "</main>");
}

TEST(StaticSiteGeneratorHomeLayoutsTests, IssuesLeadAndArchive) {
    const LoomwrightSite site = blogSite(SiteTheme::issues);
    const SiteEntry only = post("p1", 1);
    // A single post is the lead, and the archive then holds a short paragraph in place of rows, so
    // the section is present even when it has nothing to list.
    EXPECT_EQ(issuesHome(site, {only}),
              plainHero + "Independent publication" + heroEnd +
                  "\n<main class=\"issues-home\">\n  <section><div class=\"section-heading\"><p class=\"eyebrow\">"
                  "Latest issue</p></div>" + leadStory(only, site) +
                  "</section>\n  <section class=\"issue-archive\"><div class=\"section-heading\"><h2>More issues</h2>"
                  "</div><p class=\"empty-note\">The archive will appear here.</p></section>\n</main>");

    // The dates are deliberately out of order. The layout does not sort: it takes the first post
    // as the lead and lists the rest as given, so ordering is left to whoever calls it.
    const std::string many = issuesHome(site, {post("p3", 3), post("p1", 1), post("p2", 2)});
    const HTMLDocument html = HTMLDocument::parseFragment(many);
    EXPECT_EQ(texts(html, ".lead-story h2"), titles({"p3"}));
    EXPECT_EQ(texts(html, ".issue-archive .issue-row h3"), titles({"p1", "p2"}));  // given order
    EXPECT_TRUE(html.select(".issue-archive .empty-note").empty());
    EXPECT_NE(many.find("</article>\n<article class=\"issue-row\">"), std::string::npos);

    const HTMLDocument empty = HTMLDocument::parseFragment(issuesHome(site, {}));
    EXPECT_EQ(empty.select("header.hero").size(), 1u);
    // Without posts both kinds of note appear, the div in place of the lead story and the
    // paragraph in the archive.
    EXPECT_EQ(empty.select("main > section > div.empty-note").size(), 1u);
    EXPECT_EQ(texts(empty, ".issue-archive p.empty-note"), std::vector<std::string>{"The archive will appear here."});
}

TEST(StaticSiteGeneratorHomeLayoutsTests, IssueAndResearchRowMarkup) {
    const LoomwrightSite site = blogSite(SiteTheme::research);
    const std::string credit = "<p class=\"image-credit\">Photo by <a href=\"https://p.example/jo\">Jo</a> on "
                               "<a href=\"https://u.example\">Unsplash</a></p>";
    // The two rows share their data but not their structure: an issue row has the image first, an
    // h3 and a trailing arrow, while a research row has an h2 and the image last. In both the
    // credit stays outside the link.
    EXPECT_EQ(issueRow(helloPost(), site),
              "<article class=\"issue-row\"><a href=\"/hello/\"><img src=\"/assets/a.png\" alt=\"A cat\"><div>"
              "<p class=\"eyebrow\">March 5, 2024</p><h3>Hello &amp; welcome</h3><p>First words</p></div>"
              "<span aria-hidden=\"true\">\u2192</span></a>" + credit + "</article>");
    EXPECT_EQ(researchRow(helloPost(), site),
              "<article class=\"research-row\"><a href=\"/hello/\"><div><p class=\"eyebrow\">March 5, 2024</p>"
              "<h2>Hello &amp; welcome</h2><p>First words</p></div><img src=\"/assets/a.png\" alt=\"A cat\"></a>" +
                  credit + "</article>");
}

TEST(StaticSiteGeneratorHomeLayoutsTests, ResearchRowsInGivenOrder) {
    const LoomwrightSite site = blogSite(SiteTheme::research);
    EXPECT_EQ(researchHome(site, {}),
              plainHero + "Insights and evidence" + heroEnd +
                  "\n<main class=\"research-home\"><div class=\"section-heading\"><h2>Latest articles</h2></div>" +
                  emptyNoteMarkup + "</main>");
    const SiteEntry first = post("p1", 1);
    const SiteEntry second = post("p9", 9);
    // The older post is passed first and must stay first, which shows that sorting happens before
    // this layout is called. The rows are joined by a newline, with none after the last.
    EXPECT_EQ(researchHome(site, {first, second}),
              plainHero + "Insights and evidence" + heroEnd +
                  "\n<main class=\"research-home\"><div class=\"section-heading\"><h2>Latest articles</h2></div>" +
                  researchRow(first, site) + "\n" + researchRow(second, site) + "</main>");
}

// ---- Alto and Journal -------------------------------------------------------------------

TEST(StaticSiteGeneratorHomeLayoutsTests, AltoAndJournalWithoutPosts) {
    EXPECT_EQ(altoHome(blogSite(SiteTheme::alto), {}), "<main class=\"alto-home\">" + emptyNoteMarkup + "</main>");
    EXPECT_EQ(journalHome(blogSite(SiteTheme::journal), {}),
              "<main class=\"journal-home\">" + emptyNoteMarkup + "</main>");
}

TEST(StaticSiteGeneratorHomeLayoutsTests, AltoFeaturedStripAndNewestFirstFeed) {
    std::vector<SiteEntry> posts;
    // The posts are given oldest first, so both lists below depend on Alto's own sorting. Eleven
    // featured posts are one more than the strip holds, which leaves out f1, the oldest; the feed
    // still repeats all of them beside the plain one.
    for (int day = 1; day <= 11; ++day) posts.push_back(post("f" + std::to_string(day), day, {}, true));
    posts.push_back(post("plain", 12));
    const std::string markup = altoHome(blogSite(SiteTheme::alto), posts);
    const HTMLDocument html = HTMLDocument::parseFragment(markup);
    EXPECT_EQ(texts(html, ".alto-featured .alto-feature h2"),
              titles({"f11", "f10", "f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2"}));
    EXPECT_EQ(texts(html, ".alto-feed .alto-post h2"),
              titles({"plain", "f11", "f10", "f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2", "f1"}));
    EXPECT_TRUE(markup.starts_with("<main class=\"alto-home\"><section class=\"alto-featured\"><article"));
    EXPECT_TRUE(markup.ends_with("</article></section></main>"));

    SiteEntry undated = post("undated", 1);
    undated.publishedAt.reset();
    SiteEntry updated = post("updated", 1);
    updated.publishedAt.reset();
    // The update date stands in for the missing publishing date, so March 6 sorts between day 7
    // and the twins of day 5. The entry with neither date goes to the end.
    updated.updatedAt = "2024-03-06T00:00:00Z";
    const std::string unfeatured =
        altoHome(blogSite(SiteTheme::alto), {undated, post("twinA", 5), post("twinB", 5), post("p7", 7), updated});
    EXPECT_EQ(texts(HTMLDocument::parseFragment(unfeatured), ".alto-post h2"),
              titles({"p7", "updated", "twinA", "twinB", "undated"}));
    // When no post is featured the strip is omitted completely, and the feed directly follows the
    // opening main tag.
    EXPECT_TRUE(unfeatured.starts_with("<main class=\"alto-home\"><section class=\"alto-feed\">"));
}

TEST(StaticSiteGeneratorHomeLayoutsTests, AltoImagesAndTopics) {
    LoomwrightSite site = blogSite(SiteTheme::alto);
    const std::string dot = "<span aria-hidden=\"true\">\u00B7</span>";
    SiteEntry twoTopics = helloPost();
    twoTopics.topicIDs = std::vector<std::string>{"t3", "t1"};  // News comes first in the site
    // A single topic is linked even though the entry has two. The three words of text still count
    // as one minute of reading, and the image credit that other cards print does not appear here.
    EXPECT_EQ(altoPost(twoTopics, site),
              "<article class=\"alto-post\"><figure><img src=\"/assets/a.png\" alt=\"A cat\"></figure><header>"
              "<p class=\"alto-meta\">March 5, 2024" + dot + "1 min read" + dot +
                  "<a href=\"/topic/news/\">News</a></p><h2><a href=\"/hello/\">Hello &amp; welcome</a></h2>"
                  "</header><p>First words</p></article>");

    // The id matches no topic of the site, so the line ends after the reading time. Dots are
    // placed between the parts that exist: without a date as well, the reading time stands alone.
    SiteEntry bare = post("bare", 1, {"nowhere"}, true);
    EXPECT_NE(altoPost(bare, site).find("<article class=\"alto-post\"><header><p class=\"alto-meta\">March 1, 2024" +
                                        dot + "1 min read</p>"),
              std::string::npos);
    bare.publishedAt.reset();
    EXPECT_NE(altoPost(bare, site).find("<p class=\"alto-meta\">1 min read</p>"), std::string::npos);

    // Covers the two cases of missing wording: an alternative text that is not set is replaced by
    // the post's title, while one that is set to an empty string stays empty.
    SiteEntry noAlt = post("noAlt", 2, {"t2"}, true);
    noAlt.featureImage = "/assets/b.png";
    SiteEntry emptyAlt = post("emptyAlt", 3, {}, true);
    emptyAlt.featureImage = "/assets/c.png";
    emptyAlt.featureImageAlt = "";
    const std::string markup = altoHome(site, {emptyAlt, noAlt, post("plain", 1, {"t1"}, true)});
    // A featured post without an image still gets its figure with the topic name in it. The
    // reverse also holds below: an image without a topic gives a figure that has no label.
    EXPECT_NE(markup.find("<article class=\"alto-feature\"><a href=\"/plain/\"><figure><span>News</span></figure>"
                          "<h2>Post plain</h2><small>March 1, 2024</small></a></article>"),
              std::string::npos);
    EXPECT_NE(markup.find("<figure><img src=\"/assets/b.png\" alt=\"Post noAlt\"><span>Travel</span></figure>"),
              std::string::npos);
    EXPECT_NE(markup.find("<figure><img src=\"/assets/c.png\" alt=\"\"></figure>"), std::string::npos);

    LoomwrightSite tagsAsTopics = site;
    // With no topic list at all, tags take over the role of topics, on the site and on the entry.
    // Their links still point below /topic/.
    tagsAsTopics.topics.reset();
    tagsAsTopics.tags = {{.id = "g1", .name = "Long read", .slug = "long-read"}};
    SiteEntry tagged = post("tagged", 1);
    tagged.topicIDs.reset();
    tagged.tagIDs = {"g1"};
    EXPECT_NE(altoPost(tagged, tagsAsTopics).find("<a href=\"/topic/long-read/\">Long read</a></p>"),
              std::string::npos);
}

TEST(StaticSiteGeneratorHomeLayoutsTests, JournalMarkupOfOnePost) {
    // The two lines that hold only spaces in the sidebar are the slots for featured posts and
    // topic counts, both empty for a plain post without topics.
    EXPECT_EQ(journalHome(blogSite(SiteTheme::journal), {post("p1", 1)}),
              "<main class=\"journal-home\">\n"
              "  <article class=\"journal-latest\"><a href=\"/p1/\">\n"
              "    <div><p class=\"journal-date\">Latest \u2014 March 1, 2024</p><h1>Post p1</h1><p>Words of p1</p>"
              "<small>1 min read</small></div>\n"
              "  </a></article>\n"
              "  <div class=\"journal-wrapper\">\n"
              "    <section class=\"journal-issues\"><h2 class=\"journal-section-title\">More issues</h2>"
              "<p class=\"empty-note\">The archive will appear here.</p></section>\n"
              "    <aside class=\"journal-sidebar\">\n"
              "      <section><h2 class=\"journal-section-title\">About</h2><div class=\"journal-about\"><div>"
              "<h3>Field Notes</h3><p>Notes from the field</p></div></div></section>\n"
              "      \n"
              "      \n"
              "    </aside>\n"
              "  </div>\n"
              "</main>");
}

TEST(StaticSiteGeneratorHomeLayoutsTests, JournalIssuesFeaturedAndTopicCounts) {
    LoomwrightSite site = blogSite(SiteTheme::journal);
    site.iconURL = "/assets/icon.png";
    // The post p3 lists t1 twice but counts once, so News has p4, p3 and p2, which makes three and
    // not four. Food has no posts and is missing from the counts.
    const std::vector<SiteEntry> posts = {post("p4", 4, {"t1"}, true), post("p3", 3, {"t1", "t2", "t1"}, true),
                                          post("p2", 2, {"t1"}), post("p1", 1)};
    const std::string markup = journalHome(site, posts);
    const HTMLDocument html = HTMLDocument::parseFragment(markup);
    EXPECT_EQ(texts(html, ".journal-latest h1"), titles({"p4"}));
    EXPECT_EQ(texts(html, ".journal-issues .journal-issue h3"), titles({"p3", "p2", "p1"}));
    EXPECT_NE(markup.find("</article>\n<article class=\"journal-issue\">"), std::string::npos);
    EXPECT_EQ(texts(html, ".journal-featured article h3"), titles({"p4", "p3"}));  // the lead too
    // textContent joins the name and the count without a space between them, hence "News3 issues".
    // A count of one uses the singular.
    EXPECT_EQ(texts(html, ".journal-topics li"), (std::vector<std::string>{"News3 issues", "Travel1 issue"}));
    EXPECT_EQ(attributes(html, ".journal-topics a", "href"),
              (std::vector<std::string>{"/topic/news/", "/topic/travel/"}));
    EXPECT_EQ(attributes(html, ".journal-about img.journal-icon", "src"), std::vector<std::string>{"/assets/icon.png"});
    EXPECT_EQ(texts(html, ".journal-sidebar .journal-section-title"),
              (std::vector<std::string>{"About", "Featured", "Topics"}));
    EXPECT_NE(markup.find("<small><span class=\"journal-date\">March 3, 2024</span> \u00B7 1 min read</small>"),
              std::string::npos);
    EXPECT_NE(markup.find("<p>Words of p4</p><small>March 4, 2024 \u00B7 1 min read</small>"), std::string::npos);

    // Seven featured posts given oldest first show that the sidebar keeps the order it receives
    // and stops after five, without looking for the newest.
    std::vector<SiteEntry> allFeatured;
    for (int day = 1; day <= 7; ++day) allFeatured.push_back(post("f" + std::to_string(day), day, {}, true));
    EXPECT_EQ(texts(HTMLDocument::parseFragment(journalHome(site, allFeatured)), ".journal-featured article h3"),
              titles({"f1", "f2", "f3", "f4", "f5"}));
}

// ---- Wording and escaping ---------------------------------------------------------------

TEST(StaticSiteGeneratorHomeLayoutsTests, WordingComesFromTheThemeWithOverrides) {
    // Each row replaces one wording by its storage key, which is the theme's name, a dot and the
    // field's key, and names an element where that wording has to appear.
    const struct {
        SiteTheme theme;
        std::string_view storageKey, selector;
    } rows[] = {
        {SiteTheme::collections, "collections.latest", ".latest-section .eyebrow"},
        {SiteTheme::collections, "collections.readArticle", ".lead-story span"},
        {SiteTheme::headline, "headline.latest", ".headline-section > h2"},
        {SiteTheme::issues, "issues.publication", "header.hero .eyebrow"},
        {SiteTheme::issues, "issues.moreIssues", ".issue-archive h2"},
        {SiteTheme::research, "research.latestArticles", ".research-home h2"},
        {SiteTheme::journal, "journal.about", ".journal-sidebar h2"},
        {SiteTheme::alto, "alto.readingTime", ".alto-meta"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.storageKey);
        LoomwrightSite site = blogSite(row.theme);
        site.themeTextOverrides = std::map<std::string, std::string>{{std::string(row.storageKey), "Own <words>"}};
        const HTMLDocument page = HTMLDocument::parse(indexPage(site, manyPosts(3), {}, "en", summer2024));
        const auto found = texts(page, row.selector);
        ASSERT_FALSE(found.empty());
        // Searches within the element's text because the wording may be only part of it, as with
        // the reading time, which stands next to the date. The angle brackets are compared in
        // plain form since textContent has already decoded them.
        EXPECT_NE(found.front().find("Own <words>"), std::string::npos) << found.front();
    }

    LoomwrightSite site = blogSite(SiteTheme::alto);
    // A custom theme's own overrides use the bare field key, "latestIssue", without the theme
    // prefix that the site-wide map needs. The base theme Issues supplies the field.
    site.customThemes = std::vector<SiteCustomTheme>{{.id = "mine", .name = "Mine", .baseTheme = SiteTheme::issues,
                                                      .textOverrides = {{"latestIssue", "Now"}}}};
    site.activeCustomThemeID = "mine";
    const HTMLDocument page = HTMLDocument::parse(indexPage(site, manyPosts(2), {}, "en", summer2024));
    EXPECT_EQ(texts(page, ".issues-home > section > .section-heading .eyebrow"), std::vector<std::string>{"Now"});
}

TEST(StaticSiteGeneratorHomeLayoutsTests, UserTextIsEscapedInEverySlot) {
    // Contains a tag, both kinds of quotes and an ampersand, so it would break out of element text
    // as well as out of an attribute in either quoting style if a slot failed to escape it.
    const std::string hostile = "<x-evil a='1'>\"&";
    LoomwrightSite site = blogSite();
    site.title = hostile;
    site.description = hostile;
    site.logoURL = "javascript:alert(1)";
    site.iconURL = "javascript:alert(2)";
    site.authors = {{.id = "a", .name = hostile, .slug = "a"}};
    site.topics = std::vector<SiteTag>{};
    // The id at the end keeps the topic names distinct, and the quote in the slug puts a character
    // that needs encoding into each topic's address.
    for (const std::string id : {"t1", "t2", "t3", "t4"})
        site.topics->push_back({.id = id, .name = hostile + id, .slug = "s\"" + id});
    // Replaces each wording field that each theme declares, so that labels normally supplied by
    // the theme pass through the same check as titles and names.
    std::map<std::string, std::string> overrides;
    for (const SiteTheme theme : allThemes)
        for (const SiteThemeTextField& field : textFields(theme)) overrides[textStorageKey(theme, field.key)] = hostile;
    site.themeTextOverrides = overrides;

    SiteEntry entry = post("x", 1, {"t1", "t2", "t3", "t4"}, true);
    entry.title = hostile;
    entry.slug = "s\"x";
    entry.excerpt = hostile;
    // The ten characters shown are the complete tag followed by a single and a double quote, so
    // even this shortened date still needs escaping.
    entry.publishedAt = "<x-evil>'\"&<x-evil>";  // unreadable: its first ten characters are shown
    entry.featureImage = "javascript:alert(3)";
    entry.featureImageAlt = hostile;
    entry.featureImageCredit = hostile;
    entry.featureImageCreditURL = "javascript:alert(4)";
    entry.featureImageSourceName = hostile;
    entry.featureImageSourceURL = "https://u.example/\"";
    entry.authorIDs = {"a"};
    // The copy without an alternative text makes the title serve as one, which checks that
    // fallback for escaping too. It also gives the layouts a second post, so that rows and cards
    // beyond the lead are rendered.
    SiteEntry other = entry;
    other.featureImageAlt.reset();

    for (const SiteTheme theme : allThemes) {
        SCOPED_TRACE(rawValue(theme));
        site.theme = theme;
        const std::string html = indexPage(site, {entry, other}, {}, "en", summer2024);
        // The head's JSON-LD holds the raw site title, safely inside its script element.
        EXPECT_EQ(html.find("<x-evil", html.find("<body")), std::string::npos);
        const HTMLDocument page = HTMLDocument::parse(html);
        // The text has to survive intact: escaping is expected, and dropping or altering the
        // characters would fail here.
        EXPECT_NE(page.selectFirst("main").textContent().find(hostile), std::string::npos);
        bool linksTheEntry = false;
        for (const HTMLNode& node : page.select("[href], [src]")) {
            // The selector accepts elements that have either attribute, so href is read when
            // present and src otherwise.
            const std::string_view address = node.attribute(node.attribute("href") ? "href" : "src").value_or("");
            EXPECT_FALSE(address.starts_with("javascript")) << address;
            // The quote in the slug s"x must be percent-encoded in the address, which gives s%22x.
            // At least one link has to have exactly this form, so leaving out the entry's links
            // would not pass.
            linksTheEntry = linksTheEntry || address == "./s%22x/index.html";
        }
        EXPECT_TRUE(linksTheEntry);
    }

    // A custom template fills its slots apart from the built-in card markup, so the same entry is
    // rendered once more with the escaping and address rules checked on that path.
    site.customThemes = std::vector<SiteCustomTheme>{
        {.id = "mine", .name = "Mine", .baseTheme = SiteTheme::collections,
         .templates = SiteThemeTemplates{.feedItem = "{{entry.title}}{{entry.url}}{{entry.excerpt}}{{entry.date}}"
                                                     "{{entry.image}}{{site.title}}"}}};
    site.activeCustomThemeID = "mine";
    const std::string card = postCard(entry, site);
    EXPECT_EQ(card.find("<x-evil"), std::string::npos);
    EXPECT_EQ(card.find("javascript"), std::string::npos);
}

}  // namespace
}  // namespace loomwright
