/*
 * Changes how the open site looks: built-in and custom themes, presets, colours, fonts, wording
 * and design packages. Edits are closures handed to updateSite. The site holds the appearance
 * values in use and a custom theme holds a stored set; duplicating copies the site's values into a
 * new theme, and activating copies a theme's values back. Operations that show a dialog gather and
 * check their input first and edit last, so a cancel or a refusal leaves the site as it was.
 * Adding assets and importing a design also estimate the project file's growth, and
 * unsavedProjectFileGrowth_ carries accepted growth into the next estimate.
 */
#include "app/model/AppModel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ModelIdentifiers.h"
#include "app/model/UserInteraction.h"
#include "core/design/SiteDesignPackageStore.h"
#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/UnicodeText.h"

namespace fs = std::filesystem;

namespace loomwright {
namespace {

// The suffix is spelled out here and again in the extension constant below, so the two have to
// change together.
constexpr std::string_view designFileFilter = "Loomwright designs (*.loomwright-theme)";
constexpr std::string_view designFileExtension = ".loomwright-theme";
// First paragraph of the import alert; importDesign appends the particular reason after a blank
// line.
constexpr std::string_view packageRefusal = "The selected file is not a compatible Loomwright design.";

// The pointer leads into the site's own list, so it holds only until that list gains or loses a
// theme. It is null when no custom theme is active, when there is no list, or when the active id
// names no stored theme.
SiteCustomTheme* activeCustomTheme(LoomwrightSite& site) {
    if (!site.activeCustomThemeID || !site.customThemes) return nullptr;
    const auto found = std::ranges::find(*site.customThemes, *site.activeCustomThemeID, &SiteCustomTheme::id);
    return found == site.customThemes->end() ? nullptr : &*found;
}

// The theme a duplicate starts from: the active custom theme's base, else the site's theme.
SiteTheme currentBaseTheme(const LoomwrightSite& site) {
    if (const SiteCustomTheme* custom = site.activeCustomTheme()) return custom->baseTheme;
    // A site without a theme counts as collections. The wording methods below use the same
    // fallback to build their storage keys, so a change here has to be made there too.
    return site.theme.value_or(SiteTheme::collections);
}

std::string displayName(SiteTheme theme) { return std::string(name(theme)); }

std::string curlyQuoted(std::string_view name) { return "“" + std::string(name) + "”"; }

// Whether a theme file of this name can be written into any output folder: the generator
// skips the same names with its warning.
bool isUsableAssetName(std::string_view name) { return StaticSiteGenerator::isPlainFileName(name); }

// Why an asset cannot be kept in a theme, or none when it can.
std::optional<std::string> assetRefusal(std::string_view filename, std::uintmax_t size) {
    // The name is judged before the size, so a file that fails both is reported for its name. The
    // length quoted leaves room for the generator's scratch prefix.
    if (!isUsableAssetName(filename))
        return "The theme file " + curlyQuoted(filename) + " has a name that cannot be used for a file: names must be at most " +
               std::to_string(StaticSiteGenerator::maximumFileNameBytes - StaticSiteGenerator::scratchNamePrefixBytes) +
               " bytes long and hold no slash.";
    // A file of exactly the limit is kept. The message writes the figure out instead of deriving
    // it from the constant, so both need changing together.
    if (size > AppModel::maximumThemeAssetSize)
        return "The theme file " + curlyQuoted(filename) +
               " is larger than 25 MB (26,214,400 bytes), the largest file a theme can hold.";
    return std::nullopt;
}

// "2918 MB": a size as a person reads it, in whole units of 1,000.
std::string megabytes(std::uintmax_t bytes) { return std::to_string((bytes + 500'000) / 1'000'000) + " MB"; }

// Sizes are made signed before they are subtracted, because the difference is negative when a
// theme shrinks.
std::intmax_t signedSize(std::uintmax_t bytes) { return static_cast<std::intmax_t>(bytes); }

// What replacing the theme of the same id (or adding `theme`) adds to the project file.
std::intmax_t themeGrowth(const LoomwrightSite& site, const SiteCustomTheme& theme) {
    // Starts from the theme's full size and takes off what a stored theme of the same id already
    // occupies. A 5,000,000-byte theme replacing one of 3,000,000 bytes grows the file by
    // 2,000,000; the reverse gives -2,000,000, and a theme with a new id counts in full.
    std::intmax_t growth = signedSize(ProjectStore::customThemeSize(theme));
    if (!site.customThemes) return growth;
    for (const SiteCustomTheme& stored : *site.customThemes)
        if (stored.id == theme.id) growth -= signedSize(ProjectStore::customThemeSize(stored));
    return growth;
}

// Sizes and counts typed by a person: a value that is not a number is no value.
std::optional<double> clamped(double value, double lower, double upper) {
    // Tested first because every comparison with NaN is false, so std::clamp would hand it back
    // unchanged. An infinite value needs no such test: it is brought to the nearer bound.
    if (std::isnan(value)) return std::nullopt;
    return std::clamp(value, lower, upper);
}

// The whole file, or the reason it cannot be a theme asset.
SiteThemeAsset readThemeAsset(const fs::path& file) {
    const std::string filename = file.filename().string();
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    // When the size cannot be read, 0 is passed so that only the name is judged here, and the
    // trouble with the file itself is left to the read below.
    if (auto refusal = assetRefusal(filename, error ? 0 : size)) throw std::runtime_error(*refusal);
    SiteThemeAsset asset;
    // Each import gets a new id, even when the file replaces an asset of the same name.
    // removeThemeAsset finds assets by this id, not by name.
    asset.id = UUID::random();
    asset.filename = filename;
    // Bounded, so a file that grows after the check is still refused.
    asset.data = AtomicFile::readLimited(file, AppModel::maximumThemeAssetSize);
    return asset;
}

}  // namespace

// MARK: Appearance

void AppModel::applyTheme(SiteTheme theme) {
    // Only the active id is cleared, so a custom theme that was in use stays in the list and can
    // be activated again. Fonts, sizes, brand style and width return to unset, while palette,
    // custom colours, header, surface, image shape and accent carry over to the new theme.
    updateSite([&](LoomwrightSite& site) {
        site.activeCustomThemeID = std::nullopt;
        site.theme = theme;
        site.headingFont = site.bodyFont = site.brandFont = site.navigationFont = site.footerFont = std::nullopt;
        site.headingScale = site.bodyFontSize = site.navigationFontSize = std::nullopt;
        site.brandFontSize = site.footerFontSize = std::nullopt;
        site.brandStyle = std::nullopt;
        site.contentWidth = std::nullopt;
    });
}

// Goes further than applyTheme: the preset's row also sets palette, header, surface, image shape
// and accent, and custom colours are dropped. Fonts the row does not supply, for brand, navigation
// and footer, are unset so that none linger from the earlier design.
void AppModel::applyDesignPreset(SiteDesignPreset preset) {
    const SiteDesignPresetSettings row = settings(preset);
    updateSite([&](LoomwrightSite& site) {
        site.activeCustomThemeID = std::nullopt;
        site.theme = row.theme;
        site.palette = row.palette;
        site.customColors = std::nullopt;
        site.headingFont = row.heading;
        site.bodyFont = row.body;
        site.brandFont = site.navigationFont = site.footerFont = std::nullopt;
        site.headingScale = site.bodyFontSize = site.navigationFontSize = std::nullopt;
        site.brandFontSize = site.footerFontSize = std::nullopt;
        site.brandStyle = std::nullopt;
        site.contentWidth = row.width;
        site.headerStyle = row.header;
        site.surfaceStyle = row.surface;
        site.imageShape = row.image;
        site.accentColor = row.accent;
    });
}

// Unsets choices layered on the theme without leaving it: the theme, an active custom theme and
// the accent colour are among what stays.
void AppModel::resetThemeAppearance() {
    updateSite([](LoomwrightSite& site) {
        site.headingFont = site.bodyFont = site.brandFont = site.navigationFont = site.footerFont = std::nullopt;
        site.brandFontSize = site.footerFontSize = std::nullopt;
        site.brandStyle = std::nullopt;
        site.contentWidth = std::nullopt;
        site.palette = std::nullopt;
        site.customColors = std::nullopt;
        site.headerStyle = std::nullopt;
        site.surfaceStyle = std::nullopt;
        site.imageShape = std::nullopt;
    });
}

// Palette and custom colours are separate fields. Choosing a palette clears the custom colours,
// whereas applyCustomColors leaves the palette in place, which is what usePaletteColors goes back
// to.
void AppModel::applyPalette(SitePalette palette) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        site.palette = palette;
        site.customColors = std::nullopt;
    });
}

void AppModel::usePaletteColors() {
    updateSite(SiteChange::design, [](LoomwrightSite& site) { site.customColors = std::nullopt; });
}

void AppModel::applyCustomColors(const SiteColors& colors) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.customColors = colors; });
}

