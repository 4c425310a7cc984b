/*
 * Exercises GhostImporter::importExport from the outside: an export file on disk goes in, and the
 * returned site and report, or the GhostImportError thrown, are compared with what is expected.
 * Broad cases read stored fixtures, while narrow ones build JSON in memory and pass it through
 * importData and writeExport, so they take the same path through the file reader. Where routes
 * matter, the imported site is also handed to StaticSiteGenerator, which ties the importer's slugs
 * to what the generator accepts. The tests share no state and can run in any order.
 */
#include "core/importers/GhostImporter.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "support/PeakMemory.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::TemporaryFolder;
using json = nlohmann::json;

// Wraps the given tables in the envelope the importer looks for, {"db":[{"meta":{},"data":...}]},
// so callers supply only the inner object. The file name matters: without a title setting the site
// is named after it, which is why several tests below expect the title "export".
std::filesystem::path writeExport(const TemporaryFolder& folder, const json& data, std::string_view name = "export.json") {
    const auto path = folder / name;
    testing::writeFile(path, json{{"db", json::array({json{{"meta", json::object()}, {"data", data}}})}}.dump());
    return path;
}

// The folder is a local, so it outlives the import call but not this function. The result can
// therefore be inspected only through its own fields, not by reading the export file again.
GhostImportResult importData(const json& data) {
    TemporaryFolder folder;
    return GhostImporter::importExport(writeExport(folder, data));
}

// Turns pairs into the rows of a settings table, {"key":...,"value":...}. A vector keeps the order
// given, and the returned object can be extended with further tables such as "tags" or "posts"
// before it is imported.
json settingsData(std::vector<std::pair<std::string, json>> settings) {
    json rows = json::array();
    for (auto& [key, value] : settings) rows.push_back({{"key", key}, {"value", value}});
    return {{"settings", rows}};
}

// Returns a reference into the site, so the site must be a named variable that outlives the
// reference; passing a temporary would leave it dangling.
const SiteEntry& entryWithID(const LoomwrightSite& site, std::string_view id) {
    for (const auto& entry : site.entries)
        if (entry.id == id) return entry;
    // ASSERT macros need a function returning void, so a missing entry is reported by throwing,
    // which ends the calling test as failed.
    throw std::runtime_error("no entry " + std::string(id));
}

// Keeps the order of the entries, so comparing this list checks their order and number as well as
// the slugs.
std::vector<std::string> slugsOf(const LoomwrightSite& site) {
    std::vector<std::string> slugs;
    for (const auto& entry : site.entries) slugs.push_back(entry.slug);
    return slugs;
}

