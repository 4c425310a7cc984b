/*
 * Checks the HTML, display text and JSON-LD produced for site entries against literal
 * expectations. Fixture functions build a fresh site, a full post or a nearly empty page, so a
 * test can change its copy without touching another's. Some tests call the body, credit, date,
 * reading time and structured data functions directly and see root-relative links. Others render
 * the whole page, parse it with HTMLDocument and see links rewritten relative to the page's output
 * folder. Table-driven cases run under SCOPED_TRACE, so a failure inside the loop reports which
 * row was running.
 */
#include "core/generator/StaticSiteGenerator+EntryPages.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/support/HTMLDocument.h"
#include "core/support/ISO8601.h"

namespace loomwright {
namespace {

using namespace StaticSiteGenerator;

const Date summer2024 = ISO8601::parse("2024-06-01T12:00:00Z").value();

// The order of the lists matters: Ann stands before Bob and News before Travel, and the ordering
// test expects that sequence even when an entry names them the other way round. The ids of topics
// and tags don't overlap, so an id looked up in the wrong list finds nothing.
LoomwrightSite blogSite() {
    LoomwrightSite site;
    site.title = "Field Notes";
    site.baseURL = "https://example.com";
    site.locale = "en_US";
    site.timezone = "UTC";
    // Bob's website is empty so that his structured data can be expected to hold a name and no url
    // key, while Ann's carries both.
    site.authors = {{.id = "a", .name = "Ann", .slug = "ann", .website = "https://ann.example"},
                    {.id = "b", .name = "Bob", .slug = "bob", .website = ""}};
    // Topics are an optional list, unlike the tags below. Tests reset it to stand for a site saved
    // before topics existed, which is a different case from a site with an empty list.
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "News", .slug = "news"},
                                       {.id = "t2", .name = "Travel", .slug = "travel"}};
    site.tags = {{.id = "g1", .name = "Long read", .slug = "long-read"}};
    return site;
}

// Fills the parts an article can show, so that tests can take one away or replace it. The
// ampersand in the title tells HTML output, where it is escaped, from JSON-LD, where it stays raw.
// The two dates differ by a day, so swapping published and modified would show up. Designated
// initializers must follow the order in which SiteEntry declares its fields.
SiteEntry helloPost() {
    return {.id = "p1",
            .title = "Hello & welcome",
            .slug = "hello",
            .kind = SiteEntryKind::post,
            .markdown = "Body *text*",
            .plainText = "Body text",
            .excerpt = "First words",
            .featureImage = "/assets/a.png",
            .featureImageAlt = "A cat",
            .featureImageCredit = "Jo",
            .featureImageCreditURL = "https://p.example/jo",
            .featureImageSourceName = "Unsplash",
            .featureImageSourceURL = "https://u.example",
            .updatedAt = "2024-03-06T08:00:00Z",
            .publishedAt = "2024-03-05T10:00:00Z",
            .topicIDs = std::vector<std::string>{"t1"},
            .tagIDs = {"g1"},
            .authorIDs = {"a"}};
}

// Names just the fields a page needs and leaves the rest at their defaults, so tests can see what
// is left out for missing dates, images, authors and excerpts.
SiteEntry barePage() {
    return {.id = "about", .title = "About", .slug = "about", .kind = SiteEntryKind::page, .markdown = "Hi"};
}

// Splits at line feeds and keeps empty pieces. The text after the last line feed is pushed even
// when it is empty, so n line feeds give n + 1 lines: "a\n" becomes "a" and "", and an empty text
// gives one empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    result.push_back(text.substr(start));
    return result;
}

// Collects the text of the matching nodes in the order select returns them, duplicates included.
// The parser has already decoded entities, so expectations are written as plain text, not as
// escaped HTML.
std::vector<std::string> texts(const HTMLDocument& page, std::string_view selector) {
    std::vector<std::string> result;
    for (const HTMLNode& node : page.select(selector)) result.push_back(node.textContent());
    return result;
}

