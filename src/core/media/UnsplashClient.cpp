/*
 * Searches for stock photos and fetches one, in which the service's tracking step comes before the
 * image. Search and tracking take the same route: `apiRequest` builds the request with the key,
 * `data` sends it and lets only a 2xx body through, and a static decoder reads that body. The
 * tracking reply supplies the image address, which is then fetched through the shared helper
 * without the key. A failure at one step throws, so the later ones do not run.
 */
#include "core/media/UnsplashClient.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>

#include "core/media/StockPhotoInternal.h"
#include "core/support/JSONCoding.h"

namespace loomwright {

// The service's JSON keys; photos are only ever read from a reply, so they live here.
template <>
struct JSONFields<UnsplashPhoto::URLs> {
    static constexpr auto fields =
        std::make_tuple(jsonField<media_detail::WebAddressCoder>("regular", &UnsplashPhoto::URLs::regular),
                        jsonField<media_detail::WebAddressCoder>("small", &UnsplashPhoto::URLs::small));
};

template <>
struct JSONFields<UnsplashPhoto::Links> {
    static constexpr auto fields = std::make_tuple(
        jsonField<media_detail::WebAddressCoder>("html", &UnsplashPhoto::Links::html),
        jsonField<media_detail::WebAddressCoder>("download_location", &UnsplashPhoto::Links::downloadLocation));
};

template <>
struct JSONFields<UnsplashPhoto::UserLinks> {
    static constexpr auto fields =
        std::make_tuple(jsonField<media_detail::WebAddressCoder>("html", &UnsplashPhoto::UserLinks::html));
};

template <>
struct JSONFields<UnsplashPhoto::User> {
    static constexpr auto fields =
        std::make_tuple(jsonField("name", &UnsplashPhoto::User::name), jsonField("links", &UnsplashPhoto::User::links));
};

template <>
struct JSONFields<UnsplashPhoto> {
    static constexpr auto fields = std::make_tuple(
        jsonField("id", &UnsplashPhoto::id), jsonField("description", &UnsplashPhoto::description),
        jsonField("alt_description", &UnsplashPhoto::altDescription), jsonField("urls", &UnsplashPhoto::urls),
        jsonField("links", &UnsplashPhoto::links), jsonField("user", &UnsplashPhoto::user));
};

namespace {

using namespace std::chrono_literals;

constexpr std::string_view searchPath = "/search/photos";
constexpr int maximumResultsPerPage = 30;
constexpr auto apiTimeout = 60s;
// Large photos over a slow line need more than an API call; the size limit bounds the rest.
constexpr auto imageTimeout = 300s;
// Far above any search or tracking reply, far below what would strain memory.
constexpr std::size_t maximumAPIResponseBytes = 8 * 1024 * 1024;

struct SearchResponse {
    std::vector<UnsplashPhoto> results;
};

struct DownloadResponse {
    std::string url;
};

}  // namespace

// A specialisation cannot be declared inside the unnamed namespace, so the tables of both replies
// follow it, ahead of the functions that decode with them.
template <>
struct JSONFields<SearchResponse> {
    static constexpr auto fields = std::make_tuple(jsonField("results", &SearchResponse::results));
};

template <>
struct JSONFields<DownloadResponse> {
    static constexpr auto fields =
        std::make_tuple(jsonField<media_detail::WebAddressCoder>("url", &DownloadResponse::url));
};

// The lambda runs at once, since the base class takes the finished message. Status 403 as rejected
// gives "Unsplash returned HTTP 403. Check the Access Key and try again."; in the other cases the
// number is kept but not shown.
UnsplashClientError::UnsplashClientError(Case errorCase, int statusCode)
    : CaseError(errorCase,
                [errorCase, statusCode] {
                    switch (errorCase) {
                        case Case::rejected:
                            return "Unsplash returned HTTP " + std::to_string(statusCode) +
                                   ". Check the Access Key and try again.";
                        case Case::invalidRequest: return std::string("The Unsplash request could not be created.");
                        case Case::invalidResponse: return std::string("Unsplash returned an unreadable response.");
                    }
                    return std::string();
                }()),
      statusCode_(statusCode) {}

UnsplashClient::UnsplashClient(std::string accessKey, std::string apiBaseURL, std::size_t maximumDownloadBytes)
    : accessKey_(std::move(accessKey)), apiBaseURL_(std::move(apiBaseURL)), maximumDownloadBytes_(maximumDownloadBytes) {}

std::vector<UnsplashPhoto> UnsplashClient::search(std::string_view query, int count, std::stop_token stop) const {
    // A count of 50 is sent as 30, and one of 0 or less as 1. The content filter goes with each
    // search and cannot be changed by the caller.
    const auto address = media_detail::apiAddress(apiBaseURL_, searchPath,
                                                  {{"query", std::string(query)},
                                                   {"per_page", std::to_string(std::clamp(count, 1, maximumResultsPerPage))},
                                                   {"content_filter", "high"}});
    if (!address) throw UnsplashClientError(UnsplashClientError::Case::invalidRequest);
    // `apiRequest` throws on an unusable key before `data` sends anything.
    return searchResults(data(apiRequest(*address), stop));
}

std::vector<UnsplashPhoto> UnsplashClient::searchResults(std::string_view body) {
    return decodeJSON<SearchResponse>(body).results;
}

std::string UnsplashClient::downloadAddress(std::string_view body) {
    auto tracking = decodeJSON<DownloadResponse>(body);
    // Parsing alone lets other schemes through, so the origin test decides whether the image can
    // be fetched.
    if (!media_detail::WebOrigin::of(tracking.url)) throw UnsplashClientError(UnsplashClientError::Case::invalidResponse);
    return std::move(tracking.url);
}

std::string UnsplashClient::download(const UnsplashPhoto& photo, std::stop_token stop) const {
    // The tracking request carries the key, so it may go only where the API lives.
    const auto apiOrigin = media_detail::WebOrigin::of(apiBaseURL_);
    // `apiOrigin` is tested first because two missing origins would compare equal. Past that test,
    // a download location without an origin differs from it and is refused, as is one on another
    // port: 8443 against the default 443.
    if (!apiOrigin || media_detail::WebOrigin::of(photo.links.downloadLocation) != apiOrigin) {
        throw UnsplashClientError(UnsplashClientError::Case::invalidRequest);
    }
    const std::string imageAddress = downloadAddress(data(apiRequest(photo.links.downloadLocation), stop));

    // The image may lie on another host, so it must not be requested through `apiRequest`, which
    // would send the key along.
    std::optional<HttpResponse> fetched =
        media_detail::fetchPhoto(httpClient_, imageAddress, imageTimeout, maximumDownloadBytes_, stop);
    if (!fetched) throw UnsplashClientError(UnsplashClientError::Case::invalidResponse);
    HttpResponse& response = *fetched;
    // Unlike in the tracking request, a status such as 404 is not passed on: `rejected` would tell
    // the user to check a key that this request never carried.
    if (response.status < 200 || response.status > 299 || !media_detail::isWebImage(response.body)) {
        throw UnsplashClientError(UnsplashClientError::Case::invalidResponse);
    }
    return std::move(response.body);
}

// Both keyed requests, search and tracking, are built here, so the key check and the redirect ban
// hold for each. The caller must already have settled that the address belongs to the API.
HttpRequest UnsplashClient::apiRequest(std::string url) const {
    if (!media_detail::isHeaderSafe(accessKey_)) throw UnsplashClientError(UnsplashClientError::Case::invalidRequest);
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = apiTimeout;
    request.maximumResponseBytes = maximumAPIResponseBytes;
    // A redirect could lead the key elsewhere; the API answers where it is asked.
    request.followRedirects = false;
    request.headers = {{"Authorization", "Client-ID " + accessKey_}, {"Accept-Version", "v1"}};
    return request;
}

std::string UnsplashClient::data(const HttpRequest& request, std::stop_token stop) const {
    HttpResponse response = httpClient_.send(request, stop);
    if (response.status < 200 || response.status > 299) {
        throw UnsplashClientError(UnsplashClientError::Case::rejected, response.status);
    }
    return std::move(response.body);
}

}  // namespace loomwright