TEST(GhostImporterTest, CurrentExportBecomesASite) {
    const auto [site, report] = GhostImporter::importExport(testing::fixturePath("ghost/ghost-5-export.json"));

    EXPECT_EQ(site.schemaVersion, 16);
    EXPECT_EQ(site.title, "Harbour Notes");
    EXPECT_EQ(site.description, "Notes from a small harbour.");
    EXPECT_EQ(site.baseURL, "https://harbour.example");
    EXPECT_EQ(site.locale, "en-GB");
    EXPECT_EQ(site.timezone, "Europe/London");
    EXPECT_EQ(site.accentColor, "#0E7C86");
    EXPECT_EQ(site.theme, SiteTheme::journal);
    EXPECT_EQ(site.headingFont, SiteFontStyle::spaceGrotesk);
    EXPECT_EQ(site.bodyFont, SiteFontStyle::spaceMono);
    EXPECT_FALSE(site.palette);
    EXPECT_EQ(site.logoURL, "https://harbour.example/content/images/logo.png");
    EXPECT_FALSE(site.iconURL);
    EXPECT_EQ(site.announcement, (SiteAnnouncement{true, "Storm warning for the weekend.", "Read more", "https://harbour.example/storm"}));
    // Fatal on purpose: the indexing that follows would read past the end if an item were missing.
    ASSERT_EQ(site.navigation.size(), 2u);
    EXPECT_EQ(site.navigation[1].label, "About");
    EXPECT_EQ(site.navigation[1].url, "/about/");
    ASSERT_EQ(site.secondaryNavigation.size(), 1u);
    EXPECT_EQ(site.contentFolders, SiteContentFolder::defaultEditorialFolders());
    EXPECT_TRUE(site.tags.empty());
    EXPECT_TRUE(site.analytics.empty());

    ASSERT_TRUE(site.topics);
    ASSERT_EQ(site.topics->size(), 2u);  // "#hidden" is internal
    EXPECT_EQ(site.topics->at(0), (SiteTag{"t1", "Tides", "tides", "Water levels.",
                                           "https://harbour.example/content/images/tides-tag.jpg", std::nullopt,
                                           "All about tides."}));
    EXPECT_EQ(site.topics->at(1).description, "");
    ASSERT_EQ(site.authors.size(), 2u);
    EXPECT_EQ(site.authors[0], (SiteAuthor{"u1", "Mara Quill", "mara", "Harbour master.",
                                           "https://harbour.example/content/images/mara.jpg", "https://mara.example"}));
    EXPECT_EQ(site.authors[1], (SiteAuthor{"u2", "Oskar Lind", "oskar", "", std::nullopt, std::nullopt}));

    // The post without a slug is left out; the page called "archive" would collide with
    // the generator's archive.
    EXPECT_EQ(slugsOf(site), (std::vector<std::string>{"tide-tables", "members-logbook", "autumn-schedule", "about",
                                                         "archive-2", "unfinished"}));
    // Asks the generator itself whether the slugs work together, so a new reserved route there
    // fails here even if the list above still matches.
    EXPECT_TRUE(StaticSiteGenerator::routeProblems(site, site.entries).empty());

    const SiteEntry& tides = entryWithID(site, "6650a1");
    // The entry is compared as a whole with ==, so fields not set below, such as the canonical
    // address, are expected at their defaults. A field added to SiteEntry and filled by the
    // importer has to be added here too.
    SiteEntry expected;
    expected.id = "6650a1";
    expected.title = "Tide tables";
    expected.slug = "tide-tables";
    expected.kind = SiteEntryKind::post;
    expected.status = SiteEntryStatus::published;
    expected.visibility = "public";
    expected.html = R"(<p>Tide <strong>tables</strong> for the <a href="https://harbour.example/charts">harbour</a>.</p>)";
    // Computed with the converter, so this comparison only shows that the importer stores that
    // converter's result. The literal text checked after the whole comparison pins down what the
    // result is.
    expected.markdown = HTMLMarkdownConverter::markdown(expected.html);
    expected.plainText = "Tide tables for the harbour.";
    expected.excerpt = "When the water comes in.";
    expected.featureImage = "https://harbour.example/content/images/tide.jpg";
    expected.featureImageAlt = "A chart of the tides";
    expected.featured = true;
    expected.createdAt = "2024-05-01T08:00:00.000Z";
    expected.updatedAt = "2024-05-02T09:30:00.000Z";
    expected.publishedAt = "2024-05-01T10:00:00.000Z";
    expected.topicIDs = std::vector<std::string>{"t1", "t3"};  // t2 was not imported
    expected.authorIDs = {"u1", "u9"};                         // unknown authors stay
    expected.metaTitle = "Tide tables | Harbour";
    expected.metaDescription = "When the water comes in.";
    expected.folderID = "brae-posts";
    EXPECT_EQ(tides, expected);
    EXPECT_EQ(*tides.markdown, "Tide **tables** for the [harbour](https://harbour.example/charts).\n");

    const SiteEntry& about = entryWithID(site, "6650a4");
    EXPECT_EQ(about.kind, SiteEntryKind::page);
    EXPECT_EQ(about.folderID, "brae-pages");
    EXPECT_FALSE(about.metaTitle);
    EXPECT_EQ(about.metaDescription, "About the harbour.");
    const SiteEntry& logbook = entryWithID(site, "6650a2");
    EXPECT_EQ(logbook.visibility, "members");
    EXPECT_EQ(logbook.canonicalURL, "https://elsewhere.example/logbook");
    EXPECT_FALSE(logbook.featured);
    EXPECT_TRUE(entryWithID(site, "6650a3").featured);
    const SiteEntry& draft = entryWithID(site, "6650a6");
    EXPECT_EQ(draft.status, SiteEntryStatus::draft);
    EXPECT_EQ(draft.html, "");
    // A draft without a body still gets markdown: the optional holds an empty string and is not
    // left unset.
    EXPECT_EQ(draft.markdown, "");

    // Posts and pages add up to the six entries, 4 + 2. Drafts, scheduled and restricted count
    // some of those same entries again, so the figures are not meant to sum to a total.
    GhostImportReport expectedReport;
    expectedReport.posts = 4;
    expectedReport.pages = 2;
    expectedReport.drafts = 1;
    expectedReport.scheduled = 1;
    expectedReport.restricted = 2;
    expectedReport.tags = 2;
    expectedReport.authors = 2;
    expectedReport.remoteImages = 3;  // the feature image shared by two posts counts once
    expectedReport.renamedRoutes = 1;
    EXPECT_EQ(report, expectedReport);
    // Order counts, since the vectors are compared element by element. Drafts, tags and authors
    // are in the report but produce no note; only the figures that call for attention from the
    // user do.
    const std::vector<std::string> notes{
        "2 members-only or paid entries remain restricted and are excluded from Build and Publish.",
        "1 scheduled entries go online only after their date and the next Build or Publish.",
        "3 web-hosted images should be reviewed after the asset copy finishes.",
        "1 duplicate URLs receive a numbered suffix so every imported page can be built.",
    };
    EXPECT_EQ(report.reviewNotes(), notes);

    ASSERT_TRUE(site.importReport);
    EXPECT_EQ(site.importReport->source, SiteImportSource::ghost);
    EXPECT_EQ(site.importReport->sourceFilename, "ghost-5-export.json");
    EXPECT_EQ(site.importReport->posts, 4);
    EXPECT_EQ(site.importReport->remoteImages, 3);
    EXPECT_EQ(site.importReport->notes, notes);
    EXPECT_EQ(site.source.exportFilename, "ghost-5-export.json");
    EXPECT_EQ(site.source.originalURL, "https://harbour.example");
    // Both places must carry the same moment, so the importer has to take the time once and reuse
    // it; two separate clock readings could differ.
    EXPECT_EQ(site.source.importedAt, site.importReport->importedAt);
    EXPECT_EQ(site.cloudflare, (CloudflareConfiguration{"", "", "main", "", std::nullopt, std::nullopt}));
}

