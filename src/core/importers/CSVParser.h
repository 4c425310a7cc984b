#pragma once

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

}  // namespace loomwright::CSVParser
