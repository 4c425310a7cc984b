#include "core/importers/CSVParser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(CSVParserTest, SplitsRowsAndFields) {
    const struct {
        const char* name;
        std::string_view text;
        Rows expected;
    } rows[] = {
        {"plain", "id,title\n1,Tides\n", {{"id", "title"}, {"1", "Tides"}}},
        {"quoted commas and doubled quotes", "1,\"Tide, \"\"revised\"\"\",x", {{"1", "Tide, \"revised\"", "x"}}},
        {"quoted line feed stays in the field", "1,\"two\nlines\"\n2,b", {{"1", "two\nlines"}, {"2", "b"}}},
        {"blank lines vanish", "\n\nid\n\n1\n\n", {{"id"}, {"1"}}},
        {"last line without a line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"carriage return and line feed", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"lone carriage return is text", "a\rb,c\n", {{"a\rb", "c"}}},
        {"quote in the middle of a field", "ab\"c,d\"e\n", {{"abc,de"}}},
        {"open quote runs to the end", "a,\"b\nc", {{"a", "b\nc"}}},
        {"empty fields kept on a row with content", ",,x,\n", {{"", "", "x", ""}}},
        {"row of empty fields dropped at a line end", ",,\nx\n", {{"x"}}},
        {"row of empty fields kept at the end", "x\n,", {{"x"}, {"", ""}}},
        {"nothing", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CSVParser::rows(row.text), row.expected);
    }
}

}  // namespace
}  // namespace loomwright