// Covers two older layouts. Where the newer tables or columns are absent, page or post, meta texts
// and authors come from columns on the post itself, and the results must look the same as for a
// current export.
TEST(GhostImporterTest, OlderExportsFallBackToTheirOwnColumns) {
    const auto [first, firstReport] = GhostImporter::importExport(testing::fixturePath("ghost/ghost-1-export.json"));
    ASSERT_EQ(first.entries.size(), 3u);
    const SiteEntry& light = entryWithID(first, "5a1");
    EXPECT_EQ(light.kind, SiteEntryKind::post);
    EXPECT_EQ(light.metaTitle, "First light at the harbour");
    EXPECT_EQ(light.metaDescription, "Dawn.");
    EXPECT_EQ(light.authorIDs, std::vector<std::string>{"1"});
    EXPECT_EQ(light.topicIDs, std::vector<std::string>{"9"});
    EXPECT_EQ(light.createdAt, "2018-01-01 08:00:00");  // kept as written
    const SiteEntry& contact = entryWithID(first, "5a2");
    EXPECT_EQ(contact.kind, SiteEntryKind::page);
    EXPECT_EQ(contact.folderID, "brae-pages");
    EXPECT_FALSE(contact.metaTitle);
    EXPECT_EQ(contact.authorIDs, std::vector<std::string>{"2"});
    EXPECT_EQ(entryWithID(first, "5a3").kind, SiteEntryKind::page);
    // The generator keeps the "search" route for itself, so the page moves to a numbered slug and
    // is the one renamed route counted below.
    EXPECT_EQ(entryWithID(first, "5a3").slug, "search-2");
    EXPECT_EQ(firstReport.pages, 2);
    EXPECT_EQ(firstReport.renamedRoutes, 1);
    EXPECT_EQ(first.theme, SiteTheme::collections);
    EXPECT_EQ(first.navigation.size(), 1u);

    const auto [second, secondReport] = GhostImporter::importExport(testing::fixturePath("ghost/ghost-2-export.json"));
    const SiteEntry& moorings = entryWithID(second, "5b1");
    EXPECT_EQ(moorings.authorIDs, (std::vector<std::string>{"2", "1"}));  // posts_authors wins over author_id
    EXPECT_EQ(moorings.metaTitle, "Winter moorings guide");              // its posts_meta row has no meta_title
    const SiteEntry& tagPage = entryWithID(second, "5b2");
    EXPECT_EQ(tagPage.kind, SiteEntryKind::page);
    EXPECT_EQ(tagPage.slug, "tag-2");
    EXPECT_EQ(tagPage.authorIDs, std::vector<std::string>{"1"});
    EXPECT_EQ(secondReport.drafts, 1);
}

