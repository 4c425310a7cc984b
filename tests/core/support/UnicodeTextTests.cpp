#include "core/support/UnicodeText.h"

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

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

// Every boundary ICU's break iterator finds reading the whole text at once.
std::vector<std::size_t> icuBoundaries(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    clusters->setText(utf8, status);
    std::vector<std::size_t> boundaries;
    for (int32_t next = clusters->next(); next != icu::BreakIterator::DONE; next = clusters->next())
        boundaries.push_back(static_cast<std::size_t>(next));
    utext_close(utf8);
    return boundaries;
}

// ASCII is counted directly and the rest read in stretches: the clusters must be the ones
// the break iterator finds in the whole text, whatever stands next to the ASCII (combining
// marks, a prepended sign, emoji sequences, flags, Hangul, CR LF, malformed bytes).
TEST(UnicodeText, GraphemeClustersAreTheBreakIteratorsOnAnyMixOfText) {
    const std::vector<std::string> pieces = {
        "a", "b", " ", ".", "\r", "\n", "\r\n", "\t", "\u0301", "\u0903", "\u0600", "1", "\u00E9", "\u00A0",
        "\U0001F1EB", "\U0001F1F7", "\U0001F469", "\u200D", "\U0001F4BB", "\U0001F3FD", "\uD55C", "\u1100",
        "\u1161", "\u0915\u094D\u0937", "\xFF", "\xC3", "\u3000"};
    std::mt19937 random(2026);
    for (int sample = 0; sample < 3000; ++sample) {
        std::string text;
        const std::size_t length = random() % 40;
        for (std::size_t index = 0; index < length; ++index) text += pieces[random() % pieces.size()];
        SCOPED_TRACE(text);
        const std::vector<std::size_t> expected = icuBoundaries(text);

        std::vector<std::size_t> oneByOne;
        UnicodeText::GraphemeClusters clusters(text);
        while (clusters.skip(1) == 1) oneByOne.push_back(clusters.offset());
        EXPECT_EQ(oneByOne, expected);

        // Taken several at a time, as prefixes and counts take them.
        for (const std::size_t step : {3u, 64u}) {
            UnicodeText::GraphemeClusters stepping(text);
            std::size_t count = 0;
            for (std::size_t taken = stepping.skip(step); taken > 0; taken = stepping.skip(step)) {
                count += taken;
                ASSERT_EQ(stepping.offset(), expected[count - 1]);
            }
            EXPECT_EQ(count, expected.size());
        }
    }
}

}  // namespace
}  // namespace loomwright
