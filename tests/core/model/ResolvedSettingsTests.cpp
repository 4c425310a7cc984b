/*
 * Checks how a site turns its stored, often absent, choices into the values that take effect. A
 * stored choice wins; otherwise a default applies, which for many settings depends on the base
 * theme. That theme comes from the active project theme if there is one, then from the site's own
 * theme, then from a fixed default. Sizes and limits are also clamped, secondary fonts fall back
 * on the main ones, and texts are looked up layer by layer. Table-driven tests build a new site
 * for each row, so no row affects the next, and the language test pins ICU's process-wide locale.
 */
#include "core/model/LoomwrightSite.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace loomwright {
namespace {

// The id is what activeCustomThemeID is matched against, and baseTheme is what resolvedTheme
// reports once the match succeeds. Tests that need appearance values or text overrides set them on
// the result.
SiteCustomTheme customTheme(std::string id, SiteTheme baseTheme) {
    SiteCustomTheme theme;
    theme.id = std::move(id);
    theme.name = "Harbour";
    theme.baseTheme = baseTheme;
    return theme;
}

// Sets the site's own theme, which decides only while no stored project theme is active.
LoomwrightSite siteWithTheme(SiteTheme theme) {
    LoomwrightSite site;
    site.theme = theme;
    return site;
}

// One string fills all three fields, so tags made from different strings differ and can be told
// apart in list comparisons.
SiteTag tag(std::string id) { return SiteTag{.id = id, .name = id, .slug = id}; }

TEST(ResolvedSettingsTest, BareSiteResolvesToTheCollectionsDefaults) {
    const LoomwrightSite site;

    // A null pointer is the answer for "no project theme applies", so callers have to test it
    // before use.
    EXPECT_EQ(site.activeCustomTheme(), nullptr);
    EXPECT_EQ(site.resolvedTheme(), SiteTheme::collections);
    EXPECT_EQ(site.resolvedHeadingFont(), SiteFontStyle::system);
    EXPECT_EQ(site.resolvedBodyFont(), SiteFontStyle::system);
    EXPECT_EQ(site.resolvedBrandFont(), SiteFontStyle::system);
    EXPECT_EQ(site.resolvedNavigationFont(), SiteFontStyle::system);
    EXPECT_EQ(site.resolvedFooterFont(), SiteFontStyle::system);
    EXPECT_EQ(site.resolvedHeadingScale(), 1.0);
    EXPECT_EQ(site.resolvedBodyFontSize(), 16.0);
    EXPECT_EQ(site.resolvedNavigationFontSize(), 14.0);
    EXPECT_EQ(site.resolvedBrandFontSize(), 24.0);
    EXPECT_EQ(site.resolvedFooterFontSize(), 14.0);
    EXPECT_EQ(site.resolvedBrandStyle(), SiteBrandStyle::text);
    EXPECT_EQ(site.resolvedContentWidth(), SiteContentWidth::standard);
    EXPECT_EQ(site.resolvedPalette(), SitePalette::cloud);
    // The colours are spelled out so that a change to the cloud palette itself shows up. Later
    // palette checks compare with colors() and would follow such a change silently.
    EXPECT_EQ(site.resolvedColors(), (SiteColors{"#FAFAFA", "#FFFFFF", "#17191D", "#696D73", "#DEDEDE"}));
    EXPECT_EQ(site.resolvedHeaderStyle(), SiteHeaderStyle::simple);
    EXPECT_EQ(site.resolvedSurfaceStyle(), SiteSurfaceStyle::editorial);
    EXPECT_EQ(site.resolvedImageShape(), SiteImageShape::landscape);
    EXPECT_EQ(site.resolvedHomepageEntryLimit(), 12);
    EXPECT_EQ(site.resolvedArchivePageSize(), 20);
    // The defaults are written out because a comparison with a default-built record would still
    // pass after one of them changed. Designated initialisers must keep the order in which the
    // fields are declared.
    EXPECT_EQ(site.resolvedDiscovery(), (SiteDiscoverySettings{
                                            .searchIndexing = true,
                                            .aiAnswers = true,
                                            .aiTraining = false,
                                            .aiContentUse = AIContentUse::reference,
                                            .generatesLLMSText = true,
                                            .generatesLLMSFullText = false,
                                            .llmsIntroduction = "",
                                            .customRobotsRules = "",
                                        }));
    // With no topics stored, resolvedTopics reports the site's tags, which are empty here too.
    EXPECT_TRUE(site.resolvedTopics().empty());
    EXPECT_TRUE(site.resolvedTags().empty());
    EXPECT_TRUE(site.resolvedGlobalSections().empty());
    EXPECT_TRUE(site.resolvedReusableBlocks().empty());
}

TEST(ResolvedSettingsTest, StoredChoicesWinOverDefaults) {
    // Research defaults to a compact width and the archive palette, so the wide and midnight
    // expected below can only come from the stored choices.
    LoomwrightSite site = siteWithTheme(SiteTheme::research);
    site.contentWidth = SiteContentWidth::wide;
    site.palette = SitePalette::midnight;
    site.headerStyle = SiteHeaderStyle::floating;
    site.surfaceStyle = SiteSurfaceStyle::framed;
    site.imageShape = SiteImageShape::portrait;
    // Fields not named here take the record's own defaults. The resolved settings must equal this
    // stored record as a whole.
    site.discovery = SiteDiscoverySettings{.aiTraining = true, .llmsIntroduction = "Hello"};
    site.globalSections = std::vector<SiteGlobalSection>{{.id = "g1", .name = "Banner"}};
    site.reusableBlocks = std::vector<SiteReusableBlock>{{.id = "b1", .name = "Call", .markdown = "Hi"}};

    EXPECT_EQ(site.resolvedContentWidth(), SiteContentWidth::wide);
    EXPECT_EQ(site.resolvedPalette(), SitePalette::midnight);
    EXPECT_EQ(site.resolvedColors(), colors(SitePalette::midnight));
    EXPECT_EQ(site.resolvedHeaderStyle(), SiteHeaderStyle::floating);
    EXPECT_EQ(site.resolvedSurfaceStyle(), SiteSurfaceStyle::framed);
    EXPECT_EQ(site.resolvedImageShape(), SiteImageShape::portrait);
    EXPECT_EQ(site.resolvedDiscovery(), *site.discovery);
    EXPECT_EQ(site.resolvedGlobalSections(), *site.globalSections);
    EXPECT_EQ(site.resolvedReusableBlocks(), *site.reusableBlocks);

    // Custom colours are used as stored, checked or not; the palette still reports itself.
    site.customColors = SiteColors{"paper", "", "#12", "#ABCDEF", "red"};
    // Custom colours replace the palette as one set: the empty second colour is not filled in from
    // midnight.
    EXPECT_EQ(site.resolvedColors(), *site.customColors);
    EXPECT_EQ(site.resolvedPalette(), SitePalette::midnight);
}

TEST(ResolvedSettingsTest, DefaultsFollowTheBaseTheme) {
    // Among these rows only journal leaves the brand size of 24, only research leaves the standard
    // width, and issues and research have palettes other than cloud.
    const struct {
        SiteTheme theme;
        SiteContentWidth width;
        SitePalette palette;
        double brandSize;
    } rows[] = {
        {SiteTheme::alto, SiteContentWidth::standard, SitePalette::cloud, 24},
        {SiteTheme::collections, SiteContentWidth::standard, SitePalette::cloud, 24},
        {SiteTheme::headline, SiteContentWidth::standard, SitePalette::cloud, 24},
        {SiteTheme::issues, SiteContentWidth::standard, SitePalette::paper, 24},
        {SiteTheme::journal, SiteContentWidth::standard, SitePalette::cloud, 29},
        {SiteTheme::research, SiteContentWidth::compact, SitePalette::archive, 24},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(rawValue(row.theme));
        const auto site = siteWithTheme(row.theme);
        EXPECT_EQ(site.resolvedContentWidth(), row.width);
        EXPECT_EQ(site.resolvedPalette(), row.palette);
        // No custom colours are stored, so the colours have to follow the palette that the theme
        // chose.
        EXPECT_EQ(site.resolvedColors(), colors(row.palette));
        EXPECT_EQ(site.resolvedBrandFontSize(), row.brandSize);
        // The font checks compare with the theme's default functions, so they prove that the right
        // theme is consulted. Concrete fonts are pinned in the tests below, for example
        // spaceGrotesk and spaceMono for journal.
        EXPECT_EQ(site.resolvedHeadingFont(), defaultHeadingFont(row.theme));
        EXPECT_EQ(site.resolvedBodyFont(), defaultBodyFont(row.theme));
    }
}

TEST(ResolvedSettingsTest, ActiveProjectThemeDecidesTheBaseTheme) {
    // Alto is the base of none of the project themes below, so the resolved theme tells which
    // source was used.
    LoomwrightSite site = siteWithTheme(SiteTheme::alto);
    site.customThemes = std::vector<SiteCustomTheme>{
        customTheme("first", SiteTheme::research),
        customTheme("harbour", SiteTheme::journal),
        customTheme("harbour", SiteTheme::issues),  // a duplicate id: the first match counts
    };

    site.activeCustomThemeID = "harbour";
    ASSERT_NE(site.activeCustomTheme(), nullptr);
    // Compares addresses: the pointer leads into site.customThemes, so changing or resetting that
    // vector can leave it dangling. Two themes share the id "harbour", and the element at index 1
    // wins over the one at index 2.
    EXPECT_EQ(site.activeCustomTheme(), &(*site.customThemes)[1]);
    EXPECT_EQ(site.resolvedTheme(), SiteTheme::journal);
    // Journal's default is 29 and alto's is 24, so the size shows that defaults follow the project
    // theme's base.
    EXPECT_EQ(site.resolvedBrandFontSize(), 29.0);
    EXPECT_EQ(site.resolvedHeadingFont(), SiteFontStyle::spaceGrotesk);
    EXPECT_EQ(site.resolvedBodyFont(), SiteFontStyle::spaceMono);
    // Alto and journal both default to cloud, but the duplicate's base, issues, would give paper.
    EXPECT_EQ(site.resolvedPalette(), SitePalette::cloud);

    // An id that names no stored theme is the same as none: the site's theme decides.
    for (const auto& id : {std::optional<std::string>("missing"), std::optional<std::string>("HARBOUR"),
                           std::optional<std::string>(""), std::optional<std::string>()}) {
        SCOPED_TRACE(id.value_or("(absent)"));
        // Matching is exact, including case, so "HARBOUR" does not find "harbour". The empty id
        // finds nothing either, as no stored theme has an empty id.
        site.activeCustomThemeID = id;
        EXPECT_EQ(site.activeCustomTheme(), nullptr);
        EXPECT_EQ(site.resolvedTheme(), SiteTheme::alto);
        EXPECT_EQ(site.resolvedBrandFontSize(), 24.0);
    }

    // The id stays set while the list is gone. That must read as no active theme, without reaching
    // into the empty optional.
    site.activeCustomThemeID = "harbour";
    site.customThemes.reset();
    EXPECT_EQ(site.activeCustomTheme(), nullptr);
    EXPECT_EQ(site.resolvedTheme(), SiteTheme::alto);

    // The appearance is the site's own, never the project theme's copy.
    site.customThemes = std::vector<SiteCustomTheme>{customTheme("harbour", SiteTheme::issues)};
    site.customThemes->front().palette = SitePalette::forest;
    site.customThemes->front().headingFont = SiteFontStyle::lora;
    // Forest and lora are stored on the project theme, yet paper and geometric come back, the
    // defaults of its base theme, issues. For these two settings only baseTheme passes from the
    // project theme to the site.
    EXPECT_EQ(site.resolvedPalette(), SitePalette::paper);
    EXPECT_EQ(site.resolvedHeadingFont(), SiteFontStyle::geometric);
}

TEST(ResolvedSettingsTest, SizesAndLimitsAreClamped) {
    using Setter = std::function<void(LoomwrightSite&)>;
    using Reader = std::function<double(const LoomwrightSite&)>;
    // Every reader returns a double, so that one table can hold fractional sizes and whole-number
    // limits side by side.
    const Reader headingScale = [](const LoomwrightSite& site) { return site.resolvedHeadingScale(); };
    const Reader bodySize = [](const LoomwrightSite& site) { return site.resolvedBodyFontSize(); };
    const Reader navigationSize = [](const LoomwrightSite& site) { return site.resolvedNavigationFontSize(); };
    const Reader brandSize = [](const LoomwrightSite& site) { return site.resolvedBrandFontSize(); };
    const Reader footerSize = [](const LoomwrightSite& site) { return site.resolvedFooterFontSize(); };
    const Reader homepageLimit = [](const LoomwrightSite& site) {
        // The limits lie between 1 and 100, which a double holds exactly, so the conversion loses
        // nothing.
        return static_cast<double>(site.resolvedHomepageEntryLimit());
    };
    // Clamping has to happen on the full 64-bit value. Cut to 32 bits first, INT64_MAX would
    // become -1 and end up as 1 instead of the expected 100.
    const Reader archiveSize = [](const LoomwrightSite& site) {
        return static_cast<double>(site.resolvedArchivePageSize());
    };

    // The rows fix these ranges: heading scale 0.75 to 1.5, body 13 to 24, navigation 11 to 20,
    // brand 14 to 48, footer 11 to 22, and 1 to 100 for both limits. A value outside goes to the
    // nearest bound, not to the default: a home limit of 0 gives 1, not 12. A value inside is kept
    // without rounding, such as 17.5.
    const struct {
        std::string_view label;
        // A setter may touch more than the size. The journal row also sets the theme, to show that
        // a stored 30 wins over that theme's default of 29.
        Setter set;
        Reader read;
        double expected;
    } rows[] = {
        {"heading scale 2", [](auto& site) { site.headingScale = 2; }, headingScale, 1.5},
        {"heading scale 0.5", [](auto& site) { site.headingScale = 0.5; }, headingScale, 0.75},
        {"heading scale 1.2", [](auto& site) { site.headingScale = 1.2; }, headingScale, 1.2},
        {"heading scale at the bound", [](auto& site) { site.headingScale = 0.75; }, headingScale, 0.75},
        {"body 30", [](auto& site) { site.bodyFontSize = 30; }, bodySize, 24},
        {"body 12.5", [](auto& site) { site.bodyFontSize = 12.5; }, bodySize, 13},
        {"body 17.5", [](auto& site) { site.bodyFontSize = 17.5; }, bodySize, 17.5},
        {"navigation 25", [](auto& site) { site.navigationFontSize = 25; }, navigationSize, 20},
        {"navigation 0", [](auto& site) { site.navigationFontSize = 0; }, navigationSize, 11},
        {"brand 60", [](auto& site) { site.brandFontSize = 60; }, brandSize, 48},
        {"brand 10", [](auto& site) { site.brandFontSize = 10; }, brandSize, 14},
        {"brand 30 under journal", [](auto& site) { site.theme = SiteTheme::journal; site.brandFontSize = 30; }, brandSize, 30},
        {"footer 23", [](auto& site) { site.footerFontSize = 23; }, footerSize, 22},
        {"footer -4", [](auto& site) { site.footerFontSize = -4; }, footerSize, 11},
        {"home limit 0", [](auto& site) { site.homepageEntryLimit = 0; }, homepageLimit, 1},
        {"home limit -5", [](auto& site) { site.homepageEntryLimit = -5; }, homepageLimit, 1},
        {"home limit 250", [](auto& site) { site.homepageEntryLimit = 250; }, homepageLimit, 100},
        {"home limit 7", [](auto& site) { site.homepageEntryLimit = 7; }, homepageLimit, 7},
        {"archive size 1", [](auto& site) { site.archivePageSize = 1; }, archiveSize, 1},
        {"archive size 0", [](auto& site) { site.archivePageSize = 0; }, archiveSize, 1},
        {"archive size 101", [](auto& site) { site.archivePageSize = 101; }, archiveSize, 100},
        {"archive size huge", [](auto& site) { site.archivePageSize = INT64_MAX; }, archiveSize, 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        LoomwrightSite site;
        row.set(site);
        // Doubles are compared exactly because the expected result is the stored value itself or a
        // bound, with no arithmetic in between.
        EXPECT_EQ(row.read(site), row.expected);
    }
}

TEST(ResolvedSettingsTest, SecondaryFontsFallBackOnHeadingAndBodyFonts) {
    // The brand font falls back on the resolved heading font, navigation and footer on the
    // resolved body font. With lora stored as the only font under journal, the brand becomes lora,
    // while the other two take spaceMono, journal's default body font.
    const struct {
        std::string_view label;
        SiteTheme theme;
        // An empty {} means that the choice is not stored. The last row mixes all three sources
        // under research: the brand gets the theme's serif, navigation the stored merriweather,
        // and the footer its own rounded.
        std::optional<SiteFontStyle> heading, body, brand, navigation, footer;
        SiteFontStyle expectedBrand, expectedNavigation, expectedFooter;
    } rows[] = {
        {"all from the theme", SiteTheme::issues, {}, {}, {}, {}, {},
         SiteFontStyle::geometric, SiteFontStyle::monospaced, SiteFontStyle::monospaced},
        {"from heading and body", SiteTheme::issues, SiteFontStyle::lora, SiteFontStyle::poppins, {}, {}, {},
         SiteFontStyle::lora, SiteFontStyle::poppins, SiteFontStyle::poppins},
        {"own choices", SiteTheme::issues, SiteFontStyle::lora, SiteFontStyle::poppins,
         SiteFontStyle::manrope, SiteFontStyle::inter, SiteFontStyle::spaceMono,
         SiteFontStyle::manrope, SiteFontStyle::inter, SiteFontStyle::spaceMono},
        {"heading only", SiteTheme::journal, SiteFontStyle::lora, {}, {}, {}, {},
         SiteFontStyle::lora, SiteFontStyle::spaceMono, SiteFontStyle::spaceMono},
        {"body only", SiteTheme::research, {}, SiteFontStyle::merriweather, {}, {}, SiteFontStyle::rounded,
         SiteFontStyle::serif, SiteFontStyle::merriweather, SiteFontStyle::rounded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        LoomwrightSite site = siteWithTheme(row.theme);
        site.headingFont = row.heading;
        site.bodyFont = row.body;
        site.brandFont = row.brand;
        site.navigationFont = row.navigation;
        site.footerFont = row.footer;
        EXPECT_EQ(site.resolvedBrandFont(), row.expectedBrand);
        EXPECT_EQ(site.resolvedNavigationFont(), row.expectedNavigation);
        EXPECT_EQ(site.resolvedFooterFont(), row.expectedFooter);
    }
}

TEST(ResolvedSettingsTest, BrandStyleShowsTheLogoOnlyUnderThemesThatDoSo) {
    // Without a stored style, the logo shows when an address is present and the base theme is
    // alto, headline or journal. A stored style settles it in both directions: logoAndText holds
    // under collections even without an address, and text holds under alto despite one.
    const struct {
        SiteTheme theme;
        std::optional<std::string> logoURL;
        std::optional<SiteBrandStyle> stored;
        SiteBrandStyle expected;
    } rows[] = {
        {SiteTheme::alto, "/assets/logo.png", {}, SiteBrandStyle::logo},
        {SiteTheme::headline, "/assets/logo.png", {}, SiteBrandStyle::logo},
        {SiteTheme::journal, "", {}, SiteBrandStyle::logo},  // an empty address is still a logo
        {SiteTheme::collections, "/assets/logo.png", {}, SiteBrandStyle::text},
        {SiteTheme::issues, "/assets/logo.png", {}, SiteBrandStyle::text},
        {SiteTheme::research, "/assets/logo.png", {}, SiteBrandStyle::text},
        {SiteTheme::alto, {}, {}, SiteBrandStyle::text},
        {SiteTheme::journal, {}, {}, SiteBrandStyle::text},
        {SiteTheme::collections, {}, SiteBrandStyle::logoAndText, SiteBrandStyle::logoAndText},
        {SiteTheme::alto, "/assets/logo.png", SiteBrandStyle::text, SiteBrandStyle::text},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.theme)) + " " + row.logoURL.value_or("(no logo)"));
        LoomwrightSite site = siteWithTheme(row.theme);
        site.logoURL = row.logoURL;
        site.brandStyle = row.stored;
        EXPECT_EQ(site.resolvedBrandStyle(), row.expected);
    }

