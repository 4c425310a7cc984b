/*
 * Checks how a site's slugs and language codes turn into output routes, and which sentences come
 * back for those that cannot be published. Small builders make entries, tags and authors, and each
 * test places them in a site whose locale is en_US before asking for its problems. Where a test
 * compares a full list, order counts too: the expected sentences stand in byte order, so capitals
 * come before small letters and a sentence opening with a curly quote comes last. A rule that
 * looks at several entries, such as shared slugs, needs them in the same call, while rules about a
 * single slug are shown one entry at a time.
 */
#include "core/generator/StaticSiteGenerator+Routes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using Problems = std::vector<std::string>;

// Takes its strings by value and moves them into the result, so a caller may pass literals or
// temporaries. Without a language code the entry belongs to the site's own language.
SiteEntry entry(std::string title, std::string slug, std::optional<std::string> languageCode = std::nullopt) {
    SiteEntry result;
    // Has to come before the moves below, which leave title and slug in an unspecified state.
    // Title "A" and slug "x" give the id "A-x".
    result.id = title + "-" + slug;
    result.title = std::move(title);
    result.slug = std::move(slug);
    result.languageCode = std::move(languageCode);
    return result;
}

// Serves topics as well as tags, since both are lists of SiteTag. The id is a copy of the slug, so
// two tags made with the same slug also have the same id.
SiteTag tag(std::string name, std::string slug) {
    SiteTag result;
    result.id = slug;
    result.name = std::move(name);
    result.slug = std::move(slug);
    return result;
}

SiteAuthor author(std::string name, std::string slug) {
    SiteAuthor result;
    // Copied before the slug is moved away two lines further down.
    result.id = slug;
    result.name = std::move(name);
    result.slug = std::move(slug);
    return result;
}

// Leaves the topics unset, which is not the same as an empty list: with unset topics the tags are
// checked as topics. A test that wants sentences about tags must therefore set the topics first,
// even to an empty list.
LoomwrightSite englishSite() {
    LoomwrightSite site;
    site.locale = "en_US";
    return site;
}

// The language folder is put in front only when the entry's language differs from the site's,
// compared by its main part: "EN-gb" against "en_US" gives no folder. "untitled" stands in only
// when nothing else is left, so an empty slug in French is just "fr", while "///" in English
// becomes "untitled".
TEST(StaticSiteGeneratorRoutesTest, OutputRouteIsTheLanguageRouteWithoutOuterSlashes) {
    const struct {
        std::string_view slug;
        std::optional<std::string> languageCode;
        std::string_view expected;
    } rows[] = {
        {"Guides/Setup", std::nullopt, "Guides/Setup"},  // letter case kept
        {"/guides/setup/", std::nullopt, "guides/setup"},
        {"about", "fr", "fr/about"},
        {"about", "EN-gb", "about"},  // the site's own language has no folder
        {"", std::nullopt, "untitled"},
        {"///", "en", "untitled"},
        {"", "fr", "fr"},
    };
    const auto site = englishSite();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.slug) + " / " + row.languageCode.value_or("(none)"));
        EXPECT_EQ(StaticSiteGenerator::outputRoute(entry("T", std::string(row.slug), row.languageCode), site), row.expected);
    }
}

