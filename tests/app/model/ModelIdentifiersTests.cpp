/*
 * Checks the text form of new identifiers and the way a free slug is chosen. The slug is found by
 * asking a caller's predicate whether a candidate is taken, so the tests supply a set as the
 * predicate.
 */
#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/model/ModelIdentifiers.h"
#include "core/support/UUID.h"

namespace loomwright {
namespace {

TEST(ModelIdentifiers, IdentifiersAreFreshUUIDTextInTheirLetterCase) {
    const std::string upper = newIdentifier();
    const std::string lower = newLowercaseIdentifier();
    for (const std::string& text : {upper, lower}) {
        ASSERT_EQ(text.size(), 36u);
        EXPECT_TRUE(UUID::parse(text).has_value()) << text;
    }
    for (char character : upper) EXPECT_FALSE(std::islower(static_cast<unsigned char>(character))) << upper;
    for (char character : lower) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(character))) << lower;
    EXPECT_NE(newIdentifier(), upper);
}

// Numbering starts at 2 and the lowest gap is filled: with "post" and "post-3" taken, "post" is
// refused and "post-2" is free, so the answer is not "post-4".
TEST(ModelIdentifiers, UniqueSlugTakesTheFirstFreeOfBaseAndItsNumberedForms) {
    struct Case {
        std::set<std::string> taken;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "post"},
        {{"post"}, "post-2"},
        {{"post", "post-2", "post-3"}, "post-4"},
        {{"post", "post-3"}, "post-2"},
        {{"Post"}, "post"},  // compared exactly
    };
    for (const Case& test : cases) {
        EXPECT_EQ(uniqueSlug("post", [&](const std::string& slug) { return test.taken.contains(slug); }),
                  test.expected);
    }
}

}  // namespace
}  // namespace loomwright
