#include "core/importers/ImportedRoutes.h"

#include <string>
#include <vector>

#include "core/generator/StaticSiteGenerator+Routes.h"
#include "core/support/UnicodeText.h"

#include <gtest/gtest.h>

namespace loomwright {
namespace {

TEST(ImportedRoutesTest, EverySlugComesOutFreeAndBuildable) {
    ImportedRoutes routes;
    const struct {
        std::string slug, expected;
    } rows[] = {
        {"hello", "hello"},
        {"Hello", "Hello-2"},          // letter case aside, the same route
        {"/hello/", "/hello-3/"},      // outer slashes aside too, and kept
        {"hello-2", "hello-2-2"},      // a suffix already handed out is taken
        {"archive", "archive-2"},      // the generator's own folders
        {"TAG", "TAG-2"},
        {"tag/travel", "tag-2/travel"},  // judged by, and freed at, the first segment
        {"/Search/", "/Search-2/"},
        {"guides/setup", "guides/setup"},
        {"search-index", "search-index"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slug);
        EXPECT_EQ(routes.unique(row.slug), row.expected);
    }
    EXPECT_EQ(routes.changes(), (ImportedRoutes::Changes{.madeSafe = 0, .numbered = 7}));
}

// A slug that could not become folders and addresses is given a form that can: one hostile
// post must not make the whole site unbuildable, nor lead a link off the site.
TEST(ImportedRoutesTest, SlugsGetAFormEveryFileSystemAndBrowserTakes) {
    const std::string longSegment(300, 'a');
    const std::string otherLongSegment = std::string(299, 'a') + "b";
    std::string manySegments;
    for (int index = 0; index < 20; ++index) manySegments += std::string(200, 'c') + "/";
    std::string wide = "x";  // then 150 two-byte letters: cut between two of them
    for (int index = 0; index < 150; ++index) wide += "\u00E9";

    const struct {
        std::string slug;
        std::string expected;  // empty: only checked to be writable and distinct
    } rows[] = {
        {"\t/evil.example/x", "evil.example/x"},  // never "/\t/evil.example/x/" in a link
        {"a\nb\r\x7F", "ab"},
        {std::string("a\0b", 3), "ab-2"},   // after "a\nb"
        {"keep/\u0085/this", "keep/this"},  // a segment of control characters goes with its slash
        {"\t\n", "untitled"},
        {"x\"><img src=x onerror=alert(1)>", "x\"><img src=x onerror=alert(1)>"},  // escaping is the generator's
        {"a//b/./c/../d\\e", "a/b/c/d-e"},     // no empty, "." or ".." segment, no backslash
        {"/./", "untitled-2"},
        {"\t/", "untitled-3"},
        {longSegment, ""},
        {otherLongSegment, ""},
        {"guides/" + longSegment, ""},
        {manySegments, ""},
        {wide, ""},
    };
    ImportedRoutes routes;
    std::vector<std::string> given;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slug.substr(0, 40));
        const std::string slug = routes.unique(row.slug);
        if (!row.expected.empty()) {
            EXPECT_EQ(slug, row.expected);
        }
        EXPECT_TRUE(StaticSiteGenerator::isSafeEntrySlug(slug)) << slug;
        EXPECT_TRUE(UnicodeText::isValidUTF8(slug)) << slug;
        for (const std::string& earlier : given) EXPECT_NE(slug, earlier);
        given.push_back(slug);
    }
    EXPECT_EQ(routes.changes(), (ImportedRoutes::Changes{.madeSafe = 13, .numbered = 0}));
    EXPECT_TRUE(given[11].starts_with("guides/" + std::string(180, 'a') + "-")) << given[8];
    EXPECT_EQ(ImportedRoutes::safeForm(longSegment), ImportedRoutes::safeForm(longSegment));
}

TEST(ImportedRoutesTest, CollectionSlugsGetTheSafeFormAndStayApart) {
    std::vector<SiteTag> tags{
        {.id = "1", .name = "One", .slug = "news", .description = ""},
        {.id = "2", .name = "Two", .slug = "ne\tws", .description = ""},
        {.id = "3", .name = "Three", .slug = "NEWS\n", .description = ""},
        {.id = "4", .name = "Four", .slug = "x\"><script>alert(1)</script>", .description = ""},
        {.id = "5", .name = "Five", .slug = "same", .description = ""},
        {.id = "6", .name = "Six", .slug = "Same", .description = ""},
        {.id = "7", .name = "Seven", .slug = "line\n/break", .description = ""},  // one folder, not two
        {.id = "8", .name = "Eight", .slug = "\t..", .description = ""},
        {.id = "9", .name = "Nine", .slug = "back\\slash", .description = ""},
    };
    EXPECT_EQ(ImportedRoutes::makeSafe(tags), (ImportedRoutes::Changes{.madeSafe = 6, .numbered = 1}));
    std::vector<std::string> slugs;
    for (const auto& tag : tags) slugs.push_back(tag.slug);
    EXPECT_EQ(slugs, (std::vector<std::string>{"news", "news-2", "NEWS-3", "x\"><script>alert(1)<-script>", "same",
                                               "Same-2", "line-break", "untitled", "back-slash"}));
    for (const auto& slug : slugs) EXPECT_TRUE(StaticSiteGenerator::isSafeCollectionSlug(slug)) << slug;
    std::vector<SiteAuthor> authors{{.id = "a", .name = "A", .slug = std::string(400, 'z'), .bio = ""}};
    EXPECT_EQ(ImportedRoutes::makeSafe(authors), (ImportedRoutes::Changes{.madeSafe = 1, .numbered = 0}));
    EXPECT_TRUE(StaticSiteGenerator::isSafeCollectionSlug(authors[0].slug));
}

}  // namespace
}  // namespace loomwright
