/*
 * Checks the HTML page that document builds, and the helpers it rests on for escaping, addresses,
 * JSON, templates and relative links. Most page tests start from the same plain site and page,
 * change the few values under test, render with a fixed date, and then either search the markup
 * for an exact piece or parse it and query elements. Exact searches guard white space and
 * position, while parsing shows what a browser would make of the escaped text. Site-rooted links
 * in the results appear with the page's prefix, because the finished markup is rewritten for
 * opening from a folder.
 */
#include "core/generator/StaticSiteGenerator+Document.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/generator/GeneratorInternal.h"
#include "core/support/HTMLDocument.h"
#include "core/support/ISO8601.h"

namespace loomwright {
namespace {

using namespace StaticSiteGenerator;

// Rendering takes the current time as an argument. A fixed moment keeps the footer year at 2024
// whatever day the tests run.
const Date summer2024 = ISO8601::parse("2024-06-01T12:00:00Z").value();

// No web fonts and every design value named, so that the markup is fixed.
LoomwrightSite plainSite() {
    LoomwrightSite site;
    site.title = "Field Notes";
    site.description = "Notes from the field";
    site.baseURL = "https://example.com/";
    site.locale = "en_US";
    site.timezone = "UTC";
    site.accentColor = "#335577";
    site.theme = SiteTheme::journal;
    site.palette = SitePalette::forest;
    site.headerStyle = SiteHeaderStyle::centered;
    site.surfaceStyle = SiteSurfaceStyle::soft;
    site.imageShape = SiteImageShape::square;
    site.headingFont = SiteFontStyle::serif;
    site.bodyFont = SiteFontStyle::system;
    return site;
}

// The page lies one folder below the root, which is why its prefix is "../" and a link to
// "/rss.xml" is expected as "../rss.xml". It sets no social image, language, structured data or
// indexing choice, so the tests add those one at a time.
PageDocument plainPage() {
    return {.title = "About",
            .description = "Who we are",
            .canonical = "https://example.com/about/",
            .rootPrefix = "../",
            .body = "<main>Hi</main>",
            .socialType = "website"};
}

// Wraps templates in a theme that is otherwise plain. The theme takes effect only once activate
// has put it into a site.
SiteCustomTheme themeWithTemplates(SiteThemeTemplates templates) {
    return {.id = "mine", .name = "Mine", .baseTheme = SiteTheme::journal, .templates = std::move(templates)};
}

void activate(LoomwrightSite& site, SiteCustomTheme theme) {
    // The id must be read before the theme is moved into the list on the next line. The site finds
    // its theme by this id, so both have to hold the same value.
    site.activeCustomThemeID = theme.id;
    site.customThemes = std::vector{std::move(theme)};
}

// Returns a different text for each way of failing: "(no selector)" when the element is missing,
// "(none)" when it lacks the attribute, and an empty string when the attribute is there but empty.
// The tests rely on the difference, for example to tell an empty image source from a missing
// image.
std::string attributeOf(const HTMLDocument& page, std::string_view selector, std::string_view attribute) {
    const HTMLNode node = page.selectFirst(selector);
    if (!node) return "(no " + std::string(selector) + ")";
    return std::string(node.attribute(attribute).value_or("(none)"));
}

// Collects the href of each match. A link without one adds an empty string instead of being
// skipped, so the length still tells how many links there are.
std::vector<std::string> linkTargets(const HTMLDocument& page, std::string_view selector) {
    std::vector<std::string> targets;
    for (const HTMLNode& link : page.select(selector)) targets.emplace_back(link.attribute("href").value_or(""));
    return targets;
}

// If "&" were replaced after "<", the "&lt;" just written would turn into "&amp;lt;". The third
// row shows that text is not inspected for existing entities: escaping twice changes it twice, so
// each value must be escaped exactly once.
TEST(StaticSiteGeneratorDocumentTests, EscapeReplacesTheFiveCharactersAmpersandFirst) {
    const struct { std::string_view input, expected; } rows[] = {
        {"", ""},
        {"Tom & Jerry's <b>\"show\"</b>", "Tom &amp; Jerry&#39;s &lt;b&gt;&quot;show&quot;&lt;/b&gt;"},
        {"&amp;", "&amp;amp;"},
        {"Café ☕", "Café ☕"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(escape(row.input), row.expected);
    }
}

// absoluteURL always joins base and path with one slash, even when the path is itself a full
// address, and returns the path unchanged when there is no base. socialImageURL differs in three
// ways: it passes http and https addresses through in any letter case, it adds a leading slash
// when there is no base, and it encodes characters an address cannot hold. An ftp address gets no
// such exception and is joined like a path.
TEST(StaticSiteGeneratorDocumentTests, AbsoluteAndSocialImageAddresses) {
    const struct {
        std::string_view base, input, absolute, social;
    } rows[] = {
        {"https://example.com/", "/about/", "https://example.com/about/", "https://example.com/about/"},
        {"https://example.com", "assets/a.png", "https://example.com/assets/a.png", "https://example.com/assets/a.png"},
        {"https://example.com//", "", "https://example.com/", "https://example.com/"},
        {"///", "/about/", "/about/", "/about/"},  // only slashes: no base address
        {"", "images/c.jpg", "images/c.jpg", "/images/c.jpg"},
        {"https://example.com", "https://cdn.example.net/c.jpg", "https://example.com/https://cdn.example.net/c.jpg",
         "https://cdn.example.net/c.jpg"},
        {"https://example.com", "HTTP://cdn.example.net/c.jpg", "https://example.com/HTTP://cdn.example.net/c.jpg",
         "HTTP://cdn.example.net/c.jpg"},
        {"https://example.com", "ftp://files/c.jpg", "https://example.com/ftp://files/c.jpg",
         "https://example.com/ftp://files/c.jpg"},
        // A web address that a strict reading refuses is still a web address, and is
        // written as every image address is: what an address cannot hold encoded.
        {"https://example.com", "https://cdn.example.net/caf\u00E9 au lait.jpg?w=1#x",
         "https://example.com/https://cdn.example.net/caf\u00E9 au lait.jpg?w=1#x",
         "https://cdn.example.net/caf%C3%A9%20au%20lait.jpg?w=1#x"},
        {"https://example.com", "assets/my photo \u00E9.png", "https://example.com/assets/my photo \u00E9.png",
         "https://example.com/assets/my%20photo%20%C3%A9.png"},
        {"https://example.com", "/assets/my%20photo%zz.png", "https://example.com/assets/my%20photo%zz.png",
         "https://example.com/assets/my%20photo%25zz.png"},  // written escapes stay, a stray "%" does not
    };
    for (const auto& row : rows) {
        // Both functions take the same input, so one trace naming base and input covers the two
        // checks.
        SCOPED_TRACE(std::string(row.base) + " + " + std::string(row.input));
        LoomwrightSite site;
        site.baseURL = row.base;
        EXPECT_EQ(absoluteURL(row.input, site), row.absolute);
        EXPECT_EQ(socialImageURL(row.input, site), row.social);
    }
}

// Inside a script element the HTML parser looks for "</script" in any letter case, without regard
// to JSON quotes. Writing "<\/" breaks that match and still means "</" in JSON. "<!--" is broken
// up as well, since with a following "<script" it can keep the parser from seeing the real closing
// tag. A key whose value is not a finite number is dropped.
TEST(StaticSiteGeneratorDocumentTests, JSONScriptIsSortedCompactAndCannotEndTheScriptElement) {
    const struct {
        std::string_view name;
        nlohmann::json value;
        std::string_view expected;
    } rows[] = {
        {"sorted keys, slashes kept", {{"url", "https://a.b/c"}, {"@type", "X"}}, R"({"@type":"X","url":"https://a.b/c"})"},
        {"closing tag", {{"t", "a</script><b>"}}, R"({"t":"a<\/script><b>"})"},
        {"closing tag in capitals", {{"t", "</SCRIPT >"}}, R"({"t":"<\/SCRIPT >"})"},
        {"closing tag in mixed case", {{"t", "</sCrIpT"}}, R"({"t":"<\/sCrIpT"})"},
        {"comment opening", {{"t", "<!--<script>"}}, R"({"t":"\u003c!--<script>"})"},
        {"other tags untouched", {{"t", "<p></p><!-"}}, R"({"t":"<p></p><!-"})"},
        {"not a finite number", {{"n", std::nan("")}}, "{}"},
        {"invalid UTF-8 repaired", {{"t", std::string("a\xFF" "b")}}, "{\"t\":\"a\xEF\xBF\xBD" "b\"}"},
    };
    // In the last row the literals are split before "b" because that letter is a hex digit and
    // would otherwise be read as part of the escape in front of it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = jsonScript(row.value);
        EXPECT_EQ(text, row.expected);
        // The escapes are put in after or during serialising, so the result is also checked to be
        // something a JSON parser accepts.
        EXPECT_TRUE(nlohmann::json::accept(text)) << "still JSON";
    }
}

// The language is the site's locale as written, "en_US", unlike the lang attribute of the page,
// which holds only "en".
TEST(StaticSiteGeneratorDocumentTests, SiteStructuredDataDescribesTheWebSite) {
    LoomwrightSite site = plainSite();
    EXPECT_EQ(siteStructuredData(site),
              R"({"@context":"https://schema.org","@type":"WebSite","description":"Notes from the field",)"
              R"("inLanguage":"en_US","name":"Field Notes","url":"https://example.com/"})");

    // A base address of slashes alone counts as none. The address of the site is then "/", and the
    // icon path gets a leading slash as social images do.
    site.baseURL = "/";
    site.iconURL = "assets/icon.png";
    const auto data = nlohmann::json::parse(siteStructuredData(site));
    EXPECT_EQ(data["url"], "/");
    EXPECT_EQ(data["image"], "/assets/icon.png");
}

// Title, description and footer text are plain text and come out escaped. Brand and navigation are
// passed in as finished markup and must stay as they are. The footer text is also trimmed, with
// the no-break space counting as white space.
TEST(StaticSiteGeneratorDocumentTests, SiteTemplateValuesHoldSixKeys) {
    LoomwrightSite site = plainSite();
    site.title = "A & B";
    site.footerText = "\n \u00A0Made <here>\n";
    site.timezone = "Pacific/Auckland";
    const auto values = siteTemplateValues(site, "<a href=\"/\">Nav</a>", "<b>Brand</b>",
                                           ISO8601::parse("2024-12-31T20:00:00Z").value());
    const std::map<std::string, std::string> expected{
        {"site.title", "A &amp; B"},
        {"site.description", "Notes from the field"},
        {"site.brand", "<b>Brand</b>"},
        {"site.navigation", "<a href=\"/\">Nav</a>"},
        {"site.footerText", "Made &lt;here&gt;"},
        {"site.year", "2025"},  // already the new year in the site's zone
    };
    // Comparing the whole map also fails on an additional key, so a new placeholder has to be
    // entered here.
    EXPECT_EQ(values, expected);

    // Without a footer text the key stays in the map with an empty value. If it were left out,
    // fillTemplate would treat the placeholder as unknown and leave it visible in the page.
    site.footerText.reset();
    EXPECT_EQ(siteTemplateValues(site, "", "", summer2024).at("site.footerText"), "");
}

// Double-quoted href and src values that start with one slash get the prefix, and so do data-href
// and data-src. A link that ends in a slash also gets "index.html", as there is no server to pick
// the file, but not when it holds a query or fragment: "/a/#top/" ends in a slash and still gets
// none. Addresses starting with "//", single-quoted values and other attributes stay as written.
// In the SVG row, style is not raw text, so the tag inside it is a real one.
TEST(StaticSiteGeneratorDocumentTests, RelativeDocumentRewritesSiteRootedLinks) {
    const struct {
        std::string_view prefix, input, expected;
    } rows[] = {
        {"../../", R"(<a href="/">)", R"(<a href="../../index.html">)"},
        {"../../", R"(<a href="/topic/news/">)", R"(<a href="../../topic/news/index.html">)"},
        {"../../", R"(<a href="/rss.xml">)", R"(<a href="../../rss.xml">)"},
        {"../../", R"(<a href="/search/?q=a">)", R"(<a href="../../search/?q=a">)"},
        {"../../", R"(<a href="/a/#top/">)", R"(<a href="../../a/#top/">)"},
        {"../../", R"(<img src="/assets/a.png">)", R"(<img src="../../assets/a.png">)"},
        {"../../", R"(<img src="/assets/">)", R"(<img src="../../assets/">)"},  // only links get index.html
        {"../../", R"(<img data-src="/a.png"><a data-href="/b/">)", R"(<img data-src="../../a.png"><a data-href="../../b/index.html">)"},
        {"../../", R"(<a href="//cdn.example.com/x/"><img src="//cdn.example.com/y.png">)",
         R"(<a href="//cdn.example.com/x/"><img src="//cdn.example.com/y.png">)"},
        {"../../", R"(<a href="https://example.com/x/"><a href="about/"><a href='/q/'>)",
         R"(<a href="https://example.com/x/"><a href="about/"><a href='/q/'>)"},
        {"../../", R"(<meta content="/x/"><img srcset="/a.png 2x">)", R"(<meta content="/x/"><img srcset="/a.png 2x">)"},
        // A tag the markup ends inside is no tag: the parser drops it.
        {"../../", R"(<a href="/unterminated/)", R"(<a href="/unterminated/)"},
        // Only real tags: markup shown as text, comments and raw-text contents stay as written.
        {"../../", R"(<pre>&lt;a href="/x/"&gt; &lt;img src="/a.png"&gt;</pre><a href="/x/">)",
         R"(<pre>&lt;a href="/x/"&gt; &lt;img src="/a.png"&gt;</pre><a href="../../x/index.html">)"},
        {"../../", R"(<!-- <a href="/x/"> --><script>w('<img src="/a.png">')</script><title>href="/x/"</title>)",
         R"(<!-- <a href="/x/"> --><script>w('<img src="/a.png">')</script><title>href="/x/"</title>)"},
        {"../../", R"(<a title='src="/x/"' href="/y/"><svg><style><a href="/z/"></style></svg>)",
         R"(<a title='src="/x/"' href="../../y/index.html"><svg><style><a href="../../z/index.html"></style></svg>)"},
        {"./", R"(<a href="/about/"> <a href="/">)", R"(<a href="./about/index.html"> <a href="./index.html">)"},
        {"./", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(relativeDocument(row.input, row.prefix), row.expected);
    }
}

// The title's value looks like another placeholder on purpose: a second pass over the result would
// replace it. Names must match exactly, so spaces inside the braces make one unknown, and unknown
// or unclosed placeholders stay as text. With three braces, the inner two belong to the
// placeholder and the outer one is kept.
TEST(StaticSiteGeneratorDocumentTests, TemplatesAreFilledInOnePass) {
    const std::array<GeneratorInternal::TemplateValue, 3> values{{
        {"site.title", "{{site.navigation}}"},
        {"site.navigation", "<nav>"},
        {"entry.content", "{{entry.content}}"},
    }};
    const struct { std::string_view input, expected; } rows[] = {
        {"<h1>{{site.title}}</h1>{{site.navigation}}", "<h1>{{site.navigation}}</h1><nav>"},  // values are not re-read
        {"{{entry.content}}{{entry.content}}", "{{entry.content}}{{entry.content}}"},
        {"{{unknown}} {{ site.title }} {site.title}", "{{unknown}} {{ site.title }} {site.title}"},
        {"{{{site.navigation}}}", "{<nav>}"},
        {"{{site.navigation}}{{site.navigation", "<nav>{{site.navigation"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(GeneratorInternal::fillTemplate(row.input, values), row.expected);
    }
}

// Browsers ignore letter case in the scheme, skip leading spaces and control characters, and drop
// tabs and line breaks inside it, so "java\tscr\nipt:" still runs as a script. Data addresses are
// refused unless they hold an image. The word "javascript:" later in an address, as in
// "/javascript:x", is no scheme and does no harm.
TEST(StaticSiteGeneratorDocumentTests, UnsafeAddressesAreRecognisedAsBrowsersReadThem) {
    const struct {
        std::string_view url;
        bool unsafe;
    } rows[] = {
        {"javascript:alert(1)", true},
        {"JavaScript:alert(1)", true},
        {" \x01javascript:alert(1)", true},
        {"java\tscr\nipt:alert(1)", true},
        {"vbscript:msgbox", true},
        {"data:text/html,<script>alert(1)</script>", true},
        {"data:image/png;base64,AAAA", false},
        {"DATA:Image/svg+xml,<svg/>", false},
        {"https://example.com/javascript:x", false},
        {"/javascript:x", false},
        {"mailto:me@example.com", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(GeneratorInternal::isUnsafeURL(row.url), row.unsafe);
        // A refused link becomes "#", so it remains a link that leads nowhere. A refused image
        // source becomes empty instead.
        EXPECT_EQ(GeneratorInternal::safeLinkURL(row.url), row.unsafe ? "#" : row.url);
        // An image's address is written as every image address is.
        EXPECT_EQ(GeneratorInternal::safeSourceURL(row.url),
                  row.unsafe ? "" : StaticSiteGenerator::encodedImageAddress(row.url));
    }
}

// Counts what a reader sees as one character. "\r\n" is a single one, so two characters of
// "a\r\nbc" take three bytes, and the family emoji joined from three people counts once. A count
// beyond the end returns the whole text.
TEST(StaticSiteGeneratorDocumentTests, PrefixCharactersCountsGraphemeClusters) {
    const struct {
        std::string_view text;
        std::size_t count;
        std::string_view expected;
    } rows[] = {
        {"abcdef", 3, "abc"},
        {"ab", 3, "ab"},
        {"a\r\nbc", 2, "a\r\n"},
        {"abe\u0301cd", 3, "abe\u0301"},  // a combining accent stays with its letter
        {"x\U0001F468\u200D\U0001F469\u200D\U0001F467yz", 2, "x\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"\u00E9t\u00E9", 2, "\u00E9t"},
        {"\u00E9t\u00E9", 5, "\u00E9t\u00E9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(GeneratorInternal::prefixCharacters(row.text, row.count), row.expected);
    }
}

// The one test that compares a whole page. Options that are not set leave a line holding just two
// spaces, so these lines are part of the expected text and must not be tidied away. There is no
// newline after the closing html tag.
TEST(StaticSiteGeneratorDocumentTests, MinimalPageHasTheExactDocument) {
    const std::string expected =
        "<!doctype html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "  <meta charset=\"utf-8\">\n"
        "  <meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
        "  <title>About</title>\n"
        "  <meta name=\"description\" content=\"Who we are\">\n"
        "  \n"
        "  <link rel=\"canonical\" href=\"https://example.com/about/\">\n"
        "  \n"
        "  <link rel=\"alternate\" type=\"application/rss+xml\" title=\"Field Notes\" href=\"../rss.xml\">\n"
        "  <meta property=\"og:title\" content=\"About\">\n"
        "  <meta property=\"og:description\" content=\"Who we are\">\n"
        "  <meta property=\"og:url\" content=\"https://example.com/about/\">\n"
        "  <meta property=\"og:type\" content=\"website\">\n"
        "  <meta property=\"og:site_name\" content=\"Field Notes\">\n"
        "  <meta name=\"twitter:card\" content=\"summary\">\n"
        "  <meta name=\"twitter:title\" content=\"About\">\n"
        "  <meta name=\"twitter:description\" content=\"Who we are\">\n"
        "  \n"
        "  <meta name=\"theme-color\" content=\"#335577\">\n"
        "  \n"
        "  <link rel=\"stylesheet\" href=\"../assets/site.css\">\n"
        "  \n"
        "  <script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@type\":\"WebSite\","
        "\"description\":\"Notes from the field\",\"inLanguage\":\"en_US\",\"name\":\"Field Notes\","
        "\"url\":\"https://example.com/\"}</script>\n"
        "  \n"
        "  \n"
        "</head>\n"
        "<body class=\"theme-journal palette-forest header-centered surface-soft image-square\">\n"
        "  \n"
        "  <nav class=\"site-nav\"><a class=\"brand\" href=\"../index.html\"><span class=\"brand-title\">Field Notes"
        "</span></a><div><a href=\"../search/index.html\">Search</a></div></nav>\n"
        "  <main>Hi</main>\n"
        "  <footer><p>\u00A9 2024 Field Notes</p></footer>\n"
        "  \n"
        "</body>\n"
        "</html>";
    EXPECT_EQ(document(plainPage(), plainSite(), summer2024), expected);
}

// Sets each optional head line and both custom code fields at once, so the lines that
// MinimalPageHasTheExactDocument shows as blank are seen filled.
TEST(StaticSiteGeneratorDocumentTests, FullHeadLinesWhenEveryOptionIsSet) {
    LoomwrightSite site = plainSite();
    site.headingFont = SiteFontStyle::lora;
    site.bodyFont = SiteFontStyle::inter;
    site.iconURL = "/assets/icon.png";
    // The outer white space is expected to be trimmed, after which the code takes the usual indent
    // of two spaces. The "/y/" sits in a content attribute, which the rewriting of links leaves
    // alone, while the script source in the footer code does get the prefix.
    site.customHeadCode = "\n  <meta name=\"x\" content=\"/y/\">\n";
    site.customFooterCode = " <script src=\"/z.js\"></script> ";
    PageDocument page = plainPage();
    page.socialImage = "/assets/cover.jpg";
    page.preventsIndexing = true;
    // The span with this class is what brings in the mathematics script checked below.
    page.body = R"(<main><span class="brae-math">\(x\)</span></main>)";
    const std::string text = document(page, site, summer2024);

    // Returns the line from the given start up to its newline, or "(missing)", so a failure shows
    // the line that was actually written. The start includes the indent, which means a wrong
    // indent is reported as missing too.
    const auto lineAfter = [&](std::string_view start) {
        const auto at = text.find(start);
        if (at == std::string::npos) return std::string("(missing)");
        return text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(lineAfter("  <meta name=\"robots\""), "  <meta name=\"robots\" content=\"noindex, follow\">");
    // The line has four spaces because the two of its slot come before the two that the font block
    // brings along.
    EXPECT_EQ(lineAfter("    <link rel=\"preconnect\""),
              "    <link rel=\"preconnect\" href=\"https://fonts.bunny.net\">");
    // Both families share one request. The body font "inter" is listed before the heading font
    // "lora".
    EXPECT_EQ(lineAfter("  <link href=\"https://fonts.bunny.net"),
              "  <link href=\"https://fonts.bunny.net/css?family=inter:400,500,600,700,800|lora:400,500,600,700\" "
              "rel=\"stylesheet\">");
    EXPECT_EQ(lineAfter("  <meta name=\"twitter:card\""), "  <meta name=\"twitter:card\" content=\"summary_large_image\">");
    // The image was given as "/assets/cover.jpg". It has to be absolute here, as other sites read
    // this address without the page around it.
    EXPECT_EQ(lineAfter("  <meta property=\"og:image\""),
              "  <meta property=\"og:image\" content=\"https://example.com/assets/cover.jpg\">");
    EXPECT_EQ(lineAfter("  <meta name=\"twitter:image\""),
              "  <meta name=\"twitter:image\" content=\"https://example.com/assets/cover.jpg\">");
    EXPECT_EQ(lineAfter("  <link rel=\"icon\""), "  <link rel=\"icon\" href=\"../assets/icon.png\">");
    // Four backslashes in this literal are two in the page, and JavaScript reads those as one, so
    // the delimiters are "\(" and "\)", the same ones the body uses.
    EXPECT_NE(text.find("\n    <script>\n  window.MathJax = {tex: {inlineMath: [['\\\\(', '\\\\)']], displayMath: "
                        "[['\\\\[', '\\\\]']]}, options: {skipHtmlTags: "
                        "['script','noscript','style','textarea','pre','code']}};\n  </script>\n  <script defer "
                        "src=\"https://cdn.jsdelivr.net/npm/mathjax@3.2.2/es5/tex-svg.js\"></script>\n"),
              std::string::npos);
    // The closing tag right after the code shows that it is the last thing in the head, and the
    // next check shows the same for the footer code and the body.
    EXPECT_NE(text.find("\n  <meta name=\"x\" content=\"/y/\">\n</head>"), std::string::npos);
    EXPECT_NE(text.find("\n  <script src=\"../z.js\"></script>\n</body>"), std::string::npos);
}

// Each value holds characters that would end its attribute or element if written as they are. The
// markup is checked first for the exact entities, then parsed.
TEST(StaticSiteGeneratorDocumentTests, UserTextIsEscapedWhereItLands) {
    LoomwrightSite site = plainSite();
    site.title = "Tom & Jerry's <Site>";
    site.accentColor = "\"><script>x</script>";
    PageDocument page = plainPage();
    page.title = "R&D <b>'n' \"more\"";
    page.description = "\"><img src=x onerror=alert(1)>";
    page.socialType = "article\"><script>";
    const std::string text = document(page, site, summer2024);
    EXPECT_NE(text.find("<title>R&amp;D &lt;b&gt;&#39;n&#39; &quot;more&quot;</title>"), std::string::npos);
    EXPECT_NE(text.find("content=\"R&amp;D &lt;b&gt;&#39;n&#39; &quot;more&quot;\""), std::string::npos);

    // The parser decodes the entities again, so getting the original text back shows that each
    // value was escaped once: not at all would break the markup, and twice would leave visible
    // entities.
    const HTMLDocument parsed = HTMLDocument::parse(text);
    // The accent colour and the page type both carry a script tag, and each would raise this count
    // if it got out of its attribute.
    EXPECT_EQ(parsed.select("script").size(), 1u);  // only the JSON-LD
    EXPECT_EQ(parsed.select("img").size(), 0u);
    EXPECT_EQ(attributeOf(parsed, "meta[property=\"og:title\"]", "content"), "R&D <b>'n' \"more\"");
    EXPECT_EQ(attributeOf(parsed, "meta[name=\"twitter:title\"]", "content"), "R&D <b>'n' \"more\"");
    EXPECT_EQ(attributeOf(parsed, "meta[name=description]", "content"), page.description);
    EXPECT_EQ(attributeOf(parsed, "meta[property=\"og:type\"]", "content"), page.socialType);
    EXPECT_EQ(attributeOf(parsed, "meta[name=\"theme-color\"]", "content"), site.accentColor);
    EXPECT_EQ(parsed.selectFirst(".brand-title").textContent(), site.title);
    EXPECT_EQ(parsed.selectFirst("footer p").textContent(), "\u00A9 2024 " + site.title);
}

// A page's own structured data takes the place of the site's, so there are two ways for text to
// reach the script element. The site's data is built from values, while the page's arrives as
// finished JSON, and both must be kept from closing the element.
TEST(StaticSiteGeneratorDocumentTests, StructuredDataCannotEndItsScriptElement) {
    LoomwrightSite site = plainSite();
    site.title = "</script><script>alert(1)</script><!--<script>";
    for (const bool pageData : {false, true}) {
        SCOPED_TRACE(pageData ? "page's own data" : "site's data");
        PageDocument page = plainPage();
        if (pageData) page.structuredData = R"({"name":"</SCRIPT><script>alert(1)</script>"})";
        const HTMLDocument parsed = HTMLDocument::parse(document(page, site, summer2024));
        const auto scripts = parsed.select("script");
        ASSERT_EQ(scripts.size(), 1u);
        // The raw text of the script is parsed as JSON, which shows that the name reads back
        // unchanged despite the added escapes.
        const auto data = nlohmann::json::parse(scripts[0].child(0).text());
        EXPECT_EQ(data["name"], pageData ? "</SCRIPT><script>alert(1)</script>" : site.title);
        // If the script element stayed open, the rest of the page would become its text and there
        // would be no footer element.
        EXPECT_TRUE(parsed.selectFirst("body > footer"));
    }
}

// Addresses from the site's settings and the page reach several places in the markup. Links and
// the canonical address fall back to "#", image and icon addresses to an empty string. The search
// link that document adds by itself is not affected.
TEST(StaticSiteGeneratorDocumentTests, ScriptAddressesFromTheUserAreNeutralised) {
    LoomwrightSite site = plainSite();
    site.navigation = {{.label = "Home", .url = "javascript:alert(1)"}};
    site.secondaryNavigation = {{.label = "Old", .url = " JAVASCRIPT:alert(2)"}};
    site.announcement = SiteAnnouncement{.enabled = true, .message = "Hi", .linkText = "Go", .linkURL = "vbscript:x"};
    site.logoURL = "javascript:alert(3)";
    // The logo is written only in a style that shows it, so without this line there would be no
    // image to check.
    site.brandStyle = SiteBrandStyle::logo;
    site.iconURL = "data:text/html,<script>alert(4)</script>";
    PageDocument page = plainPage();
    page.canonical = "javascript:alert(5)";
    const HTMLDocument parsed = HTMLDocument::parse(document(page, site, summer2024));

    EXPECT_EQ(linkTargets(parsed, ".site-nav div a"), (std::vector<std::string>{"#", "../search/index.html"}));
    EXPECT_EQ(linkTargets(parsed, ".footer-links a"), (std::vector<std::string>{"#"}));
    EXPECT_EQ(linkTargets(parsed, ".site-announcement a"), (std::vector<std::string>{"#"}));
    EXPECT_EQ(attributeOf(parsed, "img.nav-logo", "src"), "");
    EXPECT_EQ(attributeOf(parsed, "link[rel=icon]", "href"), "");
    EXPECT_EQ(attributeOf(parsed, "link[rel=canonical]", "href"), "#");
}

// A page is kept out of search when it opts out itself or when the site turns indexing off.
// Missing settings count as indexing on. No robots line is written in the other cases, which
// attributeOf reports with its "(no ...)" text.
TEST(StaticSiteGeneratorDocumentTests, RobotsLineFollowsThePageAndTheDiscoverySettings) {
    const struct {
        std::string_view name;
        std::optional<bool> searchIndexing;  // none: no discovery settings
        bool preventsIndexing;
        bool noindex;
    } rows[] = {
        {"no settings", std::nullopt, false, false},
        {"no settings, page opts out", std::nullopt, true, true},
        {"indexing on", true, false, false},
        {"indexing on, page opts out", true, true, true},
        {"indexing off", false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = plainSite();
        // Left unset when the row has no value, so that the site without settings is tested as
        // such and not as one with default settings.
        if (row.searchIndexing) site.discovery = SiteDiscoverySettings{.searchIndexing = *row.searchIndexing};
        PageDocument page = plainPage();
        page.preventsIndexing = row.preventsIndexing;
        const HTMLDocument parsed = HTMLDocument::parse(document(page, site, summer2024));
        EXPECT_EQ(attributeOf(parsed, "meta[name=robots]", "content"), row.noindex ? "noindex, follow" : "(no meta[name=robots])");
    }
}

// The page's language is used before the site's locale, and only the part before the first
// separator is kept. A language that is set but empty does not fall back to the locale: with
// "fr_FR" the result is "en", not "fr". Separators in front are skipped, so "_-_zh-Hant" gives
// "zh".
TEST(StaticSiteGeneratorDocumentTests, PageLanguageIsTheLowerCasedPrimarySubtag) {
    const struct {
        std::optional<std::string> languageCode;
        std::string_view locale, expected;
    } rows[] = {
        {std::nullopt, "pt_BR", "pt"},
        {"pt-BR", "en_US", "pt"},
        {"DE", "en_US", "de"},
        {"", "fr_FR", "en"},
        {std::nullopt, "", "en"},
        {"_-_zh-Hant", "en_US", "zh"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.languageCode.value_or("(none)") + " / " + std::string(row.locale));
        LoomwrightSite site = plainSite();
        site.locale = row.locale;
        PageDocument page = plainPage();
        page.languageCode = row.languageCode;
        const HTMLDocument parsed = HTMLDocument::parse(document(page, site, summer2024));
        EXPECT_EQ(attributeOf(parsed, "html", "lang"), row.expected);
    }
}

// An entry counts as the search link when its address is "search" apart from slashes at the ends.
// The comparison respects letter case and takes in the query, so "/Search/" and "/search/?q=x"
// both get a second link. The row "search" also shows that an address without a leading slash is
// not rewritten.
TEST(StaticSiteGeneratorDocumentTests, SearchLinkIsAddedUnlessTheNavigationHasOne) {
    const struct {
        std::string_view url;
        std::vector<std::string> expected;
    } rows[] = {
        {"/about/", {"../about/index.html", "../search/index.html"}},
        {"search", {"search"}},
        {"/search", {"../search"}},
        {"/search/", {"../search/index.html"}},
        {"/Search/", {"../Search/index.html", "../search/index.html"}},
        {"/search/?q=x", {"../search/?q=x", "../search/index.html"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        LoomwrightSite site = plainSite();
        site.navigation = {{.label = "Link", .url = std::string(row.url)}};
        const HTMLDocument parsed = HTMLDocument::parse(document(plainPage(), site, summer2024));
        EXPECT_EQ(linkTargets(parsed, ".site-nav div a"), row.expected);
    }
}

// When heading and body use the same web font, the request must not name it twice.
TEST(StaticSiteGeneratorDocumentTests, SharedWebFontIsRequestedOnceAndNoFontLeavesAnEmptySlot) {
    LoomwrightSite site = plainSite();
    site.headingFont = SiteFontStyle::inter;
    site.bodyFont = SiteFontStyle::inter;
    const HTMLDocument parsed = HTMLDocument::parse(document(plainPage(), site, summer2024));
    // The start of the address tells the font sheet apart from the site's own, which has a
    // relative one.
    EXPECT_EQ(attributeOf(parsed, "link[rel=stylesheet][href^=\"https:\"]", "href"),
              "https://fonts.bunny.net/css?family=inter:400,500,600,700,800");

    const std::string withoutFonts = document(plainPage(), plainSite(), summer2024);
    // Without web fonts the slot between theme colour and style sheet remains as a line of two
    // spaces.
    EXPECT_NE(withoutFonts.find("content=\"#335577\">\n  \n  <link rel=\"stylesheet\""), std::string::npos);
    EXPECT_EQ(withoutFonts.find("fonts.bunny.net"), std::string::npos);
}

// The script is loaded from another server, so a page without formulas should not ask for it.
// Delimiters written as plain text do not count, and neither does the class on a paragraph in
// single quotes; the marked span does, also with a further class behind the first.
TEST(StaticSiteGeneratorDocumentTests, MathematicsScriptOnlyForBodiesWithMathematics) {
    const struct {
        std::string_view body;
        bool loadsScript;
    } rows[] = {
        {R"(<p><span class="brae-math">\(x\)</span></p>)", true},
        {R"(<p><span class="brae-math brae-math-display">\[x\]</span></p>)", true},
        {R"(<p>\(x\) written as text</p>)", false},
        {R"(<p class='brae-math'>x</p>)", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        PageDocument page = plainPage();
        page.body = row.body;
        const HTMLDocument parsed = HTMLDocument::parse(document(page, plainSite(), summer2024));
        EXPECT_EQ(static_cast<bool>(parsed.selectFirst("script[src*=mathjax]")), row.loadsScript);
    }
}

// The rows fill the struct by position: enabled, message, link text, link address. An empty
// message hides the whole element even when a link is given, while an incomplete link only drops
// the link and keeps the message. The message is escaped but not trimmed.
TEST(StaticSiteGeneratorDocumentTests, AnnouncementNeedsAnEnabledMessageAndLinksOnlyWithTextAndAddress) {
    const struct {
        std::string_view name;
        SiteAnnouncement announcement;
        std::string_view expected;  // the aside's markup, or nothing
    } rows[] = {
        {"message and link", {true, "Sale <now>", "Shop", "/shop/"},
         R"(<aside class="site-announcement"><p>Sale &lt;now&gt; <a href="../shop/index.html">Shop</a></p></aside>)"},
        {"link text without address", {true, "Hello", "Shop", ""}, R"(<aside class="site-announcement"><p>Hello</p></aside>)"},
        {"address without link text", {true, "Hello", "", "/shop/"}, R"(<aside class="site-announcement"><p>Hello</p></aside>)"},
        {"message kept untrimmed", {true, " Hi ", "", ""}, R"(<aside class="site-announcement"><p> Hi </p></aside>)"},
        {"disabled", {false, "Hello", "Shop", "/shop/"}, ""},
        {"empty message", {true, "", "Shop", "/shop/"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = plainSite();
        site.announcement = row.announcement;
        const std::string text = document(plainPage(), site, summer2024);
        // The search runs from the body tag to the navigation, so it fixes the place of the
        // announcement as well. For the empty rows it demands a line of two spaces between the
        // two.
        EXPECT_NE(text.find("<body class=\"theme-journal palette-forest header-centered surface-soft image-square\">\n  "
                            + std::string(row.expected) + "\n  <nav class=\"site-nav\">"),
                  std::string::npos);
    }
}

// With a logo alone, its alternative text carries the title. With logo and text it is empty, since
// the title follows anyway and would be read out twice. What matters is whether a logo is set, not
// whether it holds anything: an unset one falls back to the title, an empty one still gives an
// image.
TEST(StaticSiteGeneratorDocumentTests, BrandFollowsTheBrandStyle) {
    const struct {
        std::string_view name;
        std::optional<std::string> logo;
        SiteBrandStyle style;
        std::string_view expected;
    } rows[] = {
        {"text hides the logo", "/assets/logo.png", SiteBrandStyle::text, R"(<span class="brand-title">Field Notes</span>)"},
        {"logo with the title as alternative", "/assets/logo.png", SiteBrandStyle::logo,
         R"(<img class="nav-logo" src="../assets/logo.png" alt="Field Notes">)"},
        {"logo and text", "/assets/logo.png", SiteBrandStyle::logoAndText,
         R"(<img class="nav-logo" src="../assets/logo.png" alt=""><span class="brand-title">Field Notes</span>)"},
        {"logo style without a logo", std::nullopt, SiteBrandStyle::logo, R"(<span class="brand-title">Field Notes</span>)"},
        {"empty logo still counts", "", SiteBrandStyle::logo, R"(<img class="nav-logo" src="" alt="Field Notes">)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = plainSite();
        site.logoURL = row.logo;
        site.brandStyle = row.style;
        const std::string text = document(plainPage(), site, summer2024);
        EXPECT_NE(text.find("<a class=\"brand\" href=\"../index.html\">" + std::string(row.expected) + "</a>"),
                  std::string::npos);
    }
}

TEST(StaticSiteGeneratorDocumentTests, CustomHeaderTemplateReplacesTheNavigation) {
    LoomwrightSite site = plainSite();
    // A title that looks like a placeholder shows, in a full page, that inserted values are not
    // filled again. It has to survive both as the title and inside the brand.
    site.title = "{{site.navigation}}";
    site.navigation = {{.label = "About", .url = "/about/"}};
    // The header holds one unknown name, "site.other", which must stay in the page as written.
    activate(site, themeWithTemplates({.header = "<header>{{site.brand}}|{{site.navigation}}|{{site.title}}|"
                                                 "{{site.other}}|{{site.year}}</header>"}));
    // The links inside the filled template are relative, so the rewriting reaches custom templates
    // too. The navigation value already includes the added search link.
    const std::string text = document(plainPage(), site, summer2024);
    EXPECT_NE(text.find("\n  <header><span class=\"brand-title\">{{site.navigation}}</span>|"
                        "<a href=\"../about/index.html\">About</a><a href=\"../search/index.html\">Search</a>|"
                        "{{site.navigation}}|{{site.other}}|2024</header>\n  <main>"),
              std::string::npos);
    // The template takes the place of the standard navigation instead of being added to it.
    EXPECT_EQ(text.find("site-nav"), std::string::npos);
}

// Footer sections go in front of the first closing footer tag, in any letter case, or at the end
// when the template has none. In the second row a later closing tag is left alone. In a footer,
// the navigation placeholder stands for the secondary links, here "Old".
TEST(StaticSiteGeneratorDocumentTests, CustomFooterTemplateTakesTheFooterSections) {
    const struct {
        std::string_view name, footerTemplate;
        bool withSections;
        std::string_view expected;
    } rows[] = {
        {"appended without a closing tag", "<div>{{site.navigation}}</div>", true,
         "<div><a href=\"../old/index.html\">Old</a></div><div class=\"footer-content content\"><p>Shared</p>\n</div>"},
        {"before a closing tag in capitals", "<FOOTER>&copy; {{site.year}}</FOOTER><p>after</p></footer>", true,
         "<FOOTER>&copy; 2024<div class=\"footer-content content\"><p>Shared</p>\n</div></FOOTER><p>after</p></footer>"},
        {"no sections, no footer text", "<footer>{{site.footerText}}</footer>", false, "<footer>Note</footer>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = plainSite();
        // Set in all rows, yet seen only in the last. With a custom template the footer text
        // appears where its placeholder is and nowhere else.
        site.footerText = "Note";
        site.secondaryNavigation = {{.label = "Old", .url = "/old/"}};
        if (row.withSections)
            site.globalSections = std::vector<SiteGlobalSection>{
                {.id = "s", .name = "s", .placement = SiteGlobalSectionPlacement::footer, .markdown = "Shared",
                 .isEnabled = true}};
        activate(site, themeWithTemplates({.footer = std::string(row.footerTemplate)}));
        const std::string text = document(plainPage(), site, summer2024);
        // Tied to the main element before and the end of the body after, so nothing of the
        // standard footer can stand beside the custom one.
        EXPECT_NE(text.find("<main>Hi</main>\n  " + std::string(row.expected) + "\n  \n</body>"), std::string::npos)
            << text;
    }
}

TEST(StaticSiteGeneratorDocumentTests, FooterSectionsTakeThePlaceOfTheFooterText) {
    const struct {
        std::string_view name;
        bool withSections;
        std::optional<std::string> footerText;
        std::string_view expected;
    } rows[] = {
        {"text only", false, "\n Thanks for reading \n",
         "<footer><p>\u00A9 2024 Field Notes</p><p class=\"footer-note\">Thanks for reading</p>"
         "<nav class=\"footer-links\"><a href=\"../old/index.html\">Old</a></nav></footer>"},
        {"sections win", true, "Thanks",
         "<footer><p>\u00A9 2024 Field Notes</p><div class=\"footer-content content\"><p>Shared</p>\n</div>"
         "<nav class=\"footer-links\"><a href=\"../old/index.html\">Old</a></nav></footer>"},
        {"blank text", false, " \n ",
         "<footer><p>\u00A9 2024 Field Notes</p><nav class=\"footer-links\"><a href=\"../old/index.html\">Old</a>"
         "</nav></footer>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoomwrightSite site = plainSite();
        site.footerText = row.footerText;
        site.secondaryNavigation = {{.label = "Old", .url = "/old/"}};
        if (row.withSections)
            site.globalSections = std::vector<SiteGlobalSection>{
                {.id = "s", .name = "s", .placement = SiteGlobalSectionPlacement::footer, .markdown = "\n Shared\n",
                 .isEnabled = true}};
        const std::string text = document(plainPage(), site, summer2024);
        EXPECT_NE(text.find("\n  " + std::string(row.expected) + "\n"), std::string::npos) << text;
    }
}

// An address without a base starts at the root, so in a link element it is rewritten to a relative
// file, while og:url sits in a content attribute and stays "/about/". The entry without a language
// takes "en" from the site's locale and gets no language folder; the French one lies under "fr",
// with the slashes around its slug removed.
TEST(StaticSiteGeneratorDocumentTests, CanonicalAndAlternatesWithAndWithoutBaseAddress) {
    LoomwrightSite site = plainSite();
    site.baseURL = "";
    SiteEntry english{.slug = "about", .translationGroupID = "g"};
    SiteEntry french{.slug = "/a-propos/", .languageCode = "fr_FR", .translationGroupID = "g"};
    PageDocument page = plainPage();
    page.canonical = "/about/";
    page.alternateEntries = {english, french};
    const std::string text = document(page, site, summer2024);
    EXPECT_NE(text.find("\n  <link rel=\"alternate\" hreflang=\"en\" href=\"../about/index.html\">\n"
                        "  <link rel=\"alternate\" hreflang=\"fr\" href=\"../fr/a-propos/index.html\">\n"),
              std::string::npos);
    const HTMLDocument parsed = HTMLDocument::parse(text);
    EXPECT_EQ(attributeOf(parsed, "link[rel=canonical]", "href"), "../about/index.html");
    EXPECT_EQ(attributeOf(parsed, "meta[property=\"og:url\"]", "content"), "/about/");

    // With a base, the alternates become full addresses, which the rewriting leaves alone, so no
    // "index.html" is added to them.
    site.baseURL = "https://example.com";
    const HTMLDocument absolute = HTMLDocument::parse(document(page, site, summer2024));
    EXPECT_EQ(linkTargets(absolute, "link[hreflang]"),
              (std::vector<std::string>{"https://example.com/about/", "https://example.com/fr/a-propos/"}));
}

// Being set decides here, not the content. An empty image address still asks for the large card,
// and joined to the base it gives the address of the site itself.
TEST(StaticSiteGeneratorDocumentTests, EmptySocialImageStillCounts) {
    PageDocument page = plainPage();
    page.socialImage = "";
    const HTMLDocument parsed = HTMLDocument::parse(document(page, plainSite(), summer2024));
    EXPECT_EQ(attributeOf(parsed, "meta[name=\"twitter:card\"]", "content"), "summary_large_image");
    EXPECT_EQ(attributeOf(parsed, "meta[property=\"og:image\"]", "content"), "https://example.com/");
    EXPECT_EQ(attributeOf(parsed, "meta[name=\"twitter:image\"]", "content"), "https://example.com/");
}

}  // namespace
}  // namespace loomwright
