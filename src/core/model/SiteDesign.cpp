/*
 * Answers questions about a design choice, such as its display name, CSS text, colours or default
 * fonts, from constexpr tables with one row per enumeration case. A public function passes its
 * argument to rowFor, which uses the case's numeric value as the row index, and hands back one
 * column or a record assembled from several. That indexing holds only while row order equals
 * declaration order, so a static_assert after each table runs coversEveryCaseInOrder at compile
 * time. Adding a case means adding its enumerator, its EnumTable entry and its row, at the same
 * position.
 */
#include "core/model/SiteDesign.h"

#include <cstddef>

namespace loomwright {

namespace {

// Each table lists its enumeration's cases in declaration order, so a case's row sits at
// the case's position. The static_asserts below keep a missing or reordered row from
// compiling.
template <typename Row, std::size_t count>
constexpr bool coversEveryCaseInOrder(const std::array<Row, count>& rows) {
    using Enumeration = decltype(Row::value);
    // Without the size test a table that merely stops early would pass, since the rows it does
    // have sit at the right positions: themes alto to journal match 0 to 4, but 5 rows against 6
    // cases is refused here. The expected count comes from EnumTable, so a new case has to be
    // entered there before this test can miss its row.
    if (count != EnumTable<Enumeration>::cases.size()) return false;
    // Relies on the enumerators being numbered from zero without gaps, which holds as long as none
    // is given an explicit value. Swapping the headline and issues rows would put value 3 at index
    // 2 and return false. A duplicated row fails too, since one of its two positions must be
    // wrong.
    for (std::size_t index = 0; index < count; ++index)
        if (static_cast<std::size_t>(rows[index].value) != index) return false;
    return true;
}

// Row is deduced from the table alone, because decltype(Row::value) is a non-deduced context, so
// passing a font to the theme table does not compile. The index is not range-checked, so the value
// must be a declared enumerator: SiteTheme has rows 0 to 5, and a number cast to 6 would read past
// the end. The reference points into a table with static storage and stays valid after the call.
template <typename Row, std::size_t count>
constexpr const Row& rowFor(const std::array<Row, count>& rows, decltype(Row::value) value) {
    return rows[static_cast<std::size_t>(value)];
}

// Both helpers take the enumeration type from the member called value, so each row type needs one
// under that name. The fonts and width here are the theme's own defaults; a preset may differ, as
// editorial does by pairing issues with a serif body where this table has monospaced.
struct ThemeRow {
    SiteTheme value;
    std::string_view name;
    std::string_view summary;
    SiteFontStyle heading;
    SiteFontStyle body;
    SiteContentWidth width;
};

// std::array deduces its element type and length from the rows, which is why each one names its
// type and why a forgotten row shortens the array instead of leaving a blank one at the end.
constexpr std::array themeRows{
    ThemeRow{SiteTheme::alto, "Alto",
             "A spacious article feed with featured stories, wide images and quiet reading typography.",
             SiteFontStyle::inter, SiteFontStyle::inter, SiteContentWidth::standard},
    ThemeRow{SiteTheme::collections, "Collections",
             "A broad publication with a latest story and shelves for each topic.",
             SiteFontStyle::system, SiteFontStyle::system, SiteContentWidth::standard},
    ThemeRow{SiteTheme::headline, "Headline",
             "A faithful editorial grid with a lead story, topic sections and compact reading lists.",
             SiteFontStyle::inter, SiteFontStyle::inter, SiteContentWidth::standard},
    ThemeRow{SiteTheme::issues, "Issues",
             "An editorial front page built around the latest issue and a clear archive.",
             SiteFontStyle::geometric, SiteFontStyle::monospaced, SiteContentWidth::standard},
    ThemeRow{SiteTheme::journal, "Journal",
             "A publication-led homepage with a latest story, issue archive and editorial sidebar.",
             SiteFontStyle::spaceGrotesk, SiteFontStyle::spaceMono, SiteContentWidth::standard},
    ThemeRow{SiteTheme::research, "Research",
             "A quiet, serif-led reading list for evidence, essays and long-form articles.",
             SiteFontStyle::serif, SiteFontStyle::serif, SiteContentWidth::compact},
};
// Only the value column is checked; a summary or font entered against the wrong theme still
// compiles.
static_assert(coversEveryCaseInOrder(themeRows));

// cssStack lists families for the browser to try from left to right, and webFontFamily is the
// request for the first of them. The two must agree, or the page loads a font that its stylesheet
// does not use.
struct FontRow {
    SiteFontStyle value;
    std::string_view name;
    std::string_view cssStack;
    std::string_view webFontFamily;  // empty: installed fonts only
};

// The stacks are raw strings because family names with spaces are written in double quotes. Each
// ends in a generic family, so text still gets a comparable face when no named font is available.
// The numbers after the colon are the weights to load: Merriweather has only 400 and 700, so the
// browser picks the nearest for anything else.
constexpr std::array fontRows{
    FontRow{SiteFontStyle::system, "System",
            R"(-apple-system,BlinkMacSystemFont,"SF Pro Text",system-ui,sans-serif)", ""},
    FontRow{SiteFontStyle::inter, "Inter",
            R"(Inter,-apple-system,BlinkMacSystemFont,"SF Pro Text",system-ui,sans-serif)",
            "inter:400,500,600,700,800"},
    FontRow{SiteFontStyle::dmSans, "DM Sans",
            R"("DM Sans",-apple-system,BlinkMacSystemFont,sans-serif)", "dm-sans:400,500,600,700"},
    FontRow{SiteFontStyle::manrope, "Manrope",
            R"(Manrope,-apple-system,BlinkMacSystemFont,sans-serif)", "manrope:400,500,600,700,800"},
    FontRow{SiteFontStyle::montserrat, "Montserrat",
            R"(Montserrat,-apple-system,BlinkMacSystemFont,sans-serif)", "montserrat:400,500,600,700"},
    FontRow{SiteFontStyle::openSans, "Open Sans",
            R"("Open Sans",-apple-system,BlinkMacSystemFont,sans-serif)", "open-sans:400,500,600,700"},
    FontRow{SiteFontStyle::poppins, "Poppins",
            R"(Poppins,-apple-system,BlinkMacSystemFont,sans-serif)", "poppins:400,500,600,700"},
    FontRow{SiteFontStyle::geometric, "Geometric",
            R"("Avenir Next",Avenir,-apple-system,BlinkMacSystemFont,sans-serif)", ""},
    FontRow{SiteFontStyle::serif, "Serif", R"("New York",Georgia,"Times New Roman",serif)", ""},
    FontRow{SiteFontStyle::lora, "Lora", R"(Lora,Georgia,"Times New Roman",serif)", "lora:400,500,600,700"},
    FontRow{SiteFontStyle::merriweather, "Merriweather",
            R"(Merriweather,Georgia,"Times New Roman",serif)", "merriweather:400,700"},
    FontRow{SiteFontStyle::playfairDisplay, "Playfair Display",
            R"("Playfair Display",Georgia,"Times New Roman",serif)", "playfair-display:400,600,700"},
    FontRow{SiteFontStyle::rounded, "Rounded",
            R"("SF Pro Rounded",ui-rounded,-apple-system,BlinkMacSystemFont,sans-serif)", ""},
    FontRow{SiteFontStyle::monospaced, "Monospaced", R"(SFMono-Regular,Menlo,Monaco,Consolas,monospace)", ""},
    FontRow{SiteFontStyle::ibmPlexMono, "IBM Plex Mono",
            R"("IBM Plex Mono",SFMono-Regular,Menlo,monospace)", "ibm-plex-mono:400,500,600,700"},
    FontRow{SiteFontStyle::spaceGrotesk, "Space Grotesk",
            R"("Space Grotesk","Avenir Next",Avenir,sans-serif)", "space-grotesk:400,500,600,700"},
    FontRow{SiteFontStyle::spaceMono, "Space Mono",
            R"("Space Mono",SFMono-Regular,Menlo,monospace)", "space-mono:400,700"},
};
static_assert(coversEveryCaseInOrder(fontRows));

// cssValue carries its unit, so 1180px can go into a stylesheet as it stands.
struct WidthRow {
    SiteContentWidth value;
    std::string_view name;
    std::string_view cssValue;
};

constexpr std::array widthRows{
    WidthRow{SiteContentWidth::compact, "Compact", "900px"},
    WidthRow{SiteContentWidth::standard, "Standard", "1180px"},
    WidthRow{SiteContentWidth::wide, "Wide", "1380px"},
};
static_assert(coversEveryCaseInOrder(widthRows));

// The five colour columns share a type and are filled by position, so two colours entered in the
// wrong order compile and show only in the rendered site.
struct PaletteRow {
    SitePalette value;
    std::string_view name;
    std::string_view summary;
    std::string_view paper, card, ink, muted, line;
};

// In each row the card is slightly lighter than the paper. Midnight is the one row with light ink
// on dark paper, #F4F5F7 on #17191D.
constexpr std::array paletteRows{
    PaletteRow{SitePalette::cloud, "Cloud", "Clean white and cool gray.",
               "#FAFAFA", "#FFFFFF", "#17191D", "#696D73", "#DEDEDE"},
    PaletteRow{SitePalette::paper, "Paper", "Warm paper and editorial ink.",
               "#F9F7F3", "#FFFDF8", "#171717", "#69645D", "#D8D3CA"},
    PaletteRow{SitePalette::archive, "Archive", "Quiet ivory for long-form reading.",
               "#FCFBF7", "#FFFFFF", "#20201E", "#696D73", "#D9D6CD"},
    PaletteRow{SitePalette::forest, "Forest", "Natural cream and deep green.",
               "#F7F8F3", "#FFFFFF", "#172019", "#657067", "#D6DDD5"},
    PaletteRow{SitePalette::midnight, "Midnight", "Dark slate with bright type.",
               "#17191D", "#22252B", "#F4F5F7", "#A9AFB8", "#383D46"},
};
static_assert(coversEveryCaseInOrder(paletteRows));

// A table with a single text column still gains the compile-time check and the shared rowFor
// lookup.
struct HeaderRow {
    SiteHeaderStyle value;
    std::string_view name;
};

constexpr std::array headerRows{
    HeaderRow{SiteHeaderStyle::simple, "Simple"},
    HeaderRow{SiteHeaderStyle::centered, "Centered"},
    HeaderRow{SiteHeaderStyle::floating, "Floating"},
};
static_assert(coversEveryCaseInOrder(headerRows));

struct SurfaceRow {
    SiteSurfaceStyle value;
    std::string_view name;
};

constexpr std::array surfaceRows{
    SurfaceRow{SiteSurfaceStyle::editorial, "Editorial"},
    SurfaceRow{SiteSurfaceStyle::soft, "Soft"},
    SurfaceRow{SiteSurfaceStyle::framed, "Framed"},
};
static_assert(coversEveryCaseInOrder(surfaceRows));

// cssRatio is width over height: an image 800 pixels wide is 500 high at 16/10, 800 at 1/1 and
// 1000 at 4/5.
struct ImageShapeRow {
    SiteImageShape value;
    std::string_view name;
    std::string_view cssRatio;
};

constexpr std::array imageShapeRows{
    ImageShapeRow{SiteImageShape::landscape, "Landscape", "16/10"},
    ImageShapeRow{SiteImageShape::square, "Square", "1/1"},
    ImageShapeRow{SiteImageShape::portrait, "Portrait", "4/5"},
};
static_assert(coversEveryCaseInOrder(imageShapeRows));

struct BrandRow {
    SiteBrandStyle value;
    std::string_view name;
};

// These are display texts, separate from the raw values: "Logo + Text" can be reworded without
// affecting stored sites, which hold logoAndText.
constexpr std::array brandRows{
    BrandRow{SiteBrandStyle::text, "Text"},
    BrandRow{SiteBrandStyle::logo, "Logo"},
    BrandRow{SiteBrandStyle::logoAndText, "Logo + Text"},
};
static_assert(coversEveryCaseInOrder(brandRows));

// heading and body are neighbours of the same type, so swapping them in a row compiles unnoticed.
struct PresetRow {
    SiteDesignPreset value;
    std::string_view name;
    std::string_view summary;
    SiteTheme theme;
    SitePalette palette;
    SiteFontStyle heading;
    SiteFontStyle body;
    SiteContentWidth width;
    SiteHeaderStyle header;
    SiteSurfaceStyle surface;
    SiteImageShape image;
    std::string_view accent;
};

// Preset and theme positions do not correspond: journal is preset 3 but theme 4. Fonts and width
// are spelt out in each row instead of being taken from the theme, which lets studio use
// collections at the wide setting although that theme defaults to standard.
constexpr std::array presetRows{
    PresetRow{SiteDesignPreset::publication, "Publication", "Clear, flexible and familiar.",
              SiteTheme::collections, SitePalette::cloud, SiteFontStyle::system, SiteFontStyle::system,
              SiteContentWidth::standard, SiteHeaderStyle::simple, SiteSurfaceStyle::editorial,
              SiteImageShape::landscape, "#1473E6"},
    PresetRow{SiteDesignPreset::alto, "Alto",
              "A static Loomwright interpretation of Ghost Alto's spacious article structure.",
              SiteTheme::alto, SitePalette::cloud, SiteFontStyle::inter, SiteFontStyle::inter,
              SiteContentWidth::standard, SiteHeaderStyle::simple, SiteSurfaceStyle::editorial,
              SiteImageShape::landscape, "#3A8FFF"},
    PresetRow{SiteDesignPreset::headline, "Headline",
              "A static Loomwright interpretation of Ghost Headline's editorial structure.",
              SiteTheme::headline, SitePalette::cloud, SiteFontStyle::inter, SiteFontStyle::inter,
              SiteContentWidth::standard, SiteHeaderStyle::simple, SiteSurfaceStyle::editorial,
              SiteImageShape::landscape, "#6E6E35"},
    PresetRow{SiteDesignPreset::journal, "Journal",
              "A static Loomwright interpretation of Ghost Journal's publication structure.",
              SiteTheme::journal, SitePalette::cloud, SiteFontStyle::spaceGrotesk, SiteFontStyle::spaceMono,
              SiteContentWidth::standard, SiteHeaderStyle::simple, SiteSurfaceStyle::editorial,
              SiteImageShape::landscape, "#1473E6"},
    PresetRow{SiteDesignPreset::editorial, "Editorial", "Warm, structured and magazine-led.",
              SiteTheme::issues, SitePalette::paper, SiteFontStyle::geometric, SiteFontStyle::serif,
              SiteContentWidth::standard, SiteHeaderStyle::centered, SiteSurfaceStyle::editorial,
              SiteImageShape::portrait, "#A23B3B"},
    PresetRow{SiteDesignPreset::longform, "Longform", "Quiet typography for deep reading.",
              SiteTheme::research, SitePalette::archive, SiteFontStyle::serif, SiteFontStyle::serif,
              SiteContentWidth::compact, SiteHeaderStyle::simple, SiteSurfaceStyle::editorial,
              SiteImageShape::landscape, "#76552D"},
    PresetRow{SiteDesignPreset::studio, "Studio", "Visual cards with a softer frame.",
              SiteTheme::collections, SitePalette::cloud, SiteFontStyle::rounded, SiteFontStyle::system,
              SiteContentWidth::wide, SiteHeaderStyle::floating, SiteSurfaceStyle::soft,
              SiteImageShape::square, "#6750A4"},
    PresetRow{SiteDesignPreset::night, "Night", "A dark canvas for vivid media.",
              SiteTheme::issues, SitePalette::midnight, SiteFontStyle::geometric, SiteFontStyle::system,
              SiteContentWidth::wide, SiteHeaderStyle::floating, SiteSurfaceStyle::soft,
              SiteImageShape::landscape, "#55B9FF"},
};
static_assert(coversEveryCaseInOrder(presetRows));

}  // namespace

// The name overloads differ only in enumeration type, and scoped enumerations do not convert to
// one another, so a call can reach only its own table.
std::string_view name(SiteTheme theme) { return rowFor(themeRows, theme).name; }
std::string_view summary(SiteTheme theme) { return rowFor(themeRows, theme).summary; }
// Depends on the theme alone; fonts chosen by a site or project theme are not consulted.
SiteFontStyle defaultHeadingFont(SiteTheme theme) { return rowFor(themeRows, theme).heading; }
SiteFontStyle defaultBodyFont(SiteTheme theme) { return rowFor(themeRows, theme).body; }
SiteContentWidth defaultWidth(SiteTheme theme) { return rowFor(themeRows, theme).width; }

std::string_view name(SiteFontStyle font) { return rowFor(fontRows, font).name; }
std::string_view cssStack(SiteFontStyle font) { return rowFor(fontRows, font).cssStack; }

std::optional<std::string_view> webFontFamily(SiteFontStyle font) {
    const auto family = rowFor(fontRows, font).webFontFamily;
    // An empty column becomes nullopt so that it cannot be taken for a family to request: serif
    // gives none, lora gives "lora:400,500,600,700".
    if (family.empty()) return std::nullopt;
    return family;
}

std::string_view name(SiteContentWidth width) { return rowFor(widthRows, width).name; }
std::string_view cssValue(SiteContentWidth width) { return rowFor(widthRows, width).cssValue; }

std::string_view name(SitePalette palette) { return rowFor(paletteRows, palette).name; }
std::string_view summary(SitePalette palette) { return rowFor(paletteRows, palette).summary; }

// Returns strings the caller owns, so editing the result leaves the built-in palette as it was.
SiteColors colors(SitePalette palette) {
    const auto& row = rowFor(paletteRows, palette);
    // The conversions are explicit because a string_view does not become a std::string implicitly.
    // Designated initialisers have to follow the order in which SiteColors declares its fields.
    return SiteColors{
        .paper = std::string(row.paper),
        .card = std::string(row.card),
        .ink = std::string(row.ink),
        .muted = std::string(row.muted),
        .line = std::string(row.line),
    };
}

std::string_view name(SiteHeaderStyle style) { return rowFor(headerRows, style).name; }
std::string_view name(SiteSurfaceStyle style) { return rowFor(surfaceRows, style).name; }

std::string_view name(SiteImageShape shape) { return rowFor(imageShapeRows, shape).name; }
std::string_view cssRatio(SiteImageShape shape) { return rowFor(imageShapeRows, shape).cssRatio; }

std::string_view name(SiteBrandStyle style) { return rowFor(brandRows, style).name; }

std::string_view name(SiteDesignPreset preset) { return rowFor(presetRows, preset).name; }
std::string_view summary(SiteDesignPreset preset) { return rowFor(presetRows, preset).summary; }

// Builds a fresh record and touches no site. The preset's name and summary are left out, as they
// describe the preset and not the design.
SiteDesignPresetSettings settings(SiteDesignPreset preset) {
    const auto& row = rowFor(presetRows, preset);
    // For night this gives issues, midnight, geometric headings over a system body, wide,
    // floating, soft, landscape and #55B9FF. Only the accent needs a string of its own; the other
    // eight are enumeration values.
    return SiteDesignPresetSettings{
        .theme = row.theme,
        .palette = row.palette,
        .heading = row.heading,
        .body = row.body,
        .width = row.width,
        .header = row.header,
        .surface = row.surface,
        .image = row.image,
        .accent = std::string(row.accent),
    };
}

}  // namespace loomwright
