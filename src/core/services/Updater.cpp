/*
 * Asks an update server whether a newer version exists and turns its reply into an UpdateInfo. The
 * check fetches the body over https, decodes and validates the whole manifest, and only then
 * compares versions, so a malformed manifest is an error even when it offers nothing new. The
 * comparison splits both versions at their points into lists of numbers and fails closed: a
 * version that cannot be split never counts as an update. Nothing is kept between calls.
 */
#include "core/services/Updater.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <chrono>
#include <vector>

#include <unicode/uchar.h>

#include "core/support/JSONCoding.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

using namespace std::chrono_literals;

// A manifest is a few hundred bytes; a reply far larger is not one.
constexpr std::size_t maximumManifestBytes = 1024 * 1024;

bool isNumberCharacter(std::int32_t codePoint) {
    if (codePoint < 0) return false;
    const auto type = u_charType(codePoint);
    // Wider than the ASCII digits: a Roman numeral sign such as U+2167 or a superscript two passes
    // too, though versionNumbers then gets no value from it.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool isNumeral(std::string_view piece) {
    if (piece.empty()) return false;
    for (std::size_t position = 0; position < piece.size();) {
        // The loop has no step of its own: decodeNext moves `position` past the code point it
        // reads.
        if (!isNumberCharacter(UnicodeText::decodeNext(piece, position))) return false;
    }
    return true;
}

// The numbers of a version's parts, or none when a part is empty or not a numeral. A
// numeral that is not plain ASCII digits, or too large for 64 bits, is left out.
std::optional<std::vector<std::int64_t>> versionNumbers(std::string_view version) {
    std::vector<std::int64_t> numbers;
    for (std::size_t start = 0;;) {
        const std::size_t point = version.find('.', start);
        const std::string_view piece =
            version.substr(start, point == std::string_view::npos ? std::string_view::npos : point - start);
        if (!isNumeral(piece)) return std::nullopt;
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
        // from_chars succeeds on a leading run of digits and stops there, so the end must be
        // checked as well: "1" followed by a superscript two would otherwise count as 1.
        if (error == std::errc() && end == piece.data() + piece.size()) numbers.push_back(number);
        if (point == std::string_view::npos) return numbers;
        // After a trailing point `start` equals the size, which substr still accepts: "1.2."
        // yields an empty last piece and so no numbers at all.
        start = point + 1;
    }
}

bool isHTTPSAddressWithHost(const std::string& text) {
    const auto url = URL::parse(text);
    // The scheme is compared as written: "HTTPS://…" is not what the server is meant to write.
    return url && url->scheme == "https" && url->hasHost();
}

UpdateInfo validatedManifest(const nlohmann::json& manifest) {
    using Case = UpdateCheckError::Case;
    if (!manifest.is_object()) throw UpdateCheckError(Case::cannotParseResponse);
    const auto version = manifest.find("version");
    if (version == manifest.end() || !version->is_string()) throw UpdateCheckError(Case::cannotParseResponse);
    const auto url = manifest.find("url");
    if (url == manifest.end() || !url->is_string()) throw UpdateCheckError(Case::cannotParseResponse);
    if (!isHTTPSAddressWithHost(url->get<std::string>())) throw UpdateCheckError(Case::cannotParseResponse);

    UpdateInfo info{.version = version->get<std::string>(), .downloadURL = url->get<std::string>()};
    if (const auto notes = manifest.find("notes"); notes != manifest.end() && notes->is_string()) {
        info.notes = notes->get<std::string>();
    }
    if (const auto digest = manifest.find("sha256"); digest != manifest.end() && digest->is_string()) {
        // An empty string is stored as given; only a missing or non-string digest leaves this
        // without a value.
        info.sha256 = digest->get<std::string>();
    }
    return info;
}

}  // namespace

// The base needs its message while it is being constructed, so a lambda called on the spot picks
// it.
UpdateCheckError::UpdateCheckError(Case errorCase)
    : CaseError(errorCase, [errorCase] {
          switch (errorCase) {
              case Case::badServerResponse: return "The update server sent an unexpected response.";
              case Case::cannotParseResponse: return "The update information from the server could not be read.";
          }
          return "";
      }()) {}

std::optional<UpdateInfo> Updater::check(const std::string& manifest, std::string_view currentVersion,
                                         const HttpClient& session, std::stop_token stop) {
    // The manifest names what gets installed: it never travels in the clear.
    if (!isHTTPSAddressWithHost(manifest)) throw HttpError(HttpErrorCase::invalidURL, "");
    HttpRequest request;
    request.url = manifest;
    request.timeout = 10s;
    request.redirectSchemes = HttpRedirectSchemes::httpsOnly;
    request.maximumResponseBytes = maximumManifestBytes;
    HttpResponse response;
    try {
        response = session.send(request, stop);
    } catch (const HttpError& error) {
        // Only an oversized reply is translated; the bare `throw` passes every other HttpError on
        // as the same object.
        if (error.errorCase() != HttpErrorCase::tooLarge) throw;
        throw UpdateCheckError(UpdateCheckError::Case::badServerResponse);
    }
    // Other success codes, such as 204 or 206, are refused too.
    if (response.status != 200) throw UpdateCheckError(UpdateCheckError::Case::badServerResponse);

    UpdateInfo info = decodeManifest(response.body);
    if (!isNewer(info.version, currentVersion)) return std::nullopt;
    return info;
}

UpdateInfo Updater::decodeManifest(std::string_view body) {
    return validatedManifest(parseJSON(body));
}

bool Updater::isNewer(std::string_view candidate, std::string_view current) {
    const auto candidateNumbers = versionNumbers(candidate);
    const auto currentNumbers = versionNumbers(current);
    // An unreadable version on either side means no update, not an error.
    if (!candidateNumbers || !currentNumbers) return false;
    const std::size_t length = std::max(candidateNumbers->size(), currentNumbers->size());
    for (std::size_t index = 0; index < length; ++index) {
        // The shorter version is padded with zeros: for "1.2.1" against "1.2" the third round
        // compares 1 with 0, and the candidate is newer.
        const std::int64_t left = index < candidateNumbers->size() ? (*candidateNumbers)[index] : 0;
        const std::int64_t right = index < currentNumbers->size() ? (*currentNumbers)[index] : 0;
        // The first difference decides and later parts no longer matter: "0.6.0" beats "0.5.9" at
        // the second part, 6 against 5.
        if (left != right) return left > right;
    }
    return false;
}

}  // namespace loomwright
