#include "core/support/UnicodeText.h"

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

TEST(UnicodeText, LocalizedCaseInsensitiveCompareTellsWhetherNamesReadAsTheSame) {
    const struct {
        const char* left;
        const char* right;
        bool same;
    } rows[] = {
        {"News", "news", true},
        {"ÉTÉ", "été", true},                  // case of accented letters
        {"Caf\u00e9", "Cafe\u0301", true},     // composed and decomposed accent
        {"Cafe", "Café", false},               // accents count
        {"Notes 1", "Notes 01", false},        // digits as written
        {"Posts", "Pages", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.left) + " / " + row.right);
        EXPECT_EQ(UnicodeText::localizedCaseInsensitiveCompare(row.left, row.right) == 0, row.same);
    }
}

}  // namespace
}  // namespace loomwright
