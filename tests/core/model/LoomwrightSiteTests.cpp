/*
 * Checks how a site record moves between JSON and memory: decoding from a parsed tree or straight
 * from text, encoding to a tree or to text, and the exact form of the written bytes. Several tests
 * start from one shared fixture document and change a copy of it. Round trips compare records and
 * bytes, since equal records alone would not show that the output is stable. The failure tests
 * damage one place at a time and expect a single error type whose case and path point to that
 * place.
 */
#include "core/model/LoomwrightSite.h"

#include <gtest/gtest.h>

#include "core/model/ModelJSON.h"
#include "core/support/JSONWriter.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

// Loads and parses the fixture again on each call, so a caller may mutate its document without
// touching another test's.
nlohmann::json fullSiteDocument() {
    return parseJSON(testing::readFile(testing::fixturePath("model/full-site.json")));
}

// Takes the route through a JSON tree and JSONWriter. The round-trip test holds encodeJSONText,
// which skips the tree, to the same bytes.
std::string bytesOf(const LoomwrightSite& site) {
    return JSONWriter::write(encodeJSON(site));
}

// Sets no optional field, so its encoding shows the required keys alone. Each call gives a site
// with a new id, so two results are not equal.
LoomwrightSite minimalSite() {
    LoomwrightSite site;
    site.title = "Minimal";
    site.locale = "en_US";
    site.accentColor = "#1473E6";
    return site;
}

TEST(LoomwrightSiteJSON, declaresEveryFieldOnce) {
    // The counts are read from the tuple types at compile time. Adding or removing an entry in
    // either fields table means changing its number here as well.
    EXPECT_EQ(std::tuple_size_v<decltype(JSONFields<LoomwrightSite>::fields)>, 54u);
    EXPECT_EQ(std::tuple_size_v<decltype(JSONFields<SiteEntry>::fields)>, 30u);
}

TEST(LoomwrightSiteJSON, fullSiteSurvivesDecodeEncodeDecode) {
    const auto site = decodeJSON<LoomwrightSite>(fullSiteDocument());

    const auto bytes = bytesOf(site);
    const auto again = decodeJSON<LoomwrightSite>(parseJSON(bytes));
    EXPECT_EQ(again, site);
    // Equal records could still be written differently, so the bytes of the decoded copy are
    // compared too.
    EXPECT_EQ(bytesOf(again), bytes);
    EXPECT_EQ(bytesOf(site), bytes);
    // Streamed straight between text and records, without a tree: the same site and bytes.
    EXPECT_EQ(decodeJSON<LoomwrightSite>(testing::readFile(testing::fixturePath("model/full-site.json"))), site);
    EXPECT_EQ(decodeJSON<LoomwrightSite>(bytes), site);
    EXPECT_EQ(encodeJSONText(site), bytes);

    // Spot checks that the fixture really filled nested records.
    ASSERT_TRUE(site.customThemes.has_value());
    // ASSERT ends the test when the optional is empty. The next line dereferences it, which would
    // be undefined behaviour without this stop.
    ASSERT_TRUE((*site.customThemes)[0].assets.has_value());
    // The expected value is the decoded content. In the document this field is Base64, which is
    // why the "@@@" row further down fails with invalidBase64.
    EXPECT_EQ((*(*site.customThemes)[0].assets)[0].data, "<svg></svg>");
    EXPECT_EQ(site.id.uuidString(), "6F1C2A9E-3B4D-4C5E-8F70-1A2B3C4D5E6F");
    EXPECT_EQ(site.entries[0].updatedAt, "2025-03-02T09:00:00.125Z");  // entry times stay text
    EXPECT_EQ(site.importReport->source, SiteImportSource::wordpress);
    // A count without a value in a nested record stays absent and does not turn into 0.
    EXPECT_FALSE(site.analytics[1].opens.has_value());
}

TEST(LoomwrightSiteJSON, writesTheProjectFileForm) {
    const auto site = decodeJSON<LoomwrightSite>(fullSiteDocument());
    const auto bytes = bytesOf(site);

    // The newline and two spaces pin the indentation of a top-level key, and the spaces on both
    // sides of the colon belong to the expected form.
    EXPECT_NE(bytes.find("\n  \"accentColor\" : \"#1473E6\",\n"), std::string::npos);
    EXPECT_NE(bytes.find("\"id\" : \"6F1C2A9E-3B4D-4C5E-8F70-1A2B3C4D5E6F\""), std::string::npos);
    EXPECT_NE(bytes.find("\"logoURL\" : \"/assets/site-logo.png\""), std::string::npos);  // slashes unescaped
    EXPECT_NE(bytes.find("\"createdAt\" : \"2025-01-05T12:00:00Z\""), std::string::npos);
    // The size is a floating-point setting, yet a whole value must print as 18 and not 18.0. The
    // comma in the pattern rules out a longer number.
    EXPECT_NE(bytes.find("\"bodyFontSize\" : 18,"), std::string::npos);
    EXPECT_LT(bytes.find("\"accentColor\""), bytes.find("\"activeCustomThemeID\""));  // sorted keys
    // Absent optionals are left out instead of being written as null. The search covers the whole
    // text, so no string in the fixture may contain these letters either.
    EXPECT_EQ(bytes.find("null"), std::string::npos);
}

