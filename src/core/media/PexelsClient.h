#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/media/PexelsPhoto.h"
#include "core/support/HttpClient.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class PexelsClientErrorCase { rejected, invalidRequest, invalidResponse };

class PexelsClientError : public CaseError<PexelsClientErrorCase> {
public:
    // `statusCode` is the HTTP status of a rejected request, 0 for the other cases.
    explicit PexelsClientError(Case errorCase, int statusCode = 0);

    int statusCode() const noexcept { return statusCode_; }

private:
    int statusCode_;
};

// The client of the Pexels photo API: search, and the download of one photo. Holds the
// user's API key, which is sent only with the search, only to the API base address (no
// redirect followed; a key holding a line break is refused as invalidRequest); any number
// of calls may run at once.
//
// Errors: PexelsClientError for the cases it names; the HttpClient's HttpError for a
// failed exchange, JSONDecodingError for a reply that is not the expected JSON and
// CancellationError when `stop` is requested, all unchanged. No text holds the key.
class PexelsClient {
public:
    static constexpr std::string_view defaultAPIBaseURL = "https://api.pexels.com";
    static constexpr std::size_t defaultMaximumDownloadBytes = 50 * 1024 * 1024;

    explicit PexelsClient(std::string apiKey, std::string apiBaseURL = std::string(defaultAPIBaseURL),
                          std::size_t maximumDownloadBytes = defaultMaximumDownloadBytes);

    const std::string& apiKey() const noexcept { return apiKey_; }
    const std::string& apiBaseURL() const noexcept { return apiBaseURL_; }

    // The photos matching the query text as sent, in the service's order; `count` is
    // clamped to 1...80. One request, no paging. An empty 2xx body is invalidResponse.
    std::vector<PexelsPhoto> search(std::string_view query, int count, std::stop_token stop = {}) const;

    // The bytes of the photo's `src.large2x`, fetched without the key: a status outside
    // 2xx is rejected; an address that is not http or https, an empty body, one over the
    // download limit or one that is not a JPEG, PNG, GIF or WebP image is invalidResponse.
    std::string download(const PexelsPhoto& photo, std::stop_token stop = {}) const;

    // The photos of the body of a 2xx search reply, read apart from the request so that any
    // reply can be checked without a network; an empty body is invalidResponse.
    static std::vector<PexelsPhoto> searchResults(std::string_view body);

private:
    std::string apiKey_;
    std::string apiBaseURL_;
    std::size_t maximumDownloadBytes_;
    HttpClient httpClient_;
};

}  // namespace loomwright
