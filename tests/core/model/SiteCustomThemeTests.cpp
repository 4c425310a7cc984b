/*
 * Checks custom themes: the table of replaceable wordings per base theme, the keys those wordings
 * are stored under, the test for empty templates, and the JSON form. Two builders feed the JSON
 * tests, one with only the required members and one with the optional members filled in as well.
 * The encoding tests fix the exact keys written and then read the document back. The failure test
 * damages a copy of the full document once per row and checks the reported error and its path.
 */
#include "core/model/SiteCustomTheme.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/model/SiteDesignJSON.h"

namespace loomwright {
namespace {

// Collects the top-level key names only, so a test can demand an exact set in which an extra key
// fails just as an absent one does.
std::set<std::string> keysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

// Leaves customCSS and textOverrides at their defaults. Both are still written, so this theme
// encodes to five keys although three members are set here.
SiteCustomTheme minimalTheme() {
    SiteCustomTheme theme;
    theme.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    theme.name = "Harbour";
    theme.baseTheme = SiteTheme::journal;
    return theme;
}

// Fills the optional members on top of the minimal theme. The key count and the round trip in
// FullyFilledThemeRoundTrips cover only what is set here, so a new optional member needs a value
// here and a higher count there.
SiteCustomTheme fullyFilledTheme() {
    auto theme = minimalTheme();
    theme.customCSS = ".site-header { border-bottom: 2px solid var(--accent); }\n";
    theme.textOverrides = {{"latest", "Neueste"}, {"readingTime", "Min. Lesezeit"}};
    theme.palette = SitePalette::forest;
    theme.customColors = SiteColors{"#101010", "#202020", "#F0F0F0", "#A0A0A0", "#404040"};
    theme.headingFont = SiteFontStyle::playfairDisplay;
    theme.bodyFont = SiteFontStyle::lora;
    theme.brandFont = SiteFontStyle::spaceGrotesk;
    theme.navigationFont = SiteFontStyle::dmSans;
    theme.footerFont = SiteFontStyle::ibmPlexMono;
    // The fractions used here, such as 1.25, 18.5 and 13.75, are exact in binary, so comparing
    // them for equality after the JSON round trip is sound.
    theme.headingScale = 1.25;
    theme.bodyFontSize = 18.5;
    theme.navigationFontSize = 15;
    theme.brandFontSize = 28;
    theme.footerFontSize = 13.75;
    theme.brandStyle = SiteBrandStyle::logoAndText;
    theme.contentWidth = SiteContentWidth::wide;
    theme.headerStyle = SiteHeaderStyle::centered;
    theme.surfaceStyle = SiteSurfaceStyle::framed;
    theme.imageShape = SiteImageShape::portrait;
    theme.accentColor = "#C0392B";
    theme.templates = SiteThemeTemplates{"<header>{{site}}</header>", "<li>{{title}}</li>", "<article/>", ""};
    // The second asset holds a zero byte and bytes that are not UTF-8. The explicit length of 10
    // is needed because a string built from the bare literal would end at the zero byte, after 8
    // bytes.
    theme.assets = std::vector<SiteThemeAsset>{
        {*UUID::parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"), "logo.svg", "<svg/>"},
        {*UUID::parse("6BA7B811-9DAD-11D1-80B4-00C04FD430C8"), "grain.png", std::string("\x89PNG\r\n\x1a\n\0\xFF", 10)},
    };
    return theme;
}

TEST(SiteCustomThemeTest, WordingTableSizes) {
    const struct {
        SiteTheme theme;
        std::size_t count;
    } rows[] = {
        {SiteTheme::alto, 1},   {SiteTheme::collections, 5}, {SiteTheme::headline, 3},
        {SiteTheme::issues, 5}, {SiteTheme::journal, 9},     {SiteTheme::research, 2},
    };
    std::size_t total = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.theme)));
        const auto fields = textFields(row.theme);
        EXPECT_EQ(fields.size(), row.count);
        total += fields.size();
        // The set is made anew for each theme: a key may appear under several themes but only once
        // within one, since insert reports false for a repeat.
        std::set<std::string_view> keys;
        for (const auto& field : fields) EXPECT_TRUE(keys.insert(field.key).second) << field.key;
    }
    // The rows add up as 1 + 5 + 3 + 5 + 9 + 2 = 25.
    EXPECT_EQ(total, 25u);
}

