#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/SiteContentRecords.h"
#include "core/model/SiteCustomTheme.h"
#include "core/model/SiteDesign.h"
#include "core/model/SiteEntry.h"
#include "core/support/UUID.h"

namespace loomwright {

// The whole site project as one value: the top-level object of the project file.
// Optional fields hold only what the user chose; an absent design field means the
// theme's default applies.
struct LoomwrightSite {
    static constexpr std::int64_t currentSchemaVersion = 16;

    std::int64_t schemaVersion = currentSchemaVersion;
    UUID id = UUID::random();
    std::string title;
    std::string description;
    std::string baseURL;
    std::string locale;
    std::string timezone;
    std::string accentColor;
    std::optional<SiteTheme> theme;
    std::optional<SiteFontStyle> headingFont;
    std::optional<SiteFontStyle> bodyFont;
    std::optional<SiteFontStyle> brandFont;
    std::optional<SiteFontStyle> navigationFont;
    std::optional<SiteFontStyle> footerFont;
    std::optional<double> headingScale;
    std::optional<double> bodyFontSize;
    std::optional<double> navigationFontSize;
    std::optional<double> brandFontSize;
    std::optional<double> footerFontSize;
    std::optional<SiteBrandStyle> brandStyle;
    std::optional<SiteContentWidth> contentWidth;
    std::optional<SitePalette> palette;
    std::optional<SiteColors> customColors;
    std::optional<SiteHeaderStyle> headerStyle;
    std::optional<SiteSurfaceStyle> surfaceStyle;
    std::optional<SiteImageShape> imageShape;
    std::optional<std::map<std::string, std::string>> themeTextOverrides;  // keyed by textStorageKey
    std::optional<SiteAnnouncement> announcement;
    std::optional<std::vector<SiteCustomTheme>> customThemes;
    std::optional<std::string> activeCustomThemeID;
    std::optional<std::int64_t> homepageEntryLimit;
    std::optional<std::int64_t> archivePageSize;
    std::optional<std::string> homepagePageID;
    std::optional<std::string> customHeadCode;
    std::optional<std::string> customFooterCode;
    std::optional<std::string> footerText;
    std::optional<std::string> logoURL;
    std::optional<std::string> iconURL;
    std::vector<SiteNavigationItem> navigation;
    std::vector<SiteNavigationItem> secondaryNavigation;
    std::vector<SiteEntry> entries;
    std::optional<std::vector<SiteContentFolder>> contentFolders;
    std::optional<std::vector<SiteTag>> topics;  // absent in sites from before topics
    std::vector<SiteTag> tags;
    std::vector<SiteAuthor> authors;
    std::vector<SiteAnalytics> analytics;
    std::optional<std::vector<SiteRedirect>> redirects;
    std::optional<SiteImportReport> importReport;
    std::optional<SiteDiscoverySettings> discovery;
    std::optional<std::vector<SiteLanguage>> languages;
    std::optional<std::vector<SiteReusableBlock>> reusableBlocks;
    std::optional<std::vector<SiteGlobalSection>> globalSections;
    GhostSource source;
    CloudflareConfiguration cloudflare;

    // The values in force. Design and listing choices are read through these, never from
    // the optional fields above: they apply the base theme's defaults and clamp stored
    // numbers on every read. Stored lists and records come back by reference (to the
    // stored value or to a shared empty or default one), valid as long as the site is.

    // The first of `customThemes` whose id is `activeCustomThemeID`, or null: a pointer
    // into `customThemes`, so no copy of the theme's assets is made.
    const SiteCustomTheme* activeCustomTheme() const;
    // The active project theme's base theme, else `theme`, else `collections`.
    SiteTheme resolvedTheme() const;

    SiteFontStyle resolvedHeadingFont() const;
    SiteFontStyle resolvedBodyFont() const;
    SiteFontStyle resolvedBrandFont() const;       // falls back on the heading font
    SiteFontStyle resolvedNavigationFont() const;  // falls back on the body font
    SiteFontStyle resolvedFooterFont() const;      // falls back on the body font

    double resolvedHeadingScale() const;           // 0.75 to 1.5
    double resolvedBodyFontSize() const;           // CSS pixels, 13 to 24
    double resolvedNavigationFontSize() const;     // 11 to 20
    double resolvedBrandFontSize() const;          // 14 to 48
    double resolvedFooterFontSize() const;         // 11 to 22

    // Without a chosen style: the logo under themes that show one, when there is a logo.
    SiteBrandStyle resolvedBrandStyle() const;
    SiteContentWidth resolvedContentWidth() const;
    SitePalette resolvedPalette() const;
    // `customColors` exactly as stored (not checked), else the palette's colours.
    SiteColors resolvedColors() const;
    SiteHeaderStyle resolvedHeaderStyle() const;
    SiteSurfaceStyle resolvedSurfaceStyle() const;
    SiteImageShape resolvedImageShape() const;

    std::int64_t resolvedHomepageEntryLimit() const;  // 1 to 100
    std::int64_t resolvedArchivePageSize() const;     // 1 to 100

    // `discovery`, else search indexing and AI answers on, training off, quoting and
    // referencing allowed, only the short llms file.
    const SiteDiscoverySettings& resolvedDiscovery() const;

    // `languages` with the locale's language put in front when no stored code names it;
    // stored languages are returned as they are.
    std::vector<SiteLanguage> resolvedLanguages() const;

    // Sites from before topics kept their topics in `tags`: while `topics` is absent the
    // tags are the topics and there are no tags.
    const std::vector<SiteTag>& resolvedTopics() const;
    const std::vector<SiteTag>& resolvedTags() const;

    const std::vector<SiteGlobalSection>& resolvedGlobalSections() const;
    const std::vector<SiteReusableBlock>& resolvedReusableBlocks() const;

    // The wording for `key`: the active project theme's override, else the site's
    // override stored for the base theme, else the base theme's default, else the key
    // itself. An empty override counts.
    std::string themeText(std::string_view key) const;

    bool operator==(const LoomwrightSite&) const = default;
};

}  // namespace loomwright