// The checks of one slug stop at the first hit, in the order empty, unsafe, reserved, hidden. So
// "a/../b" is called unsafe although ".." also starts with a dot. Reserved names are held against
// the whole first segment, ignoring letter case: "Topic/news" is refused, "topics/news" and
// "news/topic" pass. The sentence quotes the slug as typed but the reserved name in its own
// spelling, as with "/404.HTML/" and "404.html".
TEST(StaticSiteGeneratorRoutesTest, EachEntryGetsAtMostOneSlugProblem) {
    const struct {
        std::string_view title, slug;
        // An empty list means the slug is accepted.
        Problems expected;
    } rows[] = {
        {"Welcome", "///", {"\u201CWelcome\u201D needs a URL slug."}},
        {"", "", {"\u201CUntitled entry\u201D needs a URL slug."}},
        {"A", "a//b", {"The URL slug \u201Ca//b\u201D is not a safe route."}},
        {"A", "./a", {"The URL slug \u201C./a\u201D is not a safe route."}},
        {"A", "a/../b", {"The URL slug \u201Ca/../b\u201D is not a safe route."}},
        {"A", "/..", {"The URL slug \u201C/..\u201D is not a safe route."}},
        {"A", "a\\b", {"The URL slug \u201Ca\\b\u201D is not a safe route."}},
        // unsafe wins over reserved
        {"A", "Topic//x", {"The URL slug \u201CTopic//x\u201D is not a safe route."}},
        {"A", "Topic/news", {"The URL slug \u201CTopic/news\u201D uses the reserved route \u201Ctopic\u201D."}},
        {"A", "index.html", {"The URL slug \u201Cindex.html\u201D uses the reserved route \u201Cindex.html\u201D."}},
        {"A", "/404.HTML/", {"The URL slug \u201C/404.HTML/\u201D uses the reserved route \u201C404.html\u201D."}},
        {"A", "_redirects", {"The URL slug \u201C_redirects\u201D uses the reserved route \u201C_redirects\u201D."}},
        {"A", "guides/setup", {}},
        {"A", "topics/news", {}},
        {"A", "news/topic", {}},
        {"A", "a.b/c..d", {}},
        {"A", "a.b/..c", {"The URL slug \u201Ca.b/..c\u201D of \u201CA\u201D uses the hidden name \u201C..c\u201D, which is never published."}},
    };
    const auto site = englishSite();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slug);
        EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry(std::string(row.title), std::string(row.slug))}),
                  row.expected);
    }
}

// Browsers drop tabs and line breaks from addresses and file systems refuse NUL and overlong
// names: such a slug would lead off the site or stop the whole build.
TEST(StaticSiteGeneratorRoutesTest, RefusesSlugsThatNoFolderOrAddressCanHold) {
    // 255 and 256 bytes sit on either side of the longest segment allowed. The row with two
    // segments of 255 shows that the limit counts per segment and not over the whole route.
    const std::string segment255(255, 'a');
    const std::string segment256(256, 'a');
    // Twelve rounds of 200 letters and a slash make 12 * 201 = 2412 bytes, so this route can only
    // fail for its total length.
    const std::string longRoute = [] {
        std::string route;
        for (int index = 0; index < 12; ++index) route += std::string(200, 'b') + "/";
        return route;  // 2412 bytes, every segment short
    }();
    const std::string unsafe = " is not a safe route.";
    const struct {
        // Owns its text, because some rows are built from temporaries that a view would outlive.
        // The row with a NUL gives its length of 3, as the literal would otherwise end after the
        // "a".
        std::string slug;
        bool refused;
    } rows[] = {
        {"\t/evil.example/x", true},
        {"a\nb", true},
        {"a\rb", true},
        {std::string("a\0b", 3), true},
        {"a\x7F", true},
        {"a\u0085b", true},       // C1 next line
        {"x/" + segment256, true},
        {segment255 + "/" + segment255, false},
        {longRoute, true},
        {"caf\u00E9/\u00E0-la-carte", false},
        {"a b", false},
    };
    const auto site = englishSite();
    for (const auto& row : rows) {
        // Cut to 40 bytes so that the long routes do not flood a failure message.
        SCOPED_TRACE(row.slug.substr(0, 40));
        // The yes-or-no check and the list of problems must agree on every slug.
        EXPECT_EQ(StaticSiteGenerator::isWritableRoute(row.slug), !row.refused);
        const Problems problems = StaticSiteGenerator::routeProblems(site, {entry("A", row.slug)});
        // Accepted slugs stop here. Some of them hold a slash, which is fine for an entry but not
        // for a topic, tag or author, so the check further down would not apply to them.
        if (!row.refused) {
            EXPECT_EQ(problems, Problems{});
            continue;
        }
        EXPECT_EQ(problems, Problems{"The URL slug \u201C" + row.slug + "\u201D" + unsafe});
        // The same slug on a topic, a tag or an author.
        auto collections = englishSite();
        // Setting the topics makes the tags count as tags. Left unset, the tag below would be
        // reported as a topic and the expected list would differ.
        collections.topics = std::vector<SiteTag>{tag("T", row.slug)};
        collections.tags = {tag("G", row.slug)};
        collections.authors = {author("P", row.slug)};
        EXPECT_EQ(StaticSiteGenerator::routeProblems(collections, {}),
                  (Problems{"The author \u201CP\u201D needs a safe URL slug.", "The tag \u201CG\u201D needs a safe URL slug.",
                            "The topic \u201CT\u201D needs a safe URL slug."}));
    }
}