TEST(SiteCustomThemeTest, WordingRows) {
    EXPECT_EQ(textFields(SiteTheme::alto)[0], (SiteThemeTextField{"readingTime", "Reading time", "min read"}));
    EXPECT_EQ(textFields(SiteTheme::collections)[3], (SiteThemeTextField{"viewAll", "View-all link", "View all"}));
    EXPECT_EQ(textFields(SiteTheme::issues)[3],
              (SiteThemeTextField{"archiveEmpty", "Empty archive", "The archive will appear here."}));

    // The same key carries a different default in each theme that lists it.
    EXPECT_EQ(textFields(SiteTheme::collections)[0].defaultValue, "Publication");
    EXPECT_EQ(textFields(SiteTheme::issues)[0].defaultValue, "Independent publication");
    EXPECT_EQ(textFields(SiteTheme::research)[0],
              (SiteThemeTextField{"publication", "Introduction label", "Insights and evidence"}));

    // Positions matter here: "issue" and "issues" sit side by side at 6 and 7, and "readingTime"
    // closes the nine entries at 8.
    const auto journal = textFields(SiteTheme::journal);
    EXPECT_EQ(journal.front(), (SiteThemeTextField{"latest", "Latest label", "Latest"}));
    EXPECT_EQ(journal[6], (SiteThemeTextField{"issue", "One issue", "issue"}));
    EXPECT_EQ(journal[7], (SiteThemeTextField{"issues", "Multiple issues", "issues"}));
    EXPECT_EQ(journal.back().key, "readingTime");
}

TEST(SiteCustomThemeTest, TextStorageKey) {
    const struct {
        SiteTheme theme;
        std::string_view key, expected;
    } rows[] = {
        {SiteTheme::journal, "latest", "journal.latest"},
        {SiteTheme::research, "publication", "research.publication"},
        {SiteTheme::collections, "notListedAnywhere", "collections.notListedAnywhere"},  // not checked
        {SiteTheme::alto, "", "alto."},
    };
    // The key is the theme's raw value, a dot and the given key. Nothing is looked up in the
    // wording table, so an unlisted key passes through and an empty one leaves "alto." with its
    // dot.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.expected));
        EXPECT_EQ(textStorageKey(row.theme, row.key), row.expected);
    }
}

TEST(SiteCustomThemeTest, TemplatesAreEmptyWhenOnlyWhiteSpaceRemains) {
    const struct {
        SiteThemeTemplates templates;
        bool isEmpty;
        const char* why;
    } rows[] = {
        {{}, true, "all four empty"},
        {{"  ", "\t\n", "\r\n \v\f", " \n "}, true, "ASCII spaces, tabs and line breaks"},
        {{"\u00A0", "\u2028\u2029", "\u3000\u2003", "\u0085\u202F\u205F\u1680"}, true, "Unicode white space"},
        {{"  ", "\n", " x ", ""}, false, "a visible character in one template"},
        {{"", "", "", "\u00A0<footer/>\u00A0"}, false, "visible footer between no-break spaces"},
        {{"\u200B", "", "", ""}, false, "zero-width space is not white space"},
        {{"\xC0\xA0", "", "", ""}, false, "an overlong encoding of a space is not a space"},
        {{"\xA0", "", "", ""}, false, "a stray continuation byte"},
    };
    // All four templates must be blank for the result to be true; one visible character in any of
    // them makes it false. Malformed UTF-8 counts as content: the bytes C0 A0 would decode to
    // 0x20, a space, in a lenient decoder, and must not be taken for one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.templates.isEmpty(), row.isEmpty);
    }
}

TEST(SiteCustomThemeTest, ThemeWithOnlyRequiredFieldsWritesExactlyThoseFive) {
    const auto theme = minimalTheme();
    const auto json = encodeJSON(theme);
    // The comparison with a whole set shows that the unset optional members leave no key behind,
    // not even one holding null.
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"id", "name", "baseTheme", "customCSS", "textOverrides"}));
    EXPECT_EQ(json["baseTheme"], "journal");
    EXPECT_EQ(json["customCSS"], "");
    EXPECT_TRUE(json["textOverrides"].is_object());
    EXPECT_TRUE(json["textOverrides"].empty());

    // Reading is more lenient than writing: a null optional member counts as unset, and an unknown
    // key is skipped.
    const auto read = decodeJSON<SiteCustomTheme>(parseJSON(R"({
        "id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "name": "Harbour", "baseTheme": "journal",
        "customCSS": "", "textOverrides": {}, "palette": null, "unknownKey": [1, 2]
    })"));
    EXPECT_EQ(read, theme);
    // Writing the theme again drops both the null palette and the unknown key, so neither survives
    // a read and a save.
    EXPECT_EQ(encodeJSON(read), json);
}