void AppModel::applyHeadingFont(SiteFontStyle font) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.headingFont = font; });
}

void AppModel::applyBodyFont(SiteFontStyle font) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.bodyFont = font; });
}

void AppModel::applyBrandFont(SiteFontStyle font) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.brandFont = font; });
}

void AppModel::applyNavigationFont(SiteFontStyle font) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.navigationFont = font; });
}

void AppModel::applyFooterFont(SiteFontStyle font) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.footerFont = font; });
}

// Kept between 0.75 and 1.5, so 2 is stored as 1.5 and 0.5 as 0.75. NaN returns before updateSite,
// leaving the present scale alone.
void AppModel::applyHeadingScale(double scale) {
    const std::optional<double> value = clamped(scale, 0.75, 1.5);
    if (!value) return;
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        site.headingScale = value;
        // The active custom theme gets the value as well, because activateCustomTheme copies the
        // theme's scale over the site's; without this write, activating it again would bring back
        // the old one.
        if (SiteCustomTheme* custom = activeCustomTheme(site)) custom->headingScale = value;
    });
}

// Sizes from 13 to 24 are kept as given, and 30 becomes 24. As with the heading scale, the active
// custom theme is updated too, so that activating it again does not undo the change.
void AppModel::applyBodyFontSize(double size) {
    const std::optional<double> value = clamped(size, 13, 24);
    if (!value) return;
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        site.bodyFontSize = value;
        if (SiteCustomTheme* custom = activeCustomTheme(site)) custom->bodyFontSize = value;
    });
}

