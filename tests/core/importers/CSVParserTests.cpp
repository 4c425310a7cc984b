/*
 * Fixes how CSV text is split into rows and fields, first through CSVParser::rows on whole texts
 * and then through the Reader, which takes text in pieces and reports through two callbacks. The
 * second test uses the result of the first way as its measure for the other.
 */
#include "core/importers/CSVParser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A row of nothing but empty fields depends on how it ends: ",,\n" yields no row, while a final
// "," without a line end yields two empty fields.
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

// A file is read in pieces: a cut anywhere, inside a doubled quote or a carriage return and
// line feed too, gives the rows of the whole text.
TEST(CSVParserTest, TextInPiecesGivesTheRowsOfTheWhole) {
    const std::string_view text = "id,\"a \"\"b\"\", c\"\r\n\r\n1,x\ry\r\n,,\n\"open\r\nquote";
    const Rows whole = CSVParser::rows(text);
    // From one character at a time up to the whole text in one piece, so each position is a cut at
    // least once.
    for (std::size_t size = 1; size <= text.size(); ++size) {
        SCOPED_TRACE(size);
        Rows rows;
        std::vector<std::string> row;
        // Columns count from 0 within a row, so the number must equal the fields collected so far.
        CSVParser::Reader reader([&](std::size_t column, std::string_view field) {
            EXPECT_EQ(column, row.size());
            row.emplace_back(field);
        },
                                 [&](bool counts) {
                                     // Fields of a dropped row such as ",," may have been
                                     // collected already, so the row is cleared whether it counts
                                     // or not.
                                     if (counts) rows.push_back(row);
                                     row.clear();
                                 });
        for (std::size_t start = 0; start < text.size(); start += size) reader.read(text.substr(start, size));
        // The text ends inside an open quote; finish() delivers that last row.
        reader.finish();
        EXPECT_EQ(rows, whole);
    }
    EXPECT_EQ(whole, (Rows{{"id", "a \"b\", c"}, {"1", "x\ry"}, {"open\r\nquote"}}));
}

}  // namespace
}  // namespace loomwright