// A page in the place of a file or folder the build writes itself, or where another entry's
// page is, would stop the build halfway with the file system's sentence, naming no entry.
TEST(StaticSiteGeneratorRoutesTest, RefusesEverySlugInThePlaceOfAFileTheBuildWrites) {
    // Builds the expected sentence from the slug as typed and the reserved name that its first
    // segment meets, so "search/records-1.json" is paired with "search".
    const auto reserved = [](std::string_view slug, std::string_view name) {
        return "The URL slug \u201C" + std::string(slug) + "\u201D uses the reserved route \u201C" + std::string(name) +
               "\u201D.";
    };
    // The titles are fixed: "B" is the entry at fault and "A" the one whose page is in the way.
    // This holds for either order of the entries.
    const auto collides = [](std::string_view slug) {
        return "The URL slug \u201C" + std::string(slug) +
               "\u201D of \u201CB\u201D collides with the page of \u201CA\u201D.";
    };
    // In the first group "about" is harmless and the second slug alone is refused. In the second
    // group the two slugs clash only together: "news/index.html" is refused beside "news" but
    // passes beside "other".
    const struct {
        std::string_view first, second;  // the slugs of "A" and "B"
        std::optional<std::string> secondLanguage;
        Problems expected;
    } rows[] = {
        {"about", "sitemap.xml", std::nullopt, {reserved("sitemap.xml", "sitemap.xml")}},
        {"about", "rss.xml", std::nullopt, {reserved("rss.xml", "rss.xml")}},
        {"about", "Robots.TXT", std::nullopt, {reserved("Robots.TXT", "robots.txt")}},
        {"about", "llms.txt", std::nullopt, {reserved("llms.txt", "llms.txt")}},
        {"about", "llms-full.txt/more", std::nullopt, {reserved("llms-full.txt/more", "llms-full.txt")}},
        {"about", "_headers", std::nullopt, {reserved("_headers", "_headers")}},
        {"about", "search-index.json", std::nullopt, {reserved("search-index.json", "search-index.json")}},
        {"about", "search/records-1.json", std::nullopt, {reserved("search/records-1.json", "search")}},
        {"about", "assets/site.css", std::nullopt, {reserved("assets/site.css", "assets")}},
        {"about", "archive/page/2", std::nullopt, {reserved("archive/page/2", "archive")}},
        // "news" is written as "news/index.html": no folder can stand there.
        {"news", "news/index.html", std::nullopt, {collides("news/index.html")}},
        {"/News/", "news/INDEX.HTML/more", std::nullopt, {collides("news/INDEX.HTML/more")}},
        {"guides/setup", "guides/setup/index.html", std::nullopt, {collides("guides/setup/index.html")}},
        // Slugs compare without their language, as shared slugs do.
        {"news", "news/index.html", "fr", {collides("news/index.html")}},
        {"news", "news/index.htm", std::nullopt, {}},
        {"news", "news/other/index.html", std::nullopt, {}},
        {"news", "news/archive", std::nullopt, {}},
        {"other", "news/index.html", std::nullopt, {}},
    };
    const auto site = englishSite();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " / " + std::string(row.second));
        // Held in a vector so that the same two entries can be checked again in reverse order. The
        // problem belongs to the slug that reaches into the other page, not to the entry that
        // comes later.
        const std::vector<SiteEntry> entries = {entry("A", std::string(row.first)),
                                                entry("B", std::string(row.second), row.secondLanguage)};
        EXPECT_EQ(StaticSiteGenerator::routeProblems(site, entries), row.expected);
        // Whichever comes first.
        EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entries[1], entries[0]}), row.expected);
    }
}