// The range is 11 to 20, so 9 is stored as 11. Both the site and the active custom theme receive
// the clamped value, never the one passed in.
void AppModel::applyNavigationFontSize(double size) {
    const std::optional<double> value = clamped(size, 11, 20);
    if (!value) return;
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        site.navigationFontSize = value;
        if (SiteCustomTheme* custom = activeCustomTheme(site)) custom->navigationFontSize = value;
    });
}

// The range is 14 to 48: 60 is stored as 48, and NaN changes nothing.
void AppModel::applyBrandFontSize(double size) {
    const std::optional<double> value = clamped(size, 14, 48);
    if (!value) return;
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.brandFontSize = value; });
}

void AppModel::applyFooterFontSize(double size) {
    const std::optional<double> value = clamped(size, 11, 22);
    if (!value) return;
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.footerFontSize = value; });
}

void AppModel::applyBrandStyle(SiteBrandStyle style) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.brandStyle = style; });
}

void AppModel::applyContentWidth(SiteContentWidth width) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.contentWidth = width; });
}

void AppModel::applyHeaderStyle(SiteHeaderStyle style) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.headerStyle = style; });
}

void AppModel::applySurfaceStyle(SiteSurfaceStyle style) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.surfaceStyle = style; });
}

void AppModel::applyImageShape(SiteImageShape shape) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.imageShape = shape; });
}

void AppModel::applyAccentColor(const std::string& color) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) { site.accentColor = color; });
}

// Empty code is stored as no value rather than as an empty string, so clearing the field and never
// having filled it leave the same state. The footer code follows the same rule.
void AppModel::applyCustomHeadCode(const std::string& code) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        site.customHeadCode = code.empty() ? std::nullopt : std::optional<std::string>(code);
    });
}

void AppModel::applyCustomFooterCode(const std::string& code) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        site.customFooterCode = code.empty() ? std::nullopt : std::optional<std::string>(code);
    });
}

