#include "importers/ImportedRoutes.h"

#include <string>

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
    EXPECT_EQ(routes.renamed(), 7);
}

}  // namespace
}  // namespace loomwright