TEST(SiteCustomThemeTest, AssetsAreWrittenWithUpperCaseIdentifierAndBase64Bytes) {
    // The identifier is given in lower case and must come out in upper case. The data is the four
    // bytes 00 FF 68 69, again with an explicit length because it begins with a zero byte. The
    // first three encode to "AP9o" and the last to "aQ==".
    const SiteThemeAsset asset{*UUID::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8"), "font.woff2",
                               std::string("\0\xFFhi", 4)};
    EXPECT_EQ(encodeJSON(asset), nlohmann::json::parse(R"({
        "id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "filename": "font.woff2", "data": "AP9oaQ=="
    })"));
    EXPECT_EQ(decodeJSON<SiteThemeAsset>(encodeJSON(asset)), asset);
}

TEST(SiteCustomThemeTest, FullyFilledThemeRoundTrips) {
    const auto theme = fullyFilledTheme();
    const auto json = encodeJSON(theme);
    // Five required keys plus the twenty optional ones filled in by the builder.
    EXPECT_EQ(json.size(), 25u);
    EXPECT_EQ(json["headingFont"], "playfairDisplay");
    EXPECT_EQ(json["brandStyle"], "logoAndText");
    // An empty template inside a set of templates is kept as an empty string, not left out.
    EXPECT_EQ(json["templates"]["footer"], "");
    // Going through dump and parseJSON tests the text form as well. The raw asset bytes could not
    // stand in JSON text, which must be UTF-8; Base64 carries them.
    EXPECT_EQ(decodeJSON<SiteCustomTheme>(parseJSON(json.dump())), theme);
}

TEST(SiteCustomThemeTest, DecodingFailuresNameTheOffendingKey) {
    // The full theme is needed because rows reach into assets, templates and customColors, keys
    // that the minimal theme does not write.
    const auto valid = encodeJSON(fullyFilledTheme());
    const struct {
        const char* why;
        std::string pointer;  // JSON pointer of the value to change
        nlohmann::json replacement;  // a discarded value removes the key
        JSONDecodingErrorCase errorCase;
        std::string_view path;
    } rows[] = {
        {"capitalised theme word", "/baseTheme", "Alto", JSONDecodingErrorCase::unknownCase, "baseTheme"},
        {"font display name", "/headingFont", "Inter", JSONDecodingErrorCase::unknownCase, "headingFont"},
        {"bad Base64", "/assets/0/data", "not base64!", JSONDecodingErrorCase::invalidBase64,
         "assets[0].data"},
        {"bad UUID", "/assets/1/id", "logo", JSONDecodingErrorCase::invalidUUID, "assets[1].id"},
        {"missing required", "/customCSS", nlohmann::json(nlohmann::json::value_t::discarded),
         JSONDecodingErrorCase::missingValue, "customCSS"},
        {"null required", "/textOverrides", nullptr, JSONDecodingErrorCase::nullValue, "textOverrides"},
        {"template missing", "/templates/footer", nlohmann::json(nlohmann::json::value_t::discarded),
         JSONDecodingErrorCase::missingValue, "templates.footer"},
        {"colour as number", "/customColors/ink", 0, JSONDecodingErrorCase::wrongType,
         "customColors.ink"},
        {"size as text", "/bodyFontSize", "18px", JSONDecodingErrorCase::wrongType, "bodyFontSize"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Each row damages its own copy, so exactly one value is wrong and the reported path can
        // belong to that change alone.
        auto document = valid;
        const nlohmann::json::json_pointer pointer(row.pointer);
        // A discarded value marks removal. A key is erased through its parent object: for
        // "/templates/footer" the parent is "/templates" and the last part is "footer". Any other
        // replacement, null included, is assigned in place.
        if (row.replacement.is_discarded())
            document.at(pointer.parent_pointer()).erase(pointer.back());
        else
            document.at(pointer) = row.replacement;
        try {
            decodeJSON<SiteCustomTheme>(document);
            // A non-fatal failure lets the remaining rows run.
            ADD_FAILURE() << "the theme was read";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), row.errorCase);
            // The error path has its own notation: the pointer "/assets/0/data" is reported as
            // "assets[0].data", with the index in brackets and dots between the names.
            EXPECT_EQ(error.path(), row.path);
        }
    }
}

}  // namespace
}  // namespace loomwright