void AppModel::applyHomepageEntryLimit(std::int64_t limit) {
    // 0 and negative limits become 1, and 500 becomes 100. The template argument is spelled out
    // because the int bounds and the 64-bit limit would otherwise deduce different types.
    updateSite([&](LoomwrightSite& site) { site.homepageEntryLimit = std::clamp<std::int64_t>(limit, 1, 100); });
}

// Clears the site's reference only; the image copied in by chooseIdentityAsset is not touched
// here.
void AppModel::removeSiteLogo() {
    updateSite([](LoomwrightSite& site) { site.logoURL = std::nullopt; });
}

void AppModel::removeSiteIcon() {
    updateSite([](LoomwrightSite& site) { site.iconURL = std::nullopt; });
}

// Serves both logo and icon, with the role choosing the panel title, the import and the field
// written. It needs an open project because the image is copied into that folder.
void AppModel::chooseIdentityAsset(SiteAssetRole role) {
    if (!projectURL_) return;
    const std::vector<fs::path> chosen = services_.interaction->runOpenPanel({
        .title = role == SiteAssetRole::logo ? QStringLiteral("Choose a site logo")
                                             : QStringLiteral("Choose a browser icon"),
        .message = QStringLiteral("The image is copied into the local site project. The original is never changed."),
        .nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.svg *.ico *.tif *.tiff *.bmp "
                                       "*.heic *.avif)")},
    });
    if (chosen.empty()) return;
    std::string sitePath;
    // The import comes before the edit, so an image that cannot be used leaves the present logo or
    // icon in place.
    try {
        sitePath = ProjectAssetStore::importImage(chosen.front(), role, *projectURL_);
    } catch (const std::exception&) {
        // Every failure reads the same: what the person can do about it.
        setAlertTitle("Could not use image");
        setAlertMessage("Choose a PNG, JPEG, GIF, WebP, SVG or ICO image.");
        setShowingAlert(true);
        return;
    }
    // The conditional yields the field itself, not a copy, so one assignment writes either the
    // logo or the icon.
    updateSite([&](LoomwrightSite& site) {
        (role == SiteAssetRole::logo ? site.logoURL : site.iconURL) = sitePath;
    });
}

// MARK: Wording

void AppModel::updateThemeText(const std::string& key, const std::string& value) {
    // Wording lives in one of two places. An active custom theme keeps it under the bare key in
    // its own map; otherwise it goes to the site's map under a key that includes the built-in
    // theme, so each theme's wording stays apart from the others'.
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        if (SiteCustomTheme* custom = activeCustomTheme(site)) {
            custom->textOverrides[key] = value;
            return;
        }
        if (!site.themeTextOverrides) site.themeTextOverrides.emplace();
        (*site.themeTextOverrides)[textStorageKey(site.theme.value_or(SiteTheme::collections), key)] = value;
    });
}

void AppModel::resetThemeText(const std::string& key) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        if (SiteCustomTheme* custom = activeCustomTheme(site)) {
            // For a custom theme, resetting writes the base theme's default text instead of
            // removing the key, in line with duplicateCurrentTheme, which gives a copy explicit
            // wording for each field of its base.
            for (const SiteThemeTextField& field : textFields(custom->baseTheme)) {
                if (field.key != key) continue;
                custom->textOverrides[key] = std::string(field.defaultValue);
                return;
            }
            // Reached only for a key the base theme does not define, which has no default to
            // return to.
            custom->textOverrides.erase(key);
            return;
        }
        if (site.themeTextOverrides)
            site.themeTextOverrides->erase(textStorageKey(site.theme.value_or(SiteTheme::collections), key));
    });
}

