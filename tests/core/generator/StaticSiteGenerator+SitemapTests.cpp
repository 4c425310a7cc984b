/*
 * Exercises the sitemap generator by building small sites in memory, generating their XML and
 * comparing the result with expected addresses and days. Some tests compare the text byte for
 * byte. Others run it through a reader built on expat, which undoes XML escaping, so
 * percent-encoding and escaping can be checked separately. The later tests split a long address
 * list over several files, then join the parsed parts again and compare them, or their count, with
 * the whole. Parsed records mean something only when the reader reports no error, so tests check
 * the error or the record count before indexing into them.
 */
#include "core/generator/StaticSiteGenerator+Sitemap.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <expat.h>
#include <gtest/gtest.h>

#include "core/support/HostLimits.h"
#include "core/support/URL.h"

namespace loomwright {
namespace {

// Both namespaces have to match the generated document character for character, because the reader
// compares them as plain text joined to the local name.
constexpr std::string_view sitemapNamespace = "http://www.sitemaps.org/schemas/sitemap/0.9";
constexpr std::string_view imageNamespace = "http://www.google.com/schemas/sitemap-image/1.1";

// One url element as read back. The optionals keep a missing element apart from an empty one,
// which the tests rely on when they expect no lastmod or no image. The tests fill it by position,
// so the member order loc, lastmod, image is part of every expected table.
struct SitemapURL {
    std::string loc;
    std::optional<std::string> lastmod;
    std::optional<std::string> image;
    bool operator==(const SitemapURL&) const = default;
};

// What a strict XML parser makes of a sitemap. Element names are namespace-qualified as
// "namespace local", so a wrong or missing namespace shows in the names.
struct ParsedSitemap {
    std::string error;  // empty when the document is well-formed
    // Names are added as start tags are met, so the front one is the root element.
    std::vector<std::string> elementNames;
    std::vector<SitemapURL> urls;
};

// Collects records from expat's C callbacks. The callbacks are static functions, since expat takes
// plain function pointers, and reach the reader through the user data pointer. The reader lives on
// the stack of parse and outlasts the parser that points to it.
class SitemapReader {
public:
    static ParsedSitemap parse(std::string_view xml) {
        SitemapReader reader;
        // With a space as separator, expat hands the callbacks the namespace, a space and the
        // local name in place of the written prefix. The handlers below build their comparison
        // strings in that same form.
        XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
        XML_SetUserData(parser, &reader);
        XML_SetElementHandler(parser, &SitemapReader::start, &SitemapReader::end);
        XML_SetCharacterDataHandler(parser, &SitemapReader::characters);
        // XML_TRUE marks this as the last piece of input, so a document cut short is reported as
        // an error and not left pending. expat takes the length as an int, so the text has to fit
        // in one. Records gathered before an error stay in the result.
        if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_ERROR)
            reader.result_.error = XML_ErrorString(XML_GetErrorCode(parser));
        XML_ParserFree(parser);
        // The result is a member of a local object and not a local itself, so without the explicit
        // move it would be copied.
        return std::move(reader.result_);
    }

private:
    static void start(void* data, const XML_Char* name, const XML_Char**) {
        auto& reader = *static_cast<SitemapReader*>(data);
        const std::string qualified = name;
        reader.result_.elementNames.push_back(qualified);
        // Clearing at each start tag drops the text of enclosing elements. That loses nothing
        // here, as the elements whose text is kept (loc, lastmod and the image's loc) hold no
        // child elements.
        reader.text_.clear();
        // Opens the record that the end handler then fills through back(), so the fields land in
        // the url element begun last.
        if (qualified == std::string(sitemapNamespace) + " url") reader.result_.urls.emplace_back();
    }

    static void end(void* data, const XML_Char* name) {
        auto& reader = *static_cast<SitemapReader*>(data);
        const std::string qualified = name;
        // Before the first url element there is no record to fill, and back() on an empty vector
        // is undefined. This also lets a sitemap index parse: its loc and lastmod elements share
        // the sitemap namespace but have no url around them, so they leave no records.
        if (reader.result_.urls.empty()) return;
        SitemapURL& url = reader.result_.urls.back();
        if (qualified == std::string(sitemapNamespace) + " loc") url.loc = reader.text_;
        if (qualified == std::string(sitemapNamespace) + " lastmod") url.lastmod = reader.text_;
        // The page's address and the image's address are both called loc. The namespace alone
        // tells them apart, and without it the image would overwrite the page.
        if (qualified == std::string(imageNamespace) + " loc") url.image = reader.text_;
    }

