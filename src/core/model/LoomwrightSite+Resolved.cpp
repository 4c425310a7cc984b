/*
 * Turns the optional settings of a site into the values to use, by falling back to defaults and
 * holding sizes and counts within limits. Many defaults depend on the theme, so those getters go
 * through `resolvedTheme`, which in turn asks `activeCustomTheme` first. No resolved setting is
 * written back, so a change to a setting shows in the next call. Several getters return references
 * or pointers into the site itself, which last only while the site and the field behind them stay
 * unchanged.
 */
#include "core/model/LoomwrightSite.h"

#include <algorithm>

#include "core/support/LanguageNames.h"

namespace loomwright {

namespace {

// The limits hold for stored values as well as the fallback: a heading scale stored as 2.0 gives
// 1.5, and a missing one gives 1.0. `lower` must not exceed `upper`, as `std::clamp` requires.
template <typename Value>
Value clamped(const std::optional<Value>& stored, Value fallback, Value lower, Value upper) {
    return std::clamp(stored.value_or(fallback), lower, upper);
}

template <typename Element>
const std::vector<Element>& storedOrEmpty(const std::optional<std::vector<Element>>& list) {
    // One empty list per element type, living as long as the program, so that a reference can be
    // returned when nothing is stored.
    static const std::vector<Element> empty;
    return list ? *list : empty;
}

bool showsLogoByDefault(SiteTheme theme) {
    switch (theme) {
        case SiteTheme::alto:
        case SiteTheme::headline:
        case SiteTheme::journal: return true;
        case SiteTheme::collections:
        case SiteTheme::issues:
        case SiteTheme::research: return false;
    }
    return false;
}

SitePalette defaultPalette(SiteTheme theme) {
    switch (theme) {
        case SiteTheme::issues: return SitePalette::paper;
        case SiteTheme::research: return SitePalette::archive;
        case SiteTheme::alto:
        case SiteTheme::collections:
        case SiteTheme::headline:
        case SiteTheme::journal: return SitePalette::cloud;
    }
    return SitePalette::cloud;
}

SiteDiscoverySettings defaultDiscovery() {
    SiteDiscoverySettings settings;
    settings.searchIndexing = true;
    settings.aiAnswers = true;
    settings.aiTraining = false;
    settings.aiContentUse = AIContentUse::reference;
    settings.generatesLLMSText = true;
    settings.generatesLLMSFullText = false;
    return settings;
}

}  // namespace

// An ID that matches none of the themes gives null, like no ID at all, so the site falls back to
// its stored theme.
const SiteCustomTheme* LoomwrightSite::activeCustomTheme() const {
    if (!activeCustomThemeID || !customThemes) return nullptr;
    const auto match = std::find_if(customThemes->begin(), customThemes->end(),
                                    [&](const SiteCustomTheme& candidate) { return candidate.id == *activeCustomThemeID; });
    return match == customThemes->end() ? nullptr : &*match;
}

SiteTheme LoomwrightSite::resolvedTheme() const {
    if (const auto* active = activeCustomTheme()) return active->baseTheme;
    return theme.value_or(SiteTheme::collections);
}

SiteFontStyle LoomwrightSite::resolvedHeadingFont() const {
    return headingFont.value_or(defaultHeadingFont(resolvedTheme()));
}

SiteFontStyle LoomwrightSite::resolvedBodyFont() const {
    return bodyFont.value_or(defaultBodyFont(resolvedTheme()));
}

SiteFontStyle LoomwrightSite::resolvedBrandFont() const {
    return brandFont.value_or(resolvedHeadingFont());
}

SiteFontStyle LoomwrightSite::resolvedNavigationFont() const {
    return navigationFont.value_or(resolvedBodyFont());
}

SiteFontStyle LoomwrightSite::resolvedFooterFont() const {
    return footerFont.value_or(resolvedBodyFont());
}

double LoomwrightSite::resolvedHeadingScale() const {
    return clamped(headingScale, 1.0, 0.75, 1.5);
}

double LoomwrightSite::resolvedBodyFontSize() const {
    return clamped(bodyFontSize, 16.0, 13.0, 24.0);
}

double LoomwrightSite::resolvedNavigationFontSize() const {
    return clamped(navigationFontSize, 14.0, 11.0, 20.0);
}

double LoomwrightSite::resolvedBrandFontSize() const {
    // A custom theme based on journal gets 29 as well, since the resolved theme is compared.
    const double fallback = resolvedTheme() == SiteTheme::journal ? 29.0 : 24.0;
    return clamped(brandFontSize, fallback, 14.0, 48.0);
}

double LoomwrightSite::resolvedFooterFontSize() const {
    return clamped(footerFontSize, 14.0, 11.0, 22.0);
}

SiteBrandStyle LoomwrightSite::resolvedBrandStyle() const {
    // A stored style wins even without a logo address.
    if (brandStyle) return *brandStyle;
    // An empty logo address still counts as a logo.
    if (!logoURL) return SiteBrandStyle::text;
    return showsLogoByDefault(resolvedTheme()) ? SiteBrandStyle::logo : SiteBrandStyle::text;
}

SiteContentWidth LoomwrightSite::resolvedContentWidth() const {
    return contentWidth.value_or(defaultWidth(resolvedTheme()));
}

SitePalette LoomwrightSite::resolvedPalette() const {
    return palette.value_or(defaultPalette(resolvedTheme()));
}

SiteColors LoomwrightSite::resolvedColors() const {
    if (customColors) return *customColors;
    return colors(resolvedPalette());
}

SiteHeaderStyle LoomwrightSite::resolvedHeaderStyle() const {
    return headerStyle.value_or(SiteHeaderStyle::simple);
}

SiteSurfaceStyle LoomwrightSite::resolvedSurfaceStyle() const {
    return surfaceStyle.value_or(SiteSurfaceStyle::editorial);
}

SiteImageShape LoomwrightSite::resolvedImageShape() const {
    return imageShape.value_or(SiteImageShape::landscape);
}

std::int64_t LoomwrightSite::resolvedHomepageEntryLimit() const {
    // The type is spelled out because the literals are `int` and deduction would clash with the
    // stored 64-bit value. A stored 0 gives 1, and 500 gives 100.
    return clamped<std::int64_t>(homepageEntryLimit, 12, 1, 100);
}

std::int64_t LoomwrightSite::resolvedArchivePageSize() const {
    return clamped<std::int64_t>(archivePageSize, 20, 1, 100);
}

const SiteDiscoverySettings& LoomwrightSite::resolvedDiscovery() const {
    static const SiteDiscoverySettings defaults = defaultDiscovery();
    // A stored value is taken whole; its fields are not merged with the defaults.
    return discovery ? *discovery : defaults;
}

std::vector<SiteLanguage> LoomwrightSite::resolvedLanguages() const {
    const std::string defaultCode = LanguageNames::normalizedCode(locale);
    std::vector<SiteLanguage> result = storedOrEmpty(languages);
    // Codes are compared in normalised form, but a stored list that names the default language is
    // returned with its own spelling and order. Otherwise the default goes in front, so the result
    // is never empty.
    const bool namesDefault = std::any_of(result.begin(), result.end(), [&](const SiteLanguage& language) {
        return LanguageNames::normalizedCode(language.code) == defaultCode;
    });
    if (namesDefault) return result;
    result.insert(result.begin(), SiteLanguage{defaultCode, LanguageNames::displayName(locale)});
    return result;
}

const std::vector<SiteTag>& LoomwrightSite::resolvedTopics() const {
    // Without stored topics, `tags` serves as the topics and `resolvedTags` is empty, so one list
    // does not fill both roles. An empty but present topics list counts as stored.
    return topics ? *topics : tags;
}

const std::vector<SiteTag>& LoomwrightSite::resolvedTags() const {
    static const std::vector<SiteTag> none;
    return topics ? tags : none;
}

const std::vector<SiteGlobalSection>& LoomwrightSite::resolvedGlobalSections() const {
    return storedOrEmpty(globalSections);
}

const std::vector<SiteReusableBlock>& LoomwrightSite::resolvedReusableBlocks() const {
    return storedOrEmpty(reusableBlocks);
}

std::string LoomwrightSite::themeText(std::string_view key) const {
    const auto* active = activeCustomTheme();
    if (active) {
        // The custom theme's texts are looked up by the bare key and come first; the site's own,
        // tried next, use a key formed from the base theme and this key. In both, an empty stored
        // text counts and is returned.
        const auto stored = active->textOverrides.find(std::string(key));
        if (stored != active->textOverrides.end()) return stored->second;
    }
    const SiteTheme base = active ? active->baseTheme : theme.value_or(SiteTheme::collections);
    if (themeTextOverrides) {
        const auto stored = themeTextOverrides->find(textStorageKey(base, key));
        if (stored != themeTextOverrides->end()) return stored->second;
    }
    for (const auto& field : textFields(base))
        if (field.key == key) return std::string(field.defaultValue);
    // An unknown key comes back as its own text.
    return std::string(key);
}

}  // namespace loomwright