void AppModel::resetThemeText() {
    updateSite(SiteChange::design, [](LoomwrightSite& site) {
        if (SiteCustomTheme* custom = activeCustomTheme(site)) {
            // The whole map is replaced, so besides restoring the defaults this drops keys the
            // base theme does not define.
            std::map<std::string, std::string> defaults;
            for (const SiteThemeTextField& field : textFields(custom->baseTheme))
                defaults.emplace(field.key, field.defaultValue);
            custom->textOverrides = std::move(defaults);
            return;
        }
        if (!site.themeTextOverrides) return;
        // The dot ends the theme's name, so resetting a theme called plain would not erase keys of
        // one called plainer. This relies on textStorageKey beginning its keys with the same raw
        // value and dot.
        const std::string prefix = std::string(rawValue(site.theme.value_or(SiteTheme::collections))) + ".";
        std::erase_if(*site.themeTextOverrides, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    });
}

// MARK: Custom themes

void AppModel::duplicateCurrentTheme() {
    if (!site_) return;
    const SiteCustomTheme* active = site_->activeCustomTheme();
    // Copied into a string of its own, as it is used for the question and for the suggested name.
    // With no custom theme active, the built-in theme's name stands in.
    const std::string sourceName = active ? active->name : displayName(currentBaseTheme(*site_));
    const AlertResponse answer = services_.interaction->runAlert({
        .style = AlertRequest::Style::informational,
        .message = QString::fromUtf8("Duplicate " + sourceName + "?"),
        .informativeText = QStringLiteral("The copy belongs to this project. Its wording and CSS can be changed "
                                          "without altering the built-in theme."),
        .buttons = {QStringLiteral("Duplicate Theme"), QStringLiteral("Cancel")},
        .textField = AlertRequest::TextField{.placeholder = QStringLiteral("Theme name"),
                                             .text = QString::fromUtf8(sourceName + " Custom"),
                                             .width = 320},
    });
    // 0 is the first button in the list above, so reordering the buttons would change what this
    // accepts.
    if (answer.button != 0) return;
    // Trimming comes before the test, so a name made of spaces alone is refused like an empty one.
    const std::string name(UnicodeText::trimmingWhiteSpace(answer.text.toStdString()));
    if (name.empty()) {
        setAlertTitle("Theme needs a name");
        setAlertMessage("Enter a name for the duplicated theme.");
        setShowingAlert(true);
        return;
    }
    updateSite([&](LoomwrightSite& site) {
        // Base and source are read before anything is changed. Appearance values are taken from
        // the site, not from the source theme, so adjustments made since that theme was activated
        // go into the copy; CSS, templates and assets come from the source theme.
        const SiteTheme base = currentBaseTheme(site);
        const SiteCustomTheme* source = site.activeCustomTheme();
        SiteCustomTheme copy;
        copy.id = UUID::random().uuidString();
        copy.name = name;
        copy.baseTheme = base;
        copy.customCSS = source ? source->customCSS : std::string();
        // Each field of the base gets the text the site gives for it now, so the copy carries its
        // own wording and does not depend on later edits to the source.
        for (const SiteThemeTextField& field : textFields(base)) copy.textOverrides[std::string(field.key)] = site.themeText(field.key);
        copy.palette = site.palette;
        copy.customColors = site.customColors;
        copy.headingFont = site.headingFont;
        copy.bodyFont = site.bodyFont;
        copy.brandFont = site.brandFont;
        copy.navigationFont = site.navigationFont;
        copy.footerFont = site.footerFont;
        copy.headingScale = site.headingScale;
        copy.bodyFontSize = site.bodyFontSize;
        copy.navigationFontSize = site.navigationFontSize;
        copy.brandFontSize = site.brandFontSize;
        copy.footerFontSize = site.footerFontSize;
        copy.brandStyle = site.brandStyle;
        copy.contentWidth = site.contentWidth;
        copy.headerStyle = site.headerStyle;
        copy.surfaceStyle = site.surfaceStyle;
        copy.imageShape = site.imageShape;
        copy.accentColor = site.accentColor;
        if (source) {
            copy.templates = source->templates;
            copy.assets = source->assets;
        }
        // Kept aside because the copy is moved into the list two lines on and its id cannot be
        // relied on after that.
        const std::string id = copy.id;
        if (!site.customThemes) site.customThemes.emplace();
        // Adding to the list may move its elements, which would leave the source pointer dangling,
        // so everything needed from it is copied above.
        site.customThemes->push_back(std::move(copy));
        site.activeCustomThemeID = id;
        site.theme = base;
    });
}

// The counterpart of duplicateCurrentTheme. Unset values are copied too: a theme without a heading
// font clears the site's. An id that matches no stored theme leaves the site's values as they are.
void AppModel::activateCustomTheme(const std::string& id) {
    updateSite([&](LoomwrightSite& site) {
        if (!site.customThemes) return;
        const auto found = std::ranges::find(*site.customThemes, id, &SiteCustomTheme::id);
        if (found == site.customThemes->end()) return;
        const SiteCustomTheme& custom = *found;
        site.activeCustomThemeID = id;
        site.theme = custom.baseTheme;
        site.palette = custom.palette;
        site.customColors = custom.customColors;
        site.headingFont = custom.headingFont;
        site.bodyFont = custom.bodyFont;
        site.brandFont = custom.brandFont;
        site.navigationFont = custom.navigationFont;
        site.footerFont = custom.footerFont;
        site.headingScale = custom.headingScale;
        site.bodyFontSize = custom.bodyFontSize;
        site.navigationFontSize = custom.navigationFontSize;
        site.brandFontSize = custom.brandFontSize;
        site.footerFontSize = custom.footerFontSize;
        site.brandStyle = custom.brandStyle;
        site.contentWidth = custom.contentWidth;
        site.headerStyle = custom.headerStyle;
        site.surfaceStyle = custom.surfaceStyle;
        site.imageShape = custom.imageShape;
        // Unlike the values above, an accent the theme leaves unset does not clear the site's; the
        // present colour stays.
        if (custom.accentColor) site.accentColor = *custom.accentColor;
    });
}

void AppModel::renameActiveCustomTheme(const std::string& name) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        if (SiteCustomTheme* custom = activeCustomTheme(site)) custom->name = name;
    });
}