    // expat may deliver one run of text in several calls, for example around an escaped ampersand,
    // so the pieces are appended. The text is not null-terminated, hence the explicit length.
    static void characters(void* data, const XML_Char* text, int length) {
        static_cast<SitemapReader*>(data)->text_.append(text, static_cast<std::size_t>(length));
    }

    ParsedSitemap result_;
    std::string text_;
};

SiteEntry entry(std::string slug, std::optional<std::string> updatedAt = std::nullopt,
                std::optional<std::string> featureImage = std::nullopt) {
    SiteEntry result;
    // The id and title are copied from the slug before the slug is moved away two lines below.
    // Moving first would leave them with an unspecified value.
    result.id = slug;
    result.title = slug;
    result.slug = std::move(slug);
    result.updatedAt = std::move(updatedAt);
    result.featureImage = std::move(featureImage);
    return result;
}

LoomwrightSite site(std::string baseURL) {
    LoomwrightSite result;
    result.title = "Field Notes";
    result.locale = "en_US";
    result.baseURL = std::move(baseURL);
    return result;
}

TEST(StaticSiteGeneratorSitemapTest, ListsHomeEntriesAndCollectionsAsAbsoluteAddresses) {
    LoomwrightSite notes = site("https://example.com/");
    // 23:30 at two hours behind UTC is 01:30 UTC on the next day, so this entry counts as May 2
    // and becomes the latest of the site. Its image path has no leading slash, unlike the first
    // entry's, yet both are expected to give the same address.
    SiteEntry german = entry("hallo", "2024-05-01T23:30:00-02:00", "assets/cover.jpg");
    // The site's locale is en_US, so an entry in another language is expected under its language
    // code, here /de/hallo/.
    german.languageCode = "de";
    const std::vector<SiteEntry> entries = {
        entry("first", "2024-05-01T10:20:30Z", "/assets/cover.jpg"),
        german,
        entry("linked", std::nullopt, "HTTPS://cdn.example.org/photo.jpg"),
        entry("blank-image", std::nullopt, ""),
        entry("plain"),
    };
    const std::string xml =
        StaticSiteGenerator::sitemap(notes, entries, {"/archive/", "/archive/page/2/", "/search/"});

    const ParsedSitemap parsed = SitemapReader::parse(xml);
    ASSERT_EQ(parsed.error, "");
    ASSERT_FALSE(parsed.elementNames.empty());
    EXPECT_EQ(parsed.elementNames.front(), std::string(sitemapNamespace) + " urlset");
    const std::string latest = "2024-05-02";  // the German entry's UTC day
    // The order is fixed: the home page, the entries as given, then the routes as given. The home
    // page and routes carry the latest day, while an undated entry carries none. An upper-case
    // scheme still counts as an absolute image address and is left as written. An empty image
    // string still counts as an image and resolves to the base address, unlike a missing one.
    const std::vector<SitemapURL> expected = {
        {"https://example.com/", latest, std::nullopt},
        {"https://example.com/first/", "2024-05-01", "https://example.com/assets/cover.jpg"},
        {"https://example.com/de/hallo/", "2024-05-02", "https://example.com/assets/cover.jpg"},
        {"https://example.com/linked/", std::nullopt, "HTTPS://cdn.example.org/photo.jpg"},
        {"https://example.com/blank-image/", std::nullopt, "https://example.com/"},
        {"https://example.com/plain/", std::nullopt, std::nullopt},
        {"https://example.com/archive/", latest, std::nullopt},
        {"https://example.com/archive/page/2/", latest, std::nullopt},
        {"https://example.com/search/", latest, std::nullopt},
    };
    EXPECT_EQ(parsed.urls, expected);
    EXPECT_EQ(xml.find('\n'), std::string::npos);
    EXPECT_EQ(xml.find('\r'), std::string::npos);
}

TEST(StaticSiteGeneratorSitemapTest, WritesTheExactDocumentForASmallSite) {
    const std::string xml = StaticSiteGenerator::sitemap(
        site("https://example.com"), {entry("a&b", "2024-05-01T10:20:30Z", "/c.jpg")}, {"/search/"});
    // Compares raw text, which pins what parsing would hide: the attribute order, lastmod before
    // the image, and the ampersand of the slug written as an entity. The base address has no
    // trailing slash here, and still one slash joins it to each path.
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
              "xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">"
              "<url><loc>https://example.com/</loc><lastmod>2024-05-01</lastmod></url>"
              "<url><loc>https://example.com/a&amp;b/</loc><lastmod>2024-05-01</lastmod>"
              "<image:image><image:loc>https://example.com/c.jpg</image:loc></image:image></url>"
              "<url><loc>https://example.com/search/</loc><lastmod>2024-05-01</lastmod></url>"
              "</urlset>");
}