// Gives one post both the old and the new form of three facts, with conflicting values. "type"
// says post while "page" says true, and type wins; the posts_meta and posts_authors rows likewise
// beat meta_title and author_id on the post.
TEST(GhostImporterTest, NewerFieldsWinOverOlderOnes) {
    const auto site = importData({
        {"posts", json::array({
                      {{"id", "p1"}, {"title", "A"}, {"slug", "a"}, {"type", "post"}, {"page", true},
                       {"meta_title", "old"}, {"author_id", "old-author"}},
                      {{"id", "p2"}, {"title", "B"}, {"slug", "b"}, {"type", "Page"}},
                  })},
        {"posts_meta", json::array({{{"post_id", "p1"}, {"meta_title", nullptr}}})},
        {"posts_authors", json::array({{{"post_id", "p1"}, {"author_id", "new-author"}}})},
    }).site;
    EXPECT_EQ(site.entries[0].kind, SiteEntryKind::post);
    // The null in posts_meta hides "old" because the key is present. That differs from the second
    // older fixture, where the row lacks the key altogether and the post's own meta_title is used.
    EXPECT_FALSE(site.entries[0].metaTitle);
    EXPECT_EQ(site.entries[0].authorIDs, std::vector<std::string>{"new-author"});
    EXPECT_EQ(site.entries[1].kind, SiteEntryKind::post);  // "type" is compared exactly
}

// The three error cases follow how far reading gets. Bytes that are not one complete, valid JSON
// text give invalidExport; valid JSON without a non-empty "db" array of objects gives
// missingDatabase; a proper "db" whose "data" is absent or not an object gives unsupportedExport.
TEST(GhostImporterTest, BadInputGivesOneClearError) {
    using Case = GhostImportError::Case;
    const std::string whole = testing::readFile(testing::fixturePath("ghost/ghost-5-export.json"));
    const struct {
        const char* name;
        // A std::string and not a char pointer, because the image row contains zero bytes. Its
        // length of 16 is passed explicitly, otherwise the text would stop at the first zero.
        std::string bytes;
        Case expected;
    } rows[] = {
        {"empty file", "", Case::invalidExport},
        {"truncated export", whole.substr(0, whole.size() / 2), Case::invalidExport},
        {"trailing garbage", whole + "}", Case::invalidExport},
        {"an image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Case::invalidExport},
        {"a WordPress export", R"(<?xml version="1.0"?><rss><channel/></rss>)", Case::invalidExport},
        {"invalid UTF-8 in a string", "{\"db\":[{\"data\":{\"x\":\"\xC3\x28\"}}]}", Case::invalidExport},
        {"nesting without end", std::string(200000, '['), Case::invalidExport},
        {"top-level array", "[]", Case::missingDatabase},
        {"no db", R"({"data":{}})", Case::missingDatabase},
        {"db empty", R"({"db":[]})", Case::missingDatabase},
        {"db an object", R"({"db":{"data":{}}})", Case::missingDatabase},
        {"db with a non-object", R"({"db":[{"data":{}},1]})", Case::missingDatabase},
        {"db without data", R"({"db":[{}]})", Case::unsupportedExport},
        {"data not an object", R"({"db":[{"data":[]}]})", Case::unsupportedExport},
    };
    TemporaryFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same path is overwritten for each row, so the outcome can depend only on the bytes
        // and not on the file name.
        testing::writeFile(folder / "export.json", row.bytes);
        try {
            GhostImporter::importExport(folder / "export.json");
            // Non-fatal, so the remaining rows still run. An exception of another type is not
            // caught here and would end the whole test as failed.
            ADD_FAILURE() << "imported";
        } catch (const GhostImportError& error) {
            EXPECT_EQ(error.errorCase(), row.expected);
        }
    }
    // Deep nesting is no danger to the reader: a table it skips may nest as deep as it likes.
    testing::writeFile(folder / "deep.json", "{\"db\":[{\"data\":{\"members\":" + std::string(100000, '[') +
                                                 std::string(100000, ']') + "}}]}");
    // All 100000 brackets are closed again, so the file is valid JSON, unlike the unclosed run in
    // the table. A parser that recursed once per level could exhaust the stack here.
    EXPECT_NO_THROW(GhostImporter::importExport(folder / "deep.json"));

    try {
        GhostImporter::importExport(folder / "missing.json");
        ADD_FAILURE() << "imported";
    } catch (const GhostImportError& error) {
        // A file that cannot be opened is reported the same way as one that cannot be parsed, so
        // callers need no separate branch for it.
        EXPECT_EQ(error.errorCase(), Case::invalidExport);
        EXPECT_STREQ(error.what(), "The selected file is not valid Ghost JSON.");
    }
    EXPECT_STREQ(GhostImportError(Case::missingDatabase).what(), "The Ghost export does not contain a database section.");
    EXPECT_STREQ(GhostImportError(Case::unsupportedExport).what(),
                 "The Ghost export uses a structure this version cannot read.");
}