TEST(StaticSiteGeneratorEntryPagesTests, StandardArticleOfAFullPost) {
    // Compares the article as one string, so indentation and line breaks count too. The break
    // before the content's closing div comes from the rendered Markdown, which ends its paragraph
    // with a line feed.
    EXPECT_EQ(entryBody(helloPost(), blogSite(), true),
              "<main class=\"article-shell\">\n"
              "  <article>\n"
              "    <header class=\"article-header\">\n"
              "      <p class=\"eyebrow\">March 5, 2024</p>\n"
              "      <h1>Hello &amp; welcome</h1>\n"
              "      <p class=\"lede\">First words</p>\n"
              "      <p class=\"publication-details\"><span>By <a href=\"/author/ann/\">Ann</a></span>"
              "<span aria-hidden=\"true\">\u00B7</span><span><a href=\"/topic/news/\">News</a></span>"
              "<span aria-hidden=\"true\">\u00B7</span><span>Tagged <a href=\"/tag/long-read/\">Long read</a></span></p>\n"
              "    </header>\n"
              "    <figure class=\"feature-figure\"><img class=\"feature-image\" src=\"/assets/a.png\" alt=\"A cat\">"
              "<figcaption class=\"image-credit\">Photo by <a href=\"https://p.example/jo\">Jo</a> on "
              "<a href=\"https://u.example\">Unsplash</a></figcaption></figure>\n"
              "    <div class=\"content\"><p>Body <em>text</em></p>\n</div>\n"
              "  </article>\n"
              "</main>");
}

