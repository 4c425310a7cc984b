/*
 * Runs the WordPress importer on real files and checks what comes out. Fixtures, or XML assembled
 * by small helpers, are written to a temporary folder, read back through importExport, and the
 * resulting site and report are compared with expected values. Failures are turned from exceptions
 * into error cases so that tables of bad input can be compared like any other value. Several tests
 * then hand the imported site to StaticSiteGenerator, since an import is of use only if its routes
 * can be built. The tests share no state, and those that write files do so in a folder of their
 * own.
 */
#include "core/importers/WordPressImporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/importers/WordPressImporterSlug.h"
#include "core/support/AtomicFile.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

// A minimal export around the given items, written to a file named `filename`.
std::filesystem::path writeExport(const testing::TemporaryFolder& folder, std::string_view items,
                                  std::string_view channelTitle = "<title>Blog</title>",
                                  std::string_view filename = "export.xml") {
    // The root declares the prefixes content, wp, dc and excerpt, which the items passed in here
    // use. Title and items are pasted in as they are, so callers must pass well-formed XML and
    // escape or wrap content themselves.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
        "xmlns:wp=\"http://wordpress.org/export/1.2/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:excerpt=\"http://wordpress.org/export/1.2/excerpt/\"><channel>" +
        std::string(channelTitle) + std::string(items) + "</channel></rss>\n";
    // Callers in a loop reuse the default name, so each call must replace the export of the row
    // before. The name also matters to the import itself: without a channel title, export.xml
    // makes the site title "export".
    const auto path = folder / filename;
    testing::writeFile(path, xml);
    return path;
}

// Wraps the given fields in an item of type post. The type is what makes the importer keep an
// item: an item without one, as in a plain RSS feed, counts as no content.
std::string post(std::string_view inner) {
    return "<item><wp:post_type>post</wp:post_type>" + std::string(inner) + "</item>";
}

// Turns the exception of a failed import into a value that a table row can compare. Only
// WordPressImportError is caught here; an error of another kind leaves the helper and fails the
// test.
WordPressImportErrorCase importErrorCase(const std::filesystem::path& path) {
    try {
        WordPressImporter::importExport(path);
    } catch (const WordPressImportError& error) {
        return error.errorCase();
    }
    // ADD_FAILURE records the failure and carries on, so the value returned next only satisfies
    // the signature. A row that expects noContent therefore still fails when the import succeeds.
    ADD_FAILURE() << "imported without error";
    return WordPressImportErrorCase::noContent;
}

