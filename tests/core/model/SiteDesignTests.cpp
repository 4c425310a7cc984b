/*
 * Checks the fixed tables behind a site's design: raw values, display names, fonts, widths,
 * ratios, palettes and presets, followed by their JSON form. A shared template walks each
 * enumeration through rawValue and fromRaw, and further tests pin chosen rows of the lookup tables
 * to exact texts and values. Some tests loop over allCases so that a rule is checked for each
 * case, which means a newly added case is held to that rule as well.
 */
#include "core/model/SiteDesign.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "core/model/SiteDesignJSON.h"

namespace loomwright {
namespace {

// Every case's raw value parses back to the case, and no two cases share a raw value.
template <typename Enumeration>
void expectRawValuesRoundTrip() {
    // Going there and back also proves uniqueness: if two cases had the same raw value, fromRaw
    // could return only one of them, and the comparison would fail for the other.
    for (const auto value : allCases<Enumeration>()) {
        const auto raw = rawValue(value);
        // Names the case in any failure message, since the loop gives no other hint of which value
        // was at fault.
        SCOPED_TRACE(std::string(raw));
        EXPECT_FALSE(raw.empty());
        EXPECT_EQ(fromRaw<Enumeration>(raw), value);
    }
}

TEST(SiteDesignTest, RawValuesAreTheCaseNamesAndRoundTrip) {
    expectRawValuesRoundTrip<SiteTheme>();
    expectRawValuesRoundTrip<SiteFontStyle>();
    expectRawValuesRoundTrip<SiteContentWidth>();
    expectRawValuesRoundTrip<SitePalette>();
    expectRawValuesRoundTrip<SiteHeaderStyle>();
    expectRawValuesRoundTrip<SiteSurfaceStyle>();
    expectRawValuesRoundTrip<SiteImageShape>();
    expectRawValuesRoundTrip<SiteBrandStyle>();
    expectRawValuesRoundTrip<SiteDesignPreset>();

    // The round trip would accept any consistent spelling, so these lines pin the words
    // themselves, capitals included. Changing one would make documents already stored with it
    // unreadable.
    EXPECT_EQ(rawValue(SiteFontStyle::playfairDisplay), "playfairDisplay");
    EXPECT_EQ(rawValue(SiteFontStyle::ibmPlexMono), "ibmPlexMono");
    EXPECT_EQ(rawValue(SiteBrandStyle::logoAndText), "logoAndText");
}

TEST(SiteDesignTest, ParsingMatchesTheWholeRawValueExactly) {
    EXPECT_EQ(fromRaw<SiteTheme>("alto"), SiteTheme::alto);
    // The near misses cover capitals, surrounding spaces, the empty text and a longer word that
    // starts with a valid one, so neither trimming, folding case nor matching a prefix would pass.
    const std::string_view notThemes[] = {"Alto", "ALTO", " alto", "alto ", "", "altos", "Collections"};
    for (const auto text : notThemes) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(fromRaw<SiteTheme>(text), std::nullopt);
    }
    EXPECT_EQ(fromRaw<SiteBrandStyle>("logoandtext"), std::nullopt);
    EXPECT_EQ(fromRaw<SiteFontStyle>("PlayfairDisplay"), std::nullopt);
    // Preset and theme words overlap but are separate vocabularies.
    EXPECT_EQ(fromRaw<SiteTheme>("publication"), std::nullopt);
    EXPECT_EQ(fromRaw<SiteDesignPreset>("collections"), std::nullopt);
}

TEST(SiteDesignTest, AllCasesFollowTheTableOrder) {
    const auto fonts = allCases<SiteFontStyle>();
    // This has to be the fatal form of the check: indexing at 11 and calling back() below rely on
    // the size.
    ASSERT_EQ(fonts.size(), 17u);
    EXPECT_EQ(fonts.front(), SiteFontStyle::system);
    EXPECT_EQ(fonts[11], SiteFontStyle::playfairDisplay);
    EXPECT_EQ(fonts.back(), SiteFontStyle::spaceMono);

    const auto themes = allCases<SiteTheme>();
    ASSERT_EQ(themes.size(), 6u);
    EXPECT_EQ(themes.front(), SiteTheme::alto);
    EXPECT_EQ(themes.back(), SiteTheme::research);

    // These counts must change together with the enumerations.
    EXPECT_EQ(allCases<SitePalette>().size(), 5u);
    EXPECT_EQ(allCases<SiteDesignPreset>().size(), 8u);
    EXPECT_EQ(allCases<SiteDesignPreset>().back(), SiteDesignPreset::night);
}

TEST(SiteDesignTest, ThemeTable) {
    const struct {
        SiteTheme theme;
        std::string_view name;
        SiteFontStyle heading, body;
    } rows[] = {
        {SiteTheme::alto, "Alto", SiteFontStyle::inter, SiteFontStyle::inter},
        {SiteTheme::collections, "Collections", SiteFontStyle::system, SiteFontStyle::system},
        {SiteTheme::issues, "Issues", SiteFontStyle::geometric, SiteFontStyle::monospaced},  // not a serif
        {SiteTheme::journal, "Journal", SiteFontStyle::spaceGrotesk, SiteFontStyle::spaceMono},
        {SiteTheme::research, "Research", SiteFontStyle::serif, SiteFontStyle::serif},
    };
    // Heading and body fonts are looked up separately because a theme may pair two different ones,
    // as issues and journal do.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(name(row.theme), row.name);
        EXPECT_EQ(defaultHeadingFont(row.theme), row.heading);
        EXPECT_EQ(defaultBodyFont(row.theme), row.body);
    }
    EXPECT_EQ(summary(SiteTheme::research),
              "A quiet, serif-led reading list for evidence, essays and long-form articles.");
    EXPECT_EQ(summary(SiteTheme::journal),
              "A publication-led homepage with a latest story, issue archive and editorial sidebar.");
}

