/*
 * Exercises AppModel's design commands on a site held by the model: appearance settings, presets,
 * wording, custom themes with their code and assets, identity images, and export and import of
 * designs. The fixture puts the same site in place before each test, and a test reads
 * model->site() again after a command. Answers to dialogs are queued in scripted.interaction
 * before the command that asks, and the requests recorded there are checked afterwards. expectEdit
 * covers what an edit does besides changing the site: it raises contentRevision and marks both
 * project and build as out of date.
 */
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/design/SiteDesignPackageStore.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::siteWith;

// Only the id, the name and the base theme are set. A theme made this way has no sizes, palette or
// accent of its own, which lets tests tell a theme's own value from a missing one.
SiteCustomTheme customTheme(std::string id, std::string name, SiteTheme base) {
    SiteCustomTheme theme;
    theme.id = std::move(id);
    theme.name = std::move(name);
    theme.baseTheme = base;
    return theme;
}

SiteThemeAsset asset(std::string filename, std::string data = "bytes") {
    return SiteThemeAsset{UUID::random(), std::move(filename), std::move(data)};
}

// A theme without assets and one with an empty list both give an empty result here, so a test that
// must tell them apart looks at assets itself. The list from value_or is a temporary, which the
// range-based loop keeps alive until it ends.
std::vector<std::string> filenames(const SiteCustomTheme& theme) {
    std::vector<std::string> names;
    for (const SiteThemeAsset& kept : theme.assets.value_or(std::vector<SiteThemeAsset>{})) names.push_back(kept.filename);
    return names;
}

class AppModelDesign : public testing::ModelOnProject {
protected:
    void SetUp() override { reset(); }

    // The site of each test: the built-in theme alto with a few choices of its own and two
    // custom themes, neither active.
    void reset() {
        LoomwrightSite site = siteWith("Harbour Notes", {entryNamed("A")});
        site.palette = SitePalette::paper;
        site.customColors = SiteColors{"#FFFFFF", "#EEEEEE", "#111111", "#666666", "#DDDDDD"};
        site.headingFont = SiteFontStyle::serif;
        site.brandFont = SiteFontStyle::rounded;
        site.headingScale = 1.2;
        site.bodyFontSize = 18;
        site.navigationFontSize = 15;
        site.brandFontSize = 30;
        site.footerFontSize = 13;
        site.brandStyle = SiteBrandStyle::logo;
        site.contentWidth = SiteContentWidth::wide;
        site.headerStyle = SiteHeaderStyle::floating;
        site.surfaceStyle = SiteSurfaceStyle::soft;
        site.imageShape = SiteImageShape::square;
        site.accentColor = "#123456";
        // The site's own wording is stored under the theme's name, a dot and the field's key. A
        // custom theme stores its wording under the bare key.
        site.themeTextOverrides = std::map<std::string, std::string>{{"alto.latest", "Newest"}};
        SiteCustomTheme brand = customTheme("brand", "Brand", SiteTheme::journal);
        brand.customCSS = "body { color: red; }";
        brand.templates = SiteThemeTemplates{"<header>", "", "", ""};
        brand.assets = std::vector<SiteThemeAsset>{asset("logo.png")};
        // These sizes differ from the site's own 1.2, 18 and 15, so a test can tell whether a
        // value came from the site or from the theme.
        brand.headingScale = 0.9;
        brand.bodyFontSize = 20;
        brand.navigationFontSize = 12;
        brand.palette = SitePalette::midnight;
        site.customThemes = std::vector<SiteCustomTheme>{brand, customTheme("other", "Other", SiteTheme::research)};
        model->setSite(std::move(site));
        // The flags and recorded alerts are cleared after the site is set, so a test that calls
        // reset midway starts as if nothing had been edited. Panels recorded earlier and answers
        // still queued are left as they are.
        model->setIsDirty(false);
        model->setBuildNeedsUpdate(false);
        scripted.interaction->alerts.clear();
    }

    // Sets only the identifier. Unlike activateCustomTheme it copies nothing from the theme to the
    // site, so site and theme keep different values, and it accepts an identifier that names no
    // theme.
    void activate(const std::string& id) {
        LoomwrightSite site = *model->site();
        site.activeCustomThemeID = id;
        model->setSite(std::move(site));
    }

    // The reference points into the model's current site and can go stale with the next command,
    // so tests fetch the theme again after each change. The site must have customThemes; a wrong
    // id throws, which fails the test.
    const SiteCustomTheme& theme(const std::string& id) const {
        for (const SiteCustomTheme& custom : *model->site()->customThemes)
            if (custom.id == id) return custom;
        throw std::runtime_error("no custom theme " + id);
    }

    // Runs `command` and checks that it went through the funnel.
    void expectEdit(const std::function<void()>& command) {
        // The flags are lowered first, so that only the command can raise them. The revision has
        // only to grow; by how much is left open.
        model->setIsDirty(false);
        model->setBuildNeedsUpdate(false);
        const int revision = model->contentRevision();
        command();
        EXPECT_GT(model->contentRevision(), revision);
        EXPECT_TRUE(model->isDirty());
        EXPECT_TRUE(model->buildNeedsUpdate());
    }

    // Makes an empty project folder with no project file in it, which is enough for commands that
    // only need to know where the project lies.
    void useProjectFolder() {
        folder = temporary.path() / "Site.loomwright";
        fs::create_directories(folder);
        model->setProjectURL(folder);
    }
};