// Past 50,000 addresses the sitemap is split into "sitemap-1.xml", "sitemap-2.xml", ...: a
// slug may take such a name only where the site has no such file.
TEST(StaticSiteGeneratorRoutesTest, RefusesTheNamesOfTheSitesSplitSitemapFiles) {
    const auto site = englishSite();
    // With two sitemap files only the first two names are taken. "sitemap-3.xml" would be a third
    // file, and "sitemap-02.xml" is not how the second one is written. "SITEMAP-2.xml/x" shows
    // that letter case is ignored and that the first segment decides.
    const std::vector<std::string> candidates = {"sitemap-1.xml", "SITEMAP-2.xml/x", "sitemap-3.xml", "sitemap-02.xml"};
    std::vector<SiteEntry> entries;
    for (const std::string& slug : candidates) entries.push_back(entry("Map " + slug, slug));
    // With so few addresses the sitemap is not split, so all four names are free.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, entries), Problems{});  // one sitemap file

    // The home page, 49,999 pages, the four above, the archive and the search page: 50,006
    // addresses in two files.
    for (int index = 0; index < 49'999; ++index) {
        entries.push_back(entry("Page", "page-" + std::to_string(index)));
        // The kind marks these filler entries, so that the last step can find them again and leave
        // the four candidates as they are.
        entries.back().kind = SiteEntryKind::page;
    }
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, entries),
              (Problems{"The URL slug \u201CSITEMAP-2.xml/x\u201D of \u201CMap SITEMAP-2.xml/x\u201D uses the reserved "
                        "route \u201Csitemap-2.xml\u201D.",
                        "The URL slug \u201Csitemap-1.xml\u201D of \u201CMap sitemap-1.xml\u201D uses the reserved route "
                        "\u201Csitemap-1.xml\u201D."}));

    // Entries kept out of search engines' lists are not in the sitemap: one file again.
    for (SiteEntry& listed : entries)
        if (listed.kind == SiteEntryKind::page) listed.excludeFromIndex = true;
    // Without the 49,999 fillers, 1 home page + 4 candidates + 2 (archive and search page) = 7
    // addresses are left, far below the point where the sitemap splits.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, entries), Problems{});
}

TEST(StaticSiteGeneratorRoutesTest, SharedSlugsIgnoreLetterCaseOuterSlashesAndLanguage) {
    const auto site = englishSite();
    // The sentence quotes the slug in the form used for comparing, trimmed and in small letters,
    // and not as either entry typed it.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("A", "/About/"), entry("B", "about")}),
              Problems{"\u201CA\u201D and \u201CB\u201D use the same URL slug \u201Cabout\u201D."});
    // Three entries with one slug give one sentence with all three names in the order given, not
    // one sentence for each pair.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("A", "x"), entry("", "x"), entry("C", "X")}),
              Problems{"\u201CA\u201D and \u201CUntitled entry\u201D and \u201CC\u201D use the same URL slug \u201Cx\u201D."});
    // The two pages would lie in different folders, "about" and "fr/about", and are still
    // reported, since the language takes no part in the comparison.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("English", "about"), entry("French", "about", "fr")}),
              Problems{"\u201CEnglish\u201D and \u201CFrench\u201D use the same URL slug \u201Cabout\u201D."});
    // Canonically equal slugs are one address: "é" composed and decomposed.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("A", "caf\u00E9"), entry("B", "CAFE\u0301")}).size(), 1u);
}

