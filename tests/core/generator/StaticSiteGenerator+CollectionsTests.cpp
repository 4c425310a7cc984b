/*
 * Checks the pages the site generator makes besides the entries themselves: paged collections, the
 * not-found page and the search page with its embedded records and script. The tests start from a
 * small common site, change the settings they examine, and look at the result both as raw markup
 * and as a parsed document. Collection pages are written to a temporary folder and read back,
 * while the other pages are returned as strings. The search script is run in node against a tiny
 * imitation of the page, and those tests are skipped where node is not installed.
 */
#include "core/generator/StaticSiteGenerator+Collections.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"
#include "core/support/AtomicFile.h"
#include "core/support/HTMLDocument.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using namespace StaticSiteGenerator;
using testing::TemporaryFolder;

// A fixed instant for the calls that build pages, so that their output does not depend on the day
// the tests run.
const Date summer2024 = ISO8601::parse("2024-06-01T12:00:00Z").value();

LoomwrightSite plainSite() {
    LoomwrightSite site;
    site.title = "Field Notes";
    site.description = "Notes from the field";
    site.baseURL = "https://example.com/";
    site.locale = "en_US";
    site.timezone = "UTC";
    site.accentColor = "#335577";
    site.theme = SiteTheme::journal;
    site.headingFont = SiteFontStyle::serif;
    site.bodyFont = SiteFontStyle::system;
    return site;
}

// Numbers start at 1 and appear in the title, which the paging test reads back to check the order.
// The publishing times are all equal, so the order on the pages can come only from the list passed
// in.
std::vector<SiteEntry> numberedPosts(std::size_t count) {
    std::vector<SiteEntry> posts;
    for (std::size_t number = 1; number <= count; ++number) {
        SiteEntry post;
        post.id = "post-" + std::to_string(number);
        post.title = "Post " + std::to_string(number);
        post.slug = "post-" + std::to_string(number);
        post.status = SiteEntryStatus::published;
        post.visibility = "public";
        post.publishedAt = "2024-05-01T10:00:00Z";
        post.plainText = "Text of post " + std::to_string(number);
        posts.push_back(post);
    }
    return posts;
}

// The site path a relative link of a page leads to, read as a browser reads it: the page
// folder "archive/page/2/" and the link "../../index.html" give "/archive/".
std::string sitePathOf(std::string_view pageFolder, std::string_view href) {
    std::vector<std::string> parts;
    // Both calls work on the same stack of parts, so a ".." in the link removes a folder that the
    // page's own path put there. At the root there is nothing left to remove and ".." is ignored,
    // as browsers do.
    auto split = [&](std::string_view path) {
        std::size_t start = 0;
        // The limit includes path.size(), so the text after the last slash is handled too. A path
        // ending in a slash gives one empty part there, which is dropped; afterwards start is size
        // + 1 and the loop ends.
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string_view part = path.substr(start, end - start);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            start = end + 1;
        }
    };
    split(pageFolder);
    split(href);
    bool isFolder = href.ends_with('/');
    // An index.html at the end stands for its folder. Removing it lets a link be compared directly
    // with a route, which is written as "/archive/" and not "/archive/index.html".
    if (!parts.empty() && parts.back() == "index.html") {
        parts.pop_back();
        isFolder = true;
    }
    std::string path;
    for (const std::string& part : parts) path += "/" + part;
    // A file keeps its bare path: "archive/" with "../assets/site.css" gives "/assets/site.css".
    // When no part is left, the result is the site root "/".
    if (isFolder || path.empty()) path += "/";
    return path;
}

// A missing element or attribute gives a text in brackets in place of an error, so the failed
// comparison itself tells which of the two was absent. The value is copied, so it does not depend
// on the page staying alive.
std::string attributeOf(const HTMLDocument& page, std::string_view selector, std::string_view attribute) {
    const HTMLNode node = page.selectFirst(selector);
    if (!node) return "(no " + std::string(selector) + ")";
    return std::string(node.attribute(attribute).value_or("(none)"));
}

// Gives the decoded text, so escaped markup such as "&amp;" compares as "&".
std::string textOf(const HTMLDocument& page, std::string_view selector) {
    const HTMLNode node = page.selectFirst(selector);
    return node ? node.textContent() : "(no " + std::string(selector) + ")";
}

// ---- Collection pages ----------------------------------------------------------------------

