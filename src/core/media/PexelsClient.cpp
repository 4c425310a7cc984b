/*
 * Searches for stock photos over HTTP and fetches the bytes of a chosen one. A search turns the
 * query into an address, sends it with the key and hands a 2xx body to the static decoder, which
 * maps it through the JSON field tables here. A download starts from an address in such a result
 * and uses the shared photo fetch, which is given no key. The two paths share only the settings
 * fixed at construction and the HTTP client.
 */
#include "core/media/PexelsClient.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>

#include "core/media/StockPhotoInternal.h"
#include "core/support/JSONCoding.h"

namespace loomwright {

// The service's JSON keys; photos are only ever read from a reply, so they live here.
template <>
struct JSONFields<PexelsPhoto::Sources> {
    static constexpr auto fields =
        std::make_tuple(jsonField<media_detail::WebAddressCoder>("large2x", &PexelsPhoto::Sources::large2x),
                        jsonField<media_detail::WebAddressCoder>("medium", &PexelsPhoto::Sources::medium));
};

template <>
struct JSONFields<PexelsPhoto> {
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &PexelsPhoto::id), jsonField<media_detail::WebAddressCoder>("url", &PexelsPhoto::url),
        jsonField("photographer", &PexelsPhoto::photographer),
        jsonField<media_detail::WebAddressCoder>("photographer_url", &PexelsPhoto::photographerURL),
        jsonField("src", &PexelsPhoto::src), jsonField("alt", &PexelsPhoto::alt));
};

namespace {

using namespace std::chrono_literals;

constexpr std::string_view searchPath = "/v1/search";
constexpr int maximumResultsPerPage = 80;
constexpr auto apiTimeout = 60s;
// Large photos over a slow line need more than an API call; the size limit bounds the rest.
constexpr auto imageTimeout = 300s;
// Far above any search reply, far below what would strain memory.
constexpr std::size_t maximumAPIResponseBytes = 8 * 1024 * 1024;

struct SearchResponse {
    std::vector<PexelsPhoto> photos;
};

}  // namespace

// A specialisation cannot be declared inside the unnamed namespace, and it must precede
// `searchResults`, whose decoding uses it.
template <>
struct JSONFields<SearchResponse> {
    static constexpr auto fields = std::make_tuple(jsonField("photos", &SearchResponse::photos));
};

// The base class needs the finished message, so a lambda called on the spot builds it inside the
// initialiser list. Status 401 as rejected gives "Pexels returned HTTP 401. Check the API key and
// try again."; the other messages leave the status out.
PexelsClientError::PexelsClientError(Case errorCase, int statusCode)
    : CaseError(errorCase,
                [errorCase, statusCode] {
                    switch (errorCase) {
                        case Case::rejected:
                            return "Pexels returned HTTP " + std::to_string(statusCode) +
                                   ". Check the API key and try again.";
                        case Case::invalidRequest: return std::string("The Pexels request could not be created.");
                        case Case::invalidResponse: return std::string("Pexels returned an unreadable response.");
                    }
                    return std::string();
                }()),
      statusCode_(statusCode) {}

PexelsClient::PexelsClient(std::string apiKey, std::string apiBaseURL, std::size_t maximumDownloadBytes)
    : apiKey_(std::move(apiKey)), apiBaseURL_(std::move(apiBaseURL)), maximumDownloadBytes_(maximumDownloadBytes) {}

std::vector<PexelsPhoto> PexelsClient::search(std::string_view query, int count, std::stop_token stop) const {
    // A count of 0 is sent as 1 and one of 200 as 80.
    const auto address = media_detail::apiAddress(
        apiBaseURL_, searchPath,
        {{"query", std::string(query)}, {"per_page", std::to_string(std::clamp(count, 1, maximumResultsPerPage))}});
    // Both checks come before the request is built, so a bad base address or key sends nothing.
    if (!address || !media_detail::isHeaderSafe(apiKey_)) throw PexelsClientError(PexelsClientError::Case::invalidRequest);

    HttpRequest request;
    request.url = *address;
    request.timeout = apiTimeout;
    request.maximumResponseBytes = maximumAPIResponseBytes;
    // A redirect could lead the key elsewhere; the API answers where it is asked.
    request.followRedirects = false;
    request.headers = {{"Authorization", apiKey_}};
    const HttpResponse response = httpClient_.send(request, stop);
    // With redirects off, a 3xx status counts as rejected too.
    if (response.status < 200 || response.status > 299) {
        throw PexelsClientError(PexelsClientError::Case::rejected, response.status);
    }
    return searchResults(response.body);
}

std::vector<PexelsPhoto> PexelsClient::searchResults(std::string_view body) {
    if (body.empty()) throw PexelsClientError(PexelsClientError::Case::invalidResponse);
    return decodeJSON<SearchResponse>(body).photos;
}

std::string PexelsClient::download(const PexelsPhoto& photo, std::stop_token stop) const {
    // Decoding accepts any address that parses, even one of another scheme, so http or https is
    // settled here before anything is fetched.
    if (!media_detail::WebOrigin::of(photo.src.large2x)) throw PexelsClientError(PexelsClientError::Case::invalidResponse);
    std::optional<HttpResponse> fetched =
        media_detail::fetchPhoto(httpClient_, photo.src.large2x, imageTimeout, maximumDownloadBytes_, stop);
    // No response here means that the body exceeded the download limit.
    if (!fetched) throw PexelsClientError(PexelsClientError::Case::invalidResponse);
    HttpResponse& response = *fetched;
    if (response.status < 200 || response.status > 299) {
        throw PexelsClientError(PexelsClientError::Case::rejected, response.status);
    }
    // Tested after the status, so an error page is reported with its HTTP status and not as an
    // unreadable image.
    if (!media_detail::isWebImage(response.body)) throw PexelsClientError(PexelsClientError::Case::invalidResponse);
    return std::move(response.body);
}

}  // namespace loomwright