// A host decodes a request's percent escapes: a slug holding an escape and the slug it
// spells are one address to whoever types or follows it, and are refused like letter case.
TEST(StaticSiteGeneratorRoutesTest, SlugsThatMeetOnceDecodedAreShared) {
    // A slug is decoded first and then folded to small letters: "%41bc" becomes "Abc" and then
    // "abc", the form the sentence quotes.
    const auto site = englishSite();
    const struct {
        std::string_view first, second, shared;
    } rows[] = {
        {"caf%C3%A9-twin", "caf\u00E9-twin", "caf\u00E9-twin"},
        {"%41bc", "Abc", "abc"},
        {"notes/%2E%2E%2Fx", "notes/../x", "notes/../x"},
        {"50%25off", "50%off", "50%off"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const Problems problems =
            StaticSiteGenerator::routeProblems(site, {entry("A", std::string(row.first)), entry("B", std::string(row.second))});
        const std::string sentence =
            "\u201CA\u201D and \u201CB\u201D use the same URL slug \u201C" + std::string(row.shared) + "\u201D.";
        // Looks for the sentence instead of comparing the whole list, because a row may have other
        // problems as well: "notes/../x" is also not a safe route.
        EXPECT_NE(std::find(problems.begin(), problems.end(), sentence), problems.end()) << testing::PrintToString(problems);
    }
    // Escapes that decode to another text, or none, leave the slugs apart.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(
                  site, {entry("A", "50%25off"), entry("B", "50%2525off"), entry("C", "100%"), entry("D", "what?")}),
              Problems{});

    auto withTags = englishSite();
    // Empty but set, so that the tags are reported as tags and not as topics.
    withTags.topics = std::vector<SiteTag>{};
    withTags.tags = {tag("Caf\u00E9", "caf\u00E9"), tag("Encoded", "CAF%C3%A9")};
    EXPECT_EQ(StaticSiteGenerator::routeProblems(withTags, {}),
              Problems{"Multiple tags use the URL slug \u201Ccaf\u00E9\u201D: \u201CCaf\u00E9\u201D and \u201CEncoded\u201D."});
}

// The publisher leaves hidden names out of an upload: such a page would never go live.
TEST(StaticSiteGeneratorRoutesTest, RefusesRoutesWithAHiddenSegmentNamingTheirOwner) {
    // A segment is hidden when it starts with a dot, wherever it stands in the route. A dot
    // further inside, as in "not.hidden" or "v1.2", does no harm.
    auto site = englishSite();
    site.topics = std::vector<SiteTag>{tag("Dotted", ".dotted")};
    site.tags = {tag("Fine", "not.hidden")};
    site.authors = {author("Ann", ".ann")};
    // Each sentence quotes the whole slug and the one segment that is hidden: "notes/.draft/" is
    // refused for ".draft". The entry "a/../b" gets only the sentence about unsafe routes, because
    // that check comes first.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("Secret", ".secret"), entry("Draft", "notes/.draft/"),
                                                       entry("Security", "/.well-known/security"),
                                                       entry("Version", "v1.2/file.txt"), entry("Dots", "a/../b")}),
              (Problems{
                  "The URL slug \u201C.ann\u201D of the author \u201CAnn\u201D uses the hidden name \u201C.ann\u201D, which is never published.",
                  "The URL slug \u201C.dotted\u201D of the topic \u201CDotted\u201D uses the hidden name \u201C.dotted\u201D, which is never published.",
                  "The URL slug \u201C.secret\u201D of \u201CSecret\u201D uses the hidden name \u201C.secret\u201D, which is never published.",
                  "The URL slug \u201C/.well-known/security\u201D of \u201CSecurity\u201D uses the hidden name \u201C.well-known\u201D, which is never published.",
                  "The URL slug \u201Ca/../b\u201D is not a safe route.",
                  "The URL slug \u201Cnotes/.draft/\u201D of \u201CDraft\u201D uses the hidden name \u201C.draft\u201D, which is never published.",
              }));
    // This check works on a bare route, without an entry or a site.
    EXPECT_TRUE(StaticSiteGenerator::hasHiddenSegment("notes/.draft"));
    EXPECT_FALSE(StaticSiteGenerator::hasHiddenSegment("v1.2/file.txt"));
}

