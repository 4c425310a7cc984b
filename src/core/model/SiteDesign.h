#pragma once

// The closed vocabularies of a site's design and the fixed tables attached to them.
// Every enumeration stores its case name as its raw value; reading any other word fails
// the decoding of the containing document, so no case doubles as a fallback.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/RawValue.h"

namespace loomwright {

// The built-in themes. `collections` is the one in force when a site names none.
enum class SiteTheme { alto, collections, headline, issues, journal, research };

template <>
struct EnumTable<SiteTheme> {
    static constexpr std::array cases{
        EnumCase<SiteTheme>{SiteTheme::alto, "alto"},
        EnumCase<SiteTheme>{SiteTheme::collections, "collections"},
        EnumCase<SiteTheme>{SiteTheme::headline, "headline"},
        EnumCase<SiteTheme>{SiteTheme::issues, "issues"},
        EnumCase<SiteTheme>{SiteTheme::journal, "journal"},
        EnumCase<SiteTheme>{SiteTheme::research, "research"},
    };
};

enum class SiteFontStyle {
    system,
    inter,
    dmSans,
    manrope,
    montserrat,
    openSans,
    poppins,
    geometric,
    serif,
    lora,
    merriweather,
    playfairDisplay,
    rounded,
    monospaced,
    ibmPlexMono,
    spaceGrotesk,
    spaceMono,
};

template <>
struct EnumTable<SiteFontStyle> {
    static constexpr std::array cases{
        EnumCase<SiteFontStyle>{SiteFontStyle::system, "system"},
        EnumCase<SiteFontStyle>{SiteFontStyle::inter, "inter"},
        EnumCase<SiteFontStyle>{SiteFontStyle::dmSans, "dmSans"},
        EnumCase<SiteFontStyle>{SiteFontStyle::manrope, "manrope"},
        EnumCase<SiteFontStyle>{SiteFontStyle::montserrat, "montserrat"},
        EnumCase<SiteFontStyle>{SiteFontStyle::openSans, "openSans"},
        EnumCase<SiteFontStyle>{SiteFontStyle::poppins, "poppins"},
        EnumCase<SiteFontStyle>{SiteFontStyle::geometric, "geometric"},
        EnumCase<SiteFontStyle>{SiteFontStyle::serif, "serif"},
        EnumCase<SiteFontStyle>{SiteFontStyle::lora, "lora"},
        EnumCase<SiteFontStyle>{SiteFontStyle::merriweather, "merriweather"},
        EnumCase<SiteFontStyle>{SiteFontStyle::playfairDisplay, "playfairDisplay"},
        EnumCase<SiteFontStyle>{SiteFontStyle::rounded, "rounded"},
        EnumCase<SiteFontStyle>{SiteFontStyle::monospaced, "monospaced"},
        EnumCase<SiteFontStyle>{SiteFontStyle::ibmPlexMono, "ibmPlexMono"},
        EnumCase<SiteFontStyle>{SiteFontStyle::spaceGrotesk, "spaceGrotesk"},
        EnumCase<SiteFontStyle>{SiteFontStyle::spaceMono, "spaceMono"},
    };
};

// The maximum width of the page's content column.
enum class SiteContentWidth { compact, standard, wide };

template <>
struct EnumTable<SiteContentWidth> {
    static constexpr std::array cases{
        EnumCase<SiteContentWidth>{SiteContentWidth::compact, "compact"},
        EnumCase<SiteContentWidth>{SiteContentWidth::standard, "standard"},
        EnumCase<SiteContentWidth>{SiteContentWidth::wide, "wide"},
    };
};

enum class SitePalette { cloud, paper, archive, forest, midnight };

template <>
struct EnumTable<SitePalette> {
    static constexpr std::array cases{
        EnumCase<SitePalette>{SitePalette::cloud, "cloud"},
        EnumCase<SitePalette>{SitePalette::paper, "paper"},
        EnumCase<SitePalette>{SitePalette::archive, "archive"},
        EnumCase<SitePalette>{SitePalette::forest, "forest"},
        EnumCase<SitePalette>{SitePalette::midnight, "midnight"},
    };
};

// The arrangement of the top navigation bar.
enum class SiteHeaderStyle { simple, centered, floating };

template <>
struct EnumTable<SiteHeaderStyle> {
    static constexpr std::array cases{
        EnumCase<SiteHeaderStyle>{SiteHeaderStyle::simple, "simple"},
        EnumCase<SiteHeaderStyle>{SiteHeaderStyle::centered, "centered"},
        EnumCase<SiteHeaderStyle>{SiteHeaderStyle::floating, "floating"},
    };
};

// How cards and the lead story are drawn.
enum class SiteSurfaceStyle { editorial, soft, framed };

template <>
struct EnumTable<SiteSurfaceStyle> {
    static constexpr std::array cases{
        EnumCase<SiteSurfaceStyle>{SiteSurfaceStyle::editorial, "editorial"},
        EnumCase<SiteSurfaceStyle>{SiteSurfaceStyle::soft, "soft"},
        EnumCase<SiteSurfaceStyle>{SiteSurfaceStyle::framed, "framed"},
    };
};

// The aspect ratio of card images.
enum class SiteImageShape { landscape, square, portrait };

template <>
struct EnumTable<SiteImageShape> {
    static constexpr std::array cases{
        EnumCase<SiteImageShape>{SiteImageShape::landscape, "landscape"},
        EnumCase<SiteImageShape>{SiteImageShape::square, "square"},
        EnumCase<SiteImageShape>{SiteImageShape::portrait, "portrait"},
    };
};

// What the navigation bar shows as the site's brand.
enum class SiteBrandStyle { text, logo, logoAndText };

template <>
struct EnumTable<SiteBrandStyle> {
    static constexpr std::array cases{
        EnumCase<SiteBrandStyle>{SiteBrandStyle::text, "text"},
        EnumCase<SiteBrandStyle>{SiteBrandStyle::logo, "logo"},
        EnumCase<SiteBrandStyle>{SiteBrandStyle::logoAndText, "logoAndText"},
    };
};

// Named starting points for the whole design. Never stored: applying one copies its
// settings into the site, so the raw values serve only lists and lookups.
enum class SiteDesignPreset { publication, alto, headline, journal, editorial, longform, studio, night };

template <>
struct EnumTable<SiteDesignPreset> {
    static constexpr std::array cases{
        EnumCase<SiteDesignPreset>{SiteDesignPreset::publication, "publication"},
        EnumCase<SiteDesignPreset>{SiteDesignPreset::alto, "alto"},
        EnumCase<SiteDesignPreset>{SiteDesignPreset::headline, "headline"},
        EnumCase<SiteDesignPreset>{SiteDesignPreset::journal, "journal"},
        EnumCase<SiteDesignPreset>{SiteDesignPreset::editorial, "editorial"},
        EnumCase<SiteDesignPreset>{SiteDesignPreset::longform, "longform"},
        EnumCase<SiteDesignPreset>{SiteDesignPreset::studio, "studio"},
        EnumCase<SiteDesignPreset>{SiteDesignPreset::night, "night"},
    };
};

// A colour set; each field holds "#" and six hexadecimal digits. The form is not checked
// here: the design package reader and the site checker do that, and the stylesheet writes
// the texts as they are. The same five roles serve light and dark sets.
struct SiteColors {
    std::string paper;
    std::string card;
    std::string ink;
    std::string muted;
    std::string line;

