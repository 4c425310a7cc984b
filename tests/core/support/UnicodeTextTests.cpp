#include "support/UnicodeText.h"

#include <gtest/gtest.h>

namespace loomwright {
namespace {

TEST(UnicodeText, LocalizedStandardCompareOrdersNamesAsAFileBrowserDoes) {
    const struct {
        const char* left;
        const char* right;
        int order;
    } rows[] = {
        {"folder 9", "Folder 10", -1},  // digits as numbers
        {"Same", "same", 0},            // case ignored
        {"Apple", "banana", -1},
        {"zebra", "Zebra 2", -1},
        {"Étude", "Zoo", -1},           // accents sort with their letter
        {"b", "a", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.left) + " / " + row.right);
        EXPECT_EQ(UnicodeText::localizedStandardCompare(row.left, row.right), row.order);
    }
}

}  // namespace
}  // namespace loomwright
