/*
 * Splits comma-separated text one character at a time: a field gathers in a buffer and goes to the
 * field handler at a comma or line end, and a line end then calls the row handler. Quoting, the
 * column and a character whose meaning is still open carry over between pieces. Pieces must be
 * read in order and followed by finish, or a last row without a line feed is not told.
 */
#include "core/importers/CSVParser.h"

#include <utility>

namespace loomwright {

namespace {

std::string_view trimmingCarriageReturns(std::string_view field) {
    const auto first = field.find_first_not_of('\r');
    if (first == std::string_view::npos) return {};
    return field.substr(first, field.find_last_not_of('\r') - first + 1);
}

}  // namespace

CSVParser::Reader::Reader(FieldHandler field, RowHandler rowEnd)
    : field_(std::move(field)), rowEnd_(std::move(rowEnd)) {}

void CSVParser::Reader::endField() {
    // The handler sees a view of the buffer cleared below, so it must copy what it wants to keep.
    field_(column_++, text_);
    rowHasContent_ = rowHasContent_ || !text_.empty();
    text_.clear();
}

void CSVParser::Reader::endRow() {
    // With carriage returns trimmed from the last field, a line of "\r\r\n" still counts as blank.
    const std::string_view last = trimmingCarriageReturns(text_);
    field_(column_, last);
    const bool counts = rowHasContent_ || !last.empty();
    text_.clear();
    column_ = 0;
    rowHasContent_ = false;
    quoting_ = false;
    rowEnd_(counts);
}

void CSVParser::Reader::read(std::string_view piece) {
    for (const char character : piece) {
        const Pending pending = std::exchange(pending_, Pending::nothing);
        if (pending == Pending::quote) {
            if (character == '"') {
                text_ += '"';
                continue;
            }
            // The quote closed the quoting, so this character is handled below as unquoted: in
            // "a",b the comma ends the field.
            quoting_ = false;
        } else if (pending == Pending::carriageReturn) {
            if (character == '\n') {
                endRow();
                continue;
            }
            text_ += '\r';  // a carriage return ends a row only together with a line feed
        }

        if (character == '"') {
            if (quoting_)
                pending_ = Pending::quote;
            else
                quoting_ = true;
        } else if (quoting_) {
            text_ += character;
        } else if (character == ',') {
            endField();
        } else if (character == '\n') {
            endRow();
        } else if (character == '\r') {
            pending_ = Pending::carriageReturn;
        } else {
            text_ += character;
        }
    }
}

void CSVParser::Reader::finish() {
    if (std::exchange(pending_, Pending::nothing) == Pending::carriageReturn) text_ += '\r';
    // Text that ended with a line feed has no further row to tell.
    if (text_.empty() && column_ == 0) return;
    field_(column_, text_);
    text_.clear();
    column_ = 0;
    rowHasContent_ = false;
    quoting_ = false;
    rowEnd_(true);
}

std::vector<std::vector<std::string>> CSVParser::rows(std::string_view text) {
    std::vector<std::vector<std::string>> result;
    std::vector<std::string> row;
    Reader reader([&](std::size_t, std::string_view field) { row.emplace_back(field); },
                  [&](bool counts) {
                      if (counts) result.push_back(std::move(row));
                      // A moved-from vector has no promised contents, so it is emptied before the
                      // next row.
                      row.clear();
                  });
    reader.read(text);
    reader.finish();
    return result;
}

}  // namespace loomwright