TEST(GhostImporterTest, EmptyDataGivesADefaultSite) {
    TemporaryFolder folder;
    // The name has two dots to show that only the last extension is removed: "harbour.backup.json"
    // gives "harbour.backup".
    const auto [site, report] = GhostImporter::importExport(writeExport(folder, json::object(), "harbour.backup.json"));
    EXPECT_EQ(site.title, "harbour.backup");
    EXPECT_EQ(site.locale, "en");
    EXPECT_EQ(site.timezone, "UTC");
    EXPECT_EQ(site.accentColor, "#1473E6");
    EXPECT_EQ(site.theme, SiteTheme::collections);
    EXPECT_FALSE(site.headingFont);
    EXPECT_FALSE(site.bodyFont);
    EXPECT_EQ(site.baseURL, "");
    EXPECT_FALSE(site.source.originalURL);
    EXPECT_TRUE(site.navigation.empty());
    EXPECT_FALSE(site.announcement);
    EXPECT_TRUE(site.entries.empty());
    // The optional must hold an empty list. An unset optional would compare unequal, so "no topics
    // imported" stays distinct from "topics not known".
    EXPECT_EQ(site.topics, std::vector<SiteTag>{});
    EXPECT_EQ(report, GhostImportReport{});
    EXPECT_TRUE(report.reviewNotes().empty());
    EXPECT_TRUE(site.importReport->notes.empty());
}

TEST(GhostImporterTest, ValuesAreReadLeniently) {
    // Flags count as true for true, for non-zero numbers and for exactly "1" or "true". Other
    // text, including "TRUE", and null or arrays count as false without raising an error.
    const struct {
        json value;
        bool featured;
    } flags[] = {
        {true, true}, {1, true}, {2.5, true}, {"1", true}, {"true", true},
        {false, false}, {0, false}, {0.0, false}, {nullptr, false}, {"TRUE", false}, {"yes", false}, {json::array(), false},
    };
    json posts = json::array();
    // The ids are written as JSON numbers, which lets the posts_tags row with post_id 3 be matched
    // against the fourth post further down.
    for (std::size_t index = 0; index < std::size(flags); ++index)
        posts.push_back({{"id", index}, {"title", "T"}, {"slug", "s" + std::to_string(index)}, {"featured", flags[index].value}});
    posts.push_back({{"id", "no-title"}, {"slug", "x"}});
    // A number or boolean is turned into text where text is expected: 7.5 becomes "7.5", 12
    // becomes "12" and true becomes "1". The status is compared exactly, so "PUBLISHED" falls back
    // to draft.
    posts.push_back({{"id", 7.5}, {"title", 12}, {"slug", true}, {"status", "PUBLISHED"}});
    const auto [site, report] = importData({
        {"posts", posts},
        {"posts_tags", json::array({{{"post_id", 3}, {"tag_id", 40}}})},
        {"tags", json::array({{{"id", 40}, {"name", "Forty"}, {"slug", "forty"}}, {{"id", "41"}, {"name", "No slug"}}})},
        {"users", json::array({{{"id", "u"}, {"name", "N"}}})},
    });
    // Twelve flag rows plus the numeric post make thirteen. The post without a title is dropped,
    // just as the tag and the user without slugs are further down.
    ASSERT_EQ(site.entries.size(), std::size(flags) + 1);
    for (std::size_t index = 0; index < std::size(flags); ++index) {
        SCOPED_TRACE(flags[index].value.dump());
        EXPECT_EQ(site.entries[index].featured, flags[index].featured);
    }
    EXPECT_EQ(site.entries[3].topicIDs, std::vector<std::string>{"40"});  // numbers match as their text
    const SiteEntry& numeric = site.entries.back();
    EXPECT_EQ(numeric.id, "7.5");
    EXPECT_EQ(numeric.title, "12");
    EXPECT_EQ(numeric.slug, "1");
    EXPECT_EQ(numeric.status, SiteEntryStatus::draft);
    EXPECT_EQ(numeric.visibility, "public");
    EXPECT_EQ(site.topics->size(), 1u);
    EXPECT_TRUE(site.authors.empty());

    // A collection with one element that is not an object counts as empty.
    const auto broken = importData({
        {"posts", json::array({{{"id", "1"}, {"title", "T"}, {"slug", "a"}}, "stray"})},
        {"settings", json{{"key", "title"}}},
    }).site;
    // The valid post is lost along with the stray string, since the table is judged as a whole and
    // not row by row.
    EXPECT_TRUE(broken.entries.empty());
    // Here settings is an object and not an array of rows, so it is ignored and the title comes
    // from the file name.
    EXPECT_EQ(broken.title, "export");
}