    bool operator==(const SiteColors&) const = default;
};

// The nine design values a preset sets on the site.
struct SiteDesignPresetSettings {
    SiteTheme theme = SiteTheme::collections;
    SitePalette palette = SitePalette::cloud;
    SiteFontStyle heading = SiteFontStyle::system;
    SiteFontStyle body = SiteFontStyle::system;
    SiteContentWidth width = SiteContentWidth::standard;
    SiteHeaderStyle header = SiteHeaderStyle::simple;
    SiteSurfaceStyle surface = SiteSurfaceStyle::editorial;
    SiteImageShape image = SiteImageShape::landscape;
    std::string accent;

    bool operator==(const SiteDesignPresetSettings&) const = default;
};

// Lookups in the fixed tables. Every text returned is static.

std::string_view name(SiteTheme theme);
std::string_view summary(SiteTheme theme);
SiteFontStyle defaultHeadingFont(SiteTheme theme);
SiteFontStyle defaultBodyFont(SiteTheme theme);
SiteContentWidth defaultWidth(SiteTheme theme);

std::string_view name(SiteFontStyle font);
// The CSS `font-family` value written into the stylesheet.
std::string_view cssStack(SiteFontStyle font);
// The web-font service's family specification ("inter:400,500,600,700,800"), or none for
// styles that rely only on fonts installed on the reader's device.
std::optional<std::string_view> webFontFamily(SiteFontStyle font);

std::string_view name(SiteContentWidth width);
// A CSS length, the stylesheet's `--width`.
std::string_view cssValue(SiteContentWidth width);

std::string_view name(SitePalette palette);
std::string_view summary(SitePalette palette);
SiteColors colors(SitePalette palette);

std::string_view name(SiteHeaderStyle style);
std::string_view name(SiteSurfaceStyle style);

std::string_view name(SiteImageShape shape);
// A CSS aspect ratio, the stylesheet's `--image-ratio`.
std::string_view cssRatio(SiteImageShape shape);

std::string_view name(SiteBrandStyle style);

std::string_view name(SiteDesignPreset preset);
std::string_view summary(SiteDesignPreset preset);
SiteDesignPresetSettings settings(SiteDesignPreset preset);

}  // namespace loomwright
