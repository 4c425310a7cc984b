/*
 * Checks the search records of a site, the JSON index and page made from them, the splitting into
 * several files when they grow too large, and the RSS feed. A small site and simple posts serve as
 * input. The output is read back by other means than those that wrote it: the JSON by nlohmann,
 * the feed by expat into a small tree, and text lengths by counting graphemes with ICU. The tests
 * of large sites derive their size limits from the textless index or give each post a long text,
 * and compare runs on several threads with a run on one.
 */
#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"

#include "core/generator/GeneratorInternal.h"
#include "core/generator/StaticSiteGenerator+Collections.h"

#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <expat.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/support/RegularExpression.h"

namespace loomwright {
namespace {

using namespace StaticSiteGenerator;

// Must be the same, byte for byte, as the addresses declared on the feed's rss element, because
// parsed names are compared with them as plain strings.
constexpr std::string_view atomNamespace = "http://www.w3.org/2005/Atom";
constexpr std::string_view dublinCoreNamespace = "http://purl.org/dc/elements/1.1/";

// The order of topics, tags and authors matters: records and feed items name them in the site's
// order, whatever order an entry lists them in. The topics are set, so an entry's tag identifiers
// name tags here.
LoomwrightSite plainSite() {
    LoomwrightSite site;
    site.title = "Field Notes";
    site.description = "Notes from the field";
    site.baseURL = "https://example.com/";
    site.locale = "en_US";
    site.timezone = "Europe/Berlin";
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "Travel", .slug = "travel"},
                                       {.id = "t2", .name = "Food", .slug = "food"}};
    site.tags = {{.id = "g1", .name = "Rain", .slug = "rain"}, {.id = "g2", .name = "Sun", .slug = "sun"}};
    site.authors = {{.id = "a1", .name = "Ada", .slug = "ada"}, {.id = "a2", .name = "Grace", .slug = "grace"}};
    return site;
}

// The id is also the slug, so the post "full" gets the address "/full/". Excerpt, publication
// date, topics, tags and authors stay unset, and each test adds just what it is about.
SiteEntry post(std::string id) {
    SiteEntry entry;
    entry.id = id;
    entry.title = "Title " + id;
    entry.slug = id;
    entry.status = SiteEntryStatus::published;
    entry.visibility = "public";
    entry.plainText = "Text of " + id;
    return entry;
}

// ---- A strict XML reading of the feed ------------------------------------------------------

// One element of a parsed document; names are "namespace-address local-name" when the
// element is in a namespace.
struct XMLElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    // Holds the text directly inside this element. Text within a child goes to that child.
    std::string text;
    // Held by pointer so that an element keeps its address while this list grows. The stack of
    // open elements relies on that during parsing.
    std::vector<std::unique_ptr<XMLElement>> children;

    // Finds the first direct child of that name and does not look deeper. Gives null when there is
    // none, so a caller that is not sure must check first.
    const XMLElement* child(std::string_view childName) const {
        for (const auto& element : children)
            if (element->name == childName) return element.get();
        return nullptr;
    }
    // Keeps document order. The pointers are borrowed and are valid only as long as the tree is.
    std::vector<const XMLElement*> all(std::string_view childName) const {
        std::vector<const XMLElement*> found;
        for (const auto& element : children)
            if (element->name == childName) found.push_back(element.get());
        return found;
    }
    std::vector<std::string> childNames() const {
        std::vector<std::string> names;
        for (const auto& element : children) names.push_back(element->name);
        return names;
    }
};

// The state shared by the parser's callbacks. The root owns the whole tree, while the stack only
// points into it, with the innermost open element last.
struct XMLReading {
    std::unique_ptr<XMLElement> root;
    std::vector<XMLElement*> open;
};

// The document read by expat with namespaces on; none when it is not well-formed (the
// reason goes to the test's output).
std::unique_ptr<XMLElement> parseXML(std::string_view text) {
    // The space is the separator expat puts between namespace address and local name. inNamespace
    // has to use the same one. The deleter frees the parser on the early return as well.
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS("UTF-8", ' '),
                                                                        XML_ParserFree);
    XMLReading reading;
    // The callbacks are plain function pointers and cannot capture anything, so they reach the
    // reading through this pointer. They run only inside XML_Parse, while the local variable is
    // alive.
    XML_SetUserData(parser.get(), &reading);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& reading = *static_cast<XMLReading*>(data);
            auto element = std::make_unique<XMLElement>();
            element->name = name;
            // expat passes names and values in turn, ended by a null pointer, hence the steps of
            // two.
            for (const XML_Char** attribute = attributes; *attribute; attribute += 2)
                element->attributes[attribute[0]] = attribute[1];
            // Taken before the element is moved into the tree, after which the local pointer is
            // empty.
            XMLElement* raw = element.get();
            if (reading.open.empty())
                reading.root = std::move(element);
            else
                reading.open.back()->children.push_back(std::move(element));
            // The element stays on the stack until its end tag, so the children and text that
            // follow are attached to it.
            reading.open.push_back(raw);
        },
        [](void* data, const XML_Char*) { static_cast<XMLReading*>(data)->open.pop_back(); });
    // expat may hand over one run of text in several pieces, for example around an escaped
    // character, so the pieces are appended and never assigned.
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* characters, int length) {
        auto& reading = *static_cast<XMLReading*>(data);
        if (!reading.open.empty()) reading.open.back()->text.append(characters, static_cast<std::size_t>(length));
    });
    // The whole text is given at once and marked as final. This way an element left open at the
    // end is an error too, and not a wait for more input.
    if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
        // Records the failure and goes on; the null result then stops the calling test at its
        // ASSERT.
        ADD_FAILURE() << "not well-formed XML: " << XML_ErrorString(XML_GetErrorCode(parser.get())) << " at column "
                      << XML_GetCurrentColumnNumber(parser.get());
        return nullptr;
    }
    // The move is needed: the root is a member of a local object and is not moved on return by
    // itself, and a unique_ptr cannot be copied.
    return std::move(reading.root);
}