// Pins one whole export: the counts of the report, the notes made from them and each part of the
// site. The fixture has accents, clashing slugs, drafts and a protected entry, so the parts below
// explain one another.
TEST(WordPressImporterTest, FixtureBecomesSiteWithCountsAndNotes) {
    const auto result = WordPressImporter::importExport(testing::fixturePath("wordpress/export.xml"));

    // The counts can be traced in the rows further down: 4 posts and 1 page are the five entries,
    // the 2 drafts are entries 12 and 13, the scheduled one is 14, the restricted one is 13, and
    // the 2 renamed routes are archive-2 and ete-2. Members not listed, such as unbuildableRoutes,
    // keep their default.
    const WordPressImportReport expected{.posts = 4,
                                         .pages = 1,
                                         .drafts = 2,
                                         .scheduled = 1,
                                         .restricted = 1,
                                         .categories = 2,
                                         .tags = 1,
                                         .authors = 2,
                                         .remoteImages = 4,
                                         .commentsSkipped = 3,
                                         .shortcodesToReview = 3,
                                         .customItemsSkipped = 3,
                                         .renamedRoutes = 2};
    EXPECT_EQ(result.report, expected);
    // The comparison is exact, so wording and order both count. Numbers come from the report, for
    // example 2 duplicate URLs from renamedRoutes, while the 4 remote images and the 2 drafts give
    // no note of their own.
    const std::vector<std::string> notes{
        "3 comments are not imported.",
        "3 shortcode references remain in the imported Markdown for review.",
        "3 plugin or custom post-type items are not imported.",
        "2 duplicate URLs receive a numbered suffix so every imported page can be built.",
        "1 password-protected entries remain restricted and are excluded from Build and Publish.",
        "Scheduled entries go online only after their date and the next Build or Publish.",
    };
    EXPECT_EQ(result.report.reviewNotes(), notes);

    const LoomwrightSite& site = result.site;
    EXPECT_EQ(site.title, "Café Notes");
    EXPECT_EQ(site.baseURL, "https://cafe.example.com");
    EXPECT_EQ(site.description, "Notes from a small café");
    EXPECT_EQ(site.locale, "fr-FR");
    EXPECT_EQ(site.timezone, "UTC");
    EXPECT_EQ(site.theme, SiteTheme::collections);
    EXPECT_EQ(site.source.exportFilename, "export.xml");
    EXPECT_EQ(site.source.originalURL, "https://cafe.example.com");
    EXPECT_EQ(site.cloudflare.productionBranch, "main");
    // ASSERT stops the test here, because the lines after it dereference the optional.
    ASSERT_TRUE(site.importReport);
    EXPECT_EQ(site.importReport->source, SiteImportSource::wordpress);
    EXPECT_EQ(site.importReport->sourceFilename, "export.xml");
    EXPECT_EQ(site.importReport->remoteImages, 4);
    EXPECT_EQ(site.importReport->notes, notes);

    ASSERT_TRUE(site.topics);
    // An id joins a prefix for the kind of term with its slug, so a category and a tag of the same
    // slug would still have different ids. Accents are folded in the slug and kept in the name.
    const std::vector<SiteTag> topics{
        {.id = "wordpress-category-idees-recues", .name = "Idées Reçues", .slug = "idees-recues", .description = ""},
        {.id = "wordpress-category-news", .name = "Latest news", .slug = "news", .description = ""},
    };
    EXPECT_EQ(*site.topics, topics);
    const std::vector<SiteTag> tags{
        {.id = "wordpress-post_tag-travel", .name = "Travel", .slug = "travel", .description = ""}};
    EXPECT_EQ(site.tags, tags);
    // The underscore of guest_writer becomes a hyphen in both id and slug, while the name keeps it
    // as written.
    const std::vector<SiteAuthor> authors{
        {.id = "wordpress-author-guest-writer", .name = "guest_writer", .slug = "guest-writer", .bio = ""},
        {.id = "wordpress-author-marie", .name = "Marie Dupré", .slug = "marie", .bio = ""},
    };
    EXPECT_EQ(site.authors, authors);

    // One row for each entry, in the order of site.entries. Entry 13 shows two rules at once: its
    // slug would be ete, which entry 10 already holds, so it becomes ete-2, and its protection
    // appears as the visibility "members". An absent update time stays absent and is not filled in
    // from the creation time.
    const struct {
        std::string_view id, slug;
        SiteEntryKind kind;
        SiteEntryStatus status;
        std::string_view visibility;
        std::optional<std::string> createdAt, updatedAt, publishedAt;
    } rows[] = {
        {"10", "ete", SiteEntryKind::post, SiteEntryStatus::published, "public", "2024-03-05T14:07:00Z",
         "2024-03-06T09:00:00Z", "2024-03-05T14:07:00Z"},
        // "archive" is a folder of the generated site.
        {"11", "archive-2", SiteEntryKind::page, SiteEntryStatus::published, "public", "2024-01-01T08:00:00Z",
         std::nullopt, "2024-01-01T08:00:00Z"},
        // The all-zero GMT time of a draft leaves the time absent: neither year 0 nor the
        // local time beside it read as UTC.
        {"12", "brouillon", SiteEntryKind::post, SiteEntryStatus::draft, "public", std::nullopt, std::nullopt,
         std::nullopt},
        {"13", "ete-2", SiteEntryKind::post, SiteEntryStatus::draft, "members", "2024-05-01T12:00:00Z", std::nullopt,
         "2024-05-01T12:00:00Z"},
        {"14", "coming-soon", SiteEntryKind::post, SiteEntryStatus::scheduled, "public", "2030-01-01T00:00:00Z",
         std::nullopt, "2030-01-01T00:00:00Z"},
    };
    // The loop indexes both lists by the same number, so a difference in length must end the test
    // before it reads past the end.
    ASSERT_EQ(site.entries.size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const auto& row = rows[index];
        const SiteEntry& entry = site.entries[index];
        // Adds the entry's id to the message of each failure in this pass, which would otherwise
        // show only the two values.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(entry.id, row.id);
        EXPECT_EQ(entry.slug, row.slug);
        EXPECT_EQ(entry.kind, row.kind);
        EXPECT_EQ(entry.status, row.status);
        EXPECT_EQ(entry.visibility, row.visibility);
        EXPECT_EQ(entry.createdAt, row.createdAt);
        EXPECT_EQ(entry.updatedAt, row.updatedAt);
        EXPECT_EQ(entry.publishedAt, row.publishedAt);
        // The folder follows from the kind alone: drafts, scheduled and restricted posts share the
        // folder of published ones.
        EXPECT_EQ(entry.folderID, row.kind == SiteEntryKind::page ? "brae-pages" : "brae-posts");
    }

    // Entry 10, the one whose text, image, terms and author are checked in detail.
    const SiteEntry& summer = site.entries[0];
    EXPECT_EQ(summer.title, "Été à Paris");
    EXPECT_EQ(summer.featureImage, "https://cafe.example.com/wp-content/uploads/terrace-feature.jpg");
    EXPECT_EQ(summer.featureImageAlt, "A sunny terrace");
    EXPECT_EQ(summer.topicIDs, std::vector<std::string>{"wordpress-category-news"});
    EXPECT_EQ(summer.tagIDs, std::vector<std::string>{"wordpress-post_tag-travel"});
    EXPECT_EQ(summer.authorIDs, std::vector<std::string>{"wordpress-author-marie"});
    EXPECT_EQ(summer.excerpt, "Un été chaud.");
    // The same word is looked for in both forms of the body, as an element in the HTML and between
    // asterisks in the Markdown. Neither form is pinned in full here.
    EXPECT_NE(summer.html.find("<strong>chaud</strong>"), std::string::npos);
    ASSERT_TRUE(summer.markdown);
    EXPECT_NE(summer.markdown->find("**chaud**"), std::string::npos) << *summer.markdown;
    // The length counts bytes, not characters: the sentence has 21 characters, three of which (é,
    // é and à) take two bytes in UTF-8, which makes 24.
    EXPECT_EQ(summer.plainText.substr(0, 24), "Un été chaud à Paris.");
    EXPECT_EQ(site.entries[2].authorIDs, std::vector<std::string>{"wordpress-author-guest-writer"});

    // A real export must build the first time: no reserved, empty or shared routes.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, site.entries), std::vector<std::string>{});
}