void AppModel::updateActiveCustomThemeCSS(const std::string& css) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        // With a built-in theme active there is no custom theme to hold CSS, so the text is
        // dropped.
        if (SiteCustomTheme* custom = activeCustomTheme(site)) custom->customCSS = css;
    });
}

void AppModel::updateActiveCustomThemeTemplates(const std::function<void(SiteThemeTemplates&)>& edit) {
    updateSite(SiteChange::design, [&](LoomwrightSite& site) {
        SiteCustomTheme* custom = activeCustomTheme(site);
        if (!custom) return;
        // The edit works on a copy, starting from empty templates when the theme has none. If the
        // result is empty it is stored as no value, so emptying the last template returns the
        // theme to having none.
        SiteThemeTemplates templates = custom->templates.value_or(SiteThemeTemplates{});
        edit(templates);
        custom->templates = templates.isEmpty() ? std::nullopt : std::optional<SiteThemeTemplates>(templates);
    });
}

std::uintmax_t AppModel::projectFileSizeLimit() const {
    // A limit supplied through the services takes precedence over the one ProjectStore works out.
    return services_.projectFileSizeLimit.value_or(ProjectStore::maximumProjectFileSize());
}

// Estimates the next saved size as the file on disk, plus growth accepted but not yet saved, plus
// the new growth. With a limit of 100 MB, 60 on disk and 25 unsaved, 10 more makes 95 and passes,
// while 20 more makes 105 and raises the alert. It records nothing: callers add the growth once
// their edit is made.
bool AppModel::acceptsProjectFileGrowth(std::intmax_t growth, const std::string& alertTitle) {
    // A change that adds nothing or shrinks the file is accepted without looking at the limit, so
    // a project already past it can still be reduced.
    if (growth <= 0 || !site_) return true;
    std::uintmax_t onDisk = 0;
    if (projectURL_) {
        // With no project folder, or a project file whose size cannot be read, the size on disk
        // counts as 0 and only the unsaved and new growth are weighed.
        std::error_code error;
        const std::uintmax_t size = fs::file_size(*projectURL_ / ProjectStore::projectFilename, error);
        if (!error) onDisk = size;
    }
    const std::intmax_t projected = signedSize(onDisk) + unsavedProjectFileGrowth_ + growth;
    const std::uintmax_t limit = projectFileSizeLimit();
    if (projected <= signedSize(limit)) return true;
    setAlertTitle(alertTitle);
    setAlertMessage("The project file would grow to " + megabytes(static_cast<std::uintmax_t>(projected)) +
                    ", larger than " + megabytes(limit) +
                    ", the largest project file this computer can open again. Nothing was changed.");
    setShowingAlert(true);
    return false;
}

