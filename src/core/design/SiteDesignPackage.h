#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/model/LoomwrightSite.h"
#include "core/model/SiteCustomTheme.h"
#include "core/model/SiteDesign.h"

namespace loomwright {

// The portable appearance of a site: the base theme, palette and colours, fonts and
// sizes, layout choices, accent colour, the base theme's wording and the active custom
// theme. Never content, identity images, head or footer code, or other themes' wording.
struct SiteDesignPackage {
    static constexpr std::int64_t currentFormatVersion = 5;

    std::int64_t formatVersion = currentFormatVersion;
    std::string name;
    SiteTheme theme = SiteTheme::collections;
    SitePalette palette = SitePalette::cloud;
    std::optional<SiteColors> customColors;
    SiteFontStyle headingFont = SiteFontStyle::system;
    SiteFontStyle bodyFont = SiteFontStyle::system;
    std::optional<SiteFontStyle> brandFont;
    std::optional<SiteFontStyle> navigationFont;
    std::optional<SiteFontStyle> footerFont;
    std::optional<double> headingScale;
    std::optional<double> bodyFontSize;
    std::optional<double> navigationFontSize;
    std::optional<double> brandFontSize;
    std::optional<double> footerFontSize;
    std::optional<SiteBrandStyle> brandStyle;
    SiteContentWidth contentWidth = SiteContentWidth::standard;
    SiteHeaderStyle headerStyle = SiteHeaderStyle::simple;
    SiteSurfaceStyle surfaceStyle = SiteSurfaceStyle::editorial;
    SiteImageShape imageShape = SiteImageShape::landscape;
    std::string accentColor;
    // Keys keep their theme prefix ("journal.latest").
    std::optional<std::map<std::string, std::string>> themeTextOverrides;
    std::optional<SiteCustomTheme> customTheme;

    SiteDesignPackage() = default;

    // The site's effective design: theme defaults applied and sizes clamped, so two sites
    // that look the same give equal packages. Wording is limited to the base theme's keys.
    SiteDesignPackage(std::string name, const LoomwrightSite& site);

    // Writes the appearance into `to` and installs and activates the custom theme (or
    // deactivates the site's custom theme when the package has none). Wording overrides
    // are merged, never removed; fonts, sizes and brand style absent here are left alone.
    void apply(LoomwrightSite& to) const;

    bool operator==(const SiteDesignPackage&) const = default;
};

}  // namespace loomwright
