/*
 * Checks how a design package is taken from a site and how it is put back onto one. Building a
 * package resolves the effective design: the base theme comes from the active custom theme if
 * there is one, unset values get that theme's defaults, and sizes are clamped. Applying a package
 * copies its values onto the site as they are, and treats absent ones by field, some being kept
 * and others cleared. The last test joins both directions and expects the design to come through
 * unchanged.
 */
#include "core/design/SiteDesignPackage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

// Sets only the title and accent, so a design value found in a package built from this site comes
// from the defaults or from what the test adds.
LoomwrightSite plainSite() {
    LoomwrightSite site;
    site.title = "Harbour Notes";
    site.accentColor = "#1473E6";
    return site;
}

SiteCustomTheme customThemeWithID(std::string id, SiteTheme base) {
    SiteCustomTheme theme;
    theme.id = std::move(id);
    // Reads theme.id and not id, whose content has been moved away by now.
    theme.name = "Theme " + theme.id;
    theme.baseTheme = base;
    theme.customCSS = "body { letter-spacing: 0.01em; }";
    return theme;
}

TEST(SiteDesignPackageTest, SiteWithoutDesignSettingsGivesTheDefaults) {
    const SiteDesignPackage package("Plain", plainSite());

    // The store's tests rely on this number: version 5 is current and 6 is refused as newer.
    EXPECT_EQ(package.formatVersion, 5);
    EXPECT_EQ(package.name, "Plain");
    EXPECT_EQ(package.theme, SiteTheme::collections);
    EXPECT_EQ(package.palette, SitePalette::cloud);
    EXPECT_EQ(package.headingFont, SiteFontStyle::system);
    EXPECT_EQ(package.bodyFont, SiteFontStyle::system);
    EXPECT_EQ(package.brandFont, SiteFontStyle::system);
    EXPECT_EQ(package.navigationFont, SiteFontStyle::system);
    EXPECT_EQ(package.footerFont, SiteFontStyle::system);
    EXPECT_EQ(package.headingScale, 1.0);
    EXPECT_EQ(package.bodyFontSize, 16.0);
    EXPECT_EQ(package.navigationFontSize, 14.0);
    EXPECT_EQ(package.brandFontSize, 24.0);
    EXPECT_EQ(package.footerFontSize, 14.0);
    EXPECT_EQ(package.brandStyle, SiteBrandStyle::text);
    EXPECT_EQ(package.contentWidth, SiteContentWidth::standard);
    EXPECT_EQ(package.headerStyle, SiteHeaderStyle::simple);
    EXPECT_EQ(package.surfaceStyle, SiteSurfaceStyle::editorial);
    EXPECT_EQ(package.imageShape, SiteImageShape::landscape);
    EXPECT_EQ(package.accentColor, "#1473E6");
    // Optional parts stay unset when the site has none, rather than being filled with resolved
    // colours or an empty map.
    EXPECT_FALSE(package.customColors);
    EXPECT_FALSE(package.themeTextOverrides);
    EXPECT_FALSE(package.customTheme);
}

// Defaults depend on the theme: the unset palette becomes paper for issues and archive for
// research, where the plain site gets cloud. Sizes outside their range move to the nearest limit,
// so a body size of 30 becomes 24 and a heading scale of 0.5 becomes 0.75.
TEST(SiteDesignPackageTest, EffectiveValuesFollowTheBaseThemeAndClamps) {
    auto issues = plainSite();
    issues.theme = SiteTheme::issues;
    issues.bodyFontSize = 30;
    issues.headingScale = 0.5;
    const SiteDesignPackage fromIssues("Issues", issues);
    EXPECT_EQ(fromIssues.palette, SitePalette::paper);
    EXPECT_EQ(fromIssues.bodyFontSize, 24.0);
    EXPECT_EQ(fromIssues.headingScale, 0.75);

    auto research = plainSite();
    research.theme = SiteTheme::research;
    EXPECT_EQ(SiteDesignPackage("Research", research).palette, SitePalette::archive);
    EXPECT_EQ(SiteDesignPackage("Research", research).contentWidth, SiteContentWidth::compact);

    // The active custom theme's base theme decides, not the site's own theme.
    auto custom = plainSite();
    // The site's own theme differs from the custom theme's base on purpose. If research decided,
    // the palette would be archive, but journal gives cloud.
    custom.theme = SiteTheme::research;
    custom.customThemes = std::vector{customThemeWithID("A", SiteTheme::journal)};
    custom.activeCustomThemeID = "A";
    const SiteDesignPackage fromCustom("Custom", custom);
    EXPECT_EQ(fromCustom.theme, SiteTheme::journal);
    EXPECT_EQ(fromCustom.palette, SitePalette::cloud);
    EXPECT_EQ(fromCustom.brandFontSize, 29.0);
    EXPECT_EQ(fromCustom.headingFont, SiteFontStyle::spaceGrotesk);
    // The active custom theme is carried whole, so the package can recreate it in another site.
    EXPECT_EQ(fromCustom.customTheme, custom.customThemes->front());
}