TEST(StaticSiteGeneratorSitemapTest, IsAnEmptyURLSetWhenSearchIndexingIsOff) {
    LoomwrightSite closed = site("https://example.com");
    // The other two settings stay on, so the empty set can come from searchIndexing alone.
    closed.discovery = SiteDiscoverySettings{.searchIndexing = false, .aiAnswers = true, .aiTraining = true};
    const std::string xml = StaticSiteGenerator::sitemap(
        closed, {entry("post", "2024-05-01T10:20:30Z", "/c.jpg")}, {"/archive/", "/search/"});

    EXPECT_EQ(xml.size(), 169u);
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
              "xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\"></urlset>");
    const ParsedSitemap parsed = SitemapReader::parse(xml);
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.urls.empty());

    // Turning the one setting back on brings back the home page, which is listed even without
    // entries or routes.
    closed.discovery->searchIndexing = true;
    EXPECT_EQ(SitemapReader::parse(StaticSiteGenerator::sitemap(closed, {}, {})).urls.size(), 1u);
}

// With an empty base address a loc is just the site path. With no entries there is no latest day,
// so the home page and the routes go without lastmod.
TEST(StaticSiteGeneratorSitemapTest, UsesBareSitePathsWithoutABaseAddressAndNoDatesWithoutEntries) {
    const ParsedSitemap parsed =
        SitemapReader::parse(StaticSiteGenerator::sitemap(site(""), {}, {"/topic/news/", "/search/"}));
    ASSERT_EQ(parsed.error, "");
    const std::vector<SitemapURL> expected = {{"/", std::nullopt, std::nullopt},
                                              {"/topic/news/", std::nullopt, std::nullopt},
                                              {"/search/", std::nullopt, std::nullopt}};
    EXPECT_EQ(parsed.urls, expected);
}

TEST(StaticSiteGeneratorSitemapTest, DatesAnEntryByItsUpdateTimeElseItsPublicationTime) {
    // Days are taken in UTC, so an offset can move them either way: 00:30 on January 2 at one hour
    // ahead of UTC is 23:30 on January 1. An update time that is present decides alone, so an
    // unreadable one gives no day even beside a readable publication time. A bare date without a
    // time does not read either.
    const struct {
        std::optional<std::string> updatedAt, publishedAt;
        std::optional<std::string> expected;
    } rows[] = {
        {"2024-05-01T10:20:30Z", std::nullopt, "2024-05-01"},
        {"2024-05-01T23:30:00-02:00", std::nullopt, "2024-05-02"},
        {std::nullopt, "2023-01-02T00:30:00+01:00", "2023-01-01"},
        {"2024-05-01T10:20:30Z", "2020-01-01T00:00:00Z", "2024-05-01"},
        {"2024-05-01T10:20:30.000Z", "2024-05-01T10:20:30Z", std::nullopt},  // fractions do not read
        {"May 1, 2024", "2024-05-01T10:20:30Z", std::nullopt},               // no fall-back
        {"2024-05-01", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.updatedAt.value_or("(none)") + " / " + row.publishedAt.value_or("(none)"));
        SiteEntry dated = entry("post", row.updatedAt);
        dated.publishedAt = row.publishedAt;
        // With a single entry, the site's latest day is that entry's day, so both records must
        // agree in every row. Record 0 is the home page and record 1 the entry.
        const ParsedSitemap parsed = SitemapReader::parse(StaticSiteGenerator::sitemap(site(""), {dated}, {}));
        ASSERT_EQ(parsed.urls.size(), 2u);
        EXPECT_EQ(parsed.urls[0].lastmod, row.expected);  // the home page carries the latest day
        EXPECT_EQ(parsed.urls[1].lastmod, row.expected);
    }
}

