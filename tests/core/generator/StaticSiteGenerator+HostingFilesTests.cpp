#include "core/generator/StaticSiteGenerator+HostingFiles.h"

#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>


namespace loomwright {
namespace {

SiteTag tag(std::string slug) {
    SiteTag result;
    result.id = slug;
    result.name = slug;
    result.slug = std::move(slug);
    return result;
}

// A build that wrote a page everywhere but at the old addresses these tests move (those
// starting "old" and the former tag pages): every rule from them to a site path arrives.
bool everyPage(std::string_view folder) { return !folder.starts_with("old") && !folder.starts_with("tag/"); }

std::vector<SiteRedirect> redirects(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<SiteRedirect> result;
    for (const auto& [from, to] : pairs) result.push_back(SiteRedirect{.from = from, .to = to});
    return result;
}

TEST(StaticSiteGeneratorHostingFilesTest, RedirectLocationWrapsSitePathsInSlashes) {
    const struct {
        std::string_view address, expected;
    } rows[] = {
        {"old-post", "/old-post/"},
        {"/old-post", "/old-post/"},
        {"  //Blog/Old//  ", "/Blog/Old/"},
        {"/", "/"},
        {"", "/"},
        {" https://example.com/new?x=1 ", "https://example.com/new?x=1"},
        {"old post", "/old%20post/"},
        {"old\u00A0post\u2028x", "/old%C2%A0post%E2%80%A8x/"},
        {"old\npost\r 301\t", "/oldpost%20301/"},
        {"\x01/old/\x7F", "/old/"},
        {"a\u0085b", "/ab/"},  // next line is a control character
        // A page file stands for its folder, which the host serves it at.
        {"/about-us/index.html", "/about-us/"},
        {"about-us/index.html/", "/about-us/"},
        {"/index.html", "/"},
        {"/about-us/myindex.html", "/about-us/myindex.html/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(StaticSiteGenerator::redirectLocation(row.address), row.expected);
    }
}

TEST(StaticSiteGeneratorHostingFilesTest, RedirectsTextListsTheSitesRulesThenTopicRedirects) {
    LoomwrightSite site;
    site.redirects = redirects({{"old-post", "new-post"},
                                {"/old-post", "new-post/"},
                                {"", "x"},           // left out: no source
                                {"same", "same"},    // left out: points to itself
                                {"/a", "a"},         // left out: differs as stored, but leads back to itself
                                {"tag/news", "https://example.com/news"}});
    site.tags = {tag("news"), tag("tips")};  // a site from before topics: these are its topics
    EXPECT_EQ(StaticSiteGenerator::redirectsText(site, everyPage),
              "/old-post/ /new-post/ 301\n"
              "/old-post/ /new-post/ 301\n"
              "/tag/news/ https://example.com/news 301\n"
              "/tag/news/ /topic/news/ 301\n"
              "/tag/tips/ /topic/tips/ 301\n");
}

TEST(StaticSiteGeneratorHostingFilesTest, TopicRedirectsSkipSlugsThatAreStillTags) {
    LoomwrightSite site;
    site.topics = std::vector<SiteTag>{tag("news"), tag("tips")};
    site.tags = {tag("news")};
    EXPECT_EQ(StaticSiteGenerator::redirectsText(site, everyPage), "/tag/tips/ /topic/tips/ 301\n");

    // Collection slugs may hold spaces, and a line break must not start a rule of its own.
    site.topics = std::vector<SiteTag>{tag("my news\n/x")};
    site.tags = {};
    EXPECT_EQ(StaticSiteGenerator::redirectsText(site, everyPage), "/tag/my%20news%0A/x/ /topic/my%20news%0A/x/ 301\n");

    // The host would read these as rules for every tag page.
    site.topics = std::vector<SiteTag>{tag("*"), tag(":year"), tag("tips")};
    EXPECT_EQ(StaticSiteGenerator::redirectsText(site, everyPage), "/tag/tips/ /topic/tips/ 301\n");
}

// A redirect is only worth its line when it ends on a page the build wrote: at once, or
// through the rules that start where it leads.
TEST(StaticSiteGeneratorHostingFilesTest, OnlyRulesThatEndOnAPageOfTheBuildAreWritten) {
    const std::set<std::string, std::less<>> pages{"", "new-post", "topic/news", "caf\u00E9"};
    const auto hasPage = [&pages](std::string_view folder) { return pages.contains(folder); };
    LoomwrightSite site;
    site.redirects = redirects({{"old", "new-post"},
                                {"gone", "draft"},                 // no page there
                                {"away", "https://example.com/"},  // an address of its own
                                {"a", "b"},                        // through b to a page
                                {"b", "/new-post"},
                                {"c", "d"},                        // through d to no page
                                {"d", "draft"},
                                {"e", "f"},                        // round and round
                                {"f", "e"},
                                {"cafe", "/caf%C3%A9/"},           // the page, once decoded
                                {"broken", "/caf%C3/"},
                                {"home", "/"}});
    site.topics = std::vector<SiteTag>{tag("news"), tag("tools")};  // tools has no page
    EXPECT_EQ(StaticSiteGenerator::redirectsText(site, hasPage),
              "/old/ /new-post/ 301\n"
              "/away/ https://example.com/ 301\n"
              "/a/ /b/ 301\n"
              "/b/ /new-post/ 301\n"
              "/cafe/ /caf%C3%A9/ 301\n"
              "/home/ / 301\n"
              "/tag/news/ /topic/news/ 301\n");
}

// The host applies a rule before it serves a page, so a rule from an address where a page
// stands (another entry took it since the rule was made) would send that page's readers
// away: the page wins, and a chain through it ends there.
TEST(StaticSiteGeneratorHostingFilesTest, NoRuleStartsWhereAPageStands) {
    const std::set<std::string, std::less<>> pages{"about", "about-us", "team", "topic/news"};
    const auto hasPage = [&pages](std::string_view folder) { return pages.contains(folder); };
    LoomwrightSite site;
    site.redirects = redirects({{"about", "about-us"},  // Team lives at about now
                                {"/about/", "elsewhere"},
                                {"old-team", "about"},  // ends on Team's page, not past it
                                {"gone", "https://example.com/"}});
    site.topics = std::vector<SiteTag>{tag("news")};
    EXPECT_EQ(StaticSiteGenerator::redirectsText(site, hasPage),
              "/old-team/ /about/ 301\n"
              "/gone/ https://example.com/ 301\n"
              "/tag/news/ /topic/news/ 301\n");
}

TEST(StaticSiteGeneratorHostingFilesTest, NoRulesGiveNoRedirectsText) {
    LoomwrightSite site;
    EXPECT_EQ(StaticSiteGenerator::redirectsText(site, everyPage), "");
    site.redirects = redirects({{"", ""}, {"x", "x"}});
    site.topics = std::vector<SiteTag>{tag("news")};
    site.tags = {tag("news")};
    EXPECT_EQ(StaticSiteGenerator::redirectsText(site, everyPage), "");
}

// A link to an address a rule moved leads where the rules end: on a page the output holds,
// or off the site. It stays as written when a page stands at its own address, and when the
// rules lead nowhere, round in a loop, or to an address a browser would run as script.
TEST(StaticSiteGeneratorHostingFilesTest, MovedAddressesLeadToThePageTheRulesEndOn) {
    LoomwrightSite site;
    site.redirects = redirects({{"alpha", "alpha-new"},
                                {"/fr/a-propos/", "/fr/qui-suis-je/"},
                                {"first", "second"},
                                {"second", "/third/"},
                                {"live", "elsewhere"},
                                {"gone", "never-written"},
                                {"loop-a", "loop-b"},
                                {"loop-b", "loop-a"},
                                {"away", " https://example.org/new-home "},
                                {"script", "javascript:alert(1)"},
                                {"café", "menu"},
                                {"old home", "/"},
                                {"alpha", "second-rule-from-alpha"},  // the host applies the first
                                {"feed", "rss.xml"},
                                {"rss.xml", "alpha-new"}});
    site.topics = std::vector<SiteTag>{tag("news")};
    const std::set<std::string> pages = {"",      "alpha-new",      "fr/qui-suis-je", "third",      "live",
                                         "elsewhere", "menu",       "topic/news",     "second-rule-from-alpha"};
    const StaticSiteGenerator::MovedAddresses moved(
        site, [&pages](std::string_view folder) { return pages.contains(std::string(folder)); });

    const struct {
        std::string_view folder;
        std::optional<std::string> expected;
    } rows[] = {
        {"alpha", "/alpha-new/"},
        {"fr/a-propos", "/fr/qui-suis-je/"},
        {"first", "/third/"},  // a chain, followed to its end
        {"live", std::nullopt},  // the page at the address wins
        {"gone", std::nullopt},
        {"loop-a", std::nullopt},
        {"away", "https://example.org/new-home"},
        {"script", std::nullopt},
        {"café", "/menu/"},
        {"old home", "/"},
        {"tag/news", "/topic/news/"},  // the topic that replaced a tag
        {"feed", std::nullopt},        // a file of the generator's, not a page
        {"rss.xml", std::nullopt},     // the generator's file is served there
        {"alpha-new", std::nullopt},
        {"unknown", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(moved.destination(row.folder), row.expected);
    }
}

TEST(StaticSiteGeneratorHostingFilesTest, FollowingLinksRewritesOnlyRealSiteRootedLinksToMovedAddresses) {
    LoomwrightSite site;
    site.redirects = redirects({{"alpha", "alpha-new"},
                                {"café", "new & improved"},
                                {"away", "https://example.org/page?from=old#top"},
                                {"off", "https://example.org/plain"}});
    const std::set<std::string> pages = {"alpha-new", "new & improved"};
    const StaticSiteGenerator::MovedAddresses moved(
        site, [&pages](std::string_view folder) { return pages.contains(std::string(folder)); });

    const struct {
        std::string_view html;
        std::optional<std::string> expected;
    } rows[] = {
        {R"(<a href="/alpha/">A</a>)", R"(<a href="/alpha-new/">A</a>)"},
        {R"(<a href="/alpha">A</a>)", R"(<a href="/alpha-new/">A</a>)"},
        {R"(<a href="/alpha/index.html">A</a>)", R"(<a href="/alpha-new/">A</a>)"},
        {R"(<a href="/alpha/#part">A</a>)", R"(<a href="/alpha-new/#part">A</a>)"},
        {R"(<a href="/alpha/?q=1#part">A</a>)", R"(<a href="/alpha-new/?q=1#part">A</a>)"},
        {R"(<a href="/caf%C3%A9/">C</a>)", R"(<a href="/new%20&amp;%20improved/">C</a>)"},
        {R"(<a href="/away/?q=1#part">W</a>)", R"(<a href="https://example.org/page?from=old#top">W</a>)"},
        {R"(<a href="/off/?q=1#part">W</a>)", R"(<a href="https://example.org/plain?q=1#part">W</a>)"},
        {R"(<p>/alpha/</p><a href="/alpha/">1</a><a href="/beta/">2</a><a href="/alpha/">3</a>)",
         R"(<p>/alpha/</p><a href="/alpha-new/">1</a><a href="/beta/">2</a><a href="/alpha-new/">3</a>)"},
        {R"(<a href="/beta/">B</a>)", std::nullopt},
        {R"(<a href="alpha/">relative</a><a href="//alpha/">protocol-relative</a>)", std::nullopt},
        {R"(<a href="https://example.com/alpha/">absolute</a>)", std::nullopt},
        {R"(<img src="/alpha/">)", std::nullopt},
        {R"(<a href="/%ZZ/">malformed</a>)", std::nullopt},
        // Only real links, as a parser reads them: markup shown as text, in a comment, a
        // script or another attribute stays as written.
        {R"(<pre>&lt;a href="/alpha/"&gt;</pre><a href="/alpha/">A</a>)",
         R"(<pre>&lt;a href="/alpha/"&gt;</pre><a href="/alpha-new/">A</a>)"},
        {R"(<!-- <a href="/alpha/"> --><script>x = '<a href="/alpha/">';</script><textarea><a href="/alpha/"></textarea>)",
         std::nullopt},
        {R"(<a title='href="/alpha/"' href='/alpha/'>A</a>)", R"(<a title='href="/alpha/"' href="/alpha-new/">A</a>)"},
        {R"(<a href=/alpha/>A</a>)", R"(<a href="/alpha-new/">A</a>)"},
        {R"(<A HREF = " /alpha/#part ">A</A>)", R"(<A HREF = "/alpha-new/#part">A</A>)"},
        {R"(<a href="/alph&#97;/">A</a>)", R"(<a href="/alpha-new/">A</a>)"},
        {R"(<a href="/beta/" href="/alpha/">first wins</a>)", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(moved.followingLinks(row.html), row.expected);
    }
    EXPECT_EQ(StaticSiteGenerator::MovedAddresses().followingLinks(R"(<a href="/alpha/">A</a>)"), std::nullopt);
}

TEST(StaticSiteGeneratorHostingFilesTest, HeadersTextIsFixed) {
    const std::string_view headers = StaticSiteGenerator::headersText();
    EXPECT_EQ(headers,
              "/*\n"
              "  X-Content-Type-Options: nosniff\n"
              "  Referrer-Policy: strict-origin-when-cross-origin\n"
              "  Permissions-Policy: camera=(), microphone=(), geolocation=()\n"
              "/assets/*\n"
              "  Cache-Control: public, max-age=31536000, immutable");
    EXPECT_EQ(headers.size(), 213u);
}

// Whatever the stored addresses hold, each rule stays one line of exactly three columns.
TEST(StaticSiteGeneratorHostingFilesTest, RandomAddressesNeverAddColumnsOrLines) {
    static const std::vector<std::string> pieces{" ", "\t", "\n", "\r", "\v", "\f", "/", "a", ",", "#", "\u0085",
                                                 "\u2028", "\u2029", "\u00A0", "\u3000", "\x01", "\x7F", "https://x.test/"};
    std::mt19937 generator(7);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size());
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    const auto randomAddress = [&] {
        std::string text;
        for (std::size_t index = length(generator); index > 0; --index) {
            const std::size_t choice = pick(generator);
            if (choice == pieces.size())
                text.push_back(static_cast<char>(byte(generator)));
            else
                text.append(pieces[choice]);
        }
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        LoomwrightSite site;
        // Pages stand only where the rules lead, so that each rule reaches the file, random
        // sources and random targets alike (a random target arrives when it is off the site).
        site.redirects = redirects({{randomAddress(), "new"}, {"old", randomAddress()}});
        site.tags = {tag(randomAddress())};
        const auto pagesWhereRulesLead = [](std::string_view folder) {
            return folder == "new" || folder.starts_with("topic/");
        };
        const std::string text = StaticSiteGenerator::redirectsText(site, pagesWhereRulesLead);
        SCOPED_TRACE(::testing::PrintToString(text));
        std::size_t lineStart = 0;
        while (lineStart < text.size()) {
            const std::size_t lineEnd = text.find('\n', lineStart);
            ASSERT_NE(lineEnd, std::string::npos);
            const std::string line = text.substr(lineStart, lineEnd - lineStart);
            for (const char character : line) {
                const auto value = static_cast<unsigned char>(character);
                EXPECT_FALSE(value < 0x20 || value == 0x7F) << "control byte in " << line;
            }
            EXPECT_EQ(line.find("\u0085"), std::string::npos);
            EXPECT_EQ(line.find("\u2028"), std::string::npos);
            EXPECT_EQ(line.find("\u2029"), std::string::npos);
            const std::size_t firstSpace = line.find(' ');
            const std::size_t secondSpace = line.find(' ', firstSpace + 1);
            ASSERT_NE(secondSpace, std::string::npos);
            EXPECT_EQ(line.find(' ', secondSpace + 1), std::string::npos);
            EXPECT_EQ(line.substr(secondSpace), " 301");
            lineStart = lineEnd + 1;
        }
    }
}

}  // namespace
}  // namespace loomwright