TEST(StaticSiteGeneratorEntryPagesTests, EmptyPartsKeepTheirIndentedLines) {
    const struct {
        std::string_view name;
        SiteEntry entry;
        // Handed to entryBody as its third argument. For a page it decides between the "Page"
        // eyebrow and a line holding nothing but its indentation. A post without a date differs
        // again: it keeps an empty eyebrow paragraph.
        bool showsPageLabel;
        std::string_view eyebrowLine;
    } rows[] = {
        {"post without a date", {.title = "T", .slug = "t", .kind = SiteEntryKind::post, .markdown = "Hi"}, true,
         "      <p class=\"eyebrow\"></p>"},
        {"post with a malformed date",
         {.title = "T", .slug = "t", .kind = SiteEntryKind::post, .markdown = "Hi", .publishedAt = "2024-03-05 noon"},
         true, "      <p class=\"eyebrow\">2024-03-05</p>"},
        {"page on its own page", barePage(), true, "      <p class=\"eyebrow\">Page</p>"},
        {"page as the home page", barePage(), false, "      "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto article = lines(entryBody(row.entry, blogSite(), row.showsPageLabel));
        // Must be an ASSERT, because the checks below index into the list and would read past its
        // end if the article came out shorter. The lines run from the opening main at 0 to the
        // closing main at 12, with the content on 9 and its closing div on 10.
        ASSERT_EQ(article.size(), 13u);  // the content's own line break makes one more
        EXPECT_EQ(article[3], row.eyebrowLine);
        EXPECT_EQ(article[5], "      ");  // no excerpt
        EXPECT_EQ(article[6], "      ");  // no authors, topics or tags
        EXPECT_EQ(article[8], "    ");    // no feature image
    }
}

// Covers how an entry's ids turn into links. Ids are matched against the site's lists, whose order
// wins, and ids found nowhere, such as "missing" and "zed", are dropped without a trace. The rows
// also cover data from before topics were separate from tags, where the old tags take the place of
// topics.
TEST(StaticSiteGeneratorEntryPagesTests, AuthorsTopicsAndTagsComeInSiteOrder) {
    const struct {
        std::string_view name;
        bool siteHasTopics;
        // No value and a list mean different things. Without a value, tagIDs are looked up as
        // topics: {"t2", "g1"} gives Travel, and g1 is dropped because it is a tag of this site,
        // not a topic. With a list, topicIDs are used, and on a site without topics "t1" matches
        // none of the tags, so nothing is linked.
        std::optional<std::vector<std::string>> topicIDs;
        std::vector<std::string> tagIDs, authorIDs;
        std::vector<std::string> expectedLinks;
        std::vector<std::string> expectedKeywords;
    } rows[] = {
        {"site order, not entry order", true, std::vector<std::string>{"t2", "t1"}, {"g1"}, {"b", "a"},
         {"/author/ann/", "/author/bob/", "/topic/news/", "/topic/travel/", "/tag/long-read/"},
         {"News", "Travel", "Long read"}},
        {"entry from before topics: its tags are topics", true, std::nullopt, {"t2", "g1"}, {},
         {"/topic/travel/"}, {"Travel"}},
        {"site from before topics: tags are topics", false, std::vector<std::string>{"t1"}, {"g1"}, {},
         {}, {}},
        {"site from before topics, entry too", false, std::nullopt, {"g1", "missing"}, {"zed"},
         {"/topic/long-read/"}, {"Long read"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = blogSite();
        // Without topics, the site's tags act as its topics, which is why Long read is expected
        // under /topic/ and not /tag/ in the last row.
        if (!row.siteHasTopics) site.topics.reset();
        SiteEntry entry = helloPost();
        entry.topicIDs = row.topicIDs;
        entry.tagIDs = row.tagIDs;
        entry.authorIDs = row.authorIDs;
        const std::string body = entryBody(entry, site, true);
        const HTMLDocument parsed = HTMLDocument::parse(body);
        std::vector<std::string> links;
        for (const HTMLNode& link : parsed.select(".publication-details a"))
            links.emplace_back(link.attribute("href").value_or(""));
        EXPECT_EQ(links, row.expectedLinks);
        // The "Tagged" label belongs to real tags, so it is expected just when both the site and
        // the entry know topics. In the other rows tags appear as topics, without the label.
        EXPECT_EQ(body.find("Tagged") != std::string::npos, row.siteHasTopics && row.topicIDs.has_value());

        const auto data = nlohmann::json::parse(entryStructuredData(entry, site));
        // An entry with no resolved topics or tags must lack the keywords key altogether; an empty
        // array would fail here.
        EXPECT_EQ(data.contains("keywords"), !row.expectedKeywords.empty());
        if (!row.expectedKeywords.empty()) {
            EXPECT_EQ(data["keywords"], row.expectedKeywords);
        }
    }
}

TEST(StaticSiteGeneratorEntryPagesTests, FeatureImageCreditNeedsAllFourFields) {
    SiteEntry entry = helloPost();
    EXPECT_EQ(featureImageCredit(entry, "p"),
              "<p class=\"image-credit\">Photo by <a href=\"https://p.example/jo\">Jo</a> on "
              "<a href=\"https://u.example\">Unsplash</a></p>");

    // Presence counts, not content: empty strings still produce the credit, with links that have
    // no text. The second argument names the element that wraps it.
    entry.featureImageCredit = "";
    entry.featureImageSourceName = "";
    EXPECT_EQ(featureImageCredit(entry, "figcaption"),
              "<figcaption class=\"image-credit\">Photo by <a href=\"https://p.example/jo\"></a> on "
              "<a href=\"https://u.example\"></a></figcaption>");

    // One field without a value is enough to drop the whole credit, even though the other three
    // are still set.
    entry.featureImageSourceName.reset();
    EXPECT_EQ(featureImageCredit(entry, "p"), "");
    EXPECT_EQ(featureImageCredit(barePage(), "p"), "");
}

// The date is shown in the site's time zone, so the day can shift: 23:30 at -05:00 is 04:30 UTC on
// March 6, and 03:00 UTC is 22:00 on March 4 in New York. An unknown zone gives the same day as
// UTC. Text that is no valid timestamp is cut to its first ten characters, not bytes: the accented
// row keeps ten characters that take 14 bytes in UTF-8.
TEST(StaticSiteGeneratorEntryPagesTests, DisplayDateIsTheSitesLongDate) {
    const struct {
        std::optional<std::string> text;
        std::string_view locale, zone, expected;
    } rows[] = {
        {std::nullopt, "en_US", "UTC", ""},
        {"2024-03-05T10:00:00Z", "en_US", "UTC", "March 5, 2024"},
        {"2024-03-05T10:00:00.250Z", "en_US", "UTC", "March 5, 2024"},
        {"2024-03-05T23:30:00-05:00", "en_US", "UTC", "March 6, 2024"},
        {"2024-03-05T03:00:00Z", "en_US", "America/New_York", "March 4, 2024"},
        {"2024-03-05T23:30:00Z", "en_US", "Nowhere/Unknown", "March 5, 2024"},
        {"2024-03-05T10:00:00Z", "de_DE", "Europe/Berlin", "5. März 2024"},
        {"2024-03-05 noon", "en_US", "UTC", "2024-03-05"},
        {"2024", "en_US", "UTC", "2024"},
        {"\u00E9t\u00E9 2024 \u2014 late", "en_US", "UTC", "\u00E9t\u00E9 2024 \u2014"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.value_or("(none)"));
        LoomwrightSite site;
        site.locale = row.locale;
        site.timezone = row.zone;
        EXPECT_EQ(displayDate(row.text, site), row.expected);
        // The overload that takes a ready-made formatter has to agree with the one that takes the
        // site, so callers can build the formatter once and reuse it for many dates.
        EXPECT_EQ(displayDate(row.text, displayDateFormatter(site)), row.expected);
    }
}

// Minutes are the word count divided by 200, rounded up, and at least 1: 200 words give 1, 201
// give 2 and 401 give 3. A run of white space counts as one separator, and 300 words joined by
// hyphens count as a single word.
TEST(StaticSiteGeneratorEntryPagesTests, ReadingTimeRoundsUpAtTwoHundredWords) {
    // Puts the separator between words but not before the first or after the last, so the count
    // passed in is the exact number of words.
    const auto words = [](std::size_t count, std::string_view separator) {
        std::string text;
        for (std::size_t index = 0; index < count; ++index) {
            if (index > 0) text.append(separator);
            text.append("word");
        }
        return text;
    };
    const struct {
        std::string_view name;
        std::string plainText;
        std::string_view expected;
    } rows[] = {
        {"empty", "", "1 min read"},
        {"only white space", " \n\t ", "1 min read"},
        {"200 words", words(200, " "), "1 min read"},
        {"201 words", words(201, " "), "2 min read"},
        {"401 words across Unicode white space", words(401, "\u00A0\u2028 \r\n"), "3 min read"},
        {"punctuation is not a separator", words(300, "-"), "1 min read"},
    };
    LoomwrightSite site = blogSite();
    site.theme = SiteTheme::alto;  // a layout that shows reading times
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SiteEntry entry;
        entry.plainText = row.plainText;
        EXPECT_EQ(readingTime(entry, site), row.expected);
    }
    // The override replaces the wording after the number and is HTML-escaped on output. The
    // default entry has no text, so the number is the minimum of 1.
    site.themeTextOverrides = std::map<std::string, std::string>{{"alto.readingTime", "<min>"}};
    EXPECT_EQ(readingTime(SiteEntry{}, site), "1 &lt;min&gt;");
}

TEST(StaticSiteGeneratorEntryPagesTests, StructuredDataOfAFullPost) {
    // An exact string comparison is possible because the keys come out sorted at each level, with
    // "@" ahead of the letters. The site-relative image becomes an absolute URL, the locale en_US
    // is reduced to "en", and keywords list topics before tags.
    EXPECT_EQ(entryStructuredData(helloPost(), blogSite()),
              R"({"@context":"https://schema.org","@type":"BlogPosting",)"
              R"("author":[{"@type":"Person","name":"Ann","url":"https://ann.example"}],)"
              R"("dateModified":"2024-03-06T08:00:00Z","datePublished":"2024-03-05T10:00:00Z",)"
              R"("description":"First words","headline":"Hello & welcome","image":"https://example.com/assets/a.png",)"
              R"("inLanguage":"en","keywords":["News","Long read"],)"
              R"("mainEntityOfPage":{"@id":"https://example.com/hello/","@type":"WebPage"},)"
              R"("publisher":{"@type":"Organization","name":"Field Notes","url":"https://example.com/"},)"
              R"("url":"https://example.com/hello/"})");
}

// Separates missing from empty: an empty meta description is still written, while absent dates and
// keywords leave no key. The headline stays the entry's title even when a meta title is set, and a
// canonical URL replaces both the url and the @id of the main entity.
TEST(StaticSiteGeneratorEntryPagesTests, StructuredDataLeavesOutWhatTheEntryLacks) {
    SiteEntry page = barePage();
    page.metaDescription = "";
    page.metaTitle = "Meta";
    page.authorIDs = {"b"};
    page.featureImage = "https://cdn.example.net/c.jpg";
    page.canonicalURL = "https://elsewhere.example/about";
    const auto data = nlohmann::json::parse(entryStructuredData(page, blogSite()));
    EXPECT_EQ(data["@type"], "WebPage");
    EXPECT_EQ(data["headline"], "About");
    EXPECT_EQ(data["description"], "");
    EXPECT_EQ(data["url"], "https://elsewhere.example/about");
    EXPECT_EQ(data["mainEntityOfPage"]["@id"], "https://elsewhere.example/about");
    EXPECT_EQ(data["image"], "https://cdn.example.net/c.jpg");
    EXPECT_EQ(data["author"], nlohmann::json::parse(R"([{"@type":"Person","name":"Bob"}])"));
    for (const char* key : {"datePublished", "dateModified", "keywords"}) EXPECT_FALSE(data.contains(key)) << key;

    // A path without a leading slash must still be joined to the base URL by exactly one slash,
    // whereas the absolute image URL above is kept as it is.
    page.featureImage = "assets/a.png";
    EXPECT_EQ(nlohmann::json::parse(entryStructuredData(page, blogSite()))["image"], "https://example.com/assets/a.png");
}

// The first source that applies wins, and a meta description applies even when it is empty, unlike
// an empty excerpt, which falls through to the plain text. The page's meta tag and its JSON-LD
// must carry the same description.
TEST(StaticSiteGeneratorEntryPagesTests, DescriptionPrefersMetaThenExcerptThenPlainText) {
    // With 170 plain letters, the limit of 180 leaves room for ten more characters. Each "e" with
    // its combining accent counts as one, so ten pairs stay and the eleventh goes. Counting code
    // points would have stopped after five pairs.
    const std::string longText(170, 'x');
    const struct {
        std::string_view name;
        std::optional<std::string> metaDescription;
        std::string excerpt, plainText, expected;
    } rows[] = {
        {"meta description", "Meta", "Excerpt", "Plain", "Meta"},
        {"empty meta description counts", "", "Excerpt", "Plain", ""},
        {"excerpt", std::nullopt, "Excerpt", "Plain", "Excerpt"},
        {"first 180 characters", std::nullopt, "", longText + "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301",
         longText + "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SiteEntry entry = barePage();
        entry.metaDescription = row.metaDescription;
        entry.excerpt = row.excerpt;
        entry.plainText = row.plainText;
        const HTMLDocument parsed = HTMLDocument::parse(entryPage(entry, blogSite(), summer2024));
        const HTMLNode description = parsed.selectFirst("meta[name=description]");
        ASSERT_TRUE(description);
        EXPECT_EQ(description.attribute("content").value_or("(none)"), row.expected);
        EXPECT_EQ(nlohmann::json::parse(entryStructuredData(entry, blogSite()))["description"], row.expected);
    }
}

// Relative links climb one ".." for each folder between the page and the site root: about/ needs
// one, guides/setup/ and fr/about/ need two. Slashes around the slug are trimmed before the
// language code is put in front.
TEST(StaticSiteGeneratorEntryPagesTests, EntryPageSitsAtItsOutputRoute) {
    const struct {
        std::string_view slug;
        std::optional<std::string> languageCode;
        std::string_view stylesheet, canonical;
    } rows[] = {
        {"about", std::nullopt, "../assets/site.css", "https://example.com/about/"},
        {"guides/setup", std::nullopt, "../../assets/site.css", "https://example.com/guides/setup/"},
        {"/about/", "fr", "../../assets/site.css", "https://example.com/fr/about/"},
        {"///", std::nullopt, "../assets/site.css", "https://example.com//"},  // written under "untitled"
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slug);
        SiteEntry entry = barePage();
        entry.slug = row.slug;
        entry.languageCode = row.languageCode;
        const HTMLDocument parsed = HTMLDocument::parse(entryPage(entry, blogSite(), summer2024));
        EXPECT_EQ(parsed.selectFirst("link[rel=stylesheet]").attribute("href").value_or(""), row.stylesheet);
        EXPECT_EQ(parsed.selectFirst("link[rel=canonical]").attribute("href").value_or(""), row.canonical);
        // The entry's own language code sets the lang attribute; without one, it follows the
        // site's en_US locale as "en".
        EXPECT_EQ(parsed.selectFirst("html").attribute("lang").value_or(""), row.languageCode.value_or("en"));
    }
}

TEST(StaticSiteGeneratorEntryPagesTests, EntryPageMetadata) {
    LoomwrightSite site = blogSite();
    SiteEntry post = helloPost();
    post.metaTitle = "Meta <title>";
    post.excludeFromIndex = true;
    post.translationGroupID = "g";
    SiteEntry french = barePage();
    french.slug = "bonjour";
    french.languageCode = "fr";
    french.translationGroupID = "g";
    // The site stores copies, so the slug, language and translation group must be set before this
    // line, or the alternates would be built from stale entries.
    site.entries = {post, french};

    const HTMLDocument parsed = HTMLDocument::parse(entryPage(post, site, summer2024));
    EXPECT_EQ(parsed.selectFirst("title").textContent(), "Meta <title>");
    EXPECT_EQ(parsed.selectFirst("h1").textContent(), "Hello & welcome");
    EXPECT_EQ(parsed.selectFirst("meta[property=\"og:type\"]").attribute("content").value_or(""), "article");
    EXPECT_EQ(parsed.selectFirst("meta[name=robots]").attribute("content").value_or(""), "noindex, follow");
    // The same image is expected in two forms: an absolute URL in the metadata, and a path
    // relative to the page in the article itself. The author link is likewise made relative and
    // gains index.html.
    EXPECT_EQ(parsed.selectFirst("meta[property=\"og:image\"]").attribute("content").value_or(""),
              "https://example.com/assets/a.png");
    EXPECT_EQ(parsed.selectFirst("img.feature-image").attribute("src").value_or(""), "../assets/a.png");
    EXPECT_EQ(parsed.selectFirst(".publication-details a").attribute("href").value_or(""), "../author/ann/index.html");
    std::vector<std::string> alternates;
    for (const HTMLNode& link : parsed.select("link[hreflang]"))
        alternates.push_back(std::string(link.attribute("hreflang").value_or("")) + " "
                             + std::string(link.attribute("href").value_or("")));
    // Entries sharing a translation group list one another, and the page lists itself as well. The
    // post has no language code and takes "en" from the site, while the French page gets its code
    // as a path prefix.
    EXPECT_EQ(alternates, (std::vector<std::string>{"en https://example.com/hello/", "fr https://example.com/fr/bonjour/"}));
    const auto data = nlohmann::json::parse(parsed.selectFirst("script[type=\"application/ld+json\"]").child(0).text());
    EXPECT_EQ(data["@type"], "BlogPosting");
    EXPECT_EQ(parsed.selectFirst("footer p").textContent(), "\u00A9 2024 Field Notes");
}

TEST(StaticSiteGeneratorEntryPagesTests, ArticleTemplateReplacesTheStandardArticle) {
    // Builds a site whose active custom theme has the given article template. The active id must
    // equal the theme's id for the template to be picked up.
    const auto withArticleTemplate = [](std::string article) {
        LoomwrightSite site = blogSite();
        site.customThemes = std::vector<SiteCustomTheme>{
            {.id = "mine", .name = "Mine", .templates = SiteThemeTemplates{.article = std::move(article)}}};
        site.activeCustomThemeID = "mine";
        return site;
    };
    SiteEntry post = helloPost();
    post.title = "Curly {{entry.content}} <b>";
    post.excerpt = "";
    post.plainText = std::string(230, 'w');
    // Inserted values are not scanned again: the placeholder inside the title survives as text
    // instead of pulling in the content. The title is escaped, the content goes in as HTML, and an
    // unknown placeholder such as entry.other stays as written.
    EXPECT_EQ(entryBody(post, withArticleTemplate("<article>{{entry.title}}|{{entry.url}}|{{entry.date}}|{{site.title}}|"
                                                  "{{entry.other}}|{{entry.content}}</article>"),
                        true),
              "<article>Curly {{entry.content}} &lt;b&gt;|/hello/|March 5, 2024|Field Notes|{{entry.other}}|"
              "<p>Body <em>text</em></p>\n</article>");
    // The excerpt is empty, so the placeholder falls back to the plain text, cut from 230 to 220
    // characters. This limit is separate from the 180 used for descriptions.
    EXPECT_EQ(entryBody(post, withArticleTemplate("{{entry.excerpt}}"), true), std::string(220, 'w'));
    EXPECT_EQ(entryBody(post, withArticleTemplate("{{entry.image}}"), true),
              "<figure class=\"feature-figure\"><img class=\"feature-image\" src=\"/assets/a.png\" alt=\"A cat\">"
              "<figcaption class=\"image-credit\">Photo by <a href=\"https://p.example/jo\">Jo</a> on "
              "<a href=\"https://u.example\">Unsplash</a></figcaption></figure>");
    // Known placeholders with nothing to show become empty text, unlike unknown ones, which stay
    // in place.
    EXPECT_EQ(entryBody(barePage(), withArticleTemplate("[{{entry.image}}]{{entry.date}}"), true), "[]");
    EXPECT_EQ(entryBody(post, withArticleTemplate("  \n "), true), "  \n ");  // blanks are a template
    // An empty template counts as none, so the output must equal that of a site without a custom
    // theme.
    EXPECT_EQ(entryBody(post, withArticleTemplate(""), true), entryBody(post, blogSite(), true));
}

// Puts markup, quotes and script URLs into names, slugs, links and the excerpt, then checks the
// parsed page, since what matters is which elements and attributes a parser finds there, not how
// the text was escaped.
TEST(StaticSiteGeneratorEntryPagesTests, UserTextCannotBreakOutOfTheArticle) {
    LoomwrightSite site = blogSite();
    site.authors[0].name = "<script>alert(1)</script>";
    site.authors[0].slug = "ann\"><script>";
    site.topics->at(0).name = "News & \"Views\"";
    SiteEntry post = helloPost();
    post.featureImage = "javascript:alert(1)";
    post.featureImageAlt = "\" onerror=\"alert(2)";
    post.featureImageCreditURL = "javascript:alert(3)";
    post.featureImageSourceURL = "data:text/html,x";
    post.excerpt = "<img src=x onerror=alert(4)>";

    const HTMLDocument parsed = HTMLDocument::parse(entryPage(post, site, summer2024));
    EXPECT_EQ(parsed.select("script").size(), 1u);  // only the JSON-LD
    EXPECT_EQ(parsed.select("img").size(), 1u);
    const HTMLNode image = parsed.selectFirst("img.feature-image");
    // The "(none)" fallback tells a missing attribute from an empty one: the image keeps its src,
    // but with an empty value, because the javascript: URL is dropped.
    EXPECT_EQ(image.attribute("src").value_or("(none)"), "");
    EXPECT_EQ(image.attribute("alt").value_or("(none)"), "\" onerror=\"alert(2)");
    EXPECT_FALSE(image.attribute("onerror"));
    EXPECT_EQ(texts(parsed, ".publication-details a"),
              (std::vector<std::string>{"<script>alert(1)</script>", "News & \"Views\"", "Long read"}));
    // Quotes and angle brackets in a slug are percent-encoded, so %22, %3E and %3C stay part of
    // the path instead of ending the attribute.
    EXPECT_EQ(parsed.selectFirst(".publication-details a").attribute("href").value_or(""),
              "../author/ann%22%3E%3Cscript%3E/index.html");
    std::vector<std::string> creditLinks;
    for (const HTMLNode& link : parsed.select(".image-credit a")) creditLinks.emplace_back(link.attribute("href").value_or(""));
    // Credit links with a javascript: or data: URL keep their anchor but point to "#", while a
    // rejected image source becomes empty.
    EXPECT_EQ(creditLinks, (std::vector<std::string>{"#", "#"}));
    EXPECT_EQ(parsed.selectFirst(".lede").textContent(), post.excerpt);
}

}  // namespace
}  // namespace loomwright