// Gives the name as the parser reports it, for example the Atom address, a space and "link".
std::string inNamespace(std::string_view address, std::string_view localName) {
    return std::string(address) + " " + std::string(localName);
}

// Passes a null root on as null, so a document that could not be parsed does not crash here.
const XMLElement* channelOf(const XMLElement* rss) {
    return rss ? rss->child("channel") : nullptr;
}

bool isRFC822Date(std::string_view text) {
    // Compiled once and kept for later calls. It is anchored at both ends and checks the form
    // only: a day of 99 would match. The exact values are checked in other tests.
    static const RegularExpression pattern(
        R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} )"
        R"(\d{2}:\d{2}:\d{2} GMT$)");
    return pattern.firstMatch(text).has_value();
}

// ---- Search records --------------------------------------------------------------------------

TEST(StaticSiteGeneratorSearchAndFeedTests, SearchRecordsNameTheirFieldsAsGiven) {
    LoomwrightSite site = plainSite();
    site.languages = std::vector<SiteLanguage>{{.code = "en"}, {.code = "de"}};

    SiteEntry full = post("full");
    // A single space counts as an excerpt. Only an empty one is replaced by the beginning of the
    // text.
    full.excerpt = " ";
    full.languageCode = "de";
    // Out of order, with an unknown identifier and a repeated one. The expected record names
    // Travel and Food once each, in the site's order.
    full.topicIDs = std::vector<std::string>{"t2", "missing", "t1", "t2"};
    full.tagIDs = {"g2", "g1"};
    full.authorIDs = {"a2", "a1"};

    // 500 characters, most of them two bytes long, one of them two code points long.
    std::string longText = "e\u0301";
    // The first character is an "e" with a combining accent, two code points but one grapheme. The
    // loop adds 499 more, which makes 500.
    for (int index = 1; index < 500; ++index) longText += index % 2 ? "\u00e4" : "b";
    SiteEntry longOne = post("long");
    longOne.plainText = longText;

    // With no plain text the record's text is the Markdown source as it stands. The excerpt stays
    // empty, as it is not filled from the Markdown.
    SiteEntry markdownOnly = post("markdown");
    markdownOnly.plainText = "";
    markdownOnly.markdown = "# Heading\n\nBody";

    // With neither plain text nor Markdown the HTML is turned into Markdown, so the strong element
    // comes out as "**world**" and a line break ends the text.
    SiteEntry htmlOnly = post("html");
    htmlOnly.plainText = "";
    htmlOnly.html = "<p>Hello <strong>world</strong></p>";

    SiteEntry legacy = post("legacy");
    legacy.topicIDs.reset();
    legacy.tagIDs = {"g2"};

    const std::vector<SearchRecord> records = searchRecords({full, longOne, markdownOnly, htmlOnly, legacy}, site);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(records.size(), 5u);

    EXPECT_EQ(records[0], (SearchRecord{.title = "Title full",
                                        .url = "/de/full/",
                                        .excerpt = " ",
                                        .text = "Text of full",
                                        .topics = {"Travel", "Food"},
                                        .tags = {"Rain", "Sun"},
                                        .authors = {"Ada", "Grace"}}));

    std::string first220 = "e\u0301";
    // The same pattern cut at 220 graphemes. Counting code points instead would end one character
    // earlier, since the first one takes two.
    for (int index = 1; index < 220; ++index) first220 += index % 2 ? "\u00e4" : "b";
    EXPECT_EQ(records[1].excerpt, first220);
    EXPECT_EQ(records[1].text, longText);
    EXPECT_EQ(records[1].url, "/long/");

    EXPECT_EQ(records[2].text, "# Heading\n\nBody");
    EXPECT_EQ(records[2].excerpt, "");
    EXPECT_EQ(records[3].text, "Hello **world**\n");

    // Entries from before topics keep their topics in the tag list: with the site's topics
    // present, those identifiers name topics and the entry has no tags.
    EXPECT_EQ(records[4].topics, std::vector<std::string>{});
    EXPECT_EQ(records[4].tags, std::vector<std::string>{});
    site.topics.reset();
    // Copies the record, as the list it comes from is a temporary that ends with this statement.
    const SearchRecord legacySite = searchRecords({legacy}, site).front();
    EXPECT_EQ(legacySite.topics, std::vector<std::string>{"Sun"});
    EXPECT_EQ(legacySite.tags, std::vector<std::string>{});
}