TEST(StaticSiteGeneratorRoutesTest, AnUnsafeSharedSlugGivesBothSentencesAndEmptyRoutesNeverClash) {
    const auto site = englishSite();
    // The check of a single slug and the search for shared slugs are independent, so an unsafe
    // slug still takes part in the comparison. "A//B" comes before "a//b" because the list is
    // sorted by bytes.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("A", "a//b"), entry("B", "A//B")}),
              (Problems{
                  "The URL slug \u201CA//B\u201D is not a safe route.",
                  "The URL slug \u201Ca//b\u201D is not a safe route.",
                  "\u201CA\u201D and \u201CB\u201D use the same URL slug \u201Ca//b\u201D.",
              }));
    // Both slugs are empty once the slashes are gone, yet they are not reported as shared. The two
    // equal sentences both stay: sorting the list does not remove duplicates.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("A", "/"), entry("A", "")}),
              (Problems{"\u201CA\u201D needs a URL slug.", "\u201CA\u201D needs a URL slug."}));
}

// A code may hold ASCII letters and digits, with a hyphen or an underscore between its parts.
// Eight letters pass and nine do not. The folder is the main part in small letters, so "Tag-CH"
// would be written into "tag", which is reserved.
TEST(StaticSiteGeneratorRoutesTest, RefusesLanguageCodesThatAreNotPlainFolderNames) {
    const struct {
        std::optional<std::string> languageCode;
        Problems expected;
    } rows[] = {
        {"../../etc", {"The language code \u201C../../etc\u201D of \u201CA\u201D is not a safe route."}},
        {"a/b", {"The language code \u201Ca/b\u201D of \u201CA\u201D is not a safe route."}},
        {"f r", {"The language code \u201Cf r\u201D of \u201CA\u201D is not a safe route."}},
        {"fran\u00E7ais", {"The language code \u201Cfran\u00E7ais\u201D of \u201CA\u201D is not a safe route."}},
        {"abcdefghi", {"The language code \u201Cabcdefghi\u201D of \u201CA\u201D is not a safe route."}},
        {"Tag-CH", {"The language code \u201CTag-CH\u201D of \u201CA\u201D uses the reserved route \u201Ctag\u201D."}},
        {"abcdefgh", {}},
        {"FR_ca", {}},
        {"x1", {}},
        {"EN", {}},          // the site's language: no folder, nothing to check
        {std::nullopt, {}},
    };
    const auto site = englishSite();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.languageCode.value_or("(none)"));
        // The slug "about" is sound by itself, so each sentence here comes from the language code.
        EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("A", "about", row.languageCode)}), row.expected);
    }
}

