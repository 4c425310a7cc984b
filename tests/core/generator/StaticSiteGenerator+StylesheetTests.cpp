/*
 * Pins down the CSS text that `styles()` builds for a `LoomwrightSite` and the number format of
 * `cssNumber()`. Most tests start from `defaultSite()`, change a few fields, generate the
 * stylesheet and split it into lines, because the output has a fixed layout of twenty lines in
 * which the position identifies the content. The first line is the `:root` rule, whose custom
 * properties are read back by name. The locale fixture changes process-wide state around its test,
 * so its set-up and tear-down depend on the order of their steps.
 */
#include "core/generator/StaticSiteGenerator+Stylesheet.h"

#include <clocale>
#include <cstdlib>
#include <locale>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using StaticSiteGenerator::cssNumber;
using StaticSiteGenerator::styles;

// Splits at each newline and keeps empty pieces, so "a\n\nb" gives "a", "" and "b". The result has
// one entry more than the text has newlines and is never empty, which is what lets callers use
// `front()` without a check. A trailing newline would show up as an extra empty last entry.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `end` gets its first value in the condition, before the body or the step reads it; the step
    // then moves past the newline just found.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string firstLine(const LoomwrightSite& site) { return linesOf(styles(site)).front(); }

// The value of one custom property of the `:root` line.
std::string property(const std::string& rootLine, std::string_view name) {
    // The dashes and the colon are part of the key, so asking for "heading" can't match
    // `--heading-scale:`, nor "body" match `--body-size:`.
    const std::string key = "--" + std::string(name) + ":";
    const std::size_t start = rootLine.find(key);
    // A marker no expected value uses, so an absent property fails the comparison with a readable
    // message.
    if (start == std::string::npos) return "(missing)";
    const std::size_t valueStart = start + key.size();
    // A value ends at the semicolon, or at the closing brace for the last property of the rule.
    // Commas and quotes inside font lists stay in. If neither character follows, the count becomes
    // huge and `substr` stops at the end of the line.
    return rootLine.substr(valueStart, rootLine.find_first_of(";}", valueStart) - valueStart);
}

// Sets only the accent colour; the other fields keep the defaults of `LoomwrightSite`, so the
// expectations in these tests also depend on those defaults.
LoomwrightSite defaultSite() {
    LoomwrightSite site;
    site.accentColor = "#1473E6";
    return site;
}

TEST(StaticSiteGeneratorStylesheetTest, DefaultSiteWritesTheWholeRootLine) {
    // All five font properties are expected to resolve to this one list.
    constexpr std::string_view system = "-apple-system,BlinkMacSystemFont,\"SF Pro Text\",system-ui,sans-serif";
    // Compares the whole line, so the order of the properties counts as well as their values.
    // Sizes and the scale keep one decimal here ("16.0px", "1.0"), unlike the form `cssNumber()`
    // returns, which would be "16" and "1".
    const std::string expected = std::string(":root{--accent:#1473E6;--ink:#17191D;--muted:#696D73;--paper:#FAFAFA;"
                                             "--card:#FFFFFF;--line:#DEDEDE;--image-ratio:16/10;--width:1180px;") +
                                 "--heading:" + std::string(system) + ";--body:" + std::string(system) +
                                 ";--brand-font:" + std::string(system) + ";--navigation-font:" + std::string(system) +
                                 ";--footer-font:" + std::string(system) +
                                 ";--heading-scale:1.0;--body-size:16.0px;--nav-size:14.0px;--brand-size:24.0px;"
                                 "--footer-size:14.0px}";
    EXPECT_EQ(firstLine(defaultSite()), expected);
}

