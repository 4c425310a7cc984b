#include "core/importers/CSVParser.h"

#include <algorithm>
#include <utility>

namespace loomwright {

namespace {

std::string_view trimmingCarriageReturns(std::string_view field) {
    const auto first = field.find_first_not_of('\r');
    if (first == std::string_view::npos) return {};
    return field.substr(first, field.find_last_not_of('\r') - first + 1);
}

}  // namespace

std::vector<std::vector<std::string>> CSVParser::rows(std::string_view text) {
    std::vector<std::vector<std::string>> result;
    std::vector<std::string> row;
    std::string field;
    bool quoting = false;

    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (character == '"') {
            if (quoting && index + 1 < text.size() && text[index + 1] == '"') {
                field += '"';
                ++index;
            } else {
                quoting = !quoting;
            }
            continue;
        }
        if (quoting) {
            field += character;
            continue;
        }
        if (character == ',') {
            row.push_back(std::exchange(field, {}));
            continue;
        }
        // A carriage return ends a row only together with the line feed after it.
        const bool isLineEnd = character == '\n' || (character == '\r' && index + 1 < text.size() && text[index + 1] == '\n');
        if (!isLineEnd) {
            field += character;
            continue;
        }
        if (character == '\r') ++index;
        row.emplace_back(trimmingCarriageReturns(field));
        field.clear();
        const bool hasContent = std::any_of(row.begin(), row.end(), [](const std::string& cell) { return !cell.empty(); });
        if (hasContent) result.push_back(std::move(row));
        row.clear();
    }
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        result.push_back(std::move(row));
    }
    return result;
}

}  // namespace loomwright