TEST(StaticSiteGeneratorRoutesTest, RefusesASlugWhoseFirstSegmentIsAnotherLanguagesRoute) {
    auto site = englishSite();
    // "fr_FR" gives the folder "fr", and the slugs are compared with that short form.
    site.languages = std::vector<SiteLanguage>{{.code = "en", .name = "English"}, {.code = "fr_FR", .name = "French"}};
    // The first segment is compared without regard to letter case, and the whole segment must
    // match: "french" further down is free.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("French home", "FR")}),
              Problems{"The URL slug \u201CFR\u201D uses the language route \u201Cfr\u201D."});
    // Both pages would be written to "fr/guide". The slugs themselves differ, "fr/guide" and
    // "guide", so the search for shared slugs does not see this clash and the language check has
    // to.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("Guide", "fr/guide"), entry("Guide", "guide", "fr")}),
              Problems{"The URL slug \u201Cfr/guide\u201D uses the language route \u201Cfr\u201D."});
    // A language that only an entry uses routes its folder as well.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("Page", "de/x"), entry("German", "y", "de")}),
              Problems{"The URL slug \u201Cde/x\u201D uses the language route \u201Cde\u201D."});
    // The site's own code is no other language's route, and an entry's own folder is its own.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("A", "en/x"), entry("B", "fr/x", "fr"), entry("C", "french")}),
              Problems{});
}

// Slugs are compared within one kind only, so the topic and the tag called "guides" do not clash.
// The rule is stricter than for entries: the tag "/news" is refused for its leading slash, which
// an entry may have. An item without a name appears as "Untitled".
TEST(StaticSiteGeneratorRoutesTest, ChecksTopicsTagsAndAuthorsByKind) {
    auto site = englishSite();
    site.topics = std::vector<SiteTag>{tag("Guides", "guides"), tag("Dot", "..")};
    site.tags = {tag("News", "/news"), tag("Guides tag", "guides"), tag("", "a\\b")};
    site.authors = {author("", ""), author("Jane", "Jane"), author("Jane D", "jane"), author("Dots", ".")};
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {}),
              (Problems{
                  "Multiple authors use the URL slug \u201Cjane\u201D: \u201CJane\u201D and \u201CJane D\u201D.",
                  "The author \u201CDots\u201D needs a safe URL slug.",
                  "The author \u201CUntitled\u201D needs a safe URL slug.",
                  "The tag \u201CNews\u201D needs a safe URL slug.",
                  "The tag \u201CUntitled\u201D needs a safe URL slug.",
                  "The topic \u201CDot\u201D needs a safe URL slug.",
              }));
}

// A clash is mended on one side or the other: the sentence names every item of the slug.
TEST(StaticSiteGeneratorRoutesTest, TopicsTagsAndAuthorsSharingASlugAreAllNamed) {
    auto site = englishSite();
    site.topics = std::vector<SiteTag>{tag("Caf\u00E9", "caf\u00E9"), tag("Other", "other"), tag("Encoded", "caf%C3%A9")};
    // All three meet in "news": the second after folding to small letters, the third after "%6E"
    // is decoded to "n". The names are listed in the order of the tags.
    site.tags = {tag("News", "news"), tag("", "NEWS"), tag("More news", "%6Eews")};
    site.authors = {author("Jane", "jane"), author("Jane D", "Jane")};
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {}),
              (Problems{
                  "Multiple authors use the URL slug \u201Cjane\u201D: \u201CJane\u201D and \u201CJane D\u201D.",
                  "Multiple tags use the URL slug \u201Cnews\u201D: \u201CNews\u201D and \u201CUntitled\u201D and "
                  "\u201CMore news\u201D.",
                  "Multiple topics use the URL slug \u201Ccaf\u00E9\u201D: \u201CCaf\u00E9\u201D and \u201CEncoded\u201D.",
              }));
}

TEST(StaticSiteGeneratorRoutesTest, ASiteWithoutTopicsChecksItsTagsOnceAsTopics) {
    auto site = englishSite();
    // The topics are unset, so this list is checked once and the sentences say "topics". A second
    // check under the name of tags would add two more sentences.
    site.tags = {tag("A", "same"), tag("B", "SAME"), tag("C", "")};
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {}),
              (Problems{"Multiple topics use the URL slug \u201Csame\u201D: \u201CA\u201D and \u201CB\u201D.",
                        "The topic \u201CC\u201D needs a safe URL slug."}));
}