TEST(LoomwrightSiteJSON, writesOnlyRequiredKeysWhenOptionalsAreAbsent) {
    const auto document = encodeJSON(minimalSite());
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.items()) keys.push_back(key);
    const std::vector<std::string> required = {
        "accentColor", "analytics", "authors", "baseURL", "cloudflare", "description",
        "entries", "id", "locale", "navigation", "schemaVersion", "secondaryNavigation",
        "source", "tags", "timezone", "title"};
    // The comparison depends on order, so it pins both the set of required keys and their
    // alphabetical sequence. A required list is written even when empty, as tags is here.
    EXPECT_EQ(keys, required);
}

TEST(LoomwrightSiteJSON, readsAbsentAndNullOptionalsAsAbsentAndIgnoresUnknownKeys) {
    auto document = fullSiteDocument();
    document["theme"] = nullptr;
    document.erase("palette");
    document["fieldOfANewerVersion"] = {{"x", 1}};
    document["entries"][0]["unknownEntryKey"] = true;

    const auto site = decodeJSON<LoomwrightSite>(document);
    EXPECT_FALSE(site.theme.has_value());
    EXPECT_FALSE(site.palette.has_value());
    // Unknown keys are dropped while decoding and not carried along, so writing the site again
    // loses them, at the top level as well as inside an entry.
    EXPECT_EQ(bytesOf(site).find("fieldOfANewerVersion"), std::string::npos);
    EXPECT_EQ(bytesOf(site).find("unknownEntryKey"), std::string::npos);
}

TEST(LoomwrightSiteJSON, equalityCoversIdentityAndAbsentVersusEmpty) {
    const auto site = decodeJSON<LoomwrightSite>(fullSiteDocument());
    auto otherID = site;
    otherID.id = UUID::random();
    EXPECT_NE(otherID, site);

    // Absent and empty topics resolve differently, so two sites that differ only in this must not
    // compare equal.
    auto noTopics = site;
    noTopics.topics.reset();
    auto emptyTopics = site;
    emptyTopics.topics = std::vector<SiteTag>{};
    EXPECT_NE(noTopics, emptyTopics);
}

TEST(LoomwrightSite, startsWithSchemaSixteenAFreshIdentityAndNoOptionals) {
    const LoomwrightSite first;
    const LoomwrightSite second;
    EXPECT_EQ(first.schemaVersion, 16);
    EXPECT_NE(first.id, second.id);
    // The chain tests presence, not content: an optional that held an empty list would count as
    // set and fail.
    EXPECT_FALSE(first.theme || first.topics || first.languages || first.discovery || first.customThemes);
}