// Separates two failures. invalidExport stands for bytes that cannot be read as an export,
// including a channel with neither title nor items; noContent stands for a readable channel that
// holds no post or page.
TEST(WordPressImporterTest, BadInputGivesOneClearError) {
    testing::TemporaryFolder folder;
    const std::string complete = testing::readFile(testing::fixturePath("wordpress/export.xml"));
    // The image row gives its length, 16, because a string made from the literal alone would end
    // at the first zero byte. In the last row the type "Post" with a capital is not accepted as
    // post, so type names are compared with regard to case.
    const struct {
        std::string_view name;
        std::string bytes;
        WordPressImportErrorCase expected;
    } rows[] = {
        {"truncated", complete.substr(0, complete.size() / 2), WordPressImportErrorCase::invalidExport},
        {"a Ghost export", R"({"db":[{"data":{"posts":[]}}]})", WordPressImportErrorCase::invalidExport},
        {"an image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), WordPressImportErrorCase::invalidExport},
        {"empty", "", WordPressImportErrorCase::invalidExport},
        {"neither channel title nor items", "<rss><channel><link>x</link></channel></rss>",
         WordPressImportErrorCase::invalidExport},
        {"encoding unknown to ICU",
         "<?xml version=\"1.0\" encoding=\"x-no-such-charset\"?><rss><channel><title>T</title></channel></rss>",
         WordPressImportErrorCase::invalidExport},
        {"a title and no items", "<rss><channel><title>Blog</title></channel></rss>",
         WordPressImportErrorCase::noContent},
        {"an RSS feed", "<rss><channel><title>Feed</title><item><title>News</title></item></channel></rss>",
         WordPressImportErrorCase::noContent},
        {"only attachments and menu items",
         "<rss><channel><title>B</title><item><wp:post_type>attachment</wp:post_type></item>"
         "<item><wp:post_type>nav_menu_item</wp:post_type></item><item><wp:post_type>Post</wp:post_type></item>"
         "</channel></rss>",
         WordPressImportErrorCase::noContent},
    };
    // Each row overwrites the same file, so only the bytes differ from one pass to the next and
    // the file name can play no part in the result.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder / "export.xml";
        testing::writeFile(path, row.bytes);
        EXPECT_EQ(importErrorCase(path), row.expected);
    }

    // A path that cannot be read as a file, whether missing or a folder, is reported as a
    // FileSystemError and not as a bad export.
    EXPECT_THROW(WordPressImporter::importExport(folder / "missing.xml"), FileSystemError);
    EXPECT_THROW(WordPressImporter::importExport(folder.path()), FileSystemError);
    // Wrapping the expected text in std::string makes this a comparison of contents; two C strings
    // would be compared by address.
    EXPECT_EQ(WordPressImportError(WordPressImportErrorCase::invalidExport).what(),
              std::string("The selected file is not a valid WordPress export. Choose the XML file created by Tools → "
                          "Export in WordPress."));
    EXPECT_EQ(WordPressImportError(WordPressImportErrorCase::noContent).what(),
              std::string("The WordPress export does not contain any posts or pages."));
}

