/*
 * Builds the errors of the Cloudflare Pages client, each with a finished sentence for the user,
 * and words byte counts for people. Each named constructor hands its case and text to the private
 * constructor and then fills only the payload fields of that case. The rest keep their empty or
 * zero defaults, so equality can compare every field whatever the case is. The sentence for a file
 * that is too large takes both of its sizes from the size formatter at the end.
 */
#include "core/publishing/CloudflareError.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace loomwright {

namespace {

// Writes the value in fixed notation, then cuts the zeros that end the fraction: 26.20 becomes
// 26.2, and 2.00 loses its point as well and becomes 2.
std::string decimal(double value, int fractionDigits) {
    std::array<char, 64> digits{};
    const auto end =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, fractionDigits).ptr;
    std::string text(digits.data(), end);
    // Without a point the last zeros belong to the number itself: 120 must not shrink to 12.
    if (text.find('.') == std::string::npos) return text;
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text;
}

}  // namespace

CloudflareError::CloudflareError(Case errorCase, std::string description)
    : CaseError(errorCase, std::move(description)) {}

CloudflareError CloudflareError::api(std::string message) {
    CloudflareError error(Case::api, message);
    error.message_ = std::move(message);
    return error;
}

CloudflareError CloudflareError::fileLimit(std::int64_t count) {
    CloudflareError error(Case::fileLimit, "The build contains " + std::to_string(count) +
                                               " files, which is too many for this Cloudflare Pages deployment.");
    error.count_ = count;
    return error;
}

CloudflareError CloudflareError::fileTooLarge(std::string name, std::int64_t size, std::int64_t limit) {
    CloudflareError error(Case::fileTooLarge, name + " is " + formattedFileSize(size) +
                                                  ". Cloudflare Pages accepts files up to " +
                                                  formattedFileSize(limit) + ".");
    // Moved only now, because the sentence above is built from the name.
    error.name_ = std::move(name);
    error.size_ = size;
    error.limit_ = limit;
    return error;
}

CloudflareError CloudflareError::filesRefused(std::int64_t count) {
    CloudflareError error(Case::filesRefused, "Cloudflare refused " + std::to_string(count) +
                                                  (count == 1 ? " file" : " files") +
                                                  " of this publication. Nothing was published, and the website "
                                                  "stays as it was.");
    error.count_ = count;
    return error;
}

CloudflareError CloudflareError::invalidConfiguration() {
    return CloudflareError(Case::invalidConfiguration, "Enter a Cloudflare account ID, Pages project name and API token.");
}

CloudflareError CloudflareError::invalidResponse() {
    return CloudflareError(Case::invalidResponse, "Cloudflare returned a response the app could not read.");
}

bool CloudflareError::operator==(const CloudflareError& other) const {
    return errorCase() == other.errorCase() && message_ == other.message_ && count_ == other.count_ &&
           name_ == other.name_ && size_ == other.size_ && limit_ == other.limit_;
}

std::string formattedFileSize(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    const double magnitude = std::abs(static_cast<double>(bytes));
    if (magnitude < 1000) return std::to_string(bytes) + (magnitude == 1 ? " byte" : " bytes");
    struct Unit {
        std::string_view name;
        int fractionDigits;
    };
    static constexpr std::array<Unit, 6> units{
        Unit{"KB", 0}, Unit{"MB", 1}, Unit{"GB", 2}, Unit{"TB", 2}, Unit{"PB", 2}, Unit{"EB", 2}};
    // For example, 26214400 bytes are 26214.4 KB here; one more division gives 26.2144 MB, shown
    // with one fraction digit as 26.2 MB.
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    // Compared by magnitude, so that a negative size climbs the units too; the second condition
    // keeps the index inside the table.
    while (std::abs(value) >= 1000 && unit + 1 < units.size()) {
        value /= 1000;
        ++unit;
    }
    return decimal(value, units[unit].fractionDigits) + " " + std::string(units[unit].name);
}

}  // namespace loomwright