TEST(StaticSiteGeneratorSearchAndFeedTests, SearchIndexIsPrettyJSONWithSortedKeysAndPlainSlashes) {
    // A site without entries still gives valid JSON, which the search page can read as an empty
    // list.
    EXPECT_EQ(searchIndex({}, plainSite()), "[]");

    // A slug with a slash, to show that slashes are written plainly in the JSON and not escaped.
    SiteEntry entry = post("guides/setup");
    entry.excerpt = "Step \"one\" / two";
    entry.topicIDs = std::vector<std::string>{"t1"};
    entry.authorIDs = {"a1"};
    const std::string index = searchIndex({entry, post("second")}, plainSite());

    // Cuts the text at the end of the first record, where its closing brace is followed by a
    // comma. The expected text therefore ends with the two spaces of indentation in front of that
    // brace.
    EXPECT_EQ(index.substr(0, index.find("},")),
              "[\n"
              "  {\n"
              "    \"authors\" : [\n"
              "      \"Ada\"\n"
              "    ],\n"
              "    \"excerpt\" : \"Step \\\"one\\\" / two\",\n"
              "    \"tags\" : [],\n"
              "    \"text\" : \"Text of guides/setup\",\n"
              "    \"title\" : \"Title guides/setup\",\n"
              "    \"topics\" : [\n"
              "      \"Travel\"\n"
              "    ],\n"
              "    \"url\" : \"/guides/setup/\"\n"
              "  ");

    const auto parsed = nlohmann::json::parse(index);
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), 2u);
    // nlohmann keeps the keys of an object sorted by itself, so this shows which keys there are.
    // Their order in the written text is shown by the literal above.
    for (const auto& record : parsed) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : record.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"authors", "excerpt", "tags", "text", "title", "topics", "url"}));
    }
    EXPECT_EQ(parsed[1]["url"], "/second/");
    // This post has no excerpt, so the start of its text is used. The text is shorter than 220
    // characters and appears whole.
    EXPECT_EQ(parsed[1]["excerpt"], "Text of second");
}

TEST(StaticSiteGeneratorSearchAndFeedTests, SearchIndexMadeInPiecesOnManyThreadsIsTheSameText) {
    const LoomwrightSite site = plainSite();
    // Covers an empty list, a single record and several hundred. Whatever the split among the
    // threads, brackets and commas must come out as if the list had been written in one go.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{256}, std::size_t{257}, std::size_t{700}}) {
        SCOPED_TRACE(count);
        std::vector<SiteEntry> entries;
        for (std::size_t index = 0; index < count; ++index) {
            entries.push_back(post("post-" + std::to_string(index)));
            // Neighbours have different authors, so a record filled from the wrong entry would
            // change the text.
            entries.back().authorIDs = {index % 2 == 0 ? "a1" : "a2"};
        }
        // The pointers lead into the vector, so they are taken after the last push_back; growing
        // it later would leave them dangling.
        const std::vector<const SiteEntry*> pointers = GeneratorInternal::pointersTo(entries);
        EXPECT_EQ(searchIndex(pointers, site, 8), searchIndex(entries, site));
    }
}

// Graphemes of UTF-8 text, counted as the cap counts them.
std::size_t graphemes(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // Reads the bytes in place without copying them, so the given text must stay alive until the
    // UText is closed.
    UText* utf8Text = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    // The root locale keeps the count the same on every machine.
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    clusters->setText(utf8Text, status);
    // The iterator starts at the beginning of the text, so each step to a further boundary passes
    // exactly one grapheme. An empty text has no further boundary and counts 0.
    std::size_t count = 0;
    while (clusters->next() != icu::BreakIterator::DONE) ++count;
    // Released first, while the text it reads from is still open.
    clusters.reset();
    utext_close(utf8Text);
    return count;
}

TEST(StaticSiteGeneratorSearchAndFeedTests, SearchFilesUnderTheLineAreTheWholeRecords) {
    const LoomwrightSite site = plainSite();
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 300; ++index) entries.push_back(post("post-" + std::to_string(index)));
    // One text is far longer than the others. Together they still stay under the limit, so it must
    // not be cut.
    entries[0].plainText = std::string(200'000, 'x');
    const std::vector<const SiteEntry*> pointers = GeneratorInternal::pointersTo(entries);
    // A fixed time, so that the page built here and the one built for comparison cannot differ by
    // the clock.
    const Date now(std::chrono::milliseconds(1'780'000'000'000));
    const SearchFiles files = searchFiles(pointers, site, now, 4);
    EXPECT_EQ(files.index, searchIndex(entries, site));
    EXPECT_EQ(files.page, searchPageWithIndex(site, files.index, now));
}