TEST(GhostImporterTest, SettingsEdgeCases) {
    // Takes the list by value so it can be moved into settingsData. Each call runs a complete
    // import and hands back a site of its own.
    const auto site = [](std::vector<std::pair<std::string, json>> settings) { return importData(settingsData(std::move(settings))).site; };

    EXPECT_EQ(site({{"url", "https://harbour.example/blog///"}}).baseURL, "https://harbour.example/blog");
    // The four letters "null" stored as text mean the setting is unset, as does an empty string.
    EXPECT_EQ(site({{"url", "null"}}).baseURL, "");
    EXPECT_FALSE(site({{"logo", "null"}}).logoURL);
    EXPECT_FALSE(site({{"logo", ""}}).logoURL);
    EXPECT_EQ(site({{"title", ""}, {"title2", "x"}}).title, "export");
    EXPECT_EQ(site({{"title", 42}}).title, "42");
    // The name contains both "alto" and "journal", so this fixes which is tried first. Matching
    // looks for a part of the name in any letter case, and unknown names give collections.
    EXPECT_EQ(site({{"active_theme", "alto-journal"}}).theme, SiteTheme::alto);
    EXPECT_EQ(site({{"active_theme", "The HEADLINE theme"}}).theme, SiteTheme::headline);
    EXPECT_EQ(site({{"active_theme", "casper"}}).theme, SiteTheme::collections);

    // Navigation must be a string that itself holds JSON. The last value is a real array with a
    // well-formed item and is still ignored.
    for (const json& navigation : {json("[]"), json("not json"), json("[1]"), json::array({{{"label", "a"}, {"url", "/"}}})}) {
        SCOPED_TRACE(navigation.dump());
        EXPECT_TRUE(site({{"navigation", navigation}}).navigation.empty());
    }
    // An empty url is accepted but a missing one drops that item alone, so "A" and the third item
    // remain. The boolean label becomes "1".
    const auto mixed = site({{"navigation", R"([{"label":"A","url":""},{"label":"B"},{"label":true,"url":"/b"}])"}}).navigation;
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[1].label, "1");
    // The export gives the items no ids, so the importer must create them, and they have to
    // differ.
    EXPECT_NE(mixed[0].id, mixed[1].id);

    // The link's words stay in the announcement text and are also copied to the label, with the
    // href as its target.
    EXPECT_EQ(site({{"announcement_content", R"(<p>Read <a href="/x">this</a> today</p>)"}}).announcement,
              (SiteAnnouncement{true, "Read this today", "this", "/x"}));
    EXPECT_EQ(site({{"announcement_content", "<p>  Plain\n  news  </p>"}}).announcement,
              (SiteAnnouncement{true, "Plain news", "", ""}));
    // Markup that leaves only white space gives no announcement at all, not an enabled but blank
    // one.
    EXPECT_FALSE(site({{"announcement_content", "<p> </p>"}}).announcement);
    EXPECT_FALSE(site({{"announcement_content", "null"}}).announcement);
}