TEST(StaticSiteGeneratorSitemapTest, StaysWellFormedWhateverTheValuesHold) {
    // Two treatments are told apart. Characters below the space, including tab and line breaks,
    // vanish, as do bytes that are not valid UTF-8, encoded surrogates, and U+FFFE and U+FFFF.
    // Valid characters an address cannot hold are percent-encoded, even the control character
    // U+0085, which becomes %C2%85. The literals are split because a hex escape swallows following
    // hex digits: the b after \x01 would otherwise become part of the escape.
    const struct {
        std::string_view slug, expectedLoc;
    } rows[] = {
        {"fish & chips", "https://ex.org/fish%20&%20chips/"},
        {"<b>\"quoted\"</b>'s", "https://ex.org/%3Cb%3E%22quoted%22%3C/b%3E's/"},
        {"]]>end", "https://ex.org/%5D%5D%3Eend/"},
        {"a\x01" "b\x0B" "c\x1F" "d", "https://ex.org/abcd/"},
        {"tab\there\nnew\rline", "https://ex.org/tabherenewline/"},
        {"bad\xFF" "byte\xC3", "https://ex.org/badbyte/"},
        {"surrogate\xED\xA0\x80" "x", "https://ex.org/surrogatex/"},
        {"non\xEF\xBF\xBE" "char\xEF\xBF\xBF", "https://ex.org/nonchar/"},
        {"caf\xC3\xA9\xC2\x85\xF0\x9F\x98\x80", "https://ex.org/caf%C3%A9%C2%85%F0%9F%98%80/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slug);
        const std::string xml =
            StaticSiteGenerator::sitemap(site("https://ex.org"), {entry(std::string(row.slug))}, {});
        const ParsedSitemap parsed = SitemapReader::parse(xml);
        ASSERT_EQ(parsed.error, "") << xml;
        ASSERT_EQ(parsed.urls.size(), 2u);
        EXPECT_EQ(parsed.urls[1].loc, row.expectedLoc);
        EXPECT_EQ(xml.find('\n'), std::string::npos);
    }
}

TEST(StaticSiteGeneratorSitemapTest, CleansTheBaseAddressImagesAndCollectionRoutesToo) {
    const std::string xml = StaticSiteGenerator::sitemap(
        site("https://ex.org/?a=1&b=\x02" "2"), {entry("post", std::nullopt, "/img<\x1B>.jpg\xFE")},
        {"/tag/\"x\"\x7F/"});
    const ParsedSitemap parsed = SitemapReader::parse(xml);
    ASSERT_EQ(parsed.error, "") << xml;
    const std::vector<SitemapURL> expected = {
        {"https://ex.org/?a=1&b=2/", std::nullopt, std::nullopt},
        {"https://ex.org/?a=1&b=2/post/", std::nullopt, "https://ex.org/?a=1&b=2/img%3C%3E.jpg"},
        {"https://ex.org/?a=1&b=2/tag/%22x%22%7F/", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(parsed.urls, expected);
}

// The protocol asks for RFC 3986 addresses: what an address cannot hold is percent-encoded
// as UTF-8 bytes, and "&" is then escaped for XML. A slug's "%" is part of its folder's name
// and is encoded; escapes already written in an image's address stay.
TEST(StaticSiteGeneratorSitemapTest, PercentEncodesAddressesOnceAndEscapesThemForXML) {
    // Slugs and image addresses treat the same characters differently. A question mark or hash in
    // a slug is encoded, but in an image address it keeps its role as a delimiter. The slug
    // caf%C3%A9-6 becomes caf%25C3%25A9-6, while the same escapes in an image stay. A percent sign
    // with no two hex digits after it, as in 100%.jpg, is encoded as %25 in an image too. A slash
    // in a slug stays a slash.
    const struct {
        std::string_view slug, featureImage, expectedLoc, expectedImage;
    } rows[] = {
        {"plain-ascii", "/assets/a.jpg", "https://example.com/plain-ascii/", "https://example.com/assets/a.jpg"},
        {"caf\u00E9-6", "/assets/caf\u00E9.jpg", "https://example.com/caf%C3%A9-6/",
         "https://example.com/assets/caf%C3%A9.jpg"},
        {"\U0001F600", "assets/\U0001F600.png", "https://example.com/%F0%9F%98%80/",
         "https://example.com/assets/%F0%9F%98%80.png"},
        {"two words", "https://cdn.example.org/a b.jpg", "https://example.com/two%20words/",
         "https://cdn.example.org/a%20b.jpg"},
        {"caf%C3%A9-6", "https://cdn.example.org/caf%C3%A9.jpg?w=1&h=2", "https://example.com/caf%25C3%25A9-6/",
         "https://cdn.example.org/caf%C3%A9.jpg?w=1&h=2"},
        {"caf\u00E9", "https://cdn.example.org/\u00E9t\u00E9.jpg#x", "https://example.com/caf%C3%A9/",
         "https://cdn.example.org/%C3%A9t%C3%A9.jpg#x"},
        {"100%", "/assets/100%.jpg", "https://example.com/100%25/", "https://example.com/assets/100%25.jpg"},
        {"c#/why?/[1]", "/assets/a.jpg", "https://example.com/c%23/why%3F/%5B1%5D/", "https://example.com/assets/a.jpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slug);
        const std::string xml = StaticSiteGenerator::sitemap(
            site("https://example.com/"), {entry(std::string(row.slug), std::nullopt, std::string(row.featureImage))}, {});
        const ParsedSitemap parsed = SitemapReader::parse(xml);
        ASSERT_EQ(parsed.error, "") << xml;
        ASSERT_EQ(parsed.urls.size(), 2u);
        EXPECT_EQ(parsed.urls[1].loc, row.expectedLoc);
        EXPECT_EQ(parsed.urls[1].image, row.expectedImage);
        EXPECT_TRUE(URL::parse(parsed.urls[1].loc));
        EXPECT_TRUE(URL::parse(*parsed.urls[1].image));
    }
    // Searches the raw text because the parser would turn the escaped ampersand back into a plain
    // one. The path of the base address and the route go through the same encoding as a slug.
    const std::string xml = StaticSiteGenerator::sitemap(
        site("https://example.com/bl\u00F6g"), {entry("x", std::nullopt, "https://cdn.example.org/a.jpg?w=1&h=2")},
        {"/topic/caf\u00E9/"});
    EXPECT_NE(xml.find("<loc>https://example.com/bl%C3%B6g/x/</loc>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<image:loc>https://cdn.example.org/a.jpg?w=1&amp;h=2</image:loc>"), std::string::npos);
    EXPECT_NE(xml.find("<loc>https://example.com/bl%C3%B6g/topic/caf%C3%A9/</loc>"), std::string::npos);
}

}  // namespace
}  // namespace loomwright

namespace loomwright {
namespace {

// Gives the file-splitting calls the pointers they take. The pointers refer into the caller's
// vector, so it has to outlive them and must not grow while they are in use. The loop binds by
// reference, since the address of a copy would dangle.
std::vector<const SiteEntry*> pointersTo(const std::vector<SiteEntry>& entries) {
    std::vector<const SiteEntry*> pointers;
    for (const SiteEntry& item : entries) pointers.push_back(&item);
    return pointers;
}

// Past the protocol's limit of addresses a file, a sitemap index over files of at most that
// many; up to it, the one file as before. Shown with a limit of three.
TEST(StaticSiteGeneratorSitemapTest, SplitsAddressesPastTheLimitIntoFilesUnderASitemapIndex) {
    const LoomwrightSite notes = site("https://example.com/");
    const std::vector<SiteEntry> entries = {
        entry("a", "2024-05-01T10:20:30Z"), entry("b", "2024-05-03T10:20:30Z"), entry("c"),
        entry("d", "2024-04-01T10:20:30Z"), entry("e"),
    };
    const std::vector<std::string> routes = {"/archive/", "/search/"};
    const std::string whole = StaticSiteGenerator::sitemap(notes, entries, routes);

    // Eight addresses: one file up to a limit of eight, byte for byte the sitemap.
    const std::vector<StaticSiteGenerator::SitemapFile> one =
        StaticSiteGenerator::sitemapFiles(notes, pointersTo(entries), routes, 8);
    EXPECT_EQ(one, (std::vector<StaticSiteGenerator::SitemapFile>{{"sitemap.xml", whole}}));
    EXPECT_EQ(StaticSiteGenerator::sitemapFiles(notes, pointersTo(entries), routes),
              (std::vector<StaticSiteGenerator::SitemapFile>{{"sitemap.xml", whole}}));

    // Eight addresses at three a file make parts of 3, 3 and 2, and the index in front brings the
    // count to four files.
    const std::vector<StaticSiteGenerator::SitemapFile> files =
        StaticSiteGenerator::sitemapFiles(notes, pointersTo(entries), routes, 3);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].name, "sitemap.xml");
    // Each part's day in the index is the latest among its own addresses. Part 1 holds the home
    // page, a and b, so May 3. Part 2 holds c, d and e, of which only d is dated, so April 1. Part
    // 3 holds the two routes, which carry the site's latest day, May 3.
    EXPECT_EQ(files[0].text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
              "<sitemap><loc>https://example.com/sitemap-1.xml</loc><lastmod>2024-05-03</lastmod></sitemap>"
              "<sitemap><loc>https://example.com/sitemap-2.xml</loc><lastmod>2024-04-01</lastmod></sitemap>"
              "<sitemap><loc>https://example.com/sitemap-3.xml</loc><lastmod>2024-05-03</lastmod></sitemap>"
              "</sitemapindex>");
    const ParsedSitemap index = SitemapReader::parse(files[0].text);
    EXPECT_EQ(index.error, "");
    std::vector<SitemapURL> split;
    // Starts at 1 to pass over the index, so the position of a part equals the number in its name.
    // Joining the parts in this order must give the whole sitemap's records, which shows that none
    // is lost, repeated or moved.
    for (std::size_t part = 1; part < files.size(); ++part) {
        SCOPED_TRACE(files[part].name);
        EXPECT_EQ(files[part].name, "sitemap-" + std::to_string(part) + ".xml");
        const ParsedSitemap parsed = SitemapReader::parse(files[part].text);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.elementNames.front(), std::string(sitemapNamespace) + " urlset");
        EXPECT_LE(parsed.urls.size(), 3u);
        split.insert(split.end(), parsed.urls.begin(), parsed.urls.end());
    }
    EXPECT_EQ(split, SitemapReader::parse(whole).urls);

    // A site that asks not to be indexed keeps its one empty URL set, however many entries.
    LoomwrightSite hidden = notes;
    hidden.discovery = SiteDiscoverySettings{};
    hidden.discovery->searchIndexing = false;
    const auto hiddenFiles = StaticSiteGenerator::sitemapFiles(hidden, pointersTo(entries), routes, 3);
    ASSERT_EQ(hiddenFiles.size(), 1u);
    EXPECT_EQ(hiddenFiles[0].text, StaticSiteGenerator::sitemap(hidden, entries, routes));
}

// Each file stays within the host's limit for a file as well as the protocol's count: cut by
// bytes, in order, whatever the count. Shown with a small limit.
TEST(StaticSiteGeneratorSitemapTest, CutsFilesByBytesAsWellAsByAddresses) {
    const LoomwrightSite notes = site("https://example.com/");
    std::vector<SiteEntry> entries;
    // A slug of 101 characters makes a url element of 173 bytes. With the home page's 71, the
    // route's 78 and a frame of 169, the whole comes to 71 + 865 + 78 + 169 = 1183 bytes, so it
    // cannot fit in one file of 600.
    for (const char* slug : {"a", "b", "c", "d", "e"})
        entries.push_back(entry(std::string(slug) + std::string(100, 'x'), "2024-05-01T10:20:30Z"));
    const std::vector<std::string> routes = {"/search/"};
    const std::string whole = StaticSiteGenerator::sitemap(notes, entries, routes);
    // An entry's element is some 170 bytes; the frame of a URL set about 190.
    const std::size_t limit = 600;

    // Seven addresses are far below the count of 50,000, so the byte limit alone causes the cuts.
    const auto files = StaticSiteGenerator::sitemapFiles(notes, pointersTo(entries), routes, 50'000, limit);
    ASSERT_GT(files.size(), 2u);
    // The names can be asked for without the files, and both calls have to agree on where the cuts
    // fall, so they need the same limits.
    EXPECT_EQ(StaticSiteGenerator::sitemapFileNames(notes, pointersTo(entries), routes, 50'000, limit).size(),
              files.size());
    std::vector<SitemapURL> split;
    for (std::size_t part = 1; part < files.size(); ++part) {
        SCOPED_TRACE(files[part].name);
        EXPECT_EQ(files[part].name, "sitemap-" + std::to_string(part) + ".xml");
        EXPECT_LE(files[part].text.size(), limit);
        const ParsedSitemap parsed = SitemapReader::parse(files[part].text);
        ASSERT_EQ(parsed.error, "");
        EXPECT_FALSE(parsed.urls.empty());
        split.insert(split.end(), parsed.urls.begin(), parsed.urls.end());
    }
    EXPECT_EQ(split, SitemapReader::parse(whole).urls);
    EXPECT_EQ(StaticSiteGenerator::sitemapFiles(notes, pointersTo(entries), routes, 50'000, limit), files);

    // An address longer than the limit on its own still gets a file, alone.
    entries[2] = entry(std::string(700, 'y'));
    // The pointers are taken afresh after the change. File sizes are not checked in this part,
    // because the part holding the long address has to exceed the limit: the slug alone is 700
    // bytes against 600.
    const auto oversized = StaticSiteGenerator::sitemapFiles(notes, pointersTo(entries), routes, 50'000, limit);
    std::size_t holding = 0;
    for (std::size_t part = 1; part < oversized.size(); ++part) {
        // Looks for the long slug in the raw text, and the count afterwards shows that exactly one
        // part holds it, so it is neither dropped nor written twice.
        if (oversized[part].text.find(std::string(700, 'y')) == std::string::npos) continue;
        ++holding;
        EXPECT_EQ(SitemapReader::parse(oversized[part].text).urls.size(), 1u);
    }
    EXPECT_EQ(holding, 1u);
}

// 52,000 entries with long slugs and image addresses made a first file of 27.9 MB, which
// the host refuses.
TEST(StaticSiteGeneratorSitemapTest, ABigSiteWithLongAddressesWritesNoFileOverTheHostsLimit) {
    const LoomwrightSite notes = site("https://www.example-publication.com/");
    std::vector<SiteEntry> entries;
    entries.reserve(52'000);
    const std::string image = "https://images.example-cdn.com/" + std::string(300, 'p');
    for (int index = 0; index < 52'000; ++index) {
        std::string slug = std::to_string(index) + "-";
        // Pads every slug to 80 characters. The number and dash take at most six, so the
        // subtraction cannot wrap below zero, and the leading number keeps the slugs distinct.
        // With the image address of some 340 bytes, a url element comes to about 559 bytes, or
        // roughly 29 MB for all entries.
        slug.append(80 - slug.size(), 's');
        entries.push_back(entry(std::move(slug), "2024-05-01T10:20:30Z", image + "/" + std::to_string(index) + ".jpg"));
    }
    const std::vector<std::string> routes = {"/archive/", "/search/"};

    const auto files = StaticSiteGenerator::sitemapFiles(notes, pointersTo(entries), routes);
    ASSERT_GE(files.size(), 3u);
    std::size_t addresses = 0;
    for (const StaticSiteGenerator::SitemapFile& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_LE(file.text.size(), StaticSiteGenerator::sitemapFileSizeLimit);
        EXPECT_LT(file.text.size(), static_cast<std::size_t>(HostLimits::maximumFileSize));
        // The index is held to the size limits above too, but it has no url elements to count.
        if (file.name == "sitemap.xml") continue;
        const ParsedSitemap parsed = SitemapReader::parse(file.text);
        ASSERT_EQ(parsed.error, "");
        EXPECT_LE(parsed.urls.size(), StaticSiteGenerator::sitemapAddressLimit);
        addresses += parsed.urls.size();
    }
    // The home page, the entries and the two routes: 1 + 52,000 + 2 = 52,003 addresses over all
    // parts.
    EXPECT_EQ(addresses, 1 + entries.size() + routes.size());
    EXPECT_EQ(StaticSiteGenerator::sitemapFileNames(notes, pointersTo(entries), routes).size(), files.size());
}

}  // namespace
}  // namespace loomwright