TEST(StaticSiteGeneratorSearchAndFeedTests, SearchFilesOverTheLineCutEveryTextToTheLargestCommonGraphemeCount) {
    const LoomwrightSite site = plainSite();
    // 24 long texts of about 1 MB, with combining accents, so graphemes and bytes differ,
    // and one short text that stays whole.
    std::string paragraph;
    while (paragraph.size() < 1'000'000) paragraph += "Cafe\xcc\x81 au lait by the river, na\xc3\xafve and slow. ";
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 24; ++index) {
        entries.push_back(post("long-" + std::to_string(index)));
        // The number in front makes each text different, so a text placed in the wrong record
        // would be noticed.
        entries.back().plainText = std::to_string(index) + paragraph;
        entries.back().excerpt = "Excerpt " + std::to_string(index);
    }
    entries.push_back(post("short"));
    const std::vector<const SiteEntry*> pointers = GeneratorInternal::pointersTo(entries);
    const Date now(std::chrono::milliseconds(1'780'000'000'000));
    // A condition for the rest: if the uncut index fitted into one file, nothing below would be
    // tested.
    ASSERT_GT(searchIndex(pointers, site, 8).size(), searchFileSizeLimit);

    const SearchFiles files = searchFiles(pointers, site, now, 8);
    // Both files have to fit. The page holds the index together with its own markup, so it is the
    // larger of the two.
    EXPECT_LE(files.index.size(), searchFileSizeLimit);
    EXPECT_LE(files.page.size(), searchFileSizeLimit);
    EXPECT_EQ(files.page, searchPageWithIndex(site, files.index, now));

    const nlohmann::json records = nlohmann::json::parse(files.index);
    ASSERT_EQ(records.size(), entries.size());
    // The first text is a long one and is certainly cut, so its length is the common cut itself.
    const std::size_t cap = graphemes(records[0].at("text").get<std::string>());
    EXPECT_GT(cap, 100'000u);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        SCOPED_TRACE(index);
        const std::string text = records[index].at("text");
        const SiteEntry& entry = entries[index];
        EXPECT_TRUE(entry.plainText.starts_with(text));
        // Each text keeps the cut or its own length, whichever is less, so the short post stays
        // whole. Together with the check above, this shows that a text is a true beginning of the
        // original and is cut between graphemes.
        EXPECT_EQ(graphemes(text), std::min(cap, graphemes(entry.plainText)));
        EXPECT_EQ(records[index].at("title"), entry.title);
        // The excerpt comes from the entry and is not affected by the cut.
        EXPECT_EQ(records[index].at("excerpt"), entry.excerpt.empty() ? entry.plainText : entry.excerpt);
    }
    // The largest such cap: one grapheme more no longer fits.
    const std::string larger = searchIndex(pointers, site, 8, cap + 1);
    EXPECT_TRUE(larger.size() > searchFileSizeLimit ||
                searchPageWithIndex(site, larger, now).size() > searchFileSizeLimit);
}

// Records that do not fit in one file even without their texts go, in order, into record
// files the page loads; shown with a small limit. Short texts all fit the budget whole.
TEST(StaticSiteGeneratorSearchAndFeedTests, SearchRecordsTooManyForOneFileGoIntoRecordFilesThePageLoads) {
    const LoomwrightSite site = plainSite();
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 300; ++index) {
        entries.push_back(post("post-" + std::to_string(index)));
        entries.back().plainText = "Text of post " + std::to_string(index);
    }
    const std::vector<const SiteEntry*> pointers = GeneratorInternal::pointersTo(entries);
    const Date now(std::chrono::milliseconds(1'780'000'000'000));
    // A cap of 0 leaves the texts out, which gives the smallest index these records can have.
    const std::string textless = searchIndex(pointers, site, 4, 0);
    // A third of the textless index, so the records cannot fit into one file even without their
    // texts.
    const std::size_t limit = textless.size() / 3;

    const SearchFiles files = searchFiles(pointers, site, now, 4, limit);
    // At least three files are needed for three times the limit. The short texts, which are kept,
    // may call for a fourth.
    ASSERT_GE(files.recordFiles.size(), 3u);
    ASSERT_LE(files.recordFiles.size(), 4u);
    EXPECT_FALSE(files.leavesOutTexts);
    nlohmann::json list = nlohmann::json::array();
    nlohmann::json records = nlohmann::json::array();
    for (std::size_t index = 0; index < files.recordFiles.size(); ++index) {
        const SearchRecordFile& file = files.recordFiles[index];
        SCOPED_TRACE(file.path);
        EXPECT_EQ(file.path, "search/records-" + std::to_string(index + 1) + ".json");
        EXPECT_LE(file.text.size(), limit);
        // The index no longer holds records but a list of paths from the root of the site, in the
        // order of the files.
        list.push_back("/" + file.path);
        const nlohmann::json part = nlohmann::json::parse(file.text);
        ASSERT_TRUE(part.is_array());
        // Each file is what the index would hold for its records alone.
        const std::size_t first = records.size();
        // Checks each file against a fresh index of just its own entries. The offset is the number
        // of records gathered so far, so it has to be read before this file's records are added.
        EXPECT_EQ(file.text, searchIndex(std::span(pointers).subspan(first, part.size()), site, 1, std::nullopt));
        records.insert(records.end(), part.begin(), part.end());
    }
    // Put together, the files give the same records as one uncut index: none lost, repeated or
    // moved.
    EXPECT_EQ(records, nlohmann::json::parse(searchIndex(entries, site)));
    EXPECT_EQ(nlohmann::json::parse(files.index), list);
    EXPECT_EQ(files.page, searchPageWithRecordFiles(site, files.index, now));
    // The page carries only the list of paths and is therefore smaller than even the textless
    // index. The two lines below look for a record that must not be in it and for a path that
    // must.
    EXPECT_LT(files.page.size(), textless.size());
    EXPECT_EQ(files.page.find("post-1"), std::string::npos);
    EXPECT_NE(files.page.find("\"/search/records-1.json\""), std::string::npos);

    // With room for the textless records, one index as before, and no record files.
    const SearchFiles fitting = searchFiles(pointers, site, now, 4, textless.size() + 16'384);
    // The added 16,384 bytes leave room for the page's own markup around the index, since the page
    // has to meet the limit too.
    EXPECT_TRUE(fitting.recordFiles.empty());
    EXPECT_EQ(fitting.page, searchPageWithIndex(site, fitting.index, now));
}