TEST(SiteDesignTest, OnlyResearchDefaultsToTheCompactWidth) {
    for (const auto theme : allCases<SiteTheme>()) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        // The expected width is worked out from the theme, so the loop also proves that no other
        // theme is compact.
        const auto expected = theme == SiteTheme::research ? SiteContentWidth::compact : SiteContentWidth::standard;
        EXPECT_EQ(defaultWidth(theme), expected);
    }
}

TEST(SiteDesignTest, FontTable) {
    const struct {
        SiteFontStyle font;
        std::string_view name, cssStack, webFontFamily;
    } rows[] = {
        {SiteFontStyle::system, "System", R"(-apple-system,BlinkMacSystemFont,"SF Pro Text",system-ui,sans-serif)", ""},
        {SiteFontStyle::inter, "Inter", R"(Inter,-apple-system,BlinkMacSystemFont,"SF Pro Text",system-ui,sans-serif)",
         "inter:400,500,600,700,800"},
        {SiteFontStyle::playfairDisplay, "Playfair Display", R"("Playfair Display",Georgia,"Times New Roman",serif)",
         "playfair-display:400,600,700"},
        {SiteFontStyle::monospaced, "Monospaced", "SFMono-Regular,Menlo,Monaco,Consolas,monospace", ""},
        {SiteFontStyle::ibmPlexMono, "IBM Plex Mono", R"("IBM Plex Mono",SFMono-Regular,Menlo,monospace)",
         "ibm-plex-mono:400,500,600,700"},
        {SiteFontStyle::spaceMono, "Space Mono", R"("Space Mono",SFMono-Regular,Menlo,monospace)", "space-mono:400,700"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(name(row.font), row.name);
        EXPECT_EQ(cssStack(row.font), row.cssStack);
        // An empty text in the table stands for a font without a web family. The function must
        // then return nullopt, not an empty string, which callers could not tell from a present
        // value by has_value alone.
        if (row.webFontFamily.empty())
            EXPECT_EQ(webFontFamily(row.font), std::nullopt);
        else
            EXPECT_EQ(webFontFamily(row.font), row.webFontFamily);
    }
}

TEST(SiteDesignTest, OnlyInstalledFontStylesHaveNoWebFont) {
    // This list and the count of 12 below have to agree with the enumeration: 5 installed styles
    // and 12 web fonts make up the 17 cases checked in AllCasesFollowTheTableOrder.
    const SiteFontStyle installedOnly[] = {SiteFontStyle::system, SiteFontStyle::geometric, SiteFontStyle::serif,
                                           SiteFontStyle::rounded, SiteFontStyle::monospaced};
    int webFonts = 0;
    for (const auto font : allCases<SiteFontStyle>()) {
        SCOPED_TRACE(std::string(rawValue(font)));
        // Reaching the end of the array means the font was not found, so the style is expected to
        // have a web font.
        const bool installed = std::ranges::find(installedOnly, font) != std::end(installedOnly);
        const auto family = webFontFamily(font);
        // Comparing the two flags checks both directions: an installed style with a family fails,
        // and so does any other style without one.
        EXPECT_EQ(family.has_value(), !installed);
        // Keeps the count to real families and stops the checks below from reading an empty
        // optional.
        if (!family) continue;
        ++webFonts;
        EXPECT_FALSE(family->empty());
        // The colon parts the family from its weights, as in "space-mono:400,700". Only its
        // presence is checked here; FontTable pins whole values for some of the fonts.
        EXPECT_NE(family->find(':'), std::string_view::npos);
    }
    EXPECT_EQ(webFonts, 12);
}

TEST(SiteDesignTest, WidthShapeAndBrandTables) {
    EXPECT_EQ(name(SiteContentWidth::compact), "Compact");
    EXPECT_EQ(cssValue(SiteContentWidth::compact), "900px");
    EXPECT_EQ(cssValue(SiteContentWidth::standard), "1180px");
    EXPECT_EQ(cssValue(SiteContentWidth::wide), "1380px");

    EXPECT_EQ(name(SiteImageShape::portrait), "Portrait");
    // Ratios are width over height, written as CSS takes them: 16/10 is wider than tall, and 4/5
    // is taller than wide.
    EXPECT_EQ(cssRatio(SiteImageShape::landscape), "16/10");
    EXPECT_EQ(cssRatio(SiteImageShape::square), "1/1");
    EXPECT_EQ(cssRatio(SiteImageShape::portrait), "4/5");

    EXPECT_EQ(name(SiteHeaderStyle::floating), "Floating");
    EXPECT_EQ(name(SiteSurfaceStyle::framed), "Framed");

    EXPECT_EQ(name(SiteBrandStyle::text), "Text");
    EXPECT_EQ(name(SiteBrandStyle::logo), "Logo");
    EXPECT_EQ(name(SiteBrandStyle::logoAndText), "Logo + Text");
}

TEST(SiteDesignTest, PaletteTable) {
    // A dark palette uses the same five roles as the light ones.
    EXPECT_EQ(colors(SitePalette::midnight), (SiteColors{"#17191D", "#22252B", "#F4F5F7", "#A9AFB8", "#383D46"}));
    EXPECT_EQ(colors(SitePalette::cloud), (SiteColors{"#FAFAFA", "#FFFFFF", "#17191D", "#696D73", "#DEDEDE"}));
    EXPECT_EQ(colors(SitePalette::paper).card, "#FFFDF8");
    EXPECT_EQ(name(SitePalette::midnight), "Midnight");
    EXPECT_EQ(summary(SitePalette::archive), "Quiet ivory for long-form reading.");
}

TEST(SiteDesignTest, PresetTable) {
    EXPECT_EQ(name(SiteDesignPreset::longform), "Longform");
    EXPECT_EQ(summary(SiteDesignPreset::alto),
              "A static Loomwright interpretation of Ghost Alto's spacious article structure.");

    // Naming the members keeps the values readable, and the comparison covers the whole record, so
    // one changed setting in the preset is enough to fail.
    const SiteDesignPresetSettings editorial{
        .theme = SiteTheme::issues,
        .palette = SitePalette::paper,
        .heading = SiteFontStyle::geometric,
        .body = SiteFontStyle::serif,
        .width = SiteContentWidth::standard,
        .header = SiteHeaderStyle::centered,
        .surface = SiteSurfaceStyle::editorial,
        .image = SiteImageShape::portrait,
        .accent = "#A23B3B",
    };
    EXPECT_EQ(settings(SiteDesignPreset::editorial), editorial);

    // The theme is the same as for editorial while the other settings shown mostly differ: a
    // preset chooses a combination and is not tied to a theme of its own.
    const SiteDesignPresetSettings night{
        .theme = SiteTheme::issues,
        .palette = SitePalette::midnight,
        .heading = SiteFontStyle::geometric,
        .body = SiteFontStyle::system,
        .width = SiteContentWidth::wide,
        .header = SiteHeaderStyle::floating,
        .surface = SiteSurfaceStyle::soft,
        .image = SiteImageShape::landscape,
        .accent = "#55B9FF",
    };
    EXPECT_EQ(settings(SiteDesignPreset::night), night);

    // Single members are enough here to tell these presets apart from their neighbours without
    // repeating whole records.
    EXPECT_EQ(settings(SiteDesignPreset::publication).theme, SiteTheme::collections);
    EXPECT_EQ(settings(SiteDesignPreset::journal).body, SiteFontStyle::spaceMono);
    EXPECT_EQ(settings(SiteDesignPreset::studio).image, SiteImageShape::square);
}

TEST(SiteDesignTest, OnlyStudioAndNightPresetsFloatSoftAndWide) {
    for (const auto preset : allCases<SiteDesignPreset>()) {
        SCOPED_TRACE(std::string(rawValue(preset)));
        // The three traits go together: studio and night have all of them, and every other preset
        // has none. A preset with only one of the traits fails, whichever it is.
        const bool expected = preset == SiteDesignPreset::studio || preset == SiteDesignPreset::night;
        const auto values = settings(preset);
        EXPECT_EQ(values.header == SiteHeaderStyle::floating, expected);
        EXPECT_EQ(values.surface == SiteSurfaceStyle::soft, expected);
        EXPECT_EQ(values.width == SiteContentWidth::wide, expected);
    }
}

TEST(SiteDesignTest, ColorsJSONHasExactlyTheFiveRoles) {
    const auto midnight = colors(SitePalette::midnight);
    const auto json = encodeJSON(midnight);
    // Objects compare by key and value, so the order of keys in the text does not matter, but an
    // extra or absent key does.
    EXPECT_EQ(json, nlohmann::json::parse(
                        R"({"paper":"#17191D","card":"#22252B","ink":"#F4F5F7","muted":"#A9AFB8","line":"#383D46"})"));
    EXPECT_EQ(decodeJSON<SiteColors>(json), midnight);

    // Colour texts are not checked here.
    const auto odd = decodeJSON<SiteColors>(
        nlohmann::json::parse(R"({"paper":"white","card":"","ink":"#000","muted":"x","line":"y","extra":1})"));
    EXPECT_EQ(odd.paper, "white");

    // Removing one key from a valid document leaves a single possible cause for the error.
    auto missing = json;
    missing.erase("line");
    try {
        decodeJSON<SiteColors>(missing);
        // Reached only if decoding did not throw. FAIL leaves the test at once, which is fine here
        // because nothing follows the handler.
        FAIL() << "a colour set without line was read";
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.errorCase(), JSONDecodingError::Case::missingValue);
        EXPECT_EQ(error.path(), "line");
    }
}

TEST(SiteDesignTest, EnumerationsAreWrittenAsTheirRawValues) {
    EXPECT_EQ(encodeJSON(SiteFontStyle::playfairDisplay), "playfairDisplay");
    // Wrapping the word in a json value passes it as a JSON string; parsing it as a document would
    // need quotation marks inside the text.
    EXPECT_EQ(decodeJSON<SiteBrandStyle>(nlohmann::json("logoAndText")), SiteBrandStyle::logoAndText);
    // A word outside the vocabulary throws when decoded, where fromRaw would return nullopt.
    EXPECT_THROW(decodeJSON<SiteTheme>(nlohmann::json("Alto")), JSONDecodingError);
}

}  // namespace
}  // namespace loomwright