TEST(StaticSiteGeneratorRoutesTest, CollectionCheckAppendsToTheGivenList) {
    Problems problems{"earlier"};
    // The word "tag" is passed in and used in the sentence. "x/y" is refused because such a slug
    // must be a single segment. The function appends without sorting: in byte order "The tag"
    // would come before "earlier".
    StaticSiteGenerator::validateCollectionRoutes(std::vector<SiteTag>{tag("a", "x/y"), tag("b", "ok")}, "tag", problems);
    EXPECT_EQ(problems, (Problems{"earlier", "The tag \u201Ca\u201D needs a safe URL slug."}));
}

TEST(StaticSiteGeneratorRoutesTest, MergesRedirectSentencesAndSortsEverything) {
    auto site = englishSite();
    // The first redirect points to itself once the outer slashes are ignored, and the second lacks
    // an old address.
    site.redirects = std::vector<SiteRedirect>{{.from = "old", .to = "/old/"}, {.from = "", .to = "x"}};
    site.authors = {author("A", "a"), author("B", "a")};
    const auto problems = StaticSiteGenerator::routeProblems(site, {entry("Z", ""), entry("Q", "x/./y")});
    // The sentences about redirects, authors and entries are collected separately and then sorted
    // as one list. The one about "Z" is last because its opening curly quote starts with the byte
    // 0xE2, above every ASCII letter.
    EXPECT_EQ(problems, (Problems{
                            "A redirect cannot point to itself: /old/",
                            "Every redirect needs both an old and a new address.",
                            "Multiple authors use the URL slug \u201Ca\u201D: \u201CA\u201D and \u201CB\u201D.",
                            "The URL slug \u201Cx/./y\u201D is not a safe route.",
                            "\u201CZ\u201D needs a URL slug.",
                        }));
}

// Holds one sound item of each kind, so a rule that becomes too strict shows up here.
TEST(StaticSiteGeneratorRoutesTest, SoundSiteHasNoProblems) {
    auto site = englishSite();
    site.topics = std::vector<SiteTag>{tag("News", "news")};
    site.tags = {tag("News", "news")};  // a topic and a tag may share a slug
    site.authors = {author("Jane", "jane")};
    site.redirects = std::vector<SiteRedirect>{{.from = "/old/", .to = "/new/"}};
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, {entry("Home", "home"), entry("Guide", "guides/setup")}), Problems{});
}

// The check runs before every build of sites this large, with clashes found by lookup;
// the list must come out the same each time.
TEST(StaticSiteGeneratorRoutesTest, LargeSiteIsCheckedInOnePassWithAStableOrder) {
    auto site = englishSite();
    // "de" is listed as a language so that half of the entries have a folder of their own. None of
    // the slugs starts with "de", so this adds no problem.
    site.languages = std::vector<SiteLanguage>{{.code = "en"}, {.code = "de"}};
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 10000; ++index)
        entries.push_back(entry("Entry " + std::to_string(index), "posts/" + std::to_string(index % 9000),
                                index % 2 == 0 ? std::nullopt : std::optional<std::string>("de")));
    const auto problems = StaticSiteGenerator::routeProblems(site, entries);
    // 10,000 entries share 9,000 slugs: numbers 9000 to 9999 repeat the slugs of 0 to 999, which
    // makes 1,000 pairs and one sentence for each. It is an ASSERT because front() below needs a
    // list that is not empty.
    ASSERT_EQ(problems.size(), 1000u);
    EXPECT_EQ(problems.front(), "\u201CEntry 0\u201D and \u201CEntry 9000\u201D use the same URL slug \u201Cposts/0\u201D.");
    // A second run over the same entries must give the same list in the same order, so the order
    // cannot hang on how a lookup table stores its keys.
    EXPECT_EQ(StaticSiteGenerator::routeProblems(site, entries), problems);
}

}  // namespace
}  // namespace loomwright