// Ghost 4 and later write the site's own address as a placeholder; tag pages of imported
// tags live on as topic pages.
TEST(GhostImporterTest, SiteAddressesAndTagPagesPointIntoTheImportedSite) {
    json data = settingsData({
        {"url", "https://harbour.example"},
        {"logo", "__GHOST_URL__/content/images/logo.png"},
        {"icon", "__GHOST_URL__"},
        {"navigation", R"([{"label":"Home","url":"__GHOST_URL__/"},{"label":"News","url":"__GHOST_URL__/tag/news/"},)"
                       R"({"label":"Hidden","url":"/tag/hidden/"},{"label":"Away","url":"https://other.example/tag/news/"}])"},
        {"secondary_navigation", R"([{"label":"Travel","url":"/tag/travel"}])"},
    });
    data["tags"] = json::array({{{"id", "t1"}, {"name", "News"}, {"slug", "news"}, {"feature_image", "__GHOST_URL__/content/images/news.jpg"}},
                                {{"id", "t2"}, {"name", "Travel"}, {"slug", "travel"}},
                                {{"id", "t3"}, {"name", "#hidden"}, {"slug", "hidden"}}});
    data["users"] = json::array({{{"id", "u1"}, {"name", "Ann"}, {"slug", "ann"}, {"profile_image", "__GHOST_URL__/content/images/ann.png"}}});
    // The body mixes the cases that matter: placeholder and plain links, a fragment, an internal
    // tag, and "newsroom", which begins like the tag "news" but is a different segment.
    data["posts"] = json::array({{{"id", "p1"},
                                  {"title", "One"},
                                  {"slug", "one"},
                                  {"feature_image", "__GHOST_URL__/content/images/one.jpg"},
                                  {"canonical_url", "__GHOST_URL__/one-elsewhere/"},
                                  {"html", R"(<p><a href="__GHOST_URL__/two/">Two</a>, <a href="__GHOST_URL__/tag/news/">news</a>, )"
                                           R"(<a href="/tag/travel/#top">travel</a>, <a href="/tag/hidden/">hidden</a>, )"
                                           R"(<a href="/tag/newsroom/">room</a> and <img src="__GHOST_URL__/content/images/a.png" alt="a">.</p>)"}}});
    const auto site = importData(data).site;

    EXPECT_EQ(site.logoURL, "/content/images/logo.png");
    // The bare placeholder becomes "/", since removing it outright would leave an empty address.
    // With a path behind it, only the placeholder goes and the path stays relative to the root.
    EXPECT_EQ(site.iconURL, "/");
    ASSERT_EQ(site.navigation.size(), 4u);
    EXPECT_EQ(site.navigation[0].url, "/");
    EXPECT_EQ(site.navigation[1].url, "/topic/news/");
    EXPECT_EQ(site.navigation[2].url, "/tag/hidden/");  // an internal tag is not imported
    EXPECT_EQ(site.navigation[3].url, "https://other.example/tag/news/");
    ASSERT_EQ(site.secondaryNavigation.size(), 1u);
    // The missing trailing slash is kept as written; only the tag segment is exchanged.
    EXPECT_EQ(site.secondaryNavigation[0].url, "/topic/travel");
    ASSERT_TRUE(site.topics);
    EXPECT_EQ(site.topics->front().featureImage, "/content/images/news.jpg");
    EXPECT_EQ(site.authors.front().profileImage, "/content/images/ann.png");

    const SiteEntry& entry = entryWithID(site, "p1");
    EXPECT_EQ(entry.featureImage, "/content/images/one.jpg");
    EXPECT_EQ(entry.canonicalURL, "/one-elsewhere/");
    EXPECT_EQ(entry.html, R"(<p><a href="/two/">Two</a>, <a href="/topic/news/">news</a>, <a href="/topic/travel/#top">travel</a>, )"
                          R"(<a href="/tag/hidden/">hidden</a>, <a href="/tag/newsroom/">room</a> and <img src="/content/images/a.png" alt="a">.</p>)");
    // The markdown carries the rewritten targets, so addresses must be replaced in the HTML before
    // it is converted.
    EXPECT_EQ(entry.markdown, "[Two](/two/), [news](/topic/news/), [travel](/topic/travel/#top), [hidden](/tag/hidden/), "
                              "[room](/tag/newsroom/) and ![a](/content/images/a.png).\n");
}

TEST(GhostImporterTest, BaseAddressFallsBackToTheFirstAnalyticsRow) {
    // Only scheme and host survive: the port, path and query of the first row are cut off. An
    // address starting with "//" is given https, while text with neither scheme nor leading
    // slashes yields no base address.
    const struct {
        const char* url;
        const char* expected;
    } rows[] = {
        {"https://harbour.example:8080/tide-tables/?ref=mail", "https://harbour.example"},
        {"//harbour.example/a", "https://harbour.example"},
        {"harbour.example/a", ""},
        {"not a url", ""},
    };
    TemporaryFolder folder;
    const auto exportFile = writeExport(folder, json::object());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        testing::writeFile(folder / "analytics.csv", std::string("id,url\np1,") + row.url + "\n");
        const auto [site, report] = GhostImporter::importExport(exportFile, folder / "analytics.csv");
        EXPECT_EQ(site.baseURL, row.expected);
        // The row is counted and kept even when its url gives no base address.
        EXPECT_EQ(report.analyticsRows, 1);
        EXPECT_EQ(site.analytics.size(), 1u);
    }
}

TEST(GhostImporterTest, ClashingAndReservedSlugsGetAUniqueSuffix) {
    json posts = json::array();
    for (const char* slug : {"news", "News", "archive", "archive-2", "tag", "Search", "news", "authors-corner"})
        posts.push_back({{"id", slug}, {"title", slug}, {"slug", slug}});
    const auto [site, report] = importData({{"posts", posts}});
    // Slugs are handled in order and a suffix already given out is taken. "News" gets news-2, so
    // the later "news" moves on to news-3, and the original "archive-2" must become archive-2-2
    // because "archive" took its name. Letter case is ignored when comparing but kept in the
    // result.
    EXPECT_EQ(slugsOf(site), (std::vector<std::string>{"news", "News-2", "archive-2", "archive-2-2", "tag-2", "Search-2",
                                                         "news-3", "authors-corner"}));
    EXPECT_EQ(report.renamedRoutes, 6);
    EXPECT_EQ(report.reviewNotes().back(), "6 duplicate URLs receive a numbered suffix so every imported page can be built.");
    EXPECT_TRUE(StaticSiteGenerator::routeProblems(site, site.entries).empty());
}

