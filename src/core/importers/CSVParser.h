#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Splits comma-separated text: fields separated by commas, rows by a line feed or a
// carriage return and line feed, double quotes turning quoting on and off anywhere in a
// field ("" inside quotes is one quote). Blank lines vanish; a quote left open runs to the
// end of the text. Never fails.
namespace loomwright::CSVParser {

// The rows in order, each its fields in order; rows may differ in length.
std::vector<std::vector<std::string>> rows(std::string_view text);

// The same splitting for text that arrives in pieces (a file read front to back), holding
// no more than the field being read: each field is told as it ends, with its position in
// its row, and each row end with whether the row counts (a row of empty fields ended by a
// line end does not). The pieces may be cut anywhere, even inside a line end or a doubled
// quote. What a caller keeps of the fields is its own choice, so a row of millions of
// empty fields costs nothing.
class Reader {
public:
    using FieldHandler = std::function<void(std::size_t column, std::string_view text)>;
    using RowHandler = std::function<void(bool counts)>;

    Reader(FieldHandler field, RowHandler rowEnd);

    void read(std::string_view piece);
    // Ends the last row (which counts when it holds any field, even only empty ones).
    void finish();

private:
    enum class Pending { nothing, quote, carriageReturn };

    void endField();
    void endRow();

    FieldHandler field_;
    RowHandler rowEnd_;
    std::string text_;
    std::size_t column_ = 0;
    bool quoting_ = false;
    bool rowHasContent_ = false;
    // A quote inside quotes, or a carriage return outside them, at the end of a piece: what
    // it means depends on the first character of the next.
    Pending pending_ = Pending::nothing;
};

}  // namespace loomwright::CSVParser