// Covers a local file named by an entity, the same through a parameter entity, and nested entities
// that multiply. In each case the import must end in invalidExport.
TEST(WordPressImporterTest, EntityDeclarationsAreRefusedSoNoFileOrExpansionGetsIn) {
    testing::TemporaryFolder folder;
    // The file really exists, so a refusal cannot be put down to a missing target.
    testing::writeFile(folder / "secret.txt", "machine secret");
    const std::string secretAddress = "file://" + (folder / "secret.txt").string();
    std::string laughs = "<!ENTITY lol \"lol\">";
    std::string previous = "lol";
    // Each level refers ten times to the one before: lol1 stands for 10 copies of the first
    // entity, lol2 for 100 and lol9 for 1,000,000,000, about 3 GB of text from a document of a few
    // hundred bytes. After the loop, previous names lol9, which the title of the last row refers
    // to.
    for (int level = 1; level <= 9; ++level) {
        const std::string name = "lol" + std::to_string(level);
        laughs += "<!ENTITY " + name + " \"";
        for (int copy = 0; copy < 10; ++copy) laughs += "&" + previous + ";";
        laughs += "\">";
        previous = name;
    }
    // Each document also has a channel title and a post. If the declarations were accepted, the
    // import could succeed, and importErrorCase would record that as a failure.
    const struct {
        std::string_view name;
        std::string document;
    } rows[] = {
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY xxe SYSTEM \"" + secretAddress +
                                "\">]><rss><channel><title>&xxe;</title>" + post("<title>&xxe;</title>") +
                                "</channel></rss>"},
        {"external parameter entity", "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY % remote SYSTEM \"" +
                                          secretAddress + "\"> %remote;]><rss><channel><title>T</title>" +
                                          post("<title>x</title>") + "</channel></rss>"},
        {"billion laughs", "<?xml version=\"1.0\"?><!DOCTYPE rss [" + laughs + "]><rss><channel><title>&" +
                               previous + ";</title>" + post("<title>x</title>") + "</channel></rss>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder / "export.xml";
        testing::writeFile(path, row.document);
        // The steady clock never runs backwards, so a change of the system time cannot distort the
        // measured span.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(importErrorCase(path), WordPressImportErrorCase::invalidExport);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // expanded, it would take far longer
    }
}