void AppModel::importThemeAssets() {
    const std::vector<fs::path> chosen = services_.interaction->runOpenPanel({
        .title = QStringLiteral("Add Theme Assets"),
        .message = QStringLiteral(
            "Images, fonts and other files are stored in the theme and published under /assets/theme/."),
        .chooseFiles = true,
        .chooseFolders = false,
        .multiple = true,
    });
    if (chosen.empty()) return;
    // All chosen files are read before the site is touched. One refused file abandons the whole
    // selection, so a theme never receives part of it.
    std::vector<SiteThemeAsset> added;
    added.reserve(chosen.size());
    try {
        for (const fs::path& file : chosen) added.push_back(readThemeAsset(file));
    } catch (const std::exception& error) {
        setAlertTitle("Could not add theme assets");
        setAlertMessage(error.what());
        setShowingAlert(true);
        return;
    }
    // Used twice, on a throwaway copy to measure the growth and then on the real theme, so the
    // size that was checked is the size that gets stored.
    const auto withAdded = [&added](SiteCustomTheme& custom) {
        std::vector<SiteThemeAsset> assets = custom.assets.value_or(std::vector<SiteThemeAsset>{});
        for (const SiteThemeAsset& asset : added) {
            // An asset whose name differs only in case is replaced: adding Logo.png removes
            // logo.png. Within one selection the later of two such files wins.
            std::erase_if(assets, [&](const SiteThemeAsset& kept) {
                return UnicodeText::lowercased(kept.filename) == UnicodeText::lowercased(asset.filename);
            });
            assets.push_back(asset);
        }
        std::ranges::stable_sort(assets, [](const SiteThemeAsset& left, const SiteThemeAsset& right) {
            return UnicodeText::localizedStandardCompare(left.filename, right.filename) < 0;
        });
        custom.assets = std::move(assets);
    };
    // Stays 0 when no custom theme is active; the edit below then finds no theme to add to and the
    // unsaved total does not move.
    std::intmax_t growth = 0;
    if (site_) {
        if (const SiteCustomTheme* active = site_->activeCustomTheme()) {
            SiteCustomTheme grown = *active;
            withAdded(grown);
            growth = themeGrowth(*site_, grown);
            if (!acceptsProjectFileGrowth(growth, "Could not add theme assets")) return;
        }
    }
    updateSite([&](LoomwrightSite& site) {
        if (SiteCustomTheme* custom = activeCustomTheme(site)) withAdded(*custom);
    });
    // Added only after the edit, so refused or cancelled imports do not count. The figure may be
    // negative when smaller files replace larger ones.
    unsavedProjectFileGrowth_ += growth;
}

void AppModel::removeThemeAsset(const UUID& id) {
    updateSite([&](LoomwrightSite& site) {
        SiteCustomTheme* custom = activeCustomTheme(site);
        if (!custom || !custom->assets) return;
        std::erase_if(*custom->assets, [&](const SiteThemeAsset& asset) { return asset.id == id; });
    });
}

void AppModel::deleteActiveCustomTheme() {
    if (!site_) return;
    const SiteCustomTheme* active = site_->activeCustomTheme();
    if (!active) return;
    // Id and base are copied out because the pointer leads into the list the edit erases from, and
    // both are needed in that edit.
    const std::string id = active->id;
    const SiteTheme base = active->baseTheme;
    const AlertResponse answer = services_.interaction->runAlert({
        .style = AlertRequest::Style::warning,
        .message = QString::fromUtf8("Delete " + curlyQuoted(active->name) + "?"),
        .informativeText = QString::fromUtf8("The built-in " + displayName(base) +
                                   " theme remains available. This custom theme's CSS and wording will be "
                                   "removed from the project."),
        .buttons = {QStringLiteral("Delete Theme"), QStringLiteral("Cancel")},
    });
    if (answer.button != 0) return;
    updateSite([&](LoomwrightSite& site) {
        // The theme is removed by id, then the site falls back to the built-in theme it was based
        // on. The active id is cleared in the same edit so that it does not name a theme that is
        // gone.
        if (site.customThemes) std::erase_if(*site.customThemes, [&](const SiteCustomTheme& t) { return t.id == id; });
        site.activeCustomThemeID = std::nullopt;
        site.theme = base;
    });
}

