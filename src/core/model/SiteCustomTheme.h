#pragma once

// Project themes built on a built-in theme, and the editable wording of the built-in
// themes.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/SiteDesign.h"
#include "core/support/UUID.h"

namespace loomwright {

// HTML templates that replace the built-in markup of the page header, a feed item, the
// article body and the page footer while their theme is active.
struct SiteThemeTemplates {
    std::string header;
    std::string feedItem;
    std::string article;
    std::string footer;

    // True when all four hold nothing but Unicode white space and line breaks. An empty
    // set is stored as no set at all.
    bool isEmpty() const;

    bool operator==(const SiteThemeTemplates&) const = default;
};

// One file published with a project theme under the site path "/assets/theme/".
struct SiteThemeAsset {
    UUID id;
    std::string filename;
    std::string data;

    bool operator==(const SiteThemeAsset&) const = default;
};

// A project theme: a built-in theme plus its own stylesheet additions, templates, assets,
// wording and a copy of the site's appearance settings. The appearance fields mirror the
// site's fields of the same names; the app keeps them in step while the theme is active.
struct SiteCustomTheme {
    std::string id;
    std::string name;
    SiteTheme baseTheme = SiteTheme::collections;
    // Appended after the generated stylesheet.
    std::string customCSS;
    // Keyed by the bare wording key ("latest"), unlike the site's own overrides, which use
    // `textStorageKey`.
    std::map<std::string, std::string> textOverrides;
    std::optional<SitePalette> palette;
    std::optional<SiteColors> customColors;
    std::optional<SiteFontStyle> headingFont;
    std::optional<SiteFontStyle> bodyFont;
    std::optional<SiteFontStyle> brandFont;
    std::optional<SiteFontStyle> navigationFont;
    std::optional<SiteFontStyle> footerFont;
    std::optional<double> headingScale;
    // Sizes in CSS pixels.
    std::optional<double> bodyFontSize;
    std::optional<double> navigationFontSize;
    std::optional<double> brandFontSize;
    std::optional<double> footerFontSize;
    std::optional<SiteBrandStyle> brandStyle;
    std::optional<SiteContentWidth> contentWidth;
    std::optional<SiteHeaderStyle> headerStyle;
    std::optional<SiteSurfaceStyle> surfaceStyle;
    std::optional<SiteImageShape> imageShape;
    std::optional<std::string> accentColor;
    std::optional<SiteThemeTemplates> templates;
    std::optional<std::vector<SiteThemeAsset>> assets;

    bool operator==(const SiteCustomTheme&) const = default;
};

// One editable text of a built-in theme. `key` is its identity within the theme; the same
// key may carry another label or default in another theme.
struct SiteThemeTextField {
    std::string_view key;
    std::string_view label;
    std::string_view defaultValue;

    bool operator==(const SiteThemeTextField&) const = default;
};

// The theme's wording fields in the order Theme Studio lists them. The rows are static.
std::span<const SiteThemeTextField> textFields(SiteTheme theme);

// The key of a site-level wording override: the theme's raw value, a full stop and the key
// ("journal.latest"), so that overrides made under different themes coexist in one map.
// The key is not checked against the theme's fields.
std::string textStorageKey(SiteTheme theme, std::string_view key);

}  // namespace loomwright