TEST(StaticSiteGeneratorCollectionsTests, PagesSplitThePostsByTheResolvedPageSize) {
    // The size falls back to 20 when unset and is held between 1 and 100: 41 posts give 20, 20 and
    // 1, and 101 posts at size 250 give 100 and 1. An empty collection still gets one page, with
    // no cards. Exactly 40 posts at 20 must give two pages and no empty third.
    const struct {
        std::string_view name;
        std::optional<std::int64_t> pageSize;
        std::size_t postCount;
        std::string basePath;
        std::vector<std::size_t> cardsPerPage;
    } rows[] = {
        {"default size, 41 posts", std::nullopt, 41, "archive", {20, 20, 1}},
        {"exactly two full pages", 20, 40, "topic/travel", {20, 20}},
        {"empty collection", std::nullopt, 0, "tag/quiet", {0}},
        {"one post, one page", 1, 1, "author/ada", {1}},
        {"size 0 is used as 1", 0, 3, "archive", {1, 1, 1}},
        {"negative size is used as 1", -4, 2, "tag/minus", {1, 1}},
        {"size 250 is used as 100", 250, 101, "archive", {100, 1}},
        {"last page one short", 3, 5, "author/grace", {3, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = plainSite();
        site.archivePageSize = row.pageSize;
        const std::vector<SiteEntry> posts = numberedPosts(row.postCount);
        TemporaryFolder output;
        // Neither the count nor the route list starts empty, which shows that the function adds to
        // what earlier steps left there and does not overwrite it.
        std::int64_t filesWritten = 5;
        std::vector<std::string> routes = {"/earlier/"};

        writeCollectionPages("Travel", "Trips", posts, site, row.basePath, output.path(), filesWritten, routes,
                             summer2024);

        const auto pageCount = static_cast<std::int64_t>(row.cardsPerPage.size());
        EXPECT_EQ(filesWritten, 5 + pageCount);
        ASSERT_EQ(routes.size(), row.cardsPerPage.size() + 1);
        EXPECT_EQ(routes.front(), "/earlier/");
        // Folders between the site root and page 1: "archive" has no slash and gives 1,
        // "topic/travel" has one and gives 2.
        const std::size_t folderDepth = static_cast<std::size_t>(std::count(row.basePath.begin(), row.basePath.end(), '/')) + 1;
        // Runs on across the pages without being reset, so a post skipped or repeated at a page
        // boundary makes the next title differ.
        std::size_t nextPost = 1;
        for (std::int64_t page = 1; page <= pageCount; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const std::string sitePath = page == 1 ? "/" + row.basePath + "/"
                                                   : "/" + row.basePath + "/page/" + std::to_string(page) + "/";
            // Index 0 holds the route that was there before, so the 1-based page number is the
            // right index as it stands.
            EXPECT_EQ(routes[static_cast<std::size_t>(page)], sitePath);
            // The leading slash has to go, because joining an absolute path with the / operator of
            // std::filesystem would discard the output folder.
            const std::filesystem::path file = output.path() / sitePath.substr(1) / "index.html";
            ASSERT_TRUE(std::filesystem::is_regular_file(file));
            const HTMLDocument html = HTMLDocument::parse(testing::readFile(file));
            const std::string folder = sitePath.substr(1);

            // Cards of this page only, in the given order.
            const std::vector<HTMLNode> cards = html.select("main.post-grid > article.post-card");
            ASSERT_EQ(cards.size(), row.cardsPerPage[static_cast<std::size_t>(page - 1)]);
            for (const HTMLNode& card : cards) EXPECT_EQ(card.selectFirst("h2").textContent(), "Post " + std::to_string(nextPost++));

            EXPECT_EQ(textOf(html, "title"), page == 1 ? "Travel" : "Travel \u2014 Page " + std::to_string(page));
            EXPECT_EQ(textOf(html, "h1"), "Travel");
            EXPECT_EQ(attributeOf(html, "link[rel=canonical]", "href"), "https://example.com" + sitePath);
            // The stylesheet link shows the root prefix: one level per folder of the page.
            const std::string stylesheet = attributeOf(html, "link[rel=stylesheet]", "href");
            EXPECT_EQ(sitePathOf(folder, stylesheet), "/assets/site.css");
            // Counts how far the stylesheet link climbs. A later page lies two folders deeper,
            // "page" and its number: for "topic/travel" that is "../" twice on page 1 and four
            // times on page 2. sitePathOf alone would not notice one climb too many, since it
            // ignores ".." at the root.
            std::size_t ups = 0;
            for (std::size_t at = stylesheet.find("../"); at != std::string::npos; at = stylesheet.find("../", at + 3)) ++ups;
            EXPECT_EQ(ups, page == 1 ? folderDepth : folderDepth + 2);

            const HTMLNode previous = html.selectFirst("nav.pagination a[rel=prev]");
            const HTMLNode next = html.selectFirst("nav.pagination a[rel=next]");
            // A single page has no pagination at all, so the checks on its links do not apply.
            if (pageCount == 1) {
                EXPECT_FALSE(html.selectFirst("nav.pagination"));
                continue;
            }
            EXPECT_EQ(textOf(html, "nav.pagination span"),
                      "Page " + std::to_string(page) + " of " + std::to_string(pageCount));
            EXPECT_EQ(static_cast<bool>(previous), page > 1);
            EXPECT_EQ(static_cast<bool>(next), page < pageCount);
            // The links are compared with the routes recorded while writing. On page 2 the
            // previous link must lead to routes[1], for example "/archive/", and not to a
            // "/archive/page/1/" that was never written.
            if (previous) {
                EXPECT_EQ(sitePathOf(folder, previous.attribute("href").value_or("")),
                          routes[static_cast<std::size_t>(page - 1)]);
            }
            if (next) {
                EXPECT_EQ(sitePathOf(folder, next.attribute("href").value_or("")),
                          routes[static_cast<std::size_t>(page + 1)]);
            }
        }
        // All posts were seen once the counter stands one past the last; for the empty collection
        // it is still 1. The line after it makes sure that no page beyond the last one was
        // written.
        EXPECT_EQ(nextPost, row.postCount + 1);
        EXPECT_FALSE(std::filesystem::exists(output.path() / row.basePath / "page" / std::to_string(pageCount + 1)));
    }
}

TEST(StaticSiteGeneratorCollectionsTests, EmptyCollectionIsHeaderAndEmptyGridOnly) {
    TemporaryFolder output;
    std::int64_t filesWritten = 0;
    std::vector<std::string> routes;
    writeCollectionPages("Quiet", "Nothing yet", {}, plainSite(), "tag/quiet", output.path(), filesWritten, routes,
                         summer2024);
    // Compared as raw text, because the exact markup matters here: the grid element has nothing
    // between its tags, not even white space.
    const std::string page = testing::readFile(output / "tag/quiet/index.html");
    EXPECT_NE(page.find("<header class=\"hero compact\"><p class=\"eyebrow\">Collection</p><h1>Quiet</h1>"
                        "<p class=\"lede\">Nothing yet</p></header>\n<main class=\"post-grid\"></main>\n"),
              std::string::npos);
    EXPECT_EQ(page.find("pagination"), std::string::npos);
}

TEST(StaticSiteGeneratorCollectionsTests, TitleAndDescriptionAreEscapedAndThePageSuffixStaysOutOfTheHeading) {
    LoomwrightSite site = plainSite();
    // One post per page turns two posts into two pages. The second page is the one to look at,
    // since the suffix is not added to the title of the first.
    site.archivePageSize = 1;
    TemporaryFolder output;
    std::int64_t filesWritten = 0;
    std::vector<std::string> routes;
    const std::string title = "Tom & Jerry's <\"Best\">";
    const std::string description = "Cats > mice & 'friends'";
    writeCollectionPages(title, description, numberedPosts(2), site, "archive", output.path(), filesWritten, routes,
                         summer2024);

    const std::string second = testing::readFile(output / "archive/page/2/index.html");
    EXPECT_NE(second.find("<h1>Tom &amp; Jerry&#39;s &lt;&quot;Best&quot;&gt;</h1>"
                          "<p class=\"lede\">Cats &gt; mice &amp; &#39;friends&#39;</p>"),
              std::string::npos);
    // Reading the parsed page back shows that the texts were escaped exactly once. Escaped twice,
    // the heading would read "Tom &amp; Jerry" here instead of "Tom & Jerry".
    const HTMLDocument html = HTMLDocument::parse(second);
    EXPECT_EQ(textOf(html, "h1"), title);
    EXPECT_EQ(textOf(html, "title"), title + " \u2014 Page 2");
    EXPECT_EQ(attributeOf(html, "meta[name=description]", "content"), description);
}

// Three posts at one per page call for three pages. The first needs only "archive" and succeeds;
// the second needs the folder "archive/page/2", which cannot be created below a plain file.
TEST(StaticSiteGeneratorCollectionsTests, WriteFailureStopsAtThatPageAndKeepsWhatEarlierPagesAdded) {
    LoomwrightSite site = plainSite();
    site.archivePageSize = 1;
    TemporaryFolder output;
    // A file where the folder of the later pages belongs.
    testing::writeFile(output / "archive/page", "in the way");
    std::int64_t filesWritten = 0;
    std::vector<std::string> routes;

    EXPECT_THROW(writeCollectionPages("Archive", "All", numberedPosts(3), site, "archive", output.path(),
                                      filesWritten, routes, summer2024),
                 FileSystemError);
    // The count and the route of a page are added only once that page is written. The failed page
    // therefore leaves neither behind, and the caller's values still match what is on disk.
    EXPECT_EQ(filesWritten, 1);
    EXPECT_EQ(routes, std::vector<std::string>{"/archive/"});
    EXPECT_TRUE(std::filesystem::is_regular_file(output / "archive/index.html"));
}

TEST(StaticSiteGeneratorCollectionsTests, PaginationLinksAreSiteRooted) {
    // One page or none gives an empty string. Page 2 links back to the base path without
    // "/page/1/", and numbers are written without grouping, as in 1234 of 10000. The base path is
    // taken as raw text, so the percent sign in "50%25" is itself encoded and becomes "50%2525".
    // These links start at the site root, whereas in the written pages they are relative, as the
    // paging test shows.
    const struct {
        std::string_view basePath;
        std::int64_t page, pageCount;
        std::string_view expected;
    } rows[] = {
        {"archive", 1, 1, ""},
        {"archive", 1, 0, ""},
        {"archive", 1, 3,
         "<nav class=\"pagination\" aria-label=\"Pagination\"><span>Page 1 of 3</span>"
         "<a rel=\"next\" href=\"/archive/page/2/\">Next \u2192</a></nav>"},
        {"archive", 2, 3,
         "<nav class=\"pagination\" aria-label=\"Pagination\"><a rel=\"prev\" href=\"/archive/\">\u2190 Previous</a>"
         "<span>Page 2 of 3</span><a rel=\"next\" href=\"/archive/page/3/\">Next \u2192</a></nav>"},
        {"topic/travel", 12, 12,
         "<nav class=\"pagination\" aria-label=\"Pagination\"><a rel=\"prev\" href=\"/topic/travel/page/11/\">"
         "\u2190 Previous</a><span>Page 12 of 12</span></nav>"},
        {"author/ada", 1234, 10000,
         "<nav class=\"pagination\" aria-label=\"Pagination\"><a rel=\"prev\" href=\"/author/ada/page/1233/\">"
         "\u2190 Previous</a><span>Page 1234 of 10000</span>"
         "<a rel=\"next\" href=\"/author/ada/page/1235/\">Next \u2192</a></nav>"},
        // A slug is encoded as every address of its page is, then escaped in both links.
        {"tag/x\"><img src=x onerror=alert(1)>'&", 2, 3,
         "<nav class=\"pagination\" aria-label=\"Pagination\"><a rel=\"prev\" "
         "href=\"/tag/x%22%3E%3Cimg%20src=x%20onerror=alert%281%29%3E&#39;&amp;/\">\u2190 Previous</a>"
         "<span>Page 2 of 3</span><a rel=\"next\" "
         "href=\"/tag/x%22%3E%3Cimg%20src=x%20onerror=alert%281%29%3E&#39;&amp;/page/3/\">Next \u2192</a></nav>"},
        {"tag/50%25 off?#", 1, 2,
         "<nav class=\"pagination\" aria-label=\"Pagination\"><span>Page 1 of 2</span>"
         "<a rel=\"next\" href=\"/tag/50%2525%20off%3F%23/page/2/\">Next \u2192</a></nav>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.basePath) + " " + std::to_string(row.page) + "/" + std::to_string(row.pageCount));
        EXPECT_EQ(pagination(row.basePath, row.page, row.pageCount), row.expected);
    }
}

// ---- Not-found page --------------------------------------------------------------------------

// A host serves the not-found page at whatever address was missing, however deep: its
// addresses start at the host's root, below the base address's path when it has one.
TEST(StaticSiteGeneratorCollectionsTests, NotFoundPageAddressesStartAtTheSitesRootFolder) {
    // The title needs escaping, so the link text back to the home page is covered as well. The
    // first checks use a base address without a folder, where the root is a plain "/".
    LoomwrightSite site = plainSite();
    site.title = "Tom & Jerry's";
    const std::string page = notFoundPage(site, summer2024);
    EXPECT_NE(page.find("<header class=\"hero\"><p class=\"eyebrow\">404</p><h1>Page not found</h1>"
                        "<p class=\"lede\"><a href=\"/index.html\">Return to Tom &amp; Jerry&#39;s</a></p></header>"),
              std::string::npos);
    const HTMLDocument html = HTMLDocument::parse(page);
    EXPECT_EQ(textOf(html, "title"), "Page not found");
    EXPECT_EQ(attributeOf(html, "meta[name=description]", "content"), "The requested page could not be found.");
    EXPECT_EQ(attributeOf(html, "link[rel=canonical]", "href"), "https://example.com/404.html");
    EXPECT_EQ(attributeOf(html, "meta[property='og:type']", "content"), "website");

    const struct {
        std::string_view baseURL, rootFolder;
    } rows[] = {
        {"https://example.com/", "/"},
        {"", "/"},
        {"https://example.com/blog/", "/blog/"},
        {"https://example.com/notes/blog", "/notes/blog/"},   // no closing slash
        {"http://example.com:8080/a&b/", "/a&b/"},            // escaped in the markup, read back whole
        {"https://example.com/my blog/", "/my%20blog/"},      // what an address cannot hold, encoded
        {"example.com/blog/", "/"},                           // no host named: the host's root
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.baseURL);
        site.baseURL = row.baseURL;
        // The icon is given as a path from the site root, so it too must be moved below the folder
        // of the base address.
        site.iconURL = "/assets/icon.png";
        const HTMLDocument served = HTMLDocument::parse(notFoundPage(site, summer2024));
        const std::string root(row.rootFolder);
        EXPECT_EQ(attributeOf(served, "link[rel=stylesheet]", "href"), root + "assets/site.css");
        EXPECT_EQ(attributeOf(served, "link[rel=icon]", "href"), root + "assets/icon.png");
        EXPECT_EQ(attributeOf(served, "link[type='application/rss+xml']", "href"), root + "rss.xml");
        EXPECT_EQ(attributeOf(served, ".lede a", "href"), root + "index.html");
        // The selector matches the end of the address, so it finds the search link whatever stands
        // in front, and a wrong prefix shows up in the comparison.
        EXPECT_EQ(attributeOf(served, ".site-nav a[href$='search/index.html']", "href"), root + "search/index.html");
    }
}

// ---- Search page -----------------------------------------------------------------------------

SiteEntry searchable(std::string id, std::string title, std::string text) {
    SiteEntry entry;
    entry.id = std::move(id);
    // Copied from the member, because the parameter has already been moved from. The slug decides
    // where a result leads: "volcano" gives "../volcano/index.html".
    entry.slug = entry.id;
    entry.title = std::move(title);
    entry.plainText = std::move(text);
    entry.status = SiteEntryStatus::published;
    entry.visibility = "public";
    return entry;
}

// The content of a script element is a single text node in which HTML entities are not decoded, so
// this is the JSON exactly as it stands in the page. A page without the element, or with an empty
// one, gives an empty string.
std::string embeddedIndex(const HTMLDocument& html) {
    const HTMLNode data = html.selectFirst("script#brae-search-index");
    if (!data || data.childCount() == 0) return {};
    return std::string(data.child(0).text());
}

TEST(StaticSiteGeneratorCollectionsTests, SearchPageCarriesTheFormTheRecordsAndTheScript) {
    LoomwrightSite site = plainSite();
    site.title = "Field & Notes";
    const std::vector<SiteEntry> entries = {searchable("first", "First", "Alpha"), searchable("second", "Second", "")};
    const std::string page = searchPage(site, entries, summer2024);

    // One long piece is compared so that the order is covered too: heading, form, status line,
    // result area, then the records. The script finds these elements by their ids, so the ids in
    // the markup and in the script have to change together.
    EXPECT_NE(page.find("<header class=\"hero compact\"><p class=\"eyebrow\">Search</p><h1>Search Field &amp; Notes"
                        "</h1><p class=\"lede\">Find articles and pages in this publication.</p></header>\n"
                        "<main class=\"site-search\">\n"
                        "  <label for=\"site-search-input\" class=\"eyebrow\">Search words</label>\n"
                        "  <input id=\"site-search-input\" type=\"search\" autocomplete=\"off\" "
                        "placeholder=\"Title, topic, author or text\">\n"
                        "  <p id=\"site-search-status\" class=\"search-status\" aria-live=\"polite\"></p>\n"
                        "  <div id=\"site-search-results\" class=\"search-results\"></div>\n"
                        "</main>\n"
                        "<script type=\"application/json\" id=\"brae-search-index\">[\n"),
              std::string::npos);
    EXPECT_NE(page.find("]</script>\n<script>\n(function(){"), std::string::npos);
    EXPECT_NE(page.find("})();\n</script>"), std::string::npos);

    const HTMLDocument html = HTMLDocument::parse(page);
    EXPECT_EQ(textOf(html, "title"), "Search");
    EXPECT_EQ(attributeOf(html, "meta[name=description]", "content"), "Search Field & Notes");
    EXPECT_EQ(attributeOf(html, "link[rel=canonical]", "href"), "https://example.com/search/");
    // The page lies in the "search" folder, so its links climb one level.
    EXPECT_EQ(attributeOf(html, "link[rel=stylesheet]", "href"), "../assets/site.css");
    // Embedding must not change a byte of the index: what stands in the page is what searchIndex
    // returns.
    EXPECT_EQ(embeddedIndex(html), searchIndex(entries, site));
}

// An HTML parser ends a script element at "</script" in any letter case, whatever JSON string it
// stands in. A "<!--" followed by "<script" has the opposite effect: the next closing tag no
// longer ends the element. The records carry both, in titles and in texts.
TEST(StaticSiteGeneratorCollectionsTests, EmbeddedRecordsCannotEndOrHideTheirScriptElement) {
    const std::vector<SiteEntry> entries = {
        searchable("a", "Closing </SCRIPT><script>alert(1)</script>", "mixed </ScRiPt > case"),
        searchable("b", "Comment <!--<script>", "then </script> later"),
    };
    const LoomwrightSite site = plainSite();
    const std::string page = searchPage(site, entries, summer2024);
    const HTMLDocument html = HTMLDocument::parse(page);

    // Nothing broke out of the data element: no script of the records' own text exists, and
    // the search script still follows the data.
    const std::vector<HTMLNode> scripts = html.select("body script");
    // The number of scripts serves as "not found". The assertion after the loop then fails both
    // when the data element is missing and when no script follows it.
    std::size_t dataPosition = scripts.size();
    for (std::size_t index = 0; index < scripts.size(); ++index) {
        const std::string text = scripts[index].childCount() ? std::string(scripts[index].child(0).text()) : "";
        EXPECT_NE(text, "alert(1)");
        if (scripts[index].attribute("id") == std::optional<std::string_view>("brae-search-index")) dataPosition = index;
    }
    ASSERT_LT(dataPosition + 1, scripts.size());
    EXPECT_TRUE(std::string(scripts[dataPosition + 1].child(0).text()).starts_with("\n(function(){"));

    const std::string embedded = embeddedIndex(html);
    // The backslash breaks up the closing tag for the HTML parser, while in JSON "\/" is just
    // another way to write "/". The tag name comes out in lower case, so "</ScRiPt >" reads back
    // as "</script >"; the rest of the text is kept.
    EXPECT_NE(embedded.find("Closing <\\/script><script>alert(1)<\\/script>"), std::string::npos);
    EXPECT_NE(embedded.find("mixed <\\/script > case"), std::string::npos);
    EXPECT_EQ(embedded.find("<!--"), std::string::npos);
    // Parsing throws if the escaping has broken the JSON. The comment opener is absent from the
    // raw text but is back in the parsed title, so it was escaped and not removed.
    const auto records = nlohmann::json::parse(embedded);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["title"], "Closing </script><script>alert(1)</script>");
    EXPECT_EQ(records[0]["text"], "mixed </script > case");
    EXPECT_EQ(records[1]["title"], "Comment <!--<script>");
    EXPECT_EQ(records[1]["text"], "then </script> later");
}

TEST(StaticSiteGeneratorCollectionsTests, SearchPageFromItsFrameIsThePageMadeWhole) {
    LoomwrightSite site = plainSite();
    // Links that the page rewrites, and a title that could pass for the records.
    site.navigation = {{.label = "About", .url = "/about/"}, {.label = "Photo", .url = "/assets/a.png"}};
    site.title = "[\"";
    // The texts inside these records look like links and like the end of the script. If one way of
    // building the page rewrote or escaped them and the other did not, the two pages would differ.
    // The empty string shows that the index need not even be valid JSON.
    const std::string_view indexes[] = {
        "",
        "[]",
        R"([{"text":"a href=\"/x/\" and src=\"/y.png\"","title":"ends in href="},{"url":"/z/"}])",
        R"([{"text":"</script><!--<script> <img src=\"/assets/a.png\">","title":"src="}])",
    };
    // Built once and used for each index in turn, so filling it must not change it.
    const StaticSiteGenerator::SearchPageFrame frame = StaticSiteGenerator::searchPageFrame(site, summer2024);
    for (const std::string_view index : indexes) {
        SCOPED_TRACE(index);
        const std::string whole = StaticSiteGenerator::searchPageWithIndex(site, index, summer2024);
        EXPECT_EQ(StaticSiteGenerator::searchPageWithIndex(frame, index), whole);
        // The size is worked out without building the page, so it has to agree to the byte with
        // the page made whole.
        EXPECT_EQ(StaticSiteGenerator::searchPageSize(frame, index), whole.size());
    }
}