// The fixture's curly quotes, dash and euro sign lie in the range 0x80 to 0x9F of windows-1252,
// where ISO-8859-1 has control characters. Treating the two encodings as one would lose them.
TEST(WordPressImporterTest, SingleByteEncodingsAreReadThroughICU) {
    const auto result = WordPressImporter::importExport(testing::fixturePath("wordpress/export-windows-1252.xml"));

    EXPECT_EQ(result.site.title, "Café “Notes”");
    ASSERT_EQ(result.site.entries.size(), 1u);
    EXPECT_EQ(result.site.entries[0].title, "Crème brûlée – €5");
    EXPECT_EQ(result.site.entries[0].plainText, "Naïve ‘quotes’");
    // The accents fold to plain letters, and the blanks, dash and euro sign between the last two
    // words shrink to a single hyphen.
    EXPECT_EQ(result.site.entries[0].slug, "creme-brulee-5");

    testing::TemporaryFolder folder;
    const auto latin1 = folder / "latin1.xml";
    // The escapes are single ISO-8859-1 bytes: E9 is é, C0 is À and F4 is ô. None of them is valid
    // UTF-8 where it stands, so the text comes out right only if the declared encoding is used.
    testing::writeFile(latin1, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><title>Caf\xE9</title>" +
                                   post("<title>\xC0 bient\xF4t</title>") + "</channel></rss>");
    // The post has no name of its own, so its slug is made from the decoded title: "À bientôt"
    // becomes a-bientot.
    const auto fromLatin1 = WordPressImporter::importExport(latin1);
    EXPECT_EQ(fromLatin1.site.title, "Café");
    EXPECT_EQ(fromLatin1.site.entries[0].slug, "a-bientot");
}