// Each appearance command against the same change made by hand, on the site of SetUp.
TEST_F(AppModelDesign, EachAppearanceCommandChangesWhatItNamesThroughTheFunnel) {
    // Infinity is clamped to the nearer end like any other size out of range: 24 for the body
    // text, 14 for the brand. A value that is not a number is handled apart, in the next test.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const SiteColors chosen{"#000000", "#111111", "#222222", "#333333", "#444444"};
    // Each row pairs a command with the same change written by hand. The rows show ends of the
    // ranges: 0.75 to 1.5 for the heading scale, 24 at most for body text, 11 at least for
    // navigation, 14 at least for the brand, 22 at most for the footer, and 1 to 100 entries on
    // the home page.
    const struct {
        const char* why;
        std::function<void(AppModel&)> command;
        std::function<void(LoomwrightSite&)> expected;
    } rows[] = {
        {"heading scale above", [](AppModel& m) { m.applyHeadingScale(2.0); }, [](LoomwrightSite& s) { s.headingScale = 1.5; }},
        {"heading scale below", [](AppModel& m) { m.applyHeadingScale(0.5); }, [](LoomwrightSite& s) { s.headingScale = 0.75; }},
        {"heading scale inside", [](AppModel& m) { m.applyHeadingScale(1.1); }, [](LoomwrightSite& s) { s.headingScale = 1.1; }},
        {"body size", [](AppModel& m) { m.applyBodyFontSize(30); }, [](LoomwrightSite& s) { s.bodyFontSize = 24; }},
        {"body size infinite", [=](AppModel& m) { m.applyBodyFontSize(infinity); }, [](LoomwrightSite& s) { s.bodyFontSize = 24; }},
        {"navigation size", [](AppModel& m) { m.applyNavigationFontSize(8); }, [](LoomwrightSite& s) { s.navigationFontSize = 11; }},
        {"brand size", [](AppModel& m) { m.applyBrandFontSize(10); }, [](LoomwrightSite& s) { s.brandFontSize = 14; }},
        {"brand size minus infinity", [=](AppModel& m) { m.applyBrandFontSize(-infinity); }, [](LoomwrightSite& s) { s.brandFontSize = 14; }},
        {"footer size", [](AppModel& m) { m.applyFooterFontSize(40); }, [](LoomwrightSite& s) { s.footerFontSize = 22; }},
        {"palette clears custom colours", [](AppModel& m) { m.applyPalette(SitePalette::archive); },
         [](LoomwrightSite& s) { s.palette = SitePalette::archive; s.customColors = std::nullopt; }},
        {"palette colours again", [](AppModel& m) { m.usePaletteColors(); }, [](LoomwrightSite& s) { s.customColors = std::nullopt; }},
        {"custom colours keep the palette", [=](AppModel& m) { m.applyCustomColors(chosen); }, [=](LoomwrightSite& s) { s.customColors = chosen; }},
        {"heading font", [](AppModel& m) { m.applyHeadingFont(SiteFontStyle::inter); }, [](LoomwrightSite& s) { s.headingFont = SiteFontStyle::inter; }},
        {"body font", [](AppModel& m) { m.applyBodyFont(SiteFontStyle::spaceMono); }, [](LoomwrightSite& s) { s.bodyFont = SiteFontStyle::spaceMono; }},
        {"brand font", [](AppModel& m) { m.applyBrandFont(SiteFontStyle::geometric); }, [](LoomwrightSite& s) { s.brandFont = SiteFontStyle::geometric; }},
        {"navigation font", [](AppModel& m) { m.applyNavigationFont(SiteFontStyle::serif); }, [](LoomwrightSite& s) { s.navigationFont = SiteFontStyle::serif; }},
        {"footer font", [](AppModel& m) { m.applyFooterFont(SiteFontStyle::system); }, [](LoomwrightSite& s) { s.footerFont = SiteFontStyle::system; }},
        {"brand style", [](AppModel& m) { m.applyBrandStyle(SiteBrandStyle::logoAndText); }, [](LoomwrightSite& s) { s.brandStyle = SiteBrandStyle::logoAndText; }},
        {"width", [](AppModel& m) { m.applyContentWidth(SiteContentWidth::compact); }, [](LoomwrightSite& s) { s.contentWidth = SiteContentWidth::compact; }},
        {"header", [](AppModel& m) { m.applyHeaderStyle(SiteHeaderStyle::centered); }, [](LoomwrightSite& s) { s.headerStyle = SiteHeaderStyle::centered; }},
        {"surface", [](AppModel& m) { m.applySurfaceStyle(SiteSurfaceStyle::framed); }, [](LoomwrightSite& s) { s.surfaceStyle = SiteSurfaceStyle::framed; }},
        {"image shape", [](AppModel& m) { m.applyImageShape(SiteImageShape::portrait); }, [](LoomwrightSite& s) { s.imageShape = SiteImageShape::portrait; }},
        {"accent as given", [](AppModel& m) { m.applyAccentColor("not a colour"); }, [](LoomwrightSite& s) { s.accentColor = "not a colour"; }},
        {"head code emptied", [](AppModel& m) { m.applyCustomHeadCode(""); }, [](LoomwrightSite& s) { s.customHeadCode = std::nullopt; }},
        {"head code of one blank", [](AppModel& m) { m.applyCustomHeadCode(" "); }, [](LoomwrightSite& s) { s.customHeadCode = " "; }},
        {"footer code", [](AppModel& m) { m.applyCustomFooterCode("<script></script>"); }, [](LoomwrightSite& s) { s.customFooterCode = "<script></script>"; }},
        {"home-page entries below", [](AppModel& m) { m.applyHomepageEntryLimit(0); }, [](LoomwrightSite& s) { s.homepageEntryLimit = 1; }},
        {"home-page entries above", [](AppModel& m) { m.applyHomepageEntryLimit(250); }, [](LoomwrightSite& s) { s.homepageEntryLimit = 100; }},
        {"logo removed", [](AppModel& m) { m.removeSiteLogo(); }, [](LoomwrightSite& s) { s.logoURL = std::nullopt; }},
        {"icon removed", [](AppModel& m) { m.removeSiteIcon(); }, [](LoomwrightSite& s) { s.iconURL = std::nullopt; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        reset();
        LoomwrightSite expected = *model->site();
        row.expected(expected);
        expectEdit([&] { row.command(*model); });
        // The whole site is compared, so a command that also touched another field would fail.
        // Rows that change nothing, such as removing an icon from a site without one, must still
        // count as an edit.
        EXPECT_EQ(*model->site(), expected);
    }
}

TEST_F(AppModelDesign, ASizeThatIsNotANumberChangesNothing) {
    // NaN compares false with both ends of a range, so a plain clamp would pass it on and store
    // it. The commands have to turn it away, and then the project is not marked as changed either.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LoomwrightSite before = *model->site();
    model->applyHeadingScale(nan);
    model->applyBodyFontSize(nan);
    model->applyNavigationFontSize(nan);
    model->applyBrandFontSize(nan);
    model->applyFooterFontSize(nan);
    EXPECT_EQ(*model->site(), before);
    EXPECT_FALSE(model->isDirty());
}

TEST_F(AppModelDesign, TheThreeSizesReachTheActiveCustomThemeOnlyWhenItExists) {
    activate("brand");
    model->applyHeadingScale(1.2);
    model->applyBodyFontSize(40);
    model->applyNavigationFontSize(14);
    EXPECT_EQ(theme("brand").headingScale, 1.2);
    EXPECT_EQ(theme("brand").bodyFontSize, 24);
    EXPECT_EQ(theme("brand").navigationFontSize, 14);
    EXPECT_EQ(model->site()->headingScale, 1.2);

    reset();
    // No theme has this id. The size still goes to the site, and neither custom theme is touched:
    // brand keeps 0.9 and other still has none.
    activate("gone");
    model->applyHeadingScale(1.3);
    EXPECT_EQ(model->site()->headingScale, 1.3);
    EXPECT_EQ(theme("brand").headingScale, 0.9);
    EXPECT_EQ(theme("other").headingScale, std::nullopt);
}

TEST_F(AppModelDesign, ApplyingAThemeLeavesTheCustomThemeAndClearsFontsSizesBrandAndWidth) {
    // A custom theme is active first, to show that choosing a built-in theme leaves it. It is only
    // left, not deleted: the list of custom themes stays the same.
    activate("brand");
    const LoomwrightSite before = *model->site();
    model->applyTheme(SiteTheme::headline);
    const LoomwrightSite& site = *model->site();
    EXPECT_EQ(site.activeCustomThemeID, std::nullopt);
    EXPECT_EQ(site.customThemes, before.customThemes);
    EXPECT_EQ(site.theme, SiteTheme::headline);
    EXPECT_EQ(site.headingFont, std::nullopt);
    EXPECT_EQ(site.brandFont, std::nullopt);
    EXPECT_EQ(site.headingScale, std::nullopt);
    EXPECT_EQ(site.footerFontSize, std::nullopt);
    EXPECT_EQ(site.brandStyle, std::nullopt);
    EXPECT_EQ(site.contentWidth, std::nullopt);
    // Colours, header, surface, image shape, accent and wording are kept. The wording can stay
    // because its keys carry the name of the theme they belong to, so alto.latest is no text of
    // headline.
    EXPECT_EQ(site.palette, before.palette);
    EXPECT_EQ(site.customColors, before.customColors);
    EXPECT_EQ(site.headerStyle, before.headerStyle);
    EXPECT_EQ(site.surfaceStyle, before.surfaceStyle);
    EXPECT_EQ(site.imageShape, before.imageShape);
    EXPECT_EQ(site.accentColor, before.accentColor);
    EXPECT_EQ(site.themeTextOverrides, before.themeTextOverrides);
}

TEST_F(AppModelDesign, APresetSetsItsNineValuesAndClearsTheRest) {
    activate("brand");
    model->applyDesignPreset(SiteDesignPreset::editorial);
    // The nine values are theme, palette, heading and body font, width, header, surface, image
    // shape and accent. The other fonts, the sizes, the brand style and the custom colours are
    // cleared instead of kept, so nothing of the earlier look mixes with the preset.
    const LoomwrightSite& site = *model->site();
    EXPECT_EQ(site.activeCustomThemeID, std::nullopt);
    EXPECT_EQ(site.theme, SiteTheme::issues);
    EXPECT_EQ(site.palette, SitePalette::paper);
    EXPECT_EQ(site.customColors, std::nullopt);
    EXPECT_EQ(site.headingFont, SiteFontStyle::geometric);
    EXPECT_EQ(site.bodyFont, SiteFontStyle::serif);
    EXPECT_EQ(site.brandFont, std::nullopt);
    EXPECT_EQ(site.navigationFont, std::nullopt);
    EXPECT_EQ(site.footerFont, std::nullopt);
    for (const auto& size : {site.headingScale, site.bodyFontSize, site.navigationFontSize, site.brandFontSize,
                             site.footerFontSize})
        EXPECT_EQ(size, std::nullopt);
    EXPECT_EQ(site.brandStyle, std::nullopt);
    EXPECT_EQ(site.contentWidth, SiteContentWidth::standard);
    EXPECT_EQ(site.headerStyle, SiteHeaderStyle::centered);
    EXPECT_EQ(site.surfaceStyle, SiteSurfaceStyle::editorial);
    EXPECT_EQ(site.imageShape, SiteImageShape::portrait);
    EXPECT_EQ(site.accentColor, "#A23B3B");
}

TEST_F(AppModelDesign, ThemeDefaultsKeepTheThreeSizesAccentAndWordingAlsoInTheActiveCustomTheme) {
    activate("brand");
    // With brand active this sets 1.25 on both the site and the theme, so the kept value can be
    // checked in both places.
    model->applyHeadingScale(1.25);
    const LoomwrightSite before = *model->site();
    model->resetThemeAppearance();
    const LoomwrightSite& site = *model->site();
    EXPECT_EQ(site.theme, before.theme);
    EXPECT_EQ(site.activeCustomThemeID, "brand");
    EXPECT_EQ(site.headingScale, 1.25);
    // Site and theme each keep their own size: 18 on the site, and 20 in brand below. The reset
    // does not copy one to the other.
    EXPECT_EQ(site.bodyFontSize, before.bodyFontSize);
    EXPECT_EQ(site.navigationFontSize, before.navigationFontSize);
    EXPECT_EQ(site.accentColor, before.accentColor);
    EXPECT_EQ(site.themeTextOverrides, before.themeTextOverrides);
    // Of the five sizes only heading, body and navigation survive; the brand's 30 and the footer's
    // 13 are cleared.
    for (const auto& cleared : {site.brandFontSize, site.footerFontSize}) EXPECT_EQ(cleared, std::nullopt);
    EXPECT_EQ(site.palette, std::nullopt);
    EXPECT_EQ(site.headerStyle, std::nullopt);
    EXPECT_EQ(site.imageShape, std::nullopt);
    const SiteCustomTheme& brand = theme("brand");
    // The active theme is reset along with the site. Brand's palette was midnight; had it stayed,
    // activating the theme again would bring it back.
    EXPECT_EQ(brand.palette, std::nullopt);
    EXPECT_EQ(brand.headingFont, std::nullopt);
    EXPECT_EQ(brand.headerStyle, std::nullopt);
    EXPECT_EQ(brand.headingScale, 1.25);
    EXPECT_EQ(brand.bodyFontSize, 20);
    EXPECT_EQ(brand.navigationFontSize, 12);
}

TEST_F(AppModelDesign, WordingGoesToTheActiveCustomThemeOrUnderTheThemesPrefix) {
    using Overrides = std::map<std::string, std::string>;
    // Without a theme the prefix is collections; an empty text is stored, not a reset.
    LoomwrightSite site = *model->site();
    site.theme = std::nullopt;
    site.themeTextOverrides = std::nullopt;
    model->setSite(site);
    expectEdit([&] { model->updateThemeText("latest", ""); });
    EXPECT_EQ(model->site()->themeTextOverrides, (Overrides{{"collections.latest", ""}}));

    // Resetting all removes only the current theme's entries, and keeps the map when empty.
    reset();
    site = *model->site();
    site.theme = SiteTheme::journal;
    site.themeTextOverrides = Overrides{{"journal.latest", "x"}, {"journal.more", "y"}, {"alto.latest", "z"}};
    model->setSite(site);
    // With a key, one entry of the current theme goes: more stands for journal.more. Without a
    // key, every entry under the current theme's prefix goes. In both cases alto.latest stays, as
    // it belongs to another theme.
    model->resetThemeText("more");
    EXPECT_EQ(model->site()->themeTextOverrides, (Overrides{{"journal.latest", "x"}, {"alto.latest", "z"}}));
    model->resetThemeText();
    EXPECT_EQ(model->site()->themeTextOverrides, (Overrides{{"alto.latest", "z"}}));
    site.themeTextOverrides = Overrides{{"journal.latest", "x"}};
    model->setSite(site);
    model->resetThemeText();
    // An empty map and no map are different values here: removing the last entry leaves the map,
    // and a reset on a site without one does not create it.
    EXPECT_EQ(model->site()->themeTextOverrides, Overrides{});
    site.themeTextOverrides = std::nullopt;
    model->setSite(site);
    model->resetThemeText();
    model->resetThemeText("latest");
    EXPECT_EQ(model->site()->themeTextOverrides, std::nullopt);

    // An identifier naming no custom theme works on the site's map.
    reset();
    activate("gone");
    model->updateThemeText("latest", "Fresh");
    EXPECT_EQ(model->site()->themeTextOverrides, (Overrides{{"alto.latest", "Fresh"}}));
}

TEST_F(AppModelDesign, WordingOfTheActiveCustomThemeResetsToItsBaseThemesDefaults) {
    activate("brand");
    const auto before = model->site()->themeTextOverrides;
    model->updateThemeText("latest", "Fresh");
    // A key the base theme does not know is stored like any other. The site's own map is not
    // touched while a custom theme is active.
    model->updateThemeText("unknown", "Odd");
    EXPECT_EQ(model->site()->themeTextOverrides, before);
    EXPECT_EQ(theme("brand").textOverrides.at("latest"), "Fresh");

    const auto fields = textFields(SiteTheme::journal);
    ASSERT_FALSE(fields.empty());
    const std::string key(fields.front().key);
    model->updateThemeText(key, "Changed");
    model->resetThemeText(key);
    // Resetting a known key writes the base theme's default back instead of removing the entry. A
    // key without a default, such as unknown, has nothing to go back to and is removed.
    EXPECT_EQ(theme("brand").textOverrides.at(key), fields.front().defaultValue);
    model->resetThemeText("unknown");
    EXPECT_FALSE(theme("brand").textOverrides.contains("unknown"));

    model->updateThemeText("unknown", "Odd");
    model->resetThemeText();
    std::map<std::string, std::string> defaults;
    for (const SiteThemeTextField& field : fields) defaults.emplace(field.key, field.defaultValue);
    // Resetting everything leaves exactly the full set of defaults, so the entry under unknown
    // disappears together with the other changes.
    EXPECT_EQ(theme("brand").textOverrides, defaults);
}

TEST_F(AppModelDesign, DuplicatingABuiltInThemeAsksForANameAndMakesTheCopyActive) {
    LoomwrightSite site = *model->site();
    site.theme = SiteTheme::journal;
    site.themeTextOverrides = std::map<std::string, std::string>{{"journal.latest", "Newest"}};
    model->setSite(site);
    // The answer is queued before the command, as the dialog is answered at once. Button 0 is the
    // first of the listed buttons, Duplicate Theme, and the blanks and line break around the name
    // are trimmed before it is used.
    scripted.interaction->alertAnswers.push_back({.button = 0, .text = QStringLiteral("  Journal Custom \n")});
    expectEdit([&] { model->duplicateCurrentTheme(); });

    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    const AlertRequest& alert = scripted.interaction->alerts.front();
    EXPECT_EQ(alert.message, QStringLiteral("Duplicate Journal?"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("The copy belongs to this project. Its wording and CSS can be "
                                                    "changed without altering the built-in theme."));
    EXPECT_EQ(alert.buttons, (QStringList{"Duplicate Theme", "Cancel"}));
    ASSERT_TRUE(alert.textField);
    EXPECT_EQ(alert.textField->text, QStringLiteral("Journal Custom"));
    EXPECT_EQ(alert.textField->placeholder, QStringLiteral("Theme name"));

    const LoomwrightSite& now = *model->site();
    ASSERT_EQ(now.customThemes->size(), 3u);
    const SiteCustomTheme& copy = now.customThemes->back();
    EXPECT_EQ(now.activeCustomThemeID, copy.id);
    EXPECT_TRUE(UUID::parse(copy.id));
    EXPECT_EQ(copy.name, "Journal Custom");
    EXPECT_EQ(copy.baseTheme, SiteTheme::journal);
    EXPECT_EQ(copy.customCSS, "");
    EXPECT_EQ(copy.templates, std::nullopt);
    EXPECT_EQ(copy.assets, std::nullopt);
    // A built-in theme has no code or files to copy, but the copy takes over the appearance now
    // set on the site: scale 1.2, palette paper and the accent.
    EXPECT_EQ(copy.headingScale, 1.2);
    EXPECT_EQ(copy.palette, SitePalette::paper);
    EXPECT_EQ(copy.accentColor, "#123456");
    const auto fields = textFields(SiteTheme::journal);
    // The copy holds a text for every field of journal, not just the changed ones. Each is the
    // text the site gives now, so latest is the site's Newest and no longer needs the journal
    // prefix.
    EXPECT_EQ(copy.textOverrides.size(), fields.size());
    for (const SiteThemeTextField& field : fields)
        EXPECT_EQ(copy.textOverrides.at(std::string(field.key)), site.themeText(field.key));
    EXPECT_EQ(copy.textOverrides.at("latest"), "Newest");
}

TEST_F(AppModelDesign, DuplicatingTheActiveCustomThemeCopiesItsCodeAndFiles) {
    activate("brand");
    scripted.interaction->alertAnswers.push_back({.button = 0, .text = QStringLiteral("Brand Custom")});
    model->duplicateCurrentTheme();
    // The proposed name is built from the active custom theme, Brand, with Custom added, and not
    // from its base theme.
    EXPECT_EQ(scripted.interaction->alerts.front().textField->text, QStringLiteral("Brand Custom"));
    const SiteCustomTheme& copy = model->site()->customThemes->back();
    // Both references are taken after the command, because adding the copy can move the themes in
    // memory.
    const SiteCustomTheme& brand = theme("brand");
    EXPECT_EQ(copy.baseTheme, SiteTheme::journal);
    EXPECT_EQ(copy.customCSS, brand.customCSS);
    EXPECT_EQ(copy.templates, brand.templates);
    EXPECT_EQ(copy.assets, brand.assets);
    // The helper activate had not set a theme on the site, so journal comes from duplicating,
    // which puts the copy's base theme on the site.
    EXPECT_EQ(model->site()->theme, SiteTheme::journal);
}

TEST_F(AppModelDesign, DuplicatingNeedsANameAndCancellingChangesNothing) {
    const LoomwrightSite before = *model->site();
    // The name is trimmed before it is tested, and a no-break space counts as a blank, so this
    // answer leaves nothing and is refused.
    scripted.interaction->alertAnswers.push_back({.button = 0, .text = QStringLiteral(" \u00A0\n")});
    model->duplicateCurrentTheme();
    EXPECT_EQ(model->alertTitle(), "Theme needs a name");
    EXPECT_EQ(model->alertMessage(), "Enter a name for the duplicated theme.");
    EXPECT_TRUE(model->showingAlert());
    scripted.interaction->alertAnswers.push_back({.button = 1, .text = QStringLiteral("Name")});
    model->duplicateCurrentTheme();
    EXPECT_EQ(*model->site(), before);
    EXPECT_FALSE(model->isDirty());
}

TEST_F(AppModelDesign, ActivatingCopiesTheWholeAppearanceAndKeepsTheAccentWhenTheThemeHasNone) {
    expectEdit([&] { model->activateCustomTheme("brand"); });
    const LoomwrightSite& site = *model->site();
    EXPECT_EQ(site.activeCustomThemeID, "brand");
    EXPECT_EQ(site.theme, SiteTheme::journal);
    EXPECT_EQ(site.headingScale, 0.9);
    EXPECT_EQ(site.bodyFontSize, 20);
    EXPECT_EQ(site.navigationFontSize, 12);
    EXPECT_EQ(site.palette, SitePalette::midnight);
    // What the theme leaves unset is cleared on the site as well, so the custom colours and the
    // brand size of 30 go. The accent is the exception: brand has none, and the site keeps its
    // own.
    EXPECT_EQ(site.customColors, std::nullopt);
    EXPECT_EQ(site.brandFontSize, std::nullopt);
    EXPECT_EQ(site.accentColor, "#123456");

    const LoomwrightSite before = *model->site();
    model->activateCustomTheme("nobody");
    EXPECT_EQ(*model->site(), before);
}

TEST_F(AppModelDesign, TemplatesOfOnlyBlanksAreStoredAsNone) {
    activate("brand");
    // The callback is given the templates stored so far, so the header already there stays when
    // only the footer is set.
    model->updateActiveCustomThemeTemplates([](SiteThemeTemplates& t) { t.footer = "<footer>"; });
    EXPECT_EQ(theme("brand").templates, (SiteThemeTemplates{"<header>", "", "", "<footer>"}));
    // One template with content is enough to keep the set, and the blank header is then stored
    // just as typed.
    model->updateActiveCustomThemeTemplates([](SiteThemeTemplates& t) { t.header = " \n"; });
    EXPECT_EQ(theme("brand").templates, (SiteThemeTemplates{" \n", "", "", "<footer>"}));
    model->updateActiveCustomThemeTemplates([](SiteThemeTemplates& t) { t.footer = "\t"; });
    EXPECT_EQ(theme("brand").templates, std::nullopt);
    model->renameActiveCustomTheme("");
    model->updateActiveCustomThemeCSS("  a {}  ");
    EXPECT_EQ(theme("brand").name, "");
    EXPECT_EQ(theme("brand").customCSS, "  a {}  ");
}

TEST_F(AppModelDesign, WithoutAnActiveCustomThemeItsCommandsStillCountAsAnEdit) {
    useProjectFolder();
    testing::writeFile(folder / "a.css", "a");
    const LoomwrightSite before = *model->site();
    // Both custom themes exist but neither is active. Each command must leave the site as it is
    // and yet count as an edit, even removing an asset whose id really belongs to brand.
    const std::function<void()> commands[] = {
        [&] { model->renameActiveCustomTheme("New"); },
        [&] { model->updateActiveCustomThemeCSS("a {}"); },
        [&] { model->updateActiveCustomThemeTemplates([](SiteThemeTemplates& t) { t.header = "x"; }); },
        [&] { model->removeThemeAsset(before.customThemes->front().assets->front().id); },
        [&] {
            scripted.interaction->openPanelAnswers.push_back({folder / "a.css"});
            model->importThemeAssets();
        },
    };
    for (const auto& command : commands) {
        expectEdit(command);
        EXPECT_EQ(*model->site(), before);
    }
    EXPECT_EQ(scripted.interaction->openPanels.size(), 1u);
}

TEST_F(AppModelDesign, AddedAssetsReplaceTheirNamesakeAndSortAsAPersonReads) {
    useProjectFolder();
    activate("brand");
    // Each file holds its own name as content, so the data shows later which file an asset came
    // from.
    for (const char* name : {"Logo.PNG", "b.woff2", "a10.png", "a2.png"}) testing::writeFile(folder / name, name);
    scripted.interaction->openPanelAnswers.push_back(
        {folder / "Logo.PNG", folder / "b.woff2", folder / "a10.png", folder / "a2.png"});
    expectEdit([&] { model->importThemeAssets(); });
    const OpenPanelRequest& panel = scripted.interaction->openPanels.front();
    EXPECT_EQ(panel.title, QStringLiteral("Add Theme Assets"));
    EXPECT_EQ(panel.message, QStringLiteral("Images, fonts and other files are stored in the theme and published "
                                            "under /assets/theme/."));
    EXPECT_TRUE(panel.multiple);
    EXPECT_FALSE(panel.chooseFolders);
    EXPECT_TRUE(panel.nameFilters.isEmpty());
    // Names are compared without regard to case and with digits read as numbers: a2 before a10,
    // and b before Logo. Brand already had logo.png; Logo.PNG replaces it, so there are four
    // assets and not five.
    EXPECT_EQ(filenames(theme("brand")), (std::vector<std::string>{"a2.png", "a10.png", "b.woff2", "Logo.PNG"}));
    EXPECT_EQ(theme("brand").assets->back().data, "Logo.PNG");

    const UUID removed = theme("brand").assets->front().id;
    model->removeThemeAsset(removed);
    model->removeThemeAsset(theme("brand").assets->front().id);
    model->removeThemeAsset(theme("brand").assets->front().id);
    model->removeThemeAsset(theme("brand").assets->front().id);
    ASSERT_TRUE(theme("brand").assets);
    EXPECT_TRUE(theme("brand").assets->empty());
}

TEST_F(AppModelDesign, OneFileThatCannotBeAddedDiscardsTheWholeSelection) {
    useProjectFolder();
    activate("brand");
    testing::writeFile(folder / "good.css", "a");
    const fs::path atLimit = folder / "at-limit.bin";
    const fs::path aboveLimit = folder / "video.mp4";
    testing::writeFile(atLimit, "");
    // resize_file sets the length without the test having to write the content. The limit is 25 *
    // 1024 * 1024 = 26,214,400 bytes; a file of exactly that size is accepted and one byte more is
    // refused.
    fs::resize_file(atLimit, AppModel::maximumThemeAssetSize);
    testing::writeFile(aboveLimit, "");
    fs::resize_file(aboveLimit, AppModel::maximumThemeAssetSize + 1);
    const LoomwrightSite before = *model->site();

    // The good file comes first in both rows, so adding files one by one until one fails would
    // leave it in the theme and break the comparison of the sites.
    const struct {
        const char* why;
        std::vector<fs::path> chosen;
        std::string inMessage;
    } rows[] = {
        {"missing file", {folder / "good.css", folder / "missing.css"}, "missing.css"},
        {"above the host's limit", {folder / "good.css", aboveLimit}, "“video.mp4” is larger than 25 MB (26,214,400 bytes)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        model->setShowingAlert(false);
        scripted.interaction->openPanelAnswers.push_back(row.chosen);
        model->importThemeAssets();
        EXPECT_EQ(model->alertTitle(), "Could not add theme assets");
        EXPECT_NE(model->alertMessage().find(row.inMessage), std::string::npos) << model->alertMessage();
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(*model->site(), before);
    }

    scripted.interaction->openPanelAnswers.push_back({atLimit});
    model->importThemeAssets();
    EXPECT_EQ(filenames(theme("brand")), (std::vector<std::string>{"at-limit.bin", "logo.png"}));
    EXPECT_EQ(theme("brand").assets->front().data.size(), AppModel::maximumThemeAssetSize);
}

TEST_F(AppModelDesign, DeletingAsksThenReturnsToTheBaseThemeKeepingTheAppearance) {
    activate("brand");
    scripted.interaction->alertAnswers.push_back({.button = 1});
    model->deleteActiveCustomTheme();
    EXPECT_EQ(model->site()->customThemes->size(), 2u);
    const AlertRequest& alert = scripted.interaction->alerts.front();
    EXPECT_EQ(alert.style, AlertRequest::Style::warning);
    EXPECT_EQ(alert.message, QStringLiteral("Delete “Brand”?"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("The built-in Journal theme remains available. This custom "
                                                    "theme's CSS and wording will be removed from the project."));
    EXPECT_EQ(alert.buttons, (QStringList{"Delete Theme", "Cancel"}));

    // Taken with brand active but never copied to the site, so the palette here is the site's
    // paper and not brand's midnight. Deleting must keep it and change only the theme, the active
    // id and the list.
    const LoomwrightSite before = *model->site();
    scripted.interaction->alertAnswers.push_back({.button = 0});
    expectEdit([&] { model->deleteActiveCustomTheme(); });
    const LoomwrightSite& site = *model->site();
    ASSERT_EQ(site.customThemes->size(), 1u);
    EXPECT_EQ(site.customThemes->front().id, "other");
    EXPECT_EQ(site.activeCustomThemeID, std::nullopt);
    EXPECT_EQ(site.theme, SiteTheme::journal);
    EXPECT_EQ(site.palette, before.palette);
    EXPECT_EQ(site.headingFont, before.headingFont);
    EXPECT_EQ(site.bodyFontSize, before.bodyFontSize);

    // Nothing active: nothing asked, nothing changed.
    model->setIsDirty(false);
    model->deleteActiveCustomTheme();
    // The two questions above are the only ones; without an active theme the command returns
    // before it asks.
    EXPECT_EQ(scripted.interaction->alerts.size(), 2u);
    EXPECT_FALSE(model->isDirty());
}

TEST_F(AppModelDesign, TheIdentityImageIsCopiedIntoTheProjectOrRefusedWithOneMessage) {
    // Without a project folder there is nowhere to copy the image to, so the command must return
    // before it opens a panel.
    model->chooseIdentityAsset(SiteAssetRole::logo);
    EXPECT_TRUE(scripted.interaction->openPanels.empty());

    useProjectFolder();
    testing::writeFile(temporary.path() / "mark.png", "png bytes");
    testing::writeFile(temporary.path() / "mark.tiff", "tiff bytes");
    LoomwrightSite site = *model->site();
    site.iconURL = "/assets/site-icon.ico";
    model->setSite(site);

    scripted.interaction->openPanelAnswers.push_back({temporary.path() / "mark.png"});
    expectEdit([&] { model->chooseIdentityAsset(SiteAssetRole::logo); });
    EXPECT_EQ(scripted.interaction->openPanels.back().title, QStringLiteral("Choose a site logo"));
    EXPECT_EQ(scripted.interaction->openPanels.back().message,
              QStringLiteral("The image is copied into the local site project. The original is never changed."));
    EXPECT_FALSE(scripted.interaction->openPanels.back().multiple);
    // Each kind once: the panel matches names without regard to case.
    EXPECT_EQ(scripted.interaction->openPanels.back().nameFilters,
              QStringList{"Images (*.png *.jpg *.jpeg *.gif *.webp *.svg *.ico *.tif *.tiff *.bmp *.heic *.avif)"});
    // The copy is named for its role and keeps the extension of the chosen file: mark.png becomes
    // site-logo.png. The brand style is not changed to suit.
    EXPECT_EQ(model->site()->logoURL, "/assets/site-logo.png");
    EXPECT_EQ(model->site()->brandStyle, site.brandStyle);
    EXPECT_TRUE(fs::exists(folder / "Assets" / "site-logo.png"));

    model->setIsDirty(false);
    scripted.interaction->openPanelAnswers.push_back({temporary.path() / "mark.tiff"});
    // The panel lists TIFF among the images, but the command accepts fewer kinds and refuses this
    // one after it is chosen. The site's icon and the dirty flag stay as they were.
    model->chooseIdentityAsset(SiteAssetRole::icon);
    EXPECT_EQ(scripted.interaction->openPanels.back().title, QStringLiteral("Choose a browser icon"));
    EXPECT_EQ(model->alertTitle(), "Could not use image");
    EXPECT_EQ(model->alertMessage(), "Choose a PNG, JPEG, GIF, WebP, SVG or ICO image.");
    EXPECT_EQ(model->site()->iconURL, "/assets/site-icon.ico");
    EXPECT_FALSE(model->isDirty());

    // Removing the logo clears the site's reference to it and leaves the file in Assets.
    model->removeSiteLogo();
    EXPECT_TRUE(fs::exists(folder / "Assets" / "site-logo.png"));
}

TEST_F(AppModelDesign, ExportProposesTheSiteTitleAndReportsAFailedWrite) {
    const fs::path file = temporary.path() / "out.loomwright-theme";
    scripted.interaction->savePanelAnswers.push_back(file);
    model->exportDesign();
    const SavePanelRequest& panel = scripted.interaction->savePanels.front();
    EXPECT_EQ(panel.title, QStringLiteral("Export Site Design"));
    EXPECT_EQ(panel.proposedName, QStringLiteral("Harbour Notes Design.loomwright-theme"));
    EXPECT_EQ(panel.message, QStringLiteral("Save the appearance settings so they can be used in another "
                                            "Loomwright project. Logo and browser icon remain with this site."));
    // The file is read back through the store and must equal a package built from the same site
    // under the proposed name without its extension. Exporting is not an edit, so the project is
    // not marked as changed.
    const SiteDesignPackage saved = SiteDesignPackageStore::load(file);
    EXPECT_EQ(saved, SiteDesignPackage("Harbour Notes Design", *model->site()));
    EXPECT_FALSE(model->isDirty());

    scripted.interaction->savePanelAnswers.push_back(temporary.path() / "no folder" / "x.loomwright-theme");
    model->exportDesign();
    EXPECT_EQ(model->alertTitle(), "Could not export design");
    EXPECT_FALSE(model->alertMessage().empty());
    EXPECT_TRUE(model->showingAlert());
}

TEST_F(AppModelDesign, ExportGivesANameWithoutTheDesignExtensionThatExtension) {
    // An ending that is not the design extension is kept and the extension is added after it, so
    // Harbour.design becomes Harbour.design.loomwright-theme. A name that already ends in it is
    // not given a second one.
    const struct {
        const char* typed;
        const char* written;
    } rows[] = {
        {"Harbour", "Harbour.loomwright-theme"},
        {"Harbour.design", "Harbour.design.loomwright-theme"},
        {"Harbour.loomwright-theme", "Harbour.loomwright-theme"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // Each row writes to a folder of its own. The listing must then hold exactly one file,
        // which also shows that no second one was left under another name.
        const fs::path folder = temporary.path() / row.typed;
        fs::create_directories(folder);
        scripted.interaction->savePanelAnswers.push_back(folder / row.typed);
        model->exportDesign();
        EXPECT_EQ(scripted.interaction->savePanels.back().defaultSuffix, QStringLiteral("loomwright-theme"));
        std::vector<fs::path> written;
        for (const fs::directory_entry& file : fs::directory_iterator(folder)) written.push_back(file.path());
        EXPECT_EQ(written, std::vector<fs::path>{folder / row.written});
    }
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelDesign, ImportAsksBeforeApplyingAndKeepsIdentityCodeAndContent) {
    LoomwrightSite source = siteWith("Source", {});
    source.theme = SiteTheme::research;
    source.palette = SitePalette::archive;
    SiteCustomTheme custom = customTheme("imported", "Imported", SiteTheme::research);
    custom.customCSS = "p {}";
    source.customThemes = std::vector<SiteCustomTheme>{custom};
    source.activeCustomThemeID = "imported";
    const fs::path file = temporary.path() / "design.loomwright-theme";
    SiteDesignPackageStore::save(SiteDesignPackage("", source), file);

    LoomwrightSite site = *model->site();
    site.logoURL = "/assets/site-logo.png";
    site.customHeadCode = "<meta>";
    model->setSite(site);

    scripted.interaction->openPanelAnswers.push_back({file});
    scripted.interaction->alertAnswers.push_back({.button = 1});
    model->importDesign();
    EXPECT_EQ(*model->site(), site);
    EXPECT_EQ(scripted.interaction->openPanels.front().title, QStringLiteral("Import Site Design"));
    EXPECT_EQ(scripted.interaction->openPanels.front().nameFilters,
              QStringList{QStringLiteral("Loomwright designs (*.loomwright-theme)")});
    const AlertRequest& confirmation = scripted.interaction->alerts.front();
    EXPECT_EQ(confirmation.message, QStringLiteral("Apply “” to this site?"));
    EXPECT_EQ(confirmation.buttons, (QStringList{"Apply Design", "Cancel"}));

    scripted.interaction->openPanelAnswers.push_back({file});
    scripted.interaction->alertAnswers.push_back({.button = 0});
    expectEdit([&] { model->importDesign(); });
    const LoomwrightSite& now = *model->site();
    EXPECT_EQ(now.activeCustomThemeID, "imported");
    EXPECT_EQ(now.theme, SiteTheme::research);
    // The imported theme joins brand and other and becomes the active one. The logo, the head
    // code, the entries and the title belong to this site and not to a design, so they stay.
    EXPECT_EQ(now.customThemes->size(), 3u);
    EXPECT_EQ(now.logoURL, site.logoURL);
    EXPECT_EQ(now.customHeadCode, site.customHeadCode);
    EXPECT_EQ(now.entries, site.entries);
    EXPECT_EQ(now.title, site.title);
}

TEST_F(AppModelDesign, ImportRefusesWhatCannotBeAppliedSafely) {
    const fs::path notJSON = temporary.path() / "notes.loomwright-theme";
    testing::writeFile(notJSON, "not json");

    // Builds a package whose one custom theme holds the given asset. The store writes it whatever
    // the asset's name or size, so the refusals checked below come from importing.
    const auto packageHolding = [&](const std::string& name, SiteThemeAsset held) {
        LoomwrightSite source = siteWith("Source", {});
        SiteCustomTheme custom = customTheme("c", "C", SiteTheme::alto);
        custom.assets = std::vector<SiteThemeAsset>{std::move(held)};
        source.customThemes = std::vector<SiteCustomTheme>{custom};
        source.activeCustomThemeID = "c";
        const fs::path file = temporary.path() / name;
        SiteDesignPackageStore::save(SiteDesignPackage("Hostile", source), file);
        return file;
    };
    // 300 characters and the four of .css make 304 bytes. The next name, with 214 + 4 = 218, is
    // one over the 217 that its message allows.
    const fs::path longName = packageHolding("long.loomwright-theme", asset(std::string(300, 'x') + ".css"));
    // 218 bytes: the build's scratch copy of the file would pass a file system's 255.
    const fs::path scratchTooLong = packageHolding("scratch.loomwright-theme", asset(std::string(214, 'y') + ".css"));
    const fs::path huge = packageHolding(
        "huge.loomwright-theme", asset("movie.mp4", std::string(AppModel::maximumThemeAssetSize + 1, '\0')));

    const struct {
        const char* why;
        fs::path file;
        std::string reason;
    } rows[] = {
        {"not JSON", notJSON, ""},
        {"a name longer than a file system holds", longName, "cannot be used for a file"},
        {"a name too long for the names a build derives", scratchTooLong, "names must be at most 217 bytes long"},
        {"an asset above the host's limit", huge, "“movie.mp4” is larger than 25 MB (26,214,400 bytes)"},
    };
    const LoomwrightSite before = *model->site();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        model->setShowingAlert(false);
        scripted.interaction->openPanelAnswers.push_back({row.file});
        model->importDesign();
        EXPECT_EQ(model->alertTitle(), "Could not import design");
        EXPECT_TRUE(model->alertMessage().starts_with(
            "The selected file is not a compatible Loomwright design.\n\n"));
        EXPECT_NE(model->alertMessage().find(row.reason), std::string::npos) << model->alertMessage();
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(*model->site(), before);
        // The package is turned down before the question whether to apply it is asked, so no
        // dialog was recorded for any row.
        EXPECT_TRUE(scripted.interaction->alerts.empty());
    }
}

// Two packages that each fit, but not together: the second is refused before anything
// changes, and so is a theme file that would take the project file past what opens.
TEST_F(AppModelDesign, ImportsAndAssetsThatWouldMakeTheProjectFileTooLargeToOpenAreRefused) {
    useProjectFolder();
    // Returns the written package and the size ProjectStore reckons for its theme. The ids differ,
    // so importing both would give two themes and not replace one by the other.
    const auto packageOf = [&](const std::string& id) {
        LoomwrightSite source = siteWith("Source", {});
        SiteCustomTheme custom = customTheme(id, "Theme " + id, SiteTheme::alto);
        custom.assets = std::vector<SiteThemeAsset>{asset("photo.jpg", std::string(300'000, 'p'))};
        source.customThemes = std::vector<SiteCustomTheme>{custom};
        source.activeCustomThemeID = id;
        const fs::path file = temporary.path() / (id + ".loomwright-theme");
        SiteDesignPackageStore::save(SiteDesignPackage("Package " + id, source), file);
        return std::pair(file, ProjectStore::customThemeSize(custom));
    };
    const auto [first, themeSize] = packageOf("first");
    const auto [second, secondSize] = packageOf("second");
    ProjectStore::save(*model->site(), folder);
    // The saved site plus one and a half themes: the first import fits, and a second of nearly the
    // same size would need two.
    const std::uintmax_t limit = fs::file_size(folder / ProjectStore::projectFilename) + themeSize + themeSize / 2;
    // The limit is part of the services given to the model when it is made, so the model has to be
    // built anew. The new one has neither the site nor the project folder, hence reset and
    // setProjectURL.
    model = std::make_unique<AppModel>([&] {
        AppServices services = scripted.services();
        services.projectFileSizeLimit = limit;
        return services;
    }());
    reset();
    model->setProjectURL(folder);
    EXPECT_EQ(model->projectFileSizeLimit(), limit);

    scripted.interaction->openPanelAnswers.push_back({first});
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->importDesign();
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(model->site()->activeCustomThemeID, "first");

    // Not yet saved: the first package counts all the same.
    const LoomwrightSite before = *model->site();
    const std::size_t asked = scripted.interaction->alerts.size();
    scripted.interaction->openPanelAnswers.push_back({second});
    model->importDesign();
    EXPECT_EQ(model->alertTitle(), "Could not import design");
    EXPECT_NE(model->alertMessage().find("the largest project file this computer can open again. Nothing was changed."),
              std::string::npos)
        << model->alertMessage();
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(scripted.interaction->alerts.size(), asked);  // never offered
    EXPECT_EQ(*model->site(), before);

    // A theme file of the same size, into the theme just imported.
    model->setShowingAlert(false);
    // About half a theme's size is left under the limit, so a file of a whole theme's size cannot
    // fit.
    testing::writeFile(folder / "second-photo.jpg", std::string(secondSize, 'q'));
    scripted.interaction->openPanelAnswers.push_back({folder / "second-photo.jpg"});
    model->importThemeAssets();
    EXPECT_EQ(model->alertTitle(), "Could not add theme assets");
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(*model->site(), before);

    // Once saved, importing the same package again replaces its theme and adds nothing.
    advance(3);
    ASSERT_FALSE(model->isDirty());
    model->setShowingAlert(false);
    scripted.interaction->openPanelAnswers.push_back({first});
    // The package brings the same theme id, first, so the new theme takes the old one's place and
    // the size does not grow past the limit.
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->importDesign();
    EXPECT_FALSE(model->showingAlert());
    advance(3);
    EXPECT_EQ(ProjectStore::load(folder, limit).activeCustomThemeID, "first");
}

// Each kind of command has to stop when there is no site: settings, wording, and the ones that
// ask. None may show a dialog or mark a project as changed.
TEST_F(AppModelDesign, WithoutASiteNoCommandChangesAnything) {
    model->setSite(std::nullopt);
    model->applyTheme(SiteTheme::alto);
    model->applyHeadingScale(1);
    model->updateThemeText("latest", "x");
    model->duplicateCurrentTheme();
    model->exportDesign();
    model->deleteActiveCustomTheme();
    EXPECT_FALSE(model->site());
    EXPECT_FALSE(model->isDirty());
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    EXPECT_TRUE(scripted.interaction->savePanels.empty());
}

}  // namespace
}  // namespace loomwright