// The search script run by a JavaScript engine against a small stand-in for the page: the
// results it shows after each step, as JSON lines.
std::optional<std::string> runSearchScript(const std::string& script, const std::string& records,
                                           std::string_view querySearch, std::string_view typedSteps) {
    // No value means that node is missing, which callers turn into a skipped test. A script that
    // fails gives a text instead, so a real error is not mistaken for a missing engine.
    if (std::system("node --version > /dev/null 2>&1") != 0) return std::nullopt;
    const std::string harness = R"JS(
function element(tag) {
  return {tag: tag, className: "", href: "", textContent: "", value: "", children: [], listeners: {}, focused: false,
    append: function() { for (var i = 0; i < arguments.length; i++) this.children.push(arguments[i]); },
    replaceChildren: function() { this.children = Array.prototype.slice.call(arguments); },
    addEventListener: function(name, listener) { this.listeners[name] = listener; },
    focus: function() { this.focused = true; }};
}
var elements = {"site-search-input": element("input"), "site-search-status": element("p"),
                "site-search-results": element("div"), "brae-search-index": element("script")};
elements["brae-search-index"].textContent = RECORDS;
globalThis.document = {getElementById: function(id) { return elements[id] || null; }, createElement: element};
globalThis.window = {location: {search: QUERY}};
globalThis.location = globalThis.window.location;
var input = elements["site-search-input"];
function show() {
  console.log(JSON.stringify({value: input.value, focused: input.focused, status: elements["site-search-status"].textContent,
    results: elements["site-search-results"].children.map(function(article) {
      var link = article.children[0];
      return [article.tag, article.className, link.tag, link.href, link.children[0].tag, link.children[0].textContent,
              link.children[1].tag, link.children[1].textContent].join("|"); })}));
}
eval(SCRIPT);
show();
TYPED.forEach(function(text) { input.value = text; input.listeners.input(); show(); });
)JS";
    // A JSON string is also a valid JavaScript string literal, so quotes, backslashes and line
    // breaks in the records or the script cannot end the literal early.
    auto quoted = [](std::string_view text) { return nlohmann::json(std::string(text)).dump(); };
    std::string program = harness;
    // Replaces the first place where the name occurs. Values already filled in stand before the
    // names still to come, so the records, the query and the script must not contain a later name
    // in capitals.
    auto replace = [&](std::string_view name, const std::string& value) {
        program.replace(program.find(name), name.size(), value);
    };
    replace("RECORDS", quoted(records));
    replace("QUERY", quoted(querySearch));
    replace("SCRIPT", quoted(script));
    // Inserted without quoting, so the caller has to pass a JavaScript array literal such as "[]".
    replace("TYPED", std::string(typedSteps));

    TemporaryFolder folder;
    testing::writeFile(folder / "search.js", program);
    // Error output goes into the same file, so the message of a script that throws ends up in the
    // returned text.
    const std::string command = "node " + (folder / "search.js").string() + " > " + (folder / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::string output = testing::readFile(folder / "out.txt");
    if (status != 0) return "failed: " + output;
    return output;
}

