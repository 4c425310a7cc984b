/*
 * Gives the photo clients their common checks on addresses, header text and image bytes. An
 * address field is only parsed when a reply is decoded; whether it is http or https, and on which
 * origin, is a separate step through `WebOrigin::of`, which `apiAddress` also applies to its base.
 * The functions hold no state between calls.
 */
#include "core/media/StockPhotoInternal.h"

#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

void media_detail::WebAddressCoder::decode(JSONReader& reader, JSONPath& path, std::string& into) {
    json_detail::expectKind(reader, JSONValueKind::string, path, "an address");
    reader.readString(into);
    if (!URL::parse(into)) json_detail::failWrongType(path, "an address");
}

std::optional<media_detail::WebOrigin> media_detail::WebOrigin::of(std::string_view address) {
    const auto url = URL::parse(address);
    if (!url || !url->hasHost()) return std::nullopt;
    const std::string scheme = url->lowercasedScheme();
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const int defaultPort = scheme == "https" ? 443 : 80;
    // The filled-in port and lower-case host let origins be compared with ==: under https,
    // "API.Test" without a port equals "api.test" with port 443.
    return WebOrigin{.scheme = scheme, .host = UnicodeText::lowercased(*url->host),
                     .port = url->port ? static_cast<int>(*url->port) : defaultPort};
}

std::optional<std::string> media_detail::apiAddress(std::string_view baseURL, std::string_view path,
                                                    const std::vector<std::pair<std::string, std::string>>& queryItems) {
    const auto base = URL::parse(baseURL);
    // After a query or fragment, the appended path would become part of it instead of the address
    // path.
    if (!base || !WebOrigin::of(baseURL) || base->query || base->fragment || base->user) return std::nullopt;
    std::string address(baseURL);
    while (!address.empty() && address.back() == '/') address.pop_back();
    address.append(path);
    char separator = '?';
    // The items "query" = "red sky" and "per_page" = "5" append "?query=red%20sky&per_page=5".
    for (const auto& [name, value] : queryItems) {
        address.push_back(separator);
        address.append(percentEncoded(name)).append("=").append(percentEncoded(value));
        separator = '&';
    }
    return address;
}

bool media_detail::isHeaderSafe(std::string_view value) {
    // The length is given because a view made from the bare literal would end before the NUL.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool media_detail::isWebImage(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xD8\xFF")) return true;                       // JPEG
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return true;                  // PNG
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return true;  // GIF
    // RIFF also heads other formats; bytes 4 to 7 hold a size, so the type is read from byte 8.
    return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
}

std::optional<HttpResponse> media_detail::fetchPhoto(const HttpClient& client, std::string url,
                                                    std::chrono::milliseconds timeout, std::size_t maximumBytes,
                                                    std::stop_token stop) {
    HttpRequest image;
    image.url = std::move(url);
    image.timeout = timeout;
    image.maximumResponseBytes = maximumBytes;
    try {
        return client.send(image, stop);
    } catch (const HttpError& error) {
        if (error.errorCase() != HttpErrorCase::tooLarge) throw;
        return std::nullopt;
    }
}

}  // namespace loomwright
