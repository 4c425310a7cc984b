#pragma once

// What the Unsplash and Pexels clients share: reading address fields, forming API
// addresses from a configured base, and recognising image bytes. Private to this folder.

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/support/HttpClient.h"
#include "core/support/JSONCoding.h"

namespace loomwright::media_detail {

// An address field of a service's JSON: text that must parse as a URI reference, so that
// a reply with an unusable address fails its decoding like a missing key.
struct WebAddressCoder {
    static void encode(JSONTextWriter& writer, const std::string& value) { writer.string(value); }
    static void decode(JSONReader& reader, JSONPath& path, std::string& into);
};

// The http or https origin of an address: scheme and host in lower case, and the port
// (the scheme's default when none is written). None for any other address.
struct WebOrigin {
    std::string scheme;
    std::string host;
    int port = 0;

    static std::optional<WebOrigin> of(std::string_view address);

    bool operator==(const WebOrigin&) const = default;
};

// The base address, without a trailing "/", followed by `path` and the query items, each
// name and value percent-encoded except for the unreserved characters (a space is "%20").
// None when the base is not an http or https address with a host and no query or fragment.
std::optional<std::string> apiAddress(std::string_view baseURL, std::string_view path,
                                      const std::vector<std::pair<std::string, std::string>>& queryItems);

// Whether the text can stand in a header value: no line break or NUL that would end the
// header early and start another.
bool isHeaderSafe(std::string_view value);

// Whether the bytes begin with the signature of a JPEG, PNG, GIF or WebP image.
bool isWebImage(std::string_view bytes);

// A photo's bytes fetched from its (key-free) address, at most `maximumBytes` of them: the
// response whatever its status, or none when the body was larger than allowed. Throws
// HttpError when no answer came and CancellationError when `stop` is requested.
std::optional<HttpResponse> fetchPhoto(const HttpClient& client, std::string url, std::chrono::milliseconds timeout,
                                       std::size_t maximumBytes, std::stop_token stop);

}  // namespace loomwright::media_detail
