#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/support/LoomwrightError.h"

namespace loomwright {

// Where a followed redirect may lead. Requests themselves are always http or https.
enum class HttpRedirectSchemes { httpOrHTTPS, httpsOnly };

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Covers the whole exchange, connecting included; zero sets no limit on the whole.
    std::chrono::milliseconds timeout{30000};
    // When set, the exchange fails with HttpError(timedOut) once no byte has gone either
    // way for this long (connecting included), however long it has run in all: a large
    // download on a slow but steady line goes on, a server that stalls does not hold it.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // A response whose body would grow past this is abandoned with HttpError(tooLarge).
    std::optional<std::size_t> maximumResponseBytes;
    bool followRedirects = true;
    int maximumRedirects = 5;
    // A redirect elsewhere is refused with HttpError(invalidURL), nothing sent to it.
    HttpRedirectSchemes redirectSchemes = HttpRedirectSchemes::httpOrHTTPS;

    bool operator==(const HttpRequest&) const = default;
};

struct HttpResponse {
    int status = 0;
    // Those of the last response when redirects were followed; names in lower case.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string finalURL;

    // The first header of that name, compared without regard to case.
    std::optional<std::string_view> header(std::string_view name) const;

    bool operator==(const HttpResponse&) const = default;
};

enum class HttpErrorCase { invalidURL, invalidHeader, cannotConnect, timedOut, tooLarge, tooManyRedirects, transferFailed };

// A request that got no complete response. The text names at most the host: headers,
// bodies and queries may carry keys or tokens and never appear in it.
class HttpError : public CaseError<HttpErrorCase> {
public:
    HttpError(Case errorCase, std::string host);

    const std::string& host() const noexcept { return host_; }

private:
    std::string host_;
};

// One part of a multipart/form-data body; a part with a filename is sent as a file.
struct MultipartPart {
    std::string name;
    std::optional<std::string> filename;
    std::string contentType;  // empty: none is sent
    std::string data;

    bool operator==(const MultipartPart&) const = default;
};

// The multipart/form-data body of `parts`, delimited by `boundary`, which must not occur in
// any part's data.
std::string multipartBody(const std::vector<MultipartPart>& parts, std::string_view boundary);

// A POST of `parts` to `url` as multipart/form-data, with a random boundary and its
// Content-Type header set.
HttpRequest multipartRequest(std::string url, const std::vector<MultipartPart>& parts);

// Sends HTTP and HTTPS requests, one blocking exchange per call. Holds no state, so one
// client serves any number of threads at once.
class HttpClient {
public:
    HttpClient();
    // A client that trusts only the certificate authorities of this PEM file, in place of
    // the system's: for a server whose certificate the caller made itself.
    explicit HttpClient(std::filesystem::path certificateAuthorities);

    // Sends the request and returns the response, whatever its status: 4xx and 5xx are for
    // the caller to interpret. A header whose name or value holds a line break or NUL
    // (which would end it early and start a header of its own) is HttpError(invalidHeader),
    // nothing sent. Throws HttpError when no complete response arrives, and
    // CancellationError when `stop` is requested during the exchange (looked at several
    // times a second while data flows, at least once a second while the line is quiet).
    HttpResponse send(const HttpRequest& request, std::stop_token stop = {}) const;

    // As `send`, with the body written to the new file `to` (mode 0600) instead of held in
    // memory, whatever the status: large downloads never sit whole in memory. The response's
    // body stays empty. Throws std::filesystem::filesystem_error when the file exists already
    // or cannot be written; on any failure the file may hold part of the body.
    HttpResponse download(const HttpRequest& request, const std::filesystem::path& to,
                          std::stop_token stop = {}) const;

private:
    HttpResponse exchange(const HttpRequest& request, int bodyFile, std::stop_token stop) const;

    std::optional<std::string> certificateAuthorities_;
};

}  // namespace loomwright