// The records of a site's search files, from the one index or from its record files.
nlohmann::json recordsOf(const SearchFiles& files) {
    // The index has two meanings: without record files it holds the records, otherwise only their
    // paths. So the list of files is asked first.
    if (files.recordFiles.empty()) return nlohmann::json::parse(files.index);
    nlohmann::json records = nlohmann::json::array();
    for (const SearchRecordFile& file : files.recordFiles) {
        const nlohmann::json part = nlohmann::json::parse(file.text);  // throws on malformed UTF-8
        records.insert(records.end(), part.begin(), part.end());
    }
    return records;
}

// The titles of the records the search page lists for one lower-case word: it looks in the
// title, excerpt, text, topics and authors, lower-cased.
std::vector<std::string> titlesFound(const nlohmann::json& records, std::string_view word) {
    std::vector<std::string> titles;
    for (const nlohmann::json& record : records) {
        std::string haystack = record.at("title").get<std::string>() + " " + record.at("excerpt").get<std::string>() +
                               " " + record.at("text").get<std::string>();
        // Goes over pointers to the two lists, so neither is copied out of the record.
        for (const auto* list : {&record.at("topics"), &record.at("authors")})
            for (const nlohmann::json& name : *list) haystack += " " + name.get<std::string>();
        // Works byte by byte, which is enough for the plain ASCII words searched here. The cast to
        // unsigned char is needed because std::tolower is undefined for negative values, which
        // bytes above 0x7F can have.
        for (char& character : haystack) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        if (haystack.find(word) != std::string::npos) titles.push_back(record.at("title"));
    }
    return titles;
}

// The bytes of a text inside the quotes of a JSON string.
std::size_t escapedSize(std::string_view text) { return nlohmann::json(std::string(text)).dump().size() - 2; }

