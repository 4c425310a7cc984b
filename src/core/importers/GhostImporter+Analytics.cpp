#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/importers/CSVParser.h"
#include "core/importers/GhostImporter.h"
#include "core/support/AtomicFile.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

// An optional sign and one or more ASCII digits, within the range of a 64-bit integer;
// anything else (spaces, separators, a decimal point) gives none.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a negative number, whose range reaches one further than the positive.
    std::int64_t value = 0;
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    for (const char character : text) {
        if (character < '0' || character > '9') return std::nullopt;
        const int digit = character - '0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == lowest) return std::nullopt;
    return -value;
}

// A line per post: far larger is not an analytics file, and would only fill the memory.
constexpr std::uintmax_t maximumAnalyticsFileSize = 256'000'000;

}  // namespace

std::vector<SiteAnalytics> GhostImporter::importAnalytics(const std::filesystem::path& at) {
    const std::string text = AtomicFile::readLimited(at, maximumAnalyticsFileSize);
    if (!UnicodeText::isValidUTF8(text))
        throw FileSystemError(FileSystemError::Case::cannotRead, at, "The file is not UTF-8 text.");

    const auto rows = CSVParser::rows(text);
    if (rows.empty()) return {};

    // The first column of a repeated header name is the one read.
    std::map<std::string, std::size_t, std::less<>> columns;
    for (std::size_t position = 0; position < rows.front().size(); ++position)
        columns.emplace(rows.front()[position], position);

    std::vector<SiteAnalytics> analytics;
    for (std::size_t index = 1; index < rows.size(); ++index) {
        const auto& row = rows[index];
        const auto cell = [&](std::string_view name) -> std::string {
            const auto found = columns.find(name);
            if (found == columns.end() || found->second >= row.size()) return {};
            return row[found->second];
        };
        std::string postID = cell("id");
        if (postID.empty()) continue;
        analytics.push_back(SiteAnalytics{std::move(postID), cell("title"), cell("url"), wholeNumber(cell("opens")),
                                          wholeNumber(cell("clicks"))});
    }
    return analytics;
}

}  // namespace loomwright