// The GMT field decides as soon as it is present, even when its value is unusable: the row for
// February 30th has a valid local time beside it, yet both times stay absent. The local time is
// used only without a GMT field, and pubDate alone gives a publication time but no creation time.
TEST(WordPressImporterTest, TimesAreReadInThreeFormsAndImpossibleOnesAreAbsent) {
    testing::TemporaryFolder folder;
    // Offsets are converted to UTC, so 14:07 at +0100 becomes 13:07Z and 14:07 at +02:00 becomes
    // 12:07Z. Hour 24 and the all-zero date are treated as absent instead of being rolled over to
    // a neighbouring day.
    const struct {
        std::string_view name;
        std::string fields;
        std::optional<std::string> createdAt, publishedAt;
    } rows[] = {
        {"GMT database time", "<wp:post_date_gmt>2024-03-05 14:07:00</wp:post_date_gmt>", "2024-03-05T14:07:00Z",
         "2024-03-05T14:07:00Z"},
        {"local time read as UTC", "<wp:post_date>2024-03-05 14:07:00</wp:post_date>", "2024-03-05T14:07:00Z",
         "2024-03-05T14:07:00Z"},
        {"RSS date only", "<pubDate>Tue, 05 Mar 2024 14:07:00 +0100</pubDate>", std::nullopt,
         "2024-03-05T13:07:00Z"},
        {"ISO 8601", "<wp:post_date_gmt>2024-03-05T14:07:00+02:00</wp:post_date_gmt>", "2024-03-05T12:07:00Z",
         "2024-03-05T12:07:00Z"},
        {"zero GMT time is absent, the local time not read as UTC",
         "<wp:post_date_gmt>0000-00-00 00:00:00</wp:post_date_gmt><wp:post_date>2023-12-31 23:59:59</wp:post_date>"
         "<pubDate>Sun, 31 Dec 2023 23:59:59 +0000</pubDate>",
         std::nullopt, std::nullopt},
        {"all times zero", "<wp:post_date_gmt>0000-00-00 00:00:00</wp:post_date_gmt><wp:post_date>0000-00-00 00:00:00</wp:post_date>"
                           "<pubDate>Mon, 30 Nov -0001 00:00:00 +0000</pubDate>",
         std::nullopt, std::nullopt},
        {"February 30th", "<wp:post_date_gmt>2024-02-30 10:00:00</wp:post_date_gmt><wp:post_date>2024-02-01 10:00:00</wp:post_date>",
         std::nullopt, std::nullopt},
        {"hour 24", "<wp:post_date_gmt>2024-02-01 24:00:00</wp:post_date_gmt>", std::nullopt, std::nullopt},
        {"words", "<wp:post_date_gmt>yesterday</wp:post_date_gmt>", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = WordPressImporter::importExport(writeExport(folder, post(row.fields)));
        // An unusable time must not cost the entry itself: the post is still there, only without
        // its times.
        ASSERT_EQ(result.site.entries.size(), 1u);
        EXPECT_EQ(result.site.entries[0].createdAt, row.createdAt);
        EXPECT_EQ(result.site.entries[0].publishedAt, row.publishedAt);
    }
}

// Excerpts are shown as plain text (lists, meta tags, feeds), so they hold the text a
// reader sees, without Markdown escapes.
TEST(WordPressImporterTest, ExcerptsAreThePlainTextAReaderSees) {
    testing::TemporaryFolder folder;
    // CDATA hides the markup from the XML parser, so removing the tags and decoding &amp; is left
    // to the importer. In the second row the text looks like Markdown but is kept literally, and
    // the blank line in it shrinks to one space.
    const struct {
        std::string_view excerpt, expected;
    } rows[] = {
        {"<![CDATA[<p>2*3 is <em>six</em>, snake_case &amp; a\\b</p>]]>", "2*3 is six, snake_case & a\\b"},
        {"<![CDATA[# Not a heading\n\n- not a list]]>", "# Not a heading - not a list"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.excerpt);
        // The last row gives an empty element, which must come out as an empty excerpt.
        const std::string item = post("<excerpt:encoded>" + std::string(row.excerpt) + "</excerpt:encoded>");
        const auto result = WordPressImporter::importExport(writeExport(folder, item));
        ASSERT_EQ(result.site.entries.size(), 1u);
        EXPECT_EQ(result.site.entries[0].excerpt, row.expected);
    }
}

// The first half calls the slug functions directly; the second half imports items whose slugs
// clash and follows the numbering through entries and authors.
TEST(WordPressImporterTest, SlugsAreFoldedAndMadeUnique) {
    // Percent-encoding is decoded before folding: %c3%a9t%c3%a9 is first été and then ete. Letters
    // of other scripts are kept, in lower case where the script has one. Text without a letter or
    // digit leaves nothing, and the fallback takes its place.
    const struct {
        std::string_view text, expected;
    } rows[] = {
        {"%c3%a9t%c3%a9", "ete"},
        {"hello_world", "hello-world"},
        {"Привет мир", "привет-мир"},
        {"  --Hello,  World!-- ", "hello-world"},
        {"100%", "100"},           // not valid percent-encoding: left as written
        {"%ff%fe", "ff-fe"},      // decodes to bytes that are not UTF-8: left as written
        {"日本語", "日本語"},
        {"한국어", "한국어"},     // Hangul comes back composed
        {"?!", "untitled"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(WordPressImporterSlug::safeSlug(row.text, "untitled"), row.expected);
    }
    // Without the safe variant there is no fallback: the result is empty and the caller must deal
    // with it.
    EXPECT_EQ(WordPressImporterSlug::slug("?!"), "");

    testing::TemporaryFolder folder;
    // Seven items, traced in order: no title gives untitled, the next untitled-2. Search becomes
    // search-2 and tag becomes tag-2 although no other entry has those slugs. The page asks for
    // untitled-2, which is taken, and gets untitled-2-2. The last two have only a creator and go
    // on with untitled-3 and untitled-4.
    const auto result = WordPressImporter::importExport(writeExport(
        folder, post("<title></title>") + post("") + post("<wp:post_name>Search</wp:post_name>") +
                    "<item><wp:post_type>page</wp:post_type><wp:post_name>untitled-2</wp:post_name></item>" +
                    post("<wp:post_name>tag</wp:post_name>") + post("<dc:creator>Jo Ann</dc:creator>") +
                    post("<dc:creator>jo_ann</dc:creator>")));
    std::vector<std::string> slugs;
    for (const SiteEntry& entry : result.site.entries) slugs.push_back(entry.slug);
    EXPECT_EQ(slugs, (std::vector<std::string>{"untitled", "untitled-2", "search-2", "untitled-2-2", "tag-2",
                                               "untitled-3", "untitled-4"}));
    // All but the first of the seven slugs were changed.
    EXPECT_EQ(result.report.renamedRoutes, 6);
    // Two creators whose slugs come out the same stay two authors.
    ASSERT_EQ(result.site.authors.size(), 2u);
    // "Jo Ann" and "jo_ann" both give jo-ann, so the second author gets a suffix in its id. The
    // last entry must point at that second id, or its post would be credited to the wrong person.
    EXPECT_EQ(result.site.authors[0].id, "wordpress-author-jo-ann");
    EXPECT_EQ(result.site.authors[1].id, "wordpress-author-jo-ann-2");
    EXPECT_EQ(result.site.entries[6].authorIDs, std::vector<std::string>{"wordpress-author-jo-ann-2"});
    EXPECT_EQ(StaticSiteGenerator::routeProblems(result.site, result.site.entries), std::vector<std::string>{});
}

// Slugs that begin with a tab or hold line breaks would make every build of the imported
// site fail until each was found and edited by hand.
TEST(WordPressImporterTest, SlugsWithControlCharactersAreMadeUsableAndTheSiteBuilds) {
    // Entries, topics and tags in this fixture all go through the same repair, which is why the
    // slugs of all three are gathered below.
    const auto result = WordPressImporter::importExport(testing::fixturePath("wordpress/control-character-slugs.xml"));
    std::vector<std::string> slugs;
    for (const SiteEntry& entry : result.site.entries) slugs.push_back(entry.slug);
    EXPECT_EQ(slugs, (std::vector<std::string>{"first-post", "second-post"}));
    std::vector<std::string> collectionSlugs;
    // Topics come first and tags after them, so the expected list depends on this order. A slug
    // with nothing usable left becomes untitled, here twice and without a number.
    for (const SiteTag& topic : *result.site.topics) collectionSlugs.push_back(topic.slug);
    for (const SiteTag& tag : result.site.tags) collectionSlugs.push_back(tag.slug);
    EXPECT_EQ(collectionSlugs, (std::vector<std::string>{"untitled", "harbour-news", "tides", "untitled"}));
    // Four of the six slugs gathered above were changed. They are counted apart from
    // renamedRoutes, which is about slugs that clash.
    EXPECT_EQ(result.report.unbuildableRoutes, 4);
    EXPECT_EQ(result.report.reviewNotes().front(),
              "4 URL slugs that could not be built as written are changed so every imported page can be built.");

    // Goes beyond checking routes and builds the site on disk. Entries land in Build under their
    // slug, topics one level deeper under topic, each as an index.html.
    testing::TemporaryFolder project;
    StaticSiteGenerator::build(result.site, project.path(), currentDate());
    EXPECT_TRUE(std::filesystem::is_regular_file(project / "Build" / "first-post" / "index.html"));
    EXPECT_TRUE(std::filesystem::is_regular_file(project / "Build" / "topic" / "harbour-news" / "index.html"));
}

// The count tells the user how many shortcodes are left to look at, so only opening forms that
// need attention may add to it.
TEST(WordPressImporterTest, ShortcodesAreCountedButNotCaptionsOrClosingForms) {
    testing::TemporaryFolder folder;
    // In the first row only the opening gallery counts; the caption and both closing forms do not.
    // A line break inside the brackets, a bare number, audio and video give nothing. Names may
    // hold hyphens and digits and may begin with a capital, so the last row gives 2.
    const struct {
        std::string_view content;
        std::int64_t expected;
    } rows[] = {
        {"[gallery ids=1,2][caption]x[/caption][/gallery]", 1},
        {"[embed]", 1},
        {"[note\n]", 0},
        {"[1] [audio src=x] [video] [/video]", 0},
        {"[contact-form-7 id=\"5\"] and [Button]", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.content);
        // The CDATA section lets quotes and brackets through untouched. A row that ends in a
        // bracket yields three in a row before the closing sign; the first belongs to the content
        // and the other two end the section.
        const auto result = WordPressImporter::importExport(
            writeExport(folder, post("<content:encoded><![CDATA[" + std::string(row.content) + "]]></content:encoded>")));
        EXPECT_EQ(result.report.shortcodesToReview, row.expected);
    }
}

// An empty channel title argument leaves the title element out altogether. Only the last extension
// is removed from the file name, so its inner dots and the date survive.
TEST(WordPressImporterTest, SiteTitleFallsBackToTheFileName) {
    testing::TemporaryFolder folder;
    const auto result = WordPressImporter::importExport(
        writeExport(folder, post("<title>x</title>"), "", "site.WordPress.2024-03-05.xml"));
    EXPECT_EQ(result.site.title, "site.WordPress.2024-03-05");
    EXPECT_EQ(result.site.locale, "en");
    // Without a link the two addresses differ in form: the base URL is an empty string, while the
    // original URL is absent.
    EXPECT_EQ(result.site.baseURL, "");
    EXPECT_EQ(result.site.source.originalURL, std::nullopt);
}

TEST(WordPressImporterTest, TheSiteIsDescribedByTheChannelsOwnElementsOnly) {
    // The channel's image block repeats a title, link and description of its own.
    const std::string image =
        "<image><url>https://img.example/icon.png</url><title>&#187; Theme Unit Test Data</title>"
        "<link>https://img.example/</link><description>The logo</description><language>fr</language></image>";
    // The image block is placed after the channel's elements, before them, and alone, so neither
    // "first match wins" nor "last match wins" would pass all three rows. The first row also shows
    // that the slash at the end of the link is dropped from the base URL.
    const struct {
        const char* name;
        std::string channel;
        std::string title, baseURL, description, locale;
    } rows[] = {
        {"the image after the channel's elements",
         "<title>Theme Unit Test Data</title><link>https://wpthemetestdata.example/</link>"
         "<description>Just another site</description><language>en-US</language>" + image,
         "Theme Unit Test Data", "https://wpthemetestdata.example", "Just another site", "en-US"},
        {"the image before them", image + "<title>Notes</title><link>https://notes.example</link>",
         "Notes", "https://notes.example", "", "en"},
        {"only the image has them", image, "export", "", "", "en"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row; the file in it is still called export.xml, which gives the
        // last row its title.
        testing::TemporaryFolder folder;
        const auto result = WordPressImporter::importExport(writeExport(folder, post("<title>x</title>"), row.channel));
        EXPECT_EQ(result.site.title, row.title);
        EXPECT_EQ(result.site.baseURL, row.baseURL);
        EXPECT_EQ(result.site.description, row.description);
        EXPECT_EQ(result.site.locale, row.locale);
    }
}

}  // namespace
}  // namespace loomwright