    // The base theme, not the site's own theme, decides.
    LoomwrightSite site = siteWithTheme(SiteTheme::collections);
    site.logoURL = "/assets/logo.png";
    // Collections with this address would resolve to text, as in the table. The active project
    // theme's base, headline, changes the answer to logo.
    site.customThemes = std::vector<SiteCustomTheme>{customTheme("t", SiteTheme::headline)};
    site.activeCustomThemeID = "t";
    EXPECT_EQ(site.resolvedBrandStyle(), SiteBrandStyle::logo);
}

// Keeps ICU's default locale at en_US while a test runs. The rows expect English names such as
// "German" for de, and ICU display names follow the default locale when no other is given, so a
// machine set to another language could give other names. The default belongs to the whole
// process, so it is saved and put back.
class ResolvedSettingsLanguagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before setDefault; otherwise TearDown would restore en_US and not the earlier
        // locale.
        saved_ = icu::Locale::getDefault();
        // ICU functions return at once when the status they receive already holds a failure, so it
        // has to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // GoogleTest calls this even after an assertion in the test body has failed, so later tests
    // still get the earlier locale.
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    icu::Locale saved_;
};

TEST_F(ResolvedSettingsLanguagesTest, LocaleLanguageIsPutInFrontWhenMissing) {
    const std::vector<SiteLanguage> english{{"en", "English"}};
    const std::vector<SiteLanguage> brazilian{{"fr", "French"}, {"pt-br", "Português"}};
    // Only the language part is matched, without regard to case, and both "-" and "_" may follow
    // it: "pt-br" covers pt_BR, and "EN_us" covers en_US. A covered list keeps its order and its
    // names, so "Anglais" is not replaced by "English".
    const struct {
        std::string_view locale;
        // Absent and empty lists end the same way, with the locale's language as the sole entry.
        // An empty locale yields English.
        std::optional<std::vector<SiteLanguage>> stored;
        // For xq the code itself in capitals serves as the name, so the new entry does not go
        // without one.
        std::vector<SiteLanguage> expected;
    } rows[] = {
        {"pt_BR", brazilian, brazilian},  // pt-br names pt: kept as stored, order untouched
        {"de_DE", english, {{"de", "German"}, {"en", "English"}}},
        {"", std::nullopt, {{"en", "English"}}},
        {"en_GB", std::vector<SiteLanguage>{}, {{"en", "English"}}},
        {"en_US", std::vector<SiteLanguage>{{"fr", "Français"}, {"EN_us", "Anglais"}},
         {{"fr", "Français"}, {"EN_us", "Anglais"}}},
        {"xq_XQ", english, {{"xq", "XQ"}, {"en", "English"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        LoomwrightSite site;
        site.locale = std::string(row.locale);
        site.languages = row.stored;
        EXPECT_EQ(site.resolvedLanguages(), row.expected);
    }
}

TEST(ResolvedSettingsTest, ThemeTextLooksInProjectThemeThenSiteThenDefaults) {
    LoomwrightSite site = siteWithTheme(SiteTheme::headline);
    // Nothing is overridden yet, so this is the theme's default text. A key that the theme does
    // not define comes back as the text itself, as readingTime does below.
    EXPECT_EQ(site.themeText("latest"), "Latest");
    EXPECT_EQ(site.themeText("showMore"), "Show more");
    EXPECT_EQ(site.themeText("readingTime"), "readingTime");  // not a headline field

    // Site overrides are stored under the base theme's raw name, a dot and the text key. With
    // headline as base, "latest" is therefore looked up as "headline.latest", which none of these
    // entries provides.
    site.themeTextOverrides = std::map<std::string, std::string>{
        {"journal.latest", "Neueste"},   // another theme's override is ignored
        {"latest", "Bare"},              // so is a key without its theme
        {"headline.more", ""},           // an empty override is used as it is
        {"headline.custom", "Own"},      // keys the theme does not list are still looked up
    };
    EXPECT_EQ(site.themeText("latest"), "Latest");
    EXPECT_EQ(site.themeText("more"), "");
    EXPECT_EQ(site.themeText("custom"), "Own");

    // An active project theme's overrides come first; its base theme picks site overrides.
    auto theme = customTheme("t", SiteTheme::journal);
    // A project theme's overrides use bare keys, without the theme name that the site's overrides
    // need.
    theme.textOverrides = {{"about", "Über uns"}, {"topics", ""}};
    site.customThemes = std::vector<SiteCustomTheme>{theme};
    site.activeCustomThemeID = "t";
    EXPECT_EQ(site.themeText("about"), "Über uns");
    // Presence decides, not content: an empty override ends the search and hides journal's
    // default.
    EXPECT_EQ(site.themeText("topics"), "");
    // The project theme has no entry for this key, so the site's overrides are next. The base
    // theme is journal now, which brings "journal.latest" into play although it was ignored under
    // headline.
    EXPECT_EQ(site.themeText("latest"), "Neueste");
    // Found in neither set of overrides, so journal's default text applies.
    EXPECT_EQ(site.themeText("featured"), "Featured");
    // The stored "headline.more" no longer matches under journal, and journal has no text of its
    // own for this key, so the key comes back.
    EXPECT_EQ(site.themeText("more"), "more");
}

TEST(ResolvedSettingsTest, ThemeTextUnderAltoFallsBackOnTheKey) {
    const auto site = siteWithTheme(SiteTheme::alto);
    // The reverse of headline, where latest has a default text and readingTime has none: which
    // keys are known depends on the theme.
    EXPECT_EQ(site.themeText("latest"), "latest");
    EXPECT_EQ(site.themeText("readingTime"), "min read");
    EXPECT_EQ(site.themeText(""), "");
}

TEST(ResolvedSettingsTest, TopicsAndTagsAreToldApartOnlyWhenTopicsArePresent) {
    LoomwrightSite site;
    site.tags = {tag("a"), tag("b")};

    // Absent topics mean that the stored tags count as topics. They must then not show up as tags
    // too, or each would appear in both roles.
    EXPECT_EQ(site.resolvedTopics(), site.tags);
    EXPECT_TRUE(site.resolvedTags().empty());

    // A list that is present but empty is enough to separate the two: a and b now leave the topics
    // and are reported as tags.
    site.topics = std::vector<SiteTag>{};
    EXPECT_TRUE(site.resolvedTopics().empty());
    EXPECT_EQ(site.resolvedTags(), site.tags);

    site.topics = std::vector<SiteTag>{tag("t")};
    EXPECT_EQ(site.resolvedTopics(), *site.topics);
    // Equal addresses show that a reference to the member is returned. It is valid only as long as
    // the site lives, and it reflects later changes to site.tags.
    EXPECT_EQ(&site.resolvedTags(), &site.tags);  // no copy
}

}  // namespace
}  // namespace loomwright