TEST(StaticSiteGeneratorStylesheetTest, RootLineFollowsTheResolvedDesign) {
    LoomwrightSite night = defaultSite();  // the dark preset's choices
    night.theme = SiteTheme::issues;
    night.palette = SitePalette::midnight;
    night.headingFont = SiteFontStyle::geometric;
    night.bodyFont = SiteFontStyle::system;
    night.contentWidth = SiteContentWidth::wide;
    night.accentColor = "#55B9FF";

    LoomwrightSite custom = defaultSite();
    custom.palette = SitePalette::forest;
    // All five colours differ from one another, so a mix-up between two roles would be noticed,
    // and each is expected to win over the forest palette.
    custom.customColors = SiteColors{.paper = "#101010", .card = "#202020", .ink = "#EEEEEE", .muted = "#AAAAAA",
                                     .line = "#333333"};
    custom.imageShape = SiteImageShape::square;
    // Numbers outside the allowed range are pulled to its nearest end: a scale of 2 comes out as
    // 1.5, a navigation size of 100 as 20.0px and a footer size of 0 as 11.0px. The body size of
    // 14.5 lies inside its range and passes through unchanged. Zero counts as a stored number
    // here, not as "not set".
    custom.headingScale = 2;
    custom.bodyFontSize = 14.5;
    custom.navigationFontSize = 100;
    custom.footerFontSize = 0;

    // The active project theme decides the base theme, and with it the defaults.
    LoomwrightSite themed = defaultSite();
    themed.theme = SiteTheme::alto;
    // Three different base themes are in play: alto on the site, research in the first entry and
    // journal in the second. Only a lookup by id gives the journal fonts and brand size expected
    // below; taking the site's own theme or the first entry would not.
    themed.customThemes = std::vector<SiteCustomTheme>{
        SiteCustomTheme{.id = "other", .name = "Other", .baseTheme = SiteTheme::research},
        SiteCustomTheme{.id = "mine", .name = "Mine", .baseTheme = SiteTheme::journal}};
    themed.activeCustomThemeID = "mine";
    themed.imageShape = SiteImageShape::portrait;
    // Below the range, so the expected scale is the lower end, 0.75.
    themed.headingScale = 0.5;

    // Each row lists only the properties its site is meant to show; others on the line are not
    // compared.
    const struct {
        const char* name;
        LoomwrightSite site;
        std::vector<std::pair<std::string_view, std::string>> properties;
    } rows[] = {
        {"night preset",
         night,
         {{"accent", "#55B9FF"},
          {"ink", "#F4F5F7"},
          {"paper", "#17191D"},
          {"card", "#22252B"},
          {"width", "1380px"},
          {"heading", "\"Avenir Next\",Avenir,-apple-system,BlinkMacSystemFont,sans-serif"},
          {"navigation-font", "-apple-system,BlinkMacSystemFont,\"SF Pro Text\",system-ui,sans-serif"}}},
        {"custom colours and sizes",
         custom,
         {{"paper", "#101010"},
          {"card", "#202020"},
          {"ink", "#EEEEEE"},
          {"muted", "#AAAAAA"},
          {"line", "#333333"},
          {"image-ratio", "1/1"},
          {"heading-scale", "1.5"},
          {"body-size", "14.5px"},
          {"nav-size", "20.0px"},
          {"footer-size", "11.0px"}}},
        {"active project theme",
         themed,
         {{"brand-size", "29.0px"},
          {"heading", "\"Space Grotesk\",\"Avenir Next\",Avenir,sans-serif"},
          {"body", "\"Space Mono\",SFMono-Regular,Menlo,monospace"},
          {"footer-font", "\"Space Mono\",SFMono-Regular,Menlo,monospace"},
          {"image-ratio", "4/5"},
          {"heading-scale", "0.75"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line = firstLine(row.site);
        for (const auto& [name, value] : row.properties) {
            SCOPED_TRACE(name);
            EXPECT_EQ(property(line, name), value);
        }
    }
}

TEST(StaticSiteGeneratorStylesheetTest, CSSNumberRoundsToThreeDecimalsAndDropsTrailingZeros) {
    // Products such as 6.2 * 1.1 stand for a base size times a heading scale, where binary
    // rounding noise must not reach the CSS. Trimming zeros has to stop at the decimal point:
    // 3.000 becomes "3", but 100 stays "100" and 0 stays "0".
    const struct {
        double value;
        std::string_view expected;
    } rows[] = {
        {3.0, "3"},       {6.2, "6.2"},      {7.75, "7.75"},  {4.788, "4.788"}, {1.23456, "1.235"},
        {0.5, "0.5"},     {6.2 * 1.1, "6.82"}, {2.15 * 1.1, "2.365"}, {30 * 1.1, "33"}, {100, "100"},
        {0, "0"},         {1.0005, "1"},  // the double lies just below the half: rounded down, as printf does
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(cssNumber(row.value), row.expected);
    }
}

TEST(StaticSiteGeneratorStylesheetTest, HasTwentyLinesWithTheFixedTextsInPlace) {
    const std::string css = styles(defaultSite());
    const std::vector<std::string> lines = linesOf(css);
    // An assertion that ends the test, because the checks below index into `lines` and a shorter
    // vector would be read past its end.
    ASSERT_EQ(lines.size(), 20U);
    EXPECT_TRUE(css.ends_with('}'));

    EXPECT_EQ(lines[1],
              ".brae-math-display{display:block;margin:1.8rem 0;text-align:center;overflow-x:auto;overflow-y:hidden}"
              ".brae-math svg{max-width:100%;height:auto}");
    EXPECT_TRUE(lines[4].starts_with(".theme-headline{--width:1200px;background:#fff;color:#333;font-size:16px}"));
    EXPECT_TRUE(lines[5].starts_with(".theme-alto{--width:1200px;background:#fff;color:#333;font-size:16px}"));
    // Searched for anywhere in the line, as other text comes before this rule.
    EXPECT_NE(lines[6].find(".theme-journal{--width:1200px;background:#fff;color:#333}"), std::string::npos);
    EXPECT_EQ(lines[7],
              ".header-centered .site-nav{height:auto;min-height:116px;flex-direction:column;justify-content:center;"
              "gap:14px}"
              ".header-floating .site-nav{height:58px;margin-top:18px;padding:0 24px;border:1px solid var(--line);"
              "border-radius:999px;background:var(--card);box-shadow:0 8px 28px rgba(0,0,0,.07)}"
              ".header-floating .hero{padding-top:76px}"
              ".surface-editorial .post-card{background:transparent;border-top:1px solid var(--line);"
              "border-radius:0;box-shadow:none}"
              ".surface-editorial .lead-story{box-shadow:none}"
              ".surface-soft .lead-story,.surface-soft .post-card{border:0;border-radius:18px;"
              "box-shadow:0 12px 34px rgba(0,0,0,.08)}"
              ".surface-soft .card-copy{padding:22px}"
              ".surface-framed .lead-story,.surface-framed .post-card{border:1px solid var(--line);"
              "border-radius:5px;box-shadow:none}"
              ".surface-framed .card-copy{padding:20px}"
              ".post-card img{aspect-ratio:var(--image-ratio)}");
    EXPECT_TRUE(lines[8].starts_with(".pagination{"));
    EXPECT_TRUE(lines[9].starts_with("@media(max-width:900px){"));
    EXPECT_TRUE(lines[10].starts_with("@media(max-width:760px){"));
    EXPECT_EQ(lines[11],
              ".site-nav,.site-nav div{font-size:var(--nav-size)!important}.site-nav div{font-family:var(--navigation-"
              "font)}.site-nav .brand{display:inline-flex;align-items:center;gap:12px;font-family:var(--brand-font)!"
              "important;font-size:var(--brand-size)!important;line-height:1.1}.nav-logo{flex:none}body>footer{font-"
              "family:var(--footer-font);font-size:var(--footer-size)}.theme-headline,.theme-alto{font-size:var(--"
              "body-size)}");
    // From here to the end is one media block spread over several lines: this line opens it, the
    // indented lines hold its rules and the last line holds only the closing brace.
    EXPECT_EQ(lines[15], "@media(max-width:760px){");
    EXPECT_EQ(lines[16],
              "  body{overflow-x:hidden}.site-nav{width:100%;max-width:100%;min-height:0!important;"
              "flex-direction:column;align-items:stretch;gap:14px;padding:18px 20px}.site-nav .brand{max-width:100%;"
              "white-space:normal!important;overflow-wrap:anywhere;font-size:min(var(--brand-size),1.65rem)!important}"
              ".site-nav div{width:100%;justify-content:flex-start!important;gap:9px 16px!important}"
              ".site-nav div a{overflow-wrap:anywhere}.nav-logo{max-width:min(180px,100%);height:auto}");
    EXPECT_TRUE(lines[17].starts_with("  .hero,.article-shell,"));
    EXPECT_TRUE(lines[18].starts_with("  "));
    EXPECT_EQ(lines[19], "}");

    // Every rule and block closes on its own line.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // These two are the opening and closing lines of the spread-out media block, with balances
        // of +1 and -1, so they would fail the check for zero.
        if (index == 15 || index == 19) continue;
        // Reports the line number counted from one, as an editor shows it.
        SCOPED_TRACE(index + 1);
        int depth = 0;
        for (const char character : lines[index]) depth += character == '{' ? 1 : character == '}' ? -1 : 0;
        EXPECT_EQ(depth, 0);
    }
}

TEST(StaticSiteGeneratorStylesheetTest, HeadingSizesFollowTheScale) {
    LoomwrightSite site = defaultSite();
    // The scale multiplies all three parts of a `clamp()`, the viewport width included: 3rem, 8vw
    // and 6.2rem become 3.3rem, 8.8vw and 6.82rem.
    site.headingScale = 1.1;
    const std::vector<std::string> lines = linesOf(styles(site));
    ASSERT_EQ(lines.size(), 20U);
    EXPECT_NE(lines[2].find(".hero h1,.article-header h1{margin:.15em 0;font-family:var(--heading);"
                            "font-size:clamp(3.3rem,8.8vw,6.82rem);"),
              std::string::npos);
    // Several rules share a size such as 2.2rem, so these fragments include the neighbouring
    // selector to show which rule is meant.
    for (const std::string_view rule :
         {".hero.compact h1{font-size:clamp(3.08rem,6.6vw,5.5rem)}", "font-size:2.2rem}.section-heading p",
          "font-size:clamp(2.31rem,3.96vw,3.96rem)}.lead-copy>p", "font-size:1.65rem}.card-copy p:last-child",
          "font-size:2.2rem}.issue-row p:not", ".article-header h1{font-size:clamp(3.08rem,7.7vw,6.05rem)}"}) {
        SCOPED_TRACE(rule);
        EXPECT_NE(lines[2].find(rule), std::string::npos);
    }
    EXPECT_EQ(lines[12],
              ".theme-headline .article-header h1{font-size:clamp(3.3rem,6.6vw,5.06rem)}"
              ".headline-section>h2{font-size:1.65rem}.headline-card h3{font-size:1.375rem}"
              ".headline-card.lead h3{font-size:1.925rem}.headline-card.lead.no-image h3{font-size:2.915rem}");
    // The scale applies to pixel sizes as well as rem sizes: 30px times 1.1 gives 33px.
    EXPECT_EQ(lines[13],
              ".alto-feature h2{font-size:2.2rem}.alto-post h2{font-size:33px}"
              ".theme-alto .article-header h1{font-size:3.96rem}");
    EXPECT_EQ(lines[14],
              ".journal-latest h1{font-size:clamp(3.3rem,6.6vw,5.72rem)}.journal-issue h3{font-size:2.365rem}"
              ".journal-about h3{font-size:1.43rem}.journal-featured h3{font-size:1.32rem}"
              ".theme-journal .article-header h1{font-size:clamp(3.52rem,7.7vw,6.6rem)}");

    // Without a stored scale the base sizes appear unchanged. The others are limited to 0.75 and
    // 1.5 before multiplying, in step with the `heading-scale` property: 0.5 gives 3 * 0.75 =
    // 2.25rem, and 2 gives 3 * 1.5 = 4.5rem.
    const struct {
        std::optional<double> stored;
        std::string_view heroTitle;
    } rows[] = {
        {std::nullopt, "font-size:clamp(3rem,8vw,6.2rem);"},
        {0.5, "font-size:clamp(2.25rem,6vw,4.65rem);"},
        {2, "font-size:clamp(4.5rem,12vw,9.3rem);"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.heroTitle);
        site.headingScale = row.stored;
        EXPECT_NE(linesOf(styles(site))[2].find(row.heroTitle), std::string::npos);
    }
}

// Puts a comma where the decimal point goes in every locale mechanism a formatter could
// consult, and restores them afterwards.
class StaticSiteGeneratorStylesheetLocaleTest : public ::testing::Test {
protected:
    // Overrides only the decimal point; digit grouping keeps the base class's behaviour.
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };

    void SetUp() override {
        // Copied at once, since the pointer refers to the environment, which `setenv` changes
        // below.
        if (const char* value = std::getenv("LC_ALL")) savedLCAll_ = value;
        // A null second argument only asks for the current locale. The returned text may be
        // overwritten by the next `setlocale` call, hence the copy.
        savedCLocale_ = std::setlocale(LC_ALL, nullptr);
        // Must come before the `setlocale` call below, whose empty name makes it read the locale
        // from the environment, where `LC_ALL` outranks the other variables.
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        std::setlocale(LC_ALL, "");  // may be missing on this machine; the C++ locale below is not
        // The new locale takes ownership of the facet and deletes it when no longer used, so there
        // is no matching `delete`.
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    }

    void TearDown() override {
        // Comes before the C locale is restored: the classic locale has a name, so making it
        // global also sets the C locale to "C" and would undo the restoring if the two lines were
        // swapped.
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, savedCLocale_.c_str());
        if (savedLCAll_)
            setenv("LC_ALL", savedLCAll_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    // Empty means the variable was not set, in which case tear-down removes it instead of setting
    // it to an empty text.
    std::optional<std::string> savedLCAll_;
    std::string savedCLocale_;
};

// A decimal comma would do more than look wrong: inside `clamp()` a comma separates arguments, so
// "6,82rem" would change their number. Both the `:root` properties and the scaled heading sizes
// are checked.
TEST_F(StaticSiteGeneratorStylesheetLocaleTest, NumbersKeepTheFullStop) {
    LoomwrightSite site = defaultSite();
    site.headingScale = 1.1;
    site.bodyFontSize = 14.5;
    const std::string css = styles(site);
    EXPECT_EQ(property(linesOf(css).front(), "heading-scale"), "1.1");
    EXPECT_EQ(property(linesOf(css).front(), "body-size"), "14.5px");
    EXPECT_NE(css.find("clamp(3.3rem,8.8vw,6.82rem)"), std::string::npos);
    EXPECT_EQ(css.find("6,82"), std::string::npos);
    EXPECT_EQ(cssNumber(2.15 * 1.1), "2.365");
}

TEST(StaticSiteGeneratorStylesheetTest, ColoursThatCouldBreakOutAreReplaced) {
    const std::string_view unsafe[] = {
        "red;}body{display:none",
        "#fff}</style><script>alert(1)</script>",
        "#000\n}",
        "#000\r",
        "url(//tracker.example/pixel.png)",
        "URL(pixel.png)",
        "rgb(0,0,0",            // an open parenthesis would swallow the rules after it
        "rgb(0,0,0))",
        "\"#fff",
        "'#fff",
        "#fff\\3b",
        "#fff/*",
        "https:x",
        "#fff[",
        "expression(alert(1))",
        "#f\xC3\xA9",
        "#fff\t",
    };
    for (const std::string_view value : unsafe) {
        SCOPED_TRACE(value);
        LoomwrightSite site = defaultSite();
        site.accentColor = std::string(value);
        // With forest selected, the fallback colours expected below differ from the default
        // site's, such as #F7F8F3 against #FAFAFA for paper. That shows the replacement comes from
        // the selected palette.
        site.palette = SitePalette::forest;
        // Card, muted and line hold ordinary colours, so the check on card shows that replacement
        // happens per colour and doesn't discard the whole custom set.
        site.customColors = SiteColors{.paper = std::string(value), .card = "#FFFFFF", .ink = std::string(value),
                                       .muted = "#657067", .line = "#D6DDD5"};
        const std::string css = styles(site);
        const std::string line = linesOf(css).front();
        // A line break let through in a value would raise this count.
        EXPECT_EQ(linesOf(css).size(), 20U);
        EXPECT_EQ(property(line, "accent"), "#1473E6");
        EXPECT_EQ(property(line, "paper"), "#F7F8F3");  // the palette's own colour for the role
        EXPECT_EQ(property(line, "ink"), "#172019");
        EXPECT_EQ(property(line, "card"), "#FFFFFF");
        // The first and last opening brace are the same one, and the first closing brace is the
        // last character, so no value has ended the rule early or started another.
        EXPECT_EQ(line.find('{'), line.rfind('{'));
        EXPECT_EQ(line.find('}'), line.size() - 1);
    }

    // Odd but harmless texts are written as stored: the site checker reports them.
    const std::string_view harmless[] = {"1473E6", "", "rebeccapurple", "rgb(20 115 230 / 50%)",
                                         "color-mix(in srgb, red 40%, blue)"};
    // Parentheses are accepted when balanced, and so are spaces, commas, percent signs and a slash
    // that doesn't open a comment. The value must come back exactly, for the accent and for a
    // custom colour alike.
    for (const std::string_view value : harmless) {
        SCOPED_TRACE(value);
        LoomwrightSite site = defaultSite();
        site.accentColor = std::string(value);
        site.customColors = SiteColors{.paper = std::string(value), .card = "#FFFFFF", .ink = "#000000",
                                       .muted = "#555555", .line = "#DDDDDD"};
        const std::string line = firstLine(site);
        EXPECT_EQ(property(line, "accent"), value);
        EXPECT_EQ(property(line, "paper"), value);
    }
}

TEST(StaticSiteGeneratorStylesheetTest, SameSiteGivesTheSameBytes) {
    LoomwrightSite site = defaultSite();
    site.theme = SiteTheme::headline;
    site.headingScale = 1.3;
    const std::string first = styles(site);
    // Copied after the first call, so the checks cover both an equal site in another object and a
    // repeated call on the same one. Output that depended on an object's address or on state left
    // by an earlier call could differ here.
    const LoomwrightSite copy = site;
    EXPECT_EQ(styles(copy), first);
    EXPECT_EQ(styles(site), first);
}

}  // namespace
}  // namespace loomwright