TEST(StaticSiteGeneratorCollectionsTests, SearchScriptMatchesEveryTermInTheSearchedFields) {
    LoomwrightSite site = plainSite();
    // The topic, the tag and the author have names that occur in no title or text. A hit on one of
    // them can therefore come only from that field, and "hidden" shows whether tags are searched.
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "Volcanoes", .slug = "volcanoes"}};
    site.tags = {{.id = "g1", .name = "Hidden", .slug = "hidden"}};
    site.authors = {{.id = "a1", .name = "Ada Lovelace", .slug = "ada"}};
    SiteEntry volcano = searchable("volcano", "Fire <b>Mountain</b>", "Lava flows");
    volcano.topicIDs = std::vector<std::string>{"t1"};
    volcano.tagIDs = {"g1"};
    volcano.excerpt = "Hot & bright";
    SiteEntry ada = searchable("ada-post", "Engines", "Notes on the analytical engine");
    ada.authorIDs = {"a1"};
    std::vector<SiteEntry> entries = {volcano, ada};
    // More matches than the script shows at once, so that the limit of 100 takes effect.
    for (int number = 0; number < 120; ++number) entries.push_back(searchable("n" + std::to_string(number), "Numbered", "common"));

    const HTMLDocument html = HTMLDocument::parse(searchPage(site, entries, summer2024));
    const std::vector<HTMLNode> scripts = html.select("script");
    ASSERT_FALSE(scripts.empty());
    // The records stand in a script element of their own ahead of the code, so the last script on
    // the page is the one to run.
    const std::string script(scripts.back().child(0).text());

    // Nine typed texts, which with the state at the start make the ten lines expected below.
    const auto output = runSearchScript(script, embeddedIndex(html), "",
                                        R"(["  VOLCANOES   lava  ", "volcanoes engine", "lovelace ENGINES", "hidden",
                                            "fire", "common", "", "mountain</b>", "/volcano/"])");
    if (!output) GTEST_SKIP() << "no JavaScript engine (node) to run the search script";
    // A result leads from the search page's folder, as its other links do.
    const std::string volcanoResult =
        "article|search-result|a|../volcano/index.html|h2|Fire <b>Mountain</b>|p|Hot & bright";
    // This entry has no excerpt, so its result shows the text; the other one shows its excerpt
    // "Hot & bright" and not "Lava flows".
    const std::string adaResult =
        "article|search-result|a|../ada-post/index.html|h2|Engines|p|Notes on the analytical engine";
    std::vector<nlohmann::json> states;
    std::size_t start = 0;
    // In the step, start moves past the line break before the next search uses it. The last line
    // is read as well, because console.log ends each line with a break.
    for (std::size_t end = output->find('\n'); end != std::string::npos; start = end + 1, end = output->find('\n', start))
        states.push_back(nlohmann::json::parse(output->substr(start, end - start)));
    ASSERT_EQ(states.size(), 10u) << *output;

    // Without a query string the field stays empty, nothing is shown, and it has the focus.
    EXPECT_EQ(states[0]["status"], "");
    EXPECT_TRUE(states[0]["results"].empty());
    EXPECT_TRUE(states[0]["focused"]);
    // The step is the index into the states, where 0 is the page before any typing. At step 2
    // "volcanoes" matches one record and "engine" the other, so no record has both. At step 3
    // "lovelace" comes from the author's name and "ENGINES" from the title.
    const struct {
        std::size_t step;
        std::string status;
        std::vector<std::string> firstResults;
    } rows[] = {
        {1, "1 result", {volcanoResult}},            // a topic and the text, any case, extra spaces
        {2, "0 results", {}},                         // both terms must match one record
        {3, "1 result", {adaResult}},                 // author and title
        {4, "0 results", {}},                         // tags are not searched
        {5, "1 result", {volcanoResult}},
        {6, "100 results", {}},                       // at most 100, in record order
        {7, "", {}},                                  // emptied field clears everything
        {8, "1 result", {volcanoResult}},             // titles searched as text, not markup
        {9, "0 results", {}},                         // the url is not searched
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("step " + std::to_string(row.step));
        const nlohmann::json& state = states[row.step];
        EXPECT_EQ(state["status"], row.status);
        // Only the ends of the long list are checked. Of the 120 matching records n0 to n119, the
        // first hundred must be shown in their order, so the last one is n99.
        if (row.step == 6) {
            ASSERT_EQ(state["results"].size(), 100u);
            EXPECT_NE(state["results"][0].get<std::string>().find("|../n0/index.html|"), std::string::npos);
            EXPECT_NE(state["results"][99].get<std::string>().find("|../n99/index.html|"), std::string::npos);
            continue;
        }
        EXPECT_EQ(state["results"].get<std::vector<std::string>>(), row.firstResults);
    }
}