// MARK: Design packages

void AppModel::exportDesign() {
    if (!site_) return;
    const std::string packageName = site_->title + " Design";
    // The package is built before the panel opens, so it holds the design as it was when the
    // export was asked for.
    const SiteDesignPackage package(packageName, *site_);
    // The suggested name takes the extension with its dot, while the default suffix is passed
    // without it, hence the substr.
    const std::optional<fs::path> destination = services_.interaction->runSavePanel({
        .title = QStringLiteral("Export Site Design"),
        .message = QStringLiteral("Save the appearance settings so they can be used in another Loomwright project. "
                                  "Logo and browser icon remain with this site."),
        .nameFilters = {QString::fromUtf8(designFileFilter)},
        .proposedName = QString::fromUtf8(packageName + std::string(designFileExtension)),
        .defaultSuffix = QString::fromUtf8(designFileExtension.substr(1)),
    });
    if (!destination) return;
    // Import lists only files of this one type, so a name typed without it is given it.
    fs::path file = *destination;
    // The suffix is appended, not swapped in: blue.v2 becomes blue.v2.loomwright-theme, where
    // replacing the extension would lose the v2.
    if (file.extension() != designFileExtension) file += designFileExtension;
    try {
        SiteDesignPackageStore::save(package, file);
    } catch (const std::exception& error) {
        setAlertTitle("Could not export design");
        setAlertMessage(error.what());
        setShowingAlert(true);
    }
}

// Works in a fixed order: load, check the assets, check the growth, ask, apply. The site is edited
// only in the last step, so the earlier exits leave it unchanged.
void AppModel::importDesign() {
    const std::vector<fs::path> chosen = services_.interaction->runOpenPanel({
        .title = QStringLiteral("Import Site Design"),
        .message = QStringLiteral(
            "Choose a Loomwright design. Content, navigation and publishing settings will not be changed."),
        .nameFilters = {QString::fromUtf8(designFileFilter)},
    });
    if (chosen.empty()) return;
    const auto refuse = [this](const std::string& reason) {
        setAlertTitle("Could not import design");
        setAlertMessage(std::string(packageRefusal) + "\n\n" + reason);
        setShowingAlert(true);
    };
    SiteDesignPackage package;
    try {
        package = SiteDesignPackageStore::load(chosen.front());
    } catch (const std::exception& error) {
        refuse(error.what());
        return;
    }
    // Assets in a package do not pass through readThemeAsset, so the same name and size rules are
    // applied here. A single asset that breaks them refuses the whole package.
    if (package.customTheme && package.customTheme->assets) {
        for (const SiteThemeAsset& asset : *package.customTheme->assets) {
            if (auto refusal = assetRefusal(asset.filename, asset.data.size())) {
                refuse(*refusal);
                return;
            }
        }
    }
    // Refused before it is offered: a project file past the limit could not be opened again.
    const std::intmax_t growth = site_ && package.customTheme ? themeGrowth(*site_, *package.customTheme) : 0;
    if (!acceptsProjectFileGrowth(growth, "Could not import design")) return;
    const AlertResponse answer = services_.interaction->runAlert({
        .style = AlertRequest::Style::informational,
        .message = QString::fromUtf8("Apply " + curlyQuoted(package.name) + " to this site?"),
        .informativeText = QStringLiteral("Layout, colors, typography, header, cards and image shape will change. "
                                          "Content, navigation, logo, browser icon and publishing settings will "
                                          "stay as they are."),
        .buttons = {QStringLiteral("Apply Design"), QStringLiteral("Cancel")},
    });
    if (answer.button != 0) return;
    applyDesign(package);
    // Counted only once the design has been accepted and applied. It is 0 for a package without a
    // custom theme, and negative when the package replaces a larger theme of the same id.
    unsavedProjectFileGrowth_ += growth;
}

void AppModel::applyDesign(const SiteDesignPackage& package) {
    // Which of the site's fields change is decided by the package's own apply; nothing is filtered
    // here.
    updateSite([&](LoomwrightSite& site) { package.apply(site); });
}

}  // namespace loomwright