// Slugs that begin with a tab or hold line breaks would make every build of the imported
// site fail until each was found and edited by hand.
TEST(GhostImporterTest, SlugsWithControlCharactersAreMadeUsableAndTheSiteBuilds) {
    const auto [site, report] = GhostImporter::importExport(testing::fixturePath("ghost/control-character-slugs.json"));
    // An entry slug may keep its inner slash and so span two folders, as "second/post" does.
    EXPECT_EQ(slugsOf(site), (std::vector<std::string>{"first-post", "second/post", "about"}));
    ASSERT_TRUE(site.topics);
    std::vector<std::string> topicSlugs;
    for (const SiteTag& topic : *site.topics) topicSlugs.push_back(topic.slug);
    EXPECT_EQ(topicSlugs, (std::vector<std::string>{"harbour-news", "tides", "untitled"}));
    EXPECT_EQ(site.authors.at(0).slug, "mara");
    // Three entries cannot account for seven changes, so the count also takes in topic and author
    // slugs.
    EXPECT_EQ(report.unbuildableRoutes, 7);
    EXPECT_EQ(report.reviewNotes().back(),
              "7 URL slugs that could not be built as written are changed so every imported page can be built.");

    // Runs a real build, because acceptable slugs alone would not show that folders and index
    // pages can be written for entries and topics.
    TemporaryFolder project;
    StaticSiteGenerator::build(site, project.path(), currentDate());
    EXPECT_TRUE(std::filesystem::is_regular_file(project / "Build" / "first-post" / "index.html"));
    EXPECT_TRUE(std::filesystem::is_regular_file(project / "Build" / "topic" / "harbour-news" / "index.html"));
}

using testing::freedMemoryIsHeldBack;
using testing::peakResidentKilobytes;

// A real export keeps its members, e-mails and their analytics beside the posts; the
// importer must not hold them. About 200 MB of such tables must import without the
// process growing by anything like their size.
TEST(GhostImporterTest, HugeExportImportsInBoundedMemory) {
    TemporaryFolder folder;
    const auto path = folder / "huge.json";
    {
        // The stream lives in its own block so that it is flushed and closed before the file's
        // size is checked and the import starts.
        std::ofstream out(path, std::ios::binary);
        out << R"({"db":[{"meta":{},"data":{"members":[)";
        const std::string member =
            R"({"id":"0123456789abcdef01234567","email":"reader@example.com","name":"A Reader","note":")" +
            std::string(120, 'n') + R"(","status":"free"})";
        // At about 226 bytes each, a million members make roughly 227 MB. The one post is written
        // after them and before the e-mails, so the importer has to skip bulk on both sides of
        // what it keeps.
        for (int index = 0; index < 1'000'000; ++index) out << (index ? "," : "") << member;
        out << R"(],"posts":[{"id":"p1","title":"Kept","slug":"kept","html":"<p>body</p>"}],"emails":[)";
        const std::string email = R"({"id":"e","html":")" + std::string(4000, 'h') + R"("})";
        for (int index = 0; index < 5'000; ++index) out << (index ? "," : "") << email;
        out << "]}}]}";
    }
    // Keeps the memory check meaningful: a file cut short, for example by a full disk, would pass
    // the limit without proving anything.
    ASSERT_GT(std::filesystem::file_size(path), 200'000'000u);

    // The value is a high-water mark for the whole process, and earlier tests may have raised it,
    // so only the growth across the import is judged.
    const long before = peakResidentKilobytes();
    const auto [site, report] = GhostImporter::importExport(path);
    const long grownKilobytes = peakResidentKilobytes() - before;

    ASSERT_EQ(site.entries.size(), 1u);
    EXPECT_EQ(site.entries[0].title, "Kept");
    EXPECT_EQ(report.posts, 1);
    // Where freed memory is held back, the peak would include data the importer had already
    // released, so the limit is not applied there. The limit itself is 64 MB, less than a third of
    // the file.
    if (!freedMemoryIsHeldBack) {
        EXPECT_LT(grownKilobytes, 64 * 1024);
    }
}

}  // namespace
}  // namespace loomwright