TEST(StaticSiteGeneratorCollectionsTests, SearchScriptStartsFromTheQueryParameter) {
    const LoomwrightSite site = plainSite();
    const std::vector<SiteEntry> entries = {searchable("first", "First", "Alpha beta"), searchable("second", "Second", "beta")};
    const HTMLDocument html = HTMLDocument::parse(searchPage(site, entries, summer2024));
    const std::string script(html.select("script").back().child(0).text());

    // The value is decoded before it is put in the field: "alpha%20beta" becomes two words, and
    // only the first entry has both. Capitals stay as typed in the field, yet "BETA" finds both
    // entries. Another parameter alone counts as no query.
    const struct {
        std::string_view search;
        std::string value, status;
        std::size_t results;
    } rows[] = {
        {"?q=BETA", "BETA", "2 results", 2},
        {"?q=alpha%20beta&x=1", "alpha beta", "1 result", 1},
        {"?x=1", "", "", 0},
        {"", "", "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.search);
        const auto output = runSearchScript(script, embeddedIndex(html), row.search, "[]");
        if (!output) GTEST_SKIP() << "no JavaScript engine (node) to run the search script";
        // With no typed steps the script prints a single state, so the whole output can be parsed
        // as one JSON value.
        const auto state = nlohmann::json::parse(*output);
        EXPECT_EQ(state["value"], row.value);
        EXPECT_EQ(state["status"], row.status);
        EXPECT_EQ(state["results"].size(), row.results);
        EXPECT_TRUE(state["focused"]);
    }
}

}  // namespace
}  // namespace loomwright
