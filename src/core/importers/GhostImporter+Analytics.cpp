#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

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

// A line per post: far larger is not an analytics file.
constexpr std::uintmax_t maximumAnalyticsFileSize = 256'000'000;
constexpr std::size_t readPieceSize = std::size_t{1} << 20;
// The fewest bytes a row takes in the project file besides its texts (its braces and the
// names of its fields, indented): the rows kept must fit in a project file that opens again.
constexpr std::uintmax_t encodedRowBytes = 64;

std::string megabytes(std::uintmax_t bytes) { return std::to_string(bytes / 1'000'000) + " MB"; }

// Where the last complete UTF-8 sequence of the bytes ends: a sequence cut at the end of a
// piece is checked with the next one.
std::size_t completeSequencesEnd(std::string_view bytes) {
    const std::size_t earliest = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t position = bytes.size(); position > earliest; --position) {
        const auto byte = static_cast<unsigned char>(bytes[position - 1]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        const std::size_t length = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : 4;
        return position - 1 + length > bytes.size() ? position - 1 : bytes.size();
    }
    return bytes.size();
}

// Keeps of each row only the columns an analytics row is made from, so that the memory
// taken grows with the rows kept, never with the fields of the file.
class AnalyticsRows {
public:
    AnalyticsRows(const std::filesystem::path& file, std::uintmax_t maximumBytes)
        : file_(file), maximumBytes_(maximumBytes) {}

    void field(std::size_t column, std::string_view text) {
        if (!readHeader_) {
            for (std::size_t index = 0; index < names.size(); ++index)
                if (!columns_[index] && text == names[index]) columns_[index] = column;
            return;
        }
        for (std::size_t index = 0; index < names.size(); ++index)
            if (columns_[index] == column) cells_[index] = text;
    }

    void rowEnd(bool counts) {
        if (!readHeader_) {
            // The first row that counts is the header; a blank line before it names nothing.
            readHeader_ = counts;
            return;
        }
        std::array<std::string, 5> cells = std::exchange(cells_, {});
        if (!counts || cells[id].empty()) return;
        keptBytes_ += encodedRowBytes + cells[id].size() + cells[title].size() + cells[url].size();
        if (keptBytes_ > maximumBytes_)
            throw FileSystemError(FileSystemError::Case::refused, file_,
                                  "Its rows would make the project file larger than " + megabytes(maximumBytes_) + ".");
        rows_.push_back(SiteAnalytics{std::move(cells[id]), std::move(cells[title]), std::move(cells[url]),
                                      wholeNumber(cells[opens]), wholeNumber(cells[clicks])});
    }

    std::vector<SiteAnalytics> take() { return std::move(rows_); }

private:
    enum : std::size_t { id, title, url, opens, clicks };
    static constexpr std::array<std::string_view, 5> names{"id", "title", "url", "opens", "clicks"};

    std::filesystem::path file_;
    std::uintmax_t maximumBytes_;
    bool readHeader_ = false;
    // The first column of a repeated header name is the one read.
    std::array<std::optional<std::size_t>, 5> columns_;
    std::array<std::string, 5> cells_;
    std::uintmax_t keptBytes_ = 0;
    std::vector<SiteAnalytics> rows_;
};

}  // namespace

std::vector<SiteAnalytics> GhostImporter::importAnalytics(const std::filesystem::path& at,
                                                          std::uintmax_t maximumRowBytes) {
    const std::unique_ptr<std::istream> stream = AtomicFile::openStream(at);
    const auto tooLarge = [&] {
        return FileSystemError(FileSystemError::Case::refused, at,
                               "It is larger than " + megabytes(maximumAnalyticsFileSize) + ".");
    };
    // A file far too large (a sparse gigabyte, say) is refused before any of it is read; the
    // count below holds however the file grows meanwhile.
    std::error_code sizeError;
    if (const auto size = std::filesystem::file_size(at, sizeError); !sizeError && size > maximumAnalyticsFileSize)
        throw tooLarge();
    AnalyticsRows rows(at, maximumRowBytes);
    CSVParser::Reader reader([&](std::size_t column, std::string_view text) { rows.field(column, text); },
                             [&](bool counts) { rows.rowEnd(counts); });
    const auto notUTF8 = [&] { return FileSystemError(FileSystemError::Case::cannotRead, at, "The file is not UTF-8 text."); };

    std::string piece;
    std::uintmax_t total = 0;
    for (;;) {
        const std::size_t carried = piece.size();  // the start of a sequence cut at the last piece's end
        piece.resize(carried + readPieceSize);
        stream->read(piece.data() + carried, std::streamsize(readPieceSize));
        const auto count = static_cast<std::size_t>(stream->gcount());
        piece.resize(carried + count);
        total += count;
        if (total > maximumAnalyticsFileSize) throw tooLarge();
        if (count == 0) break;
        const std::size_t complete = completeSequencesEnd(piece);
        const std::string_view text(piece.data(), complete);
        if (!UnicodeText::isValidUTF8(text)) throw notUTF8();
        reader.read(text);
        piece.erase(0, complete);
    }
    if (!piece.empty()) throw notUTF8();
    reader.finish();
    return rows.take();
}

}  // namespace loomwright