// Every bad input fails as one error that names where it went wrong.
TEST(LoomwrightSiteJSON, rejectsBadInputNamingTheKeyPath) {
    using Case = JSONDecodingError::Case;
    using Mutation = void (*)(nlohmann::json&);
    // Each row damages a fresh copy of the fixture in one place. The cases separate a wrong JSON
    // type from a right type with unusable content: 1736078400 as text is an invalidDate, as a
    // number a wrongType. Likewise 1.5 for a count is numberOutOfRange, while "120" in quotes is a
    // wrongType.
    const struct {
        const char* name;
        Mutation mutate;
        Case expectedCase;
        // Keys are joined with dots and list positions count from zero in brackets, as in
        // entries[0].tagIDs[0]. A dot inside a map key is not marked, so
        // themeTextOverrides.journal.latest means the one key "journal.latest". The path is empty
        // when the document itself has the wrong type.
        std::string_view expectedPath;
    } rows[] = {
        {"missing schemaVersion", [](nlohmann::json& d) { d.erase("schemaVersion"); }, Case::missingValue, "schemaVersion"},
        {"null tags", [](nlohmann::json& d) { d["tags"] = nullptr; }, Case::nullValue, "tags"},
        {"entries not a list", [](nlohmann::json& d) { d["entries"] = "x"; }, Case::wrongType, "entries"},
        {"null entry", [](nlohmann::json& d) { d["entries"][1] = nullptr; }, Case::nullValue, "entries[1]"},
        {"unknown status", [](nlohmann::json& d) { d["entries"][1]["status"] = "publishd"; }, Case::unknownCase, "entries[1].status"},
        {"number as title", [](nlohmann::json& d) { d["entries"][0]["title"] = 5; }, Case::wrongType, "entries[0].title"},
        {"number in tagIDs", [](nlohmann::json& d) { d["entries"][0]["tagIDs"][0] = 3; }, Case::wrongType, "entries[0].tagIDs[0]"},
        {"missing excerpt", [](nlohmann::json& d) { d["entries"][1].erase("excerpt"); }, Case::missingValue, "entries[1].excerpt"},
        {"kind in capitals", [](nlohmann::json& d) { d["entries"][0]["kind"] = "Post"; }, Case::unknownCase, "entries[0].kind"},
        {"bad site id", [](nlohmann::json& d) { d["id"] = "not-a-uuid"; }, Case::invalidUUID, "id"},
        {"bad navigation id", [](nlohmann::json& d) { d["navigation"][0]["id"] = "1234"; }, Case::invalidUUID, "navigation[0].id"},
        {"seconds as a date", [](nlohmann::json& d) { d["redirects"][0]["createdAt"] = "1736078400"; }, Case::invalidDate, "redirects[0].createdAt"},
        {"date as a number", [](nlohmann::json& d) { d["source"]["importedAt"] = 1736078400; }, Case::wrongType, "source.importedAt"},
        {"bad Base64", [](nlohmann::json& d) { d["customThemes"][0]["assets"][0]["data"] = "@@@"; }, Case::invalidBase64, "customThemes[0].assets[0].data"},
        {"import source lower case", [](nlohmann::json& d) { d["importReport"]["source"] = "ghost"; }, Case::unknownCase, "importReport.source"},
        {"discovery incomplete", [](nlohmann::json& d) { d["discovery"].erase("customRobotsRules"); }, Case::missingValue, "discovery.customRobotsRules"},
        {"no custom domain", [](nlohmann::json& d) { d["cloudflare"].erase("customDomain"); }, Case::missingValue, "cloudflare.customDomain"},
        {"unknown placement", [](nlohmann::json& d) { d["globalSections"][0]["placement"] = "sidebar"; }, Case::unknownCase, "globalSections[0].placement"},
        {"theme in capitals", [](nlohmann::json& d) { d["theme"] = "Alto"; }, Case::unknownCase, "theme"},
        {"unknown base theme", [](nlohmann::json& d) { d["customThemes"][0]["baseTheme"] = "Journal"; }, Case::unknownCase, "customThemes[0].baseTheme"},
        {"fraction as a count", [](nlohmann::json& d) { d["homepageEntryLimit"] = 1.5; }, Case::numberOutOfRange, "homepageEntryLimit"},
        {"count out of range", [](nlohmann::json& d) { d["archivePageSize"] = 18446744073709551615ull; }, Case::numberOutOfRange, "archivePageSize"},
        {"text as a count", [](nlohmann::json& d) { d["analytics"][0]["opens"] = "120"; }, Case::wrongType, "analytics[0].opens"},
        {"text as a size", [](nlohmann::json& d) { d["bodyFontSize"] = "18px"; }, Case::wrongType, "bodyFontSize"},
        {"number in a text map", [](nlohmann::json& d) { d["themeTextOverrides"]["journal.latest"] = 5; }, Case::wrongType, "themeTextOverrides.journal.latest"},
        {"not an object", [](nlohmann::json& d) { d = nlohmann::json::array(); }, Case::wrongType, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto document = fullSiteDocument();
        row.mutate(document);
        try {
            decodeJSON<LoomwrightSite>(document);
            // Records a failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "decoding succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), row.expectedCase) << error.what();
            EXPECT_EQ(error.path(), row.expectedPath);
            // Every string contains the empty string, so looking for an empty path in the message
            // would prove nothing.
            if (!row.expectedPath.empty()) {
                EXPECT_NE(std::string(error.what()).find(row.expectedPath), std::string::npos) << error.what();
            }
        }
    }
}

TEST(LoomwrightSiteJSON, reportsMalformedTextWithoutAValue) {
    // Each text breaks the syntax in its own way: no content, an unclosed object, a key without a
    // value, bytes that cannot occur in UTF-8, and a comma before the closing bracket.
    for (std::string_view text : {"", "{", "{\"title\": }", "\xFF\xFE", "[1, 2,]"}) {
        SCOPED_TRACE(text);
        try {
            parseJSON(text);
            ADD_FAILURE() << "parsing succeeded";
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), JSONDecodingError::Case::malformed);
        }
    }
}

TEST(LoomwrightSiteJSON, refusesToWriteNonFiniteNumbers) {
    auto site = minimalSite();
    // JSON has no notation for infinity or NaN. Writing null instead would lose the setting
    // unnoticed, because null reads back as an absent optional, so encoding has to throw.
    site.headingScale = std::numeric_limits<double>::infinity();
    EXPECT_THROW(bytesOf(site), JSONEncodingError);
    site.headingScale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(bytesOf(site), JSONEncodingError);
}

}  // namespace
}  // namespace loomwright