// A site too big for one search file keeps every text it can: split into record files, the
// texts are cut evenly to fit a budget for all of them, short ones whole and long ones to the
// same length, the longest that fits; too small a share leaves them out.
TEST(StaticSiteGeneratorSearchAndFeedTests, RecordFilesKeepAnEvenCutOfEveryTextWithinTheBudget) {
    const LoomwrightSite site = plainSite();
    // 290 short texts and 10 long ones with combining accents, so graphemes and bytes differ,
    // and quotes and line breaks, which JSON escapes. One long text says "marjoram" early on
    // and "tarragon" near its end; the excerpts say neither.
    std::string paragraph;
    while (paragraph.size() < 30'000) paragraph += "Cafe\xcc\x81 \"au lait\" by the river,\nna\xc3\xafve and slow. ";
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 300; ++index) {
        entries.push_back(post("post-" + std::to_string(index)));
        // Set on purpose: without an excerpt the record would take the start of the text, and
        // "marjoram" would be found even when the texts are left out.
        entries.back().excerpt = "Excerpt " + std::to_string(index);
        // Holds for 7, 37, 67 and so on up to 277, which makes ten long texts among 300.
        if (index % 30 == 7) entries.back().plainText = std::to_string(index) + paragraph;
    }
    // Entry 37 is one of the long ones. "marjoram" lies within its first 13 characters, "tarragon"
    // behind more than 30,000 bytes, so a cut at a few thousand characters keeps the first and
    // drops the second.
    entries[37].plainText = "On marjoram. " + entries[37].plainText + " On tarragon.";
    const std::vector<const SiteEntry*> pointers = GeneratorInternal::pointersTo(entries);
    const Date now(std::chrono::milliseconds(1'780'000'000'000));
    // The limits in the rows are derived from these measured sizes, so they keep their meaning
    // when the record format or the page's markup changes.
    const std::size_t textless = searchIndex(pointers, site, 4, 0).size();
    const std::size_t textlessPage = searchPageWithIndex(site, searchIndex(pointers, site, 4, 0), now).size();
    // Adds up the 290 short texts. They are plain ASCII without quotes or line breaks, so their
    // size in JSON is their size in bytes, and what a budget holds beyond this sum is left for the
    // ten long ones.
    std::size_t shortTexts = 0;
    for (const SiteEntry& entry : entries)
        if (entry.plainText.size() < 1'000) shortTexts += entry.plainText.size();

    // With 20,000 bytes beyond the short texts each long one gets about 2,000, and with 10 * 150
    // only about 150, which is too few to be useful. In the second row a single page would have
    // 1,500 bytes to spare for 300 texts, about 5 each, so splitting keeps much more.
    const struct {
        const char* name;
        std::size_t fileSizeLimit;
        std::size_t textBudget;
        bool splits;
        bool leavesOutTexts;
    } rows[] = {
        // Textless records need several files; the long texts share about 20 kB.
        {"too many records for one file", textless / 3, shortTexts + 20'000, true, false},
        // The textless records fit one file, which has room for only a few graphemes of each
        // text: files of their own hold more.
        {"one file too small for a useful cut", textlessPage + 1'500, shortTexts + 20'000, true, false},
        // The budget leaves each long text fewer than a useful number of graphemes.
        {"budget too small", textless / 3, shortTexts + 10 * 150, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SearchFiles files = searchFiles(pointers, site, now, 8, row.fileSizeLimit, row.textBudget);
        EXPECT_EQ(!files.recordFiles.empty(), row.splits);
        EXPECT_EQ(files.leavesOutTexts, row.leavesOutTexts);
        // The same bytes on one thread.
        const SearchFiles oneThread = searchFiles(pointers, site, now, 1, row.fileSizeLimit, row.textBudget);
        EXPECT_EQ(oneThread.index, files.index);
        EXPECT_EQ(oneThread.recordFiles, files.recordFiles);
        // The limit holds for each file by itself, while the budget counts the texts of all files
        // together.
        for (const SearchRecordFile& file : files.recordFiles) EXPECT_LE(file.text.size(), row.fileSizeLimit);

        const nlohmann::json records = recordsOf(files);
        ASSERT_EQ(records.size(), entries.size());
        // When the share is too small all texts are left out, the short ones too, so that every
        // record is treated alike. There is no cut to measure then, and the row ends here.
        if (row.leavesOutTexts) {
            for (const nlohmann::json& record : records) EXPECT_EQ(record.at("text"), "");
            EXPECT_EQ(titlesFound(records, "marjoram"), std::vector<std::string>{});
            continue;
        }
        // Record 37 has a long text, so its length is the cut shared by all long texts.
        const std::size_t cap = graphemes(records[37].at("text").get<std::string>());
        EXPECT_GE(cap, searchTextUsefulLength);
        std::size_t keptText = 0;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            SCOPED_TRACE(index);
            const std::string text = records[index].at("text");
            EXPECT_TRUE(entries[index].plainText.starts_with(text));
            EXPECT_EQ(graphemes(text), std::min(cap, graphemes(entries[index].plainText)));
            // Counted as JSON writes it, because a quote or a line break takes two bytes there and
            // the budget is about the size of the files.
            keptText += escapedSize(text);
        }
        // Within the budget (the JSON text of each, without its quotes), and the largest such
        // cut: one grapheme more passes it.
        EXPECT_LE(keptText, row.textBudget);
        // Cuts every text one grapheme later and adds up the sizes again. If the sum still fitted,
        // the chosen cut would not have been the largest.
        std::size_t moreText = 0;
        for (const SiteEntry& entry : entries)
            moreText += escapedSize(GeneratorInternal::prefixCharacters(entry.plainText, cap + 1));
        EXPECT_GT(moreText, row.textBudget);
        // The search finds a word of the body within the cut, not one past it.
        EXPECT_EQ(titlesFound(records, "marjoram"), std::vector<std::string>{"Title post-37"});
        EXPECT_EQ(titlesFound(records, "tarragon"), std::vector<std::string>{});
    }
}

// ---- Feed ------------------------------------------------------------------------------------

TEST(StaticSiteGeneratorSearchAndFeedTests, FeedIsExactlyTheChannelAndItsItems) {
    LoomwrightSite site = plainSite();
    SiteEntry entry = post("hello");
    entry.excerpt = "Hi & bye";
    // Half past nine with an offset of one hour is 08:30 in GMT, as the expected date shows.
    entry.publishedAt = "2024-03-05T09:30:00+01:00";
    entry.topicIDs = std::vector<std::string>{"t1"};
    entry.tagIDs = {"g1"};
    entry.authorIDs = {"a1", "a2"};
    // Compares every byte, including the order of the elements and the absence of line breaks
    // between them. Both authors share one creator element, and the topic's category comes before
    // the tag's. The locale appears as the language just as it is set.
    EXPECT_EQ(feed(site, {entry}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
              "<title>Field Notes</title><link>https://example.com/</link>"
              "<atom:link href=\"https://example.com/rss.xml\" rel=\"self\" type=\"application/rss+xml\"/>"
              "<description>Notes from the field</description><language>en_US</language>"
              "<item><title>Title hello</title><link>https://example.com/hello/</link>"
              "<guid isPermaLink=\"false\">hello</guid><description>Hi &amp; bye</description>"
              "<pubDate>Tue, 05 Mar 2024 08:30:00 GMT</pubDate><dc:creator>Ada, Grace</dc:creator>"
              "<category>Travel</category><category>Rain</category></item>"
              "</channel></rss>");
}

TEST(StaticSiteGeneratorSearchAndFeedTests, FeedIsValidRSS) {
    LoomwrightSite site = plainSite();
    site.title = "Tom & Jerry's";
    site.description = "<Cartoons> \"daily\"";
    std::vector<SiteEntry> posts;
    // 45 posts are more than the feed takes: 30 items are expected below.
    for (int number = 1; number <= 45; ++number) {
        SiteEntry entry = post("p" + std::to_string(number));
        // Runs through the days 1 to 28, which are valid in any month. Post 1 gets day 2 and post
        // 28 gets day 1, so the dates do not follow the order of the posts. The items are still
        // expected as p1, p2, p3, which shows that the feed keeps the order it is given.
        const int day = number % 28 + 1;
        entry.publishedAt = "2024-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00.250Z";
        entry.authorIDs = {"a1"};
        posts.push_back(entry);
    }
    const std::string text = feed(site, posts);
    // Looks at the raw text, because the parser undoes the escaping and could not show how the
    // apostrophe was written.
    EXPECT_NE(text.find("<title>Tom &amp; Jerry&#39;s</title>"), std::string::npos);
    const auto rss = parseXML(text);
    ASSERT_TRUE(rss);
    EXPECT_EQ(rss->name, "rss");
    EXPECT_EQ(rss->attributes["version"], "2.0");
    const XMLElement* channel = channelOf(rss.get());
    ASSERT_TRUE(channel);

    const std::string atomLink = inNamespace(atomNamespace, "link");
    // The channel's five own elements come first and then the 30 items, with nothing between or
    // after them.
    std::vector<std::string> expectedNames = {"title", "link", atomLink, "description", "language"};
    expectedNames.insert(expectedNames.end(), 30, "item");
    EXPECT_EQ(channel->childNames(), expectedNames);
    EXPECT_EQ(channel->child("title")->text, "Tom & Jerry's");
    EXPECT_EQ(channel->child("description")->text, "<Cartoons> \"daily\"");
    EXPECT_EQ(channel->child("language")->text, "en_US");
    const XMLElement* self = channel->child(atomLink);
    EXPECT_EQ(self->attributes, (std::map<std::string, std::string>{
                                    {"href", "https://example.com/rss.xml"}, {"rel", "self"}, {"type", "application/rss+xml"}}));

    const auto items = channel->all("item");
    for (std::size_t index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(index);
        const XMLElement& item = *items[index];
        const std::string id = "p" + std::to_string(index + 1);
        // These posts have no topics or tags, so no category element follows the creator.
        EXPECT_EQ(item.childNames(), (std::vector<std::string>{"title", "link", "guid", "description", "pubDate",
                                                               inNamespace(dublinCoreNamespace, "creator")}));
        EXPECT_EQ(item.child("title")->text, "Title " + id);
        EXPECT_EQ(item.child("link")->text, "https://example.com/" + id + "/");
        EXPECT_EQ(item.child("guid")->text, id);
        EXPECT_EQ(item.child("guid")->attributes.at("isPermaLink"), "false");
        EXPECT_TRUE(isRFC822Date(item.child("pubDate")->text)) << item.child("pubDate")->text;
    }

    // A feed without posts is still a complete channel, with its five own elements and no item.
    const auto empty = parseXML(feed(site, {}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(channelOf(empty.get())->all("item").empty());
    EXPECT_EQ(channelOf(empty.get())->childNames().size(), 5u);
}

TEST(StaticSiteGeneratorSearchAndFeedTests, ItemElementsFollowTheEntry) {
    LoomwrightSite site = plainSite();
    std::string text500;
    for (int index = 0; index < 500; ++index) text500 += index % 2 ? "\u00fc" : "x";

    const struct {
        std::string_view name;
        // A plain function pointer is enough, as the lambdas in the rows capture nothing. Each one
        // changes the post and the copy of the site made for its row.
        void (*prepare)(SiteEntry&, LoomwrightSite&);
        std::vector<std::string> expectedNames;
        // An empty value means that no text is compared. That the element is absent is shown by
        // the list of names.
        std::optional<std::string> pubDate, creator;
        std::vector<std::string> categories;
    } rows[] = {
        {"no publication date, authors or collections",
         [](SiteEntry&, LoomwrightSite&) {}, {"title", "link", "guid", "description"}, {}, {}, {}},
        {"unreadable publication date",
         [](SiteEntry& entry, LoomwrightSite&) { entry.publishedAt = "yesterday"; },
         {"title", "link", "guid", "description"}, {}, {}, {}},
        {"one author, unknown author ignored",
         [](SiteEntry& entry, LoomwrightSite&) { entry.authorIDs = {"nobody", "a2"}; },
         {"title", "link", "guid", "description", "creator"}, {}, "Grace", {}},
        {"topics then tags, each in site order",
         [](SiteEntry& entry, LoomwrightSite&) {
             entry.topicIDs = std::vector<std::string>{"t2", "t1"};
             entry.tagIDs = {"g2", "g1"};
             // One hour behind GMT, so the moment falls into the next year: 23:59:59 becomes
             // 00:59:59 on 1 January. The fraction is dropped; rounding up would give 01:00:00.
             entry.publishedAt = "2023-12-31T23:59:59.999-01:00";
         },
         {"title", "link", "guid", "description", "pubDate", "category", "category", "category", "category"},
         "Mon, 01 Jan 2024 00:59:59 GMT", {}, {"Travel", "Food", "Rain", "Sun"}},
        {"site without topics: the tags are the topics",
         [](SiteEntry& entry, LoomwrightSite& site) {
             // Without topics on the site and on the entry, the tag "g2" is read as a topic. It
             // must appear as one category and not as both topic and tag.
             site.topics.reset();
             entry.topicIDs.reset();
             entry.tagIDs = {"g2"};
         },
         {"title", "link", "guid", "description", "category"}, {}, {}, {"Sun"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy for each row, because a row may change the site and must not affect the next one.
        LoomwrightSite rowSite = site;
        SiteEntry entry = post("one");
        row.prepare(entry, rowSite);
        const auto rss = parseXML(feed(rowSite, {entry}));
        ASSERT_TRUE(rss);
        const XMLElement& item = *channelOf(rss.get())->child("item");
        std::vector<std::string> names;
        // The creator is reported with its namespace address in front. It is cut off up to the
        // space so that the rows can simply say "creator".
        for (const std::string& name : item.childNames())
            names.push_back(name.starts_with(dublinCoreNamespace) ? name.substr(name.find(' ') + 1) : name);
        EXPECT_EQ(names, row.expectedNames);
        if (row.pubDate) {
            EXPECT_EQ(item.child("pubDate")->text, *row.pubDate);
        }
        if (row.creator) {
            EXPECT_EQ(item.child(inNamespace(dublinCoreNamespace, "creator"))->text, *row.creator);
        }
        std::vector<std::string> categories;
        for (const XMLElement* category : item.all("category")) categories.push_back(category->text);
        EXPECT_EQ(categories, row.categories);
    }

    // The description: the excerpt when it has any length, else 300 characters of text.
    SiteEntry longOne = post("long");
    // Its 500 characters are more than the 300 a description takes, and this post has no excerpt.
    longOne.plainText = text500;
    SiteEntry spaced = post("spaced");
    spaced.excerpt = " ";
    const auto rss = parseXML(feed(site, {longOne, spaced}));
    ASSERT_TRUE(rss);
    const auto items = channelOf(rss.get())->all("item");
    ASSERT_EQ(items.size(), 2u);
    std::string first300;
    // Every second character takes two bytes, so 300 characters are 450 bytes. A cut counted in
    // bytes would give a different text.
    for (int index = 0; index < 300; ++index) first300 += index % 2 ? "\u00fc" : "x";
    EXPECT_EQ(items[0]->child("description")->text, first300);
    EXPECT_EQ(items[1]->child("description")->text, " ");
}

TEST(StaticSiteGeneratorSearchAndFeedTests, CharactersXMLCannotHoldAreLeftOutOfEveryValue) {
    // Control characters, the two noncharacters U+FFFE and U+FFFF, a surrogate written as UTF-8,
    // and bytes that are not valid UTF-8. The last byte would begin a two-byte character: whatever
    // removes it must not take the next character as well, such as the space before "Notes". The
    // length 5 is given so that the control characters are taken by count.
    const std::string stray = std::string("\x01\x08\x0b\x0c\x1f", 5) + "\xef\xbf\xbe" + "\xef\xbf\xbf" +
                              "\xed\xa0\x80" + "\xff" + "\xc3";
    LoomwrightSite site = plainSite();
    site.title = "Field" + stray + " Notes";
    site.description = "Tab\tline\nreturn\r" + stray + "end";
    site.locale = "en" + stray;
    site.baseURL = "https://example.com/" + stray;
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "Tra" + stray + "vel", .slug = "travel"}};
    site.authors = {{.id = "a1", .name = "A" + stray + "da", .slug = "ada"}};
    SiteEntry entry = post("hello");
    // The same string goes into each value the feed writes, since one bad character anywhere makes
    // the whole document unreadable for a strict parser.
    entry.id = "id" + stray;
    entry.slug = "hel" + stray + "lo";
    entry.title = stray + "Imported \u00e9\U0001F600 title" + stray;
    // The length is needed for the NUL, as the bare literal would give an empty string.
    entry.excerpt = "An excerpt" + std::string("\0", 1) + " with a NUL";
    entry.topicIDs = std::vector<std::string>{"t1"};
    entry.authorIDs = {"a1"};

    const std::string text = feed(site, {entry});
    const auto rss = parseXML(text);
    ASSERT_TRUE(rss);
    const XMLElement& channel = *channelOf(rss.get());
    EXPECT_EQ(channel.child("title")->text, "Field Notes");
    // Tab, line feed and carriage return are allowed (a reader sees the return as a line feed).
    EXPECT_NE(text.find("<description>Tab\tline\nreturn\rend</description>"), std::string::npos);
    EXPECT_EQ(channel.child("language")->text, "en");
    const XMLElement& item = *channel.child("item");
    // Only the forbidden characters go. An accented letter and a character beyond the basic plane
    // stay.
    EXPECT_EQ(item.child("title")->text, "Imported \u00e9\U0001F600 title");
    EXPECT_EQ(item.child("guid")->text, "id");
    EXPECT_EQ(item.child("description")->text, "An excerpt with a NUL");
    EXPECT_EQ(item.child("category")->text, "Travel");
    EXPECT_EQ(item.child(inNamespace(dublinCoreNamespace, "creator"))->text, "Ada");
}

// A slug may hold spaces and letters beyond ASCII; an item's link is still an address.
TEST(StaticSiteGeneratorSearchAndFeedTests, ItemLinksArePercentEncodedAddresses) {
    SiteEntry entry = post("cafe");
    // The question mark has to be escaped too: written plainly, it would end the path and begin a
    // query.
    entry.slug = "caf\u00e9 au lait?";
    const auto rss = parseXML(feed(plainSite(), {entry}));
    ASSERT_TRUE(rss);
    // The letter "é" is escaped as its two UTF-8 bytes and a space as "%20". The slash at the end
    // belongs to the address and is not escaped.
    EXPECT_EQ(channelOf(rss.get())->child("item")->child("link")->text, "https://example.com/caf%C3%A9%20au%20lait%3F/");
}

TEST(StaticSiteGeneratorSearchAndFeedTests, RSSDateIsAnRFC822DateInGMT) {
    // A date without a time, a day that does not exist and a leading space give no date at all,
    // not a guess. With an offset the weekday follows the GMT day: 01:15:09 on 1 July at +02:00 is
    // 23:15:09 on Sunday, 30 June.
    const struct {
        std::optional<std::string> publishedAt;
        std::optional<std::string> expected;
    } rows[] = {
        {"2024-03-05T08:30:00Z", "Tue, 05 Mar 2024 08:30:00 GMT"},
        {"2024-03-05T08:30:00.999Z", "Tue, 05 Mar 2024 08:30:00 GMT"},
        {"2024-07-01T01:15:09+02:00", "Sun, 30 Jun 2024 23:15:09 GMT"},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"2024-03-05", std::nullopt},
        {"2024-02-30T08:30:00Z", std::nullopt},
        {" 2024-03-05T08:30:00Z", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.publishedAt.value_or("(none)"));
        // No value, and not an empty string, stands for an unusable date. The feed then leaves the
        // pubDate element out, as the test of the items shows.
        EXPECT_EQ(rssDate(row.publishedAt), row.expected);
    }
}

}  // namespace
}  // namespace loomwright