// Wording is selected by the theme name in front of the dot. With journal as the base,
// "journal.latest" stays and "alto.latest" is dropped.
TEST(SiteDesignPackageTest, WordingKeepsOnlyTheBaseThemesKeys) {
    auto site = plainSite();
    site.theme = SiteTheme::journal;
    site.themeTextOverrides = std::map<std::string, std::string>{{"journal.latest", "Neu"}, {"alto.latest", "Nouveau"}};
    EXPECT_EQ(SiteDesignPackage("Words", site).themeTextOverrides,
              (std::map<std::string, std::string>{{"journal.latest", "Neu"}}));

    // Makes the map present but empty. The package has to keep that state apart from an unset map,
    // because applying an unset map leaves the site's wording alone.
    site.themeTextOverrides.emplace();
    const auto package = SiteDesignPackage("Words", site);
    ASSERT_TRUE(package.themeTextOverrides);
    EXPECT_TRUE(package.themeTextOverrides->empty());
}

// The target starts with a value in each field whose treatment is in question, so that keeping,
// clearing and overwriting give different results.
TEST(SiteDesignPackageTest, ApplyingWritesTheAppearanceAndKeepsWhatThePackageLeavesOut) {
    auto target = plainSite();
    target.brandFont = SiteFontStyle::lora;
    target.customColors = SiteColors{"#FFFFFF", "#FFFFFF", "#000000", "#333333", "#DDDDDD"};
    target.themeTextOverrides = std::map<std::string, std::string>{{"alto.latest", "Kept"}, {"journal.latest", "Old"}};
    target.customThemes = std::vector{customThemeWithID("A", SiteTheme::alto), customThemeWithID("B", SiteTheme::issues)};
    target.activeCustomThemeID = "B";
    target.logoURL = "/assets/site-logo.png";

    SiteDesignPackage package;
    package.theme = SiteTheme::journal;
    package.palette = SitePalette::midnight;
    package.headingFont = SiteFontStyle::serif;
    package.bodyFont = SiteFontStyle::lora;
    package.bodyFontSize = 40;  // taken as it is, not clamped
    package.contentWidth = SiteContentWidth::wide;
    package.accentColor = "#00AA55";
    package.themeTextOverrides = std::map<std::string, std::string>{{"journal.latest", "New"}};
    // Has the same id as the target's first theme but another base and name, so applying must
    // replace that theme and not add a second "A".
    auto replacement = customThemeWithID("A", SiteTheme::headline);
    replacement.name = "Replacement";
    package.customTheme = replacement;

    // Works on a copy, because target is compared against below and applied to again in the second
    // half.
    auto site = target;
    package.apply(site);
    // The package's own theme field is written, even though the custom theme it carries is based
    // on headline.
    EXPECT_EQ(site.theme, SiteTheme::journal);
    EXPECT_EQ(site.palette, SitePalette::midnight);
    EXPECT_EQ(site.brandFont, SiteFontStyle::lora);  // absent in the package: kept
    EXPECT_FALSE(site.customColors);                 // absent in the package: cleared
    EXPECT_EQ(site.bodyFontSize, 40.0);
    EXPECT_EQ(site.contentWidth, SiteContentWidth::wide);
    EXPECT_EQ(site.accentColor, "#00AA55");
    // Wording is merged by key: the journal text is replaced, while the alto text, which the
    // package does not mention, survives.
    EXPECT_EQ(site.themeTextOverrides,
              (std::map<std::string, std::string>{{"alto.latest", "Kept"}, {"journal.latest", "New"}}));
    ASSERT_TRUE(site.customThemes);
    ASSERT_EQ(site.customThemes->size(), 2u);
    // The list goes from A, B to B, A: the old "A" is taken out and the replacement is added at
    // the end, then made active.
    EXPECT_EQ(site.customThemes->at(0).id, "B");
    EXPECT_EQ(site.customThemes->at(1), replacement);  // replaced and moved to the end
    EXPECT_EQ(site.activeCustomThemeID, "A");
    EXPECT_EQ(site.logoURL, target.logoURL);
    EXPECT_EQ(site.title, target.title);

    // Without a custom theme the site's theme is deactivated but kept.
    package.customTheme.reset();
    package.themeTextOverrides.reset();
    auto deactivated = target;
    package.apply(deactivated);
    // Only the active id is cleared. The theme list and the wording stay as they were, so the site
    // can switch back to its theme "B".
    EXPECT_FALSE(deactivated.activeCustomThemeID);
    EXPECT_EQ(deactivated.customThemes, target.customThemes);
    EXPECT_EQ(deactivated.themeTextOverrides, target.themeTextOverrides);
}

// The stored settings may change as long as the resolved design does not. The site's theme goes
// from research to alto, the base of its active custom theme, and the body size of 30 is replaced
// by the clamped one.
TEST(SiteDesignPackageTest, ApplyingASitesOwnPackageKeepsItsEffectiveDesign) {
    auto site = plainSite();
    site.theme = SiteTheme::research;
    site.bodyFontSize = 30;
    site.customThemes = std::vector{customThemeWithID("A", SiteTheme::alto), customThemeWithID("B", SiteTheme::issues)};
    site.activeCustomThemeID = "A";
    const SiteDesignPackage before("Before", site);

    auto applied = site;
    before.apply(applied);
    // The second package needs the same name, since equality includes it.
    EXPECT_EQ(SiteDesignPackage("Before", applied), before);
    EXPECT_EQ(applied.theme, SiteTheme::alto);
    EXPECT_EQ(applied.customThemes->back().id, "A");
    EXPECT_NE(SiteDesignPackage("After", applied), before);  // the name counts
}

}  // namespace
}  // namespace loomwright
