#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/media/UnsplashPhoto.h"
#include "core/support/HttpClient.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class UnsplashClientErrorCase { rejected, invalidRequest, invalidResponse };

class UnsplashClientError : public CaseError<UnsplashClientErrorCase> {
public:
    // `statusCode` is the HTTP status of a rejected request, 0 for the other cases.
    explicit UnsplashClientError(Case errorCase, int statusCode = 0);

    int statusCode() const noexcept { return statusCode_; }

private:
    int statusCode_;
};

// The client of the Unsplash photo API: search, and the download of one photo (the
// download-tracking request the service asks for, then the image). Holds the user's Access
// Key, which goes only to the origin of the API base address (API requests follow no
// redirect, and a key holding a line break is refused as invalidRequest), and nothing
// else; any number of calls may run at once.
//
// Errors: UnsplashClientError for the cases it names; the HttpClient's HttpError for a
// failed exchange, JSONDecodingError for a reply that is not the expected JSON and
// CancellationError when `stop` is requested, all unchanged. No text holds the key.
class UnsplashClient {
public:
    static constexpr std::string_view defaultAPIBaseURL = "https://api.unsplash.com";
    static constexpr std::size_t defaultMaximumDownloadBytes = 50 * 1024 * 1024;

    explicit UnsplashClient(std::string accessKey, std::string apiBaseURL = std::string(defaultAPIBaseURL),
                            std::size_t maximumDownloadBytes = defaultMaximumDownloadBytes);

    const std::string& accessKey() const noexcept { return accessKey_; }
    const std::string& apiBaseURL() const noexcept { return apiBaseURL_; }

    // The photos matching the query text as sent, in the service's order; `count` is
    // clamped to 1...30. One request, no paging.
    std::vector<UnsplashPhoto> search(std::string_view query, int count, std::stop_token stop = {}) const;

    // The image bytes of the photo: first the tracking request to its download location,
    // which must lie on the API's origin (else invalidRequest, nothing sent), then the image
    // address that request returns. The image must be an http or https address, answer
    // with 2xx, stay within the download limit and be a JPEG, PNG, GIF or WebP image;
    // anything else is invalidResponse.
    std::string download(const UnsplashPhoto& photo, std::stop_token stop = {}) const;

    // How the two API replies are read, apart from the requests, so that any reply can be
    // checked without a network: the photos of a search reply, and the image address of a
    // download-tracking reply (invalidResponse when it is not an http or https address).
    static std::vector<UnsplashPhoto> searchResults(std::string_view body);
    static std::string downloadAddress(std::string_view body);

private:
    HttpRequest apiRequest(std::string url) const;
    // Sends an API request: the body of a 2xx answer, whatever its length; rejected otherwise.
    std::string data(const HttpRequest& request, std::stop_token stop) const;

    std::string accessKey_;
    std::string apiBaseURL_;
    std::size_t maximumDownloadBytes_;
    HttpClient httpClient_;
};

}  // namespace loomwright
