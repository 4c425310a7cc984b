/*
 * Checks that a design package survives being written to a file and read back, and that files
 * which are too new, badly coloured, malformed or absent are refused with the right error. The
 * rejection tests share one path: fileTree saves a complete package through the store and parses
 * it as JSON, a row's edit changes the tree, and the result is written out for load to judge.
 * Since the starting file is valid, the edit alone accounts for the outcome.
 */
#include "core/design/SiteDesignPackageStore.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/support/AtomicFile.h"
#include "core/support/JSONCoding.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::TemporaryFolder;
using PackageError = SiteDesignPackageStore::PackageError;

// Fills the three optional parts, customColors, themeTextOverrides and customTheme, which
// plainPackage leaves unset. The values are chosen to strain the encoding: a slash in the name, an
// umlaut in the wording, braces in the template and raw bytes in the asset.
SiteDesignPackage fullPackage() {
    SiteDesignPackage package;
    package.name = "Harbour / Night";
    package.theme = SiteTheme::journal;
    package.palette = SitePalette::forest;
    package.customColors = SiteColors{"#fafaf7", "#FFFFFF", "#1B1B1B", "#6B6B6B", "#E2E2DC"};
    package.headingFont = SiteFontStyle::spaceGrotesk;
    package.bodyFont = SiteFontStyle::spaceMono;
    package.brandFont = SiteFontStyle::playfairDisplay;
    package.headingScale = 1.25;
    package.bodyFontSize = 17.5;
    package.brandStyle = SiteBrandStyle::logoAndText;
    package.contentWidth = SiteContentWidth::wide;
    package.headerStyle = SiteHeaderStyle::floating;
    package.surfaceStyle = SiteSurfaceStyle::soft;
    package.imageShape = SiteImageShape::portrait;
    package.accentColor = "#C0392B";
    package.themeTextOverrides = std::map<std::string, std::string>{{"journal.latest", "Neueste Beiträge"}};
    SiteCustomTheme theme;
    theme.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    theme.name = "Harbour";
    theme.baseTheme = SiteTheme::journal;
    theme.customCSS = ".hero { background: url(/assets/theme/grain.png); }";
    theme.textOverrides = {{"latest", "Neu"}};
    theme.templates = SiteThemeTemplates{"<header>{{site.title}}</header>", "", "", ""};
    // The length 6 is needed because the data holds a zero byte. Built from the literal alone, the
    // string would end after "\x89PNG" at 4 bytes.
    theme.assets = std::vector<SiteThemeAsset>{
        {*UUID::parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"), "grain.png", std::string("\x89PNG\0\xFF", 6)}};
    package.customTheme = theme;
    return package;
}

// Built from a site with no design settings beyond the accent, which has the form load insists on:
// a # and six hex digits.
SiteDesignPackage plainPackage() {
    LoomwrightSite site;
    site.accentColor = "#1473E6";
    return SiteDesignPackage("Plain", site);
}

// The package as a JSON tree, edited by a test and written back as a file.
nlohmann::json fileTree(const SiteDesignPackage& package) {
    // The parsed tree owns its data, so it stays usable after folder goes out of scope.
    TemporaryFolder folder;
    SiteDesignPackageStore::save(package, folder / "design.loomwright-theme");
    return nlohmann::json::parse(AtomicFile::read(folder / "design.loomwright-theme"));
}

TEST(SiteDesignPackageStoreTest, WrittenPackageReadsBackEqual) {
    TemporaryFolder folder;
    const auto file = folder / "night.loomwright-theme";
    // Both packages go to the same path, the longer one first, so the second save also has to
    // replace the earlier content completely.
    for (const auto& package : {fullPackage(), plainPackage()}) {
        SCOPED_TRACE(package.name);
        SiteDesignPackageStore::save(package, file);
        EXPECT_EQ(SiteDesignPackageStore::load(file), package);
    }

    SiteDesignPackageStore::save(fullPackage(), file);
    // Reading back through the store cannot reveal the spelling in the file, so the raw text is
    // searched for the spaced colon, the escaped slash and the key order.
    const std::string text = AtomicFile::read(file);
    EXPECT_NE(text.find("\"name\" : \"Harbour \\/ Night\""), std::string::npos);  // slashes escaped
    EXPECT_LT(text.find("\"accentColor\""), text.find("\"bodyFont\""));            // keys sorted

    const auto plain = fileTree(plainPackage());
    // Unset optional parts are left out of the file altogether; a key written as null would still
    // count as contained.
    EXPECT_FALSE(plain.contains("customColors"));
    EXPECT_FALSE(plain.contains("themeTextOverrides"));
    EXPECT_FALSE(plain.contains("customTheme"));
    // The package has 23 fields, and without the three optional ones 20 keys remain. Adding a
    // field that is always written means raising this number.
    EXPECT_EQ(plain.size(), 20u);
}

// Loading succeeds even when some assets are dropped for their names; the others keep their order.
// Colours also keep their letter case, so "#fafaf7" is not turned into capitals.
TEST(SiteDesignPackageStoreTest, ReadsAWrittenFixtureAndDropsUnsafeAssetNames) {
    const auto package = SiteDesignPackageStore::load(testing::fixturePath("design/harbour.loomwright-theme"));
    EXPECT_EQ(package.name, "Harbour Design");
    EXPECT_EQ(package.customColors->paper, "#fafaf7");
    EXPECT_EQ(package.themeTextOverrides->at("journal.readMore"), "Weiterlesen →");
    ASSERT_TRUE(package.customTheme);
    EXPECT_EQ(package.customTheme->customCSS, ".site-header { background: url(/assets/theme/grain.png); }\n");
    EXPECT_EQ(package.customTheme->accentColor, "#c0392b");
    // Stops the test before the loop and the front() call below would dereference a missing list.
    ASSERT_TRUE(package.customTheme->assets);
    std::vector<std::string> names;
    for (const auto& asset : *package.customTheme->assets) names.push_back(asset.filename);
    EXPECT_EQ(names, (std::vector<std::string>{"grain.png", "fonts.css"}));
    // Again an explicit length, 10 bytes, because a zero byte comes just before the last one.
    EXPECT_EQ(package.customTheme->assets->front().data, std::string("\x89PNG\r\n\x1a\n\0\xFF", 10));
}

// The format version is checked before the colours, so version 6 with the accent "red" reports the
// newer format. Only versions above the current 5 are refused; 1 and even -3 load. Colours must be
// a # and exactly six hex digits in either case, with nothing after them, not even a line feed.
// The accent is checked before the custom colours, and the accent inside the custom theme is not
// checked at all.
TEST(SiteDesignPackageStoreTest, RefusesNewerFormatsAndBadColours) {
    const struct {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and work only on
        // the tree they are given.
        void (*edit)(nlohmann::json&);
        // Empty when the edited file has to load without an error.
        std::optional<PackageError::Case> expected;
        const char* text;
    } rows[] = {
        {"newer format wins over bad colours",
         [](nlohmann::json& file) { file["formatVersion"] = 6; file["accentColor"] = "red"; },
         PackageError::Case::newerFormat, "This design was created by a newer version of Loomwright."},
        {"format 1 accepted", [](nlohmann::json& file) { file["formatVersion"] = 1; }, std::nullopt, ""},
        {"negative format accepted", [](nlohmann::json& file) { file["formatVersion"] = -3; }, std::nullopt, ""},
        {"lower-case accent accepted", [](nlohmann::json& file) { file["accentColor"] = "#c0ffee"; }, std::nullopt, ""},
        {"three digits", [](nlohmann::json& file) { file["accentColor"] = "#FFF"; },
         PackageError::Case::invalidColor, "The design contains an invalid color value: #FFF"},
        {"named colour", [](nlohmann::json& file) { file["accentColor"] = "teal"; },
         PackageError::Case::invalidColor, "The design contains an invalid color value: teal"},
        {"trailing space", [](nlohmann::json& file) { file["accentColor"] = "#112233 "; },
         PackageError::Case::invalidColor, "The design contains an invalid color value: #112233 "},
        {"trailing line feed", [](nlohmann::json& file) { file["accentColor"] = "#112233\n"; },
         PackageError::Case::invalidColor, "The design contains an invalid color value: #112233\n"},
        {"accent reported before paper",
         [](nlohmann::json& file) { file["accentColor"] = "#12345"; file["customColors"]["paper"] = "white"; },
         PackageError::Case::invalidColor, "The design contains an invalid color value: #12345"},
        {"custom colour checked", [](nlohmann::json& file) { file["customColors"]["line"] = "#GGGGGG"; },
         PackageError::Case::invalidColor, "The design contains an invalid color value: #GGGGGG"},
        {"custom theme's own accent not checked",
         [](nlohmann::json& file) { file["customTheme"]["accentColor"] = "blue"; }, std::nullopt, ""},
    };
    TemporaryFolder folder;
    const auto file = folder / "edited.loomwright-theme";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from a new tree for each row, because the edits change it in place.
        auto tree = fileTree(fullPackage());
        row.edit(tree);
        testing::writeFile(file, tree.dump(2));
        if (!row.expected) {
            EXPECT_NO_THROW(SiteDesignPackageStore::load(file));
            continue;
        }
        try {
            SiteDesignPackageStore::load(file);
            // Reached only if load returns normally. It records a failure without throwing, so the
            // remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const PackageError& error) {
            EXPECT_EQ(error.errorCase(), *row.expected);
            // The message is compared in full because it quotes the rejected value unchanged,
            // trailing space or line feed included.
            EXPECT_STREQ(error.what(), row.text);
        }
    }
}

// The edits leave valid JSON whose content does not fit a package: a key missing, an unknown theme
// name, a number given as text, or null for a required value. None of these falls back to a
// default.
TEST(SiteDesignPackageStoreTest, FilesThatAreNotPackagesFailToDecode) {
    const struct {
        const char* name;
        void (*edit)(nlohmann::json&);
    } rows[] = {
        {"missing required key", [](nlohmann::json& file) { file.erase("palette"); }},
        {"unknown theme", [](nlohmann::json& file) { file["theme"] = "brutalist"; }},
        {"wrong type", [](nlohmann::json& file) { file["bodyFontSize"] = "16"; }},
        {"null required", [](nlohmann::json& file) { file["name"] = nullptr; }},
    };
    TemporaryFolder folder;
    const auto file = folder / "broken.loomwright-theme";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto tree = fileTree(fullPackage());
        row.edit(tree);
        testing::writeFile(file, tree.dump(2));
        EXPECT_THROW(SiteDesignPackageStore::load(file), JSONDecodingError);
    }
    // Cut off inside a string, so this is not even JSON, yet it raises the same error type as a
    // wrong field. A file that does not exist raises FileSystemError instead, which lets a caller
    // tell the two apart.
    testing::writeFile(file, R"({"formatVersion": 5, "name": "cut)");
    EXPECT_THROW(SiteDesignPackageStore::load(file), JSONDecodingError);
    EXPECT_THROW(SiteDesignPackageStore::load(folder / "missing.loomwright-theme"), FileSystemError);
}

}  // namespace
}  // namespace loomwright
