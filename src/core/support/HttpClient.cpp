/*
 * Runs blocking HTTP exchanges on libcurl. Sending and downloading share one routine, which checks
 * the address and headers, sets up a fresh easy handle and drives it on a multi handle until it
 * ends. libcurl's callbacks run inside that loop and share one transfer record with it: they fill
 * in the response and note the last activity, an exceeded size or a failed write. Afterwards a
 * stop request and the record's flags are looked at before libcurl's own code, which cannot tell
 * why a callback refused.
 */
#include "core/support/HttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>

#include "core/support/Cancellation.h"
#include "core/support/UnicodeText.h"
#include "core/support/UUID.h"

namespace loomwright {

namespace {

std::string errorText(HttpErrorCase errorCase, const std::string& host) {
    const std::string server = host.empty() ? std::string("the server") : host;
    switch (errorCase) {
    case HttpErrorCase::invalidURL: return "The web address is not a valid http or https address.";
    case HttpErrorCase::invalidHeader:
        return "A key or token holds a line break, so nothing was sent to " + server + ".";
    case HttpErrorCase::cannotConnect: return "Could not connect to " + server + ".";
    case HttpErrorCase::timedOut: return server + " did not answer in time.";
    case HttpErrorCase::tooLarge: return "The response from " + server + " was larger than allowed.";
    case HttpErrorCase::tooManyRedirects: return server + " redirected too many times.";
    case HttpErrorCase::transferFailed: return "The exchange with " + server + " failed.";
    }
    return {};
}

// The result is a view into `text` and lasts no longer than it does; text of nothing but white
// space gives an empty view.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view whitespace = " \t\r\n";
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

// libcurl's global state must be set up once before any handle exists, and not from two
// threads at once; a function-local static gives both.
void initialiseLibcurl() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// What the callbacks gather while the exchange runs.
struct Transfer {
    HttpResponse response;
    std::optional<std::size_t> maximumResponseBytes;
    std::stop_token stop;
    // The file the body goes to instead of `response.body`, or -1.
    int bodyFile = -1;
    // Counted apart from `response.body`, which stays empty when the body goes to a file.
    std::size_t bodyBytes = 0;
    // This flag and the next are set just before a callback makes libcurl give up, to keep the
    // reason.
    bool bodyWriteFailed = false;
    bool exceededMaximum = false;
    // Moved on whenever a byte goes either way; read by the wait loop for the idle limit.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    // Bytes down and up together, as of the last progress call that saw them change.
    curl_off_t bytesMoved = 0;
};

// Returning anything but `length` makes libcurl end the transfer with a write error, so each
// refusal sets its flag first.
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    transfer.lastActivity = std::chrono::steady_clock::now();
    // Checked before the piece is stored, so the body never passes the limit, though it may reach
    // it: with a limit of 100 and 90 bytes taken, 10 more are accepted and 11 are refused.
    if (transfer.maximumResponseBytes && transfer.bodyBytes + length > *transfer.maximumResponseBytes) {
        transfer.exceededMaximum = true;
        return 0;
    }
    transfer.bodyBytes += length;
    if (transfer.bodyFile < 0) {
        transfer.response.body.append(data, length);
        return length;
    }
    // A write may take only part of the piece; the rest is offered again from where it stopped.
    for (std::size_t written = 0; written < length;) {
        const ssize_t count = ::write(transfer.bodyFile, data + written, length - written);
        // A signal came before anything was written, so trying again repeats no bytes.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            transfer.bodyWriteFailed = true;
            return 0;
        }
        written += static_cast<std::size_t>(count);
    }
    return length;
}

// libcurl hands over one whole header line per call, the status line and the closing blank line
// included.
std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    transfer.lastActivity = std::chrono::steady_clock::now();
    const std::string_view line(data, length);
    // Each response of a redirect chain starts with its status line; only the last one's
    // headers are kept.
    if (line.starts_with("HTTP/")) {
        transfer.response.headers.clear();
        return length;
    }
    // Only the first colon divides the line, so a value such as "12:30" keeps its own. The closing
    // blank line has none and is passed over.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    transfer.response.headers.emplace_back(UnicodeText::asciiLowercased(trimmed(line.substr(0, colon))),
                                           std::string(trimmed(line.substr(colon + 1))));
    return length;
}

// A return other than 0 makes libcurl abort the exchange.
int reportProgress(void* context, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                   curl_off_t uploaded) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (transfer.stop.stop_requested()) return 1;
    // Calls also come while nothing moves, so only a changed sum counts as activity. Otherwise the
    // calls themselves would keep a stalled line looking busy and the idle limit would never be
    // reached.
    if (downloaded + uploaded != transfer.bytesMoved) {
        transfer.bytesMoved = downloaded + uploaded;
        transfer.lastActivity = std::chrono::steady_clock::now();
    }
    // An announced size above the limit ends the exchange without waiting for that much body. The
    // total is 0 while unknown; the count in receiveBody then decides.
    if (transfer.maximumResponseBytes && downloadTotal > 0 &&
        static_cast<std::size_t>(downloadTotal) > *transfer.maximumResponseBytes) {
        transfer.exceededMaximum = true;
        return 1;
    }
    return 0;
}

// The host of an http or https address; none for anything else.
std::optional<std::string> httpHost(const std::string& url) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> owner(parsed, &curl_url_cleanup);
    // With no flags given, an address without a scheme, such as "example.org/a", is refused rather
    // than completed.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return std::nullopt;
    // libcurl allocated the text, so it is copied here and then released with curl_free, before
    // any return.
    const std::string schemeText = UnicodeText::asciiLowercased(scheme);
    curl_free(scheme);
    if (schemeText != "http" && schemeText != "https") return std::nullopt;
    if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) return std::nullopt;
    std::string hostText(host);
    curl_free(host);
    return hostText;
}

bool isHeaderSafe(std::string_view text) {
    // The length is given because the set itself holds a NUL, at which a view made from the bare
    // literal would end.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

HeaderList headerList(const HttpRequest& request) {
    curl_slist* list = nullptr;
    // An empty Expect stops libcurl waiting for a 100 Continue some servers never send.
    list = curl_slist_append(list, "Expect:");
    for (const auto& [name, value] : request.headers) {
        // libcurl copies the line, so the temporary string may go at once.
        list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    return HeaderList(list);
}

void setMethodAndBody(CURL* easy, const HttpRequest& request) {
    // A GET with a body goes on to the lines below: the body options make libcurl prepare a POST,
    // and the custom method then puts the name back to GET.
    if (request.method == "GET" && request.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (request.method == "HEAD") {
        // Setting only the method name to HEAD would leave libcurl waiting for a body that never
        // comes.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        return;
    }
    // POST, PUT and PATCH set even an empty body, so that a length of 0 is announced. A DELETE
    // without a body skips this and changes only the method name.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        // Without an explicit size libcurl would measure the body up to its first NUL byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // These bytes are not copied, so `request` must stay unchanged until the exchange is over.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
    }
    // The body options already select POST. Leaving it unnamed lets libcurl change to GET after a
    // 301, 302 or 303 redirect, as it does by default.
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

// libcurl keeps bare pointers to `headers` and `transfer`; the caller must hold both until the
// exchange has ended.
void configure(CURL* easy, const HttpRequest& request, curl_slist* headers, Transfer& transfer) {
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Signals are process-wide; without this a timeout could raise one on another thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl follows redirects itself, past the check in httpHost, so their schemes are limited
    // here. A refused one comes back as an unsupported protocol, which errorCase turns into
    // invalidURL.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     request.redirectSchemes == HttpRedirectSchemes::httpsOnly ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(request.maximumRedirects));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // The smaller of the two limits that are set: 30000 and an idle limit of 10000 give 10000, and
    // so does a whole limit of 0, which means none. If neither is set, the 0 leaves libcurl its
    // own connect limit.
    std::chrono::milliseconds connectLimit = request.timeout;
    if (request.idleTimeout && (connectLimit.count() <= 0 || *request.idleTimeout < connectLimit))
        connectLimit = *request.idleTimeout;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectLimit.count()));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Loomwright/" LOOMWRIGHT_VERSION);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &receiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; reportProgress would never run without this.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    setMethodAndBody(easy, request);
}

// Runs the exchange on a multi handle so that a stop request wakes the wait at once instead
// of at libcurl's next progress call.
// With an idle limit the loop wakes at least that often to look at the last activity, since
// libcurl itself only knows a limit on the whole exchange or a bytes-per-second floor.
CURLcode perform(CURL* easy, const std::stop_token& stop, Transfer& transfer,
                 std::optional<std::chrono::milliseconds> idleTimeout) {
    int pollMilliseconds = 1000;
    // A quarter of the idle limit, kept within 1 to 1000: 2000 gives 500, 60000 gives 1000, and 3
    // gives 0, raised to 1 because a wait of 0 would make the loop spin.
    if (idleTimeout) pollMilliseconds = static_cast<int>(std::clamp<long long>(idleTimeout->count() / 4, 1, 1000));
    MultiHandle multi(curl_multi_init());
    if (!multi) return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    {
        // curl_multi_wakeup may be called from another thread. Leaving this scope destroys the
        // callback, which waits for a running call to finish, so none can reach the multi handle
        // once it is being closed.
        std::stop_callback wake(stop, [&multi] { curl_multi_wakeup(multi.get()); });
        int running = 1;
        while (running > 0) {
            if (stop.stop_requested()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_RECV_ERROR;
                break;
            }
            // Leaves before the idle check, so a finished exchange cannot be turned into a
            // timeout.
            if (running == 0) break;
            if (idleTimeout && std::chrono::steady_clock::now() - transfer.lastActivity > *idleTimeout) {
                result = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            curl_multi_poll(multi.get(), nullptr, 0, pollMilliseconds, nullptr);
        }
        int remaining = 0;
        // The transfer's own outcome arrives only in this message; curl_multi_perform reports just
        // the state of the multi handle. A loop left for a stop or an idle line finds no such
        // message, and the result set there stands.
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &remaining)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
        }
    }
    // Detached before the multi handle is closed; the caller still reads the status and final
    // address from the easy handle.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

HttpErrorCase errorCase(CURLcode code, const Transfer& transfer) {
    // Comes first because a refused piece of body ends as a write error and a refused progress
    // call as an abort, and both would read as transferFailed below.
    if (transfer.exceededMaximum) return HttpErrorCase::tooLarge;
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpErrorCase::invalidURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return HttpErrorCase::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorCase::timedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpErrorCase::tooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
        return HttpErrorCase::tooLarge;
    default:
        return HttpErrorCase::transferFailed;
    }
}

}  // namespace

// The base is initialised before the member, so the text is made from `host` before it is moved
// away.
HttpError::HttpError(Case errorCase, std::string host)
    : CaseError(errorCase, errorText(errorCase, host)), host_(std::move(host)) {}

// receiveHeader stores names in lower case, so only the wanted one is converted. The view points
// into this response and must not outlive its headers.
std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
    const std::string wanted = UnicodeText::asciiLowercased(name);
    for (const auto& [headerName, value] : headers) {
        if (headerName == wanted) return std::string_view(value);
    }
    return std::nullopt;
}

// With no parts, only the closing boundary line comes out.
std::string multipartBody(const std::vector<MultipartPart>& parts, std::string_view boundary) {
    std::string body;
    for (const auto& part : parts) {
        body.append("--").append(boundary).append("\r\n");
        body.append("Content-Disposition: form-data; name=\"").append(part.name).append("\"");
        if (part.filename) body.append("; filename=\"").append(*part.filename).append("\"");
        body.append("\r\n");
        if (!part.contentType.empty()) body.append("Content-Type: ").append(part.contentType).append("\r\n");
        // The first line break ends the part's headers. The last belongs to the boundary that
        // follows, so the data arrive without an added byte.
        body.append("\r\n").append(part.data).append("\r\n");
    }
    body.append("--").append(boundary).append("--\r\n");
    return body;
}

HttpRequest multipartRequest(std::string url, const std::vector<MultipartPart>& parts) {
    // A random UUID is as unlikely to occur inside a part as any boundary can be.
    const std::string boundary = "LoomwrightBoundary" + UUID::random().uuidString();
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = multipartBody(parts, boundary);
    return request;
}

HttpClient::HttpClient() { initialiseLibcurl(); }

HttpClient::HttpClient(std::filesystem::path certificateAuthorities)
    : certificateAuthorities_(certificateAuthorities.string()) {
    initialiseLibcurl();
}

HttpResponse HttpClient::send(const HttpRequest& request, std::stop_token stop) const {
    return exchange(request, -1, stop);
}

HttpResponse HttpClient::download(const HttpRequest& request, const std::filesystem::path& to,
                                  std::stop_token stop) const {
    // O_EXCL fails if anything has that name already, even a symbolic link, so nothing is
    // overwritten. The file is made before the request is checked, so a refused address leaves an
    // empty one behind.
    const int file = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        throw std::filesystem::filesystem_error("cannot create the download", to,
                                                std::error_code(errno, std::generic_category()));
    }
    // Closes the file on every way out, an exception from the exchange included, but does not
    // delete it.
    struct Closer {
        int file;
        ~Closer() { ::close(file); }
    } closer{file};
    HttpResponse response = exchange(request, file, stop);
    // Data that write() accepted can still fail on the way to the disk; fsync waits for them and
    // reports it.
    if (::fsync(file) != 0) {
        throw std::filesystem::filesystem_error("cannot write the download", to,
                                                std::error_code(errno, std::generic_category()));
    }
    return response;
}

HttpResponse HttpClient::exchange(const HttpRequest& request, int bodyFile, std::stop_token stop) const {
    const std::optional<std::string> host = httpHost(request.url);
    if (!host) throw HttpError(HttpErrorCase::invalidURL, "");
    for (const auto& [name, value] : request.headers)
        if (!isHeaderSafe(name) || !isHeaderSafe(value)) throw HttpError(HttpErrorCase::invalidHeader, *host);
    // A stop requested before the call ends here, before any connection is made.
    throwIfCancelled(stop);

    EasyHandle easy(curl_easy_init());
    if (!easy) throw HttpError(HttpErrorCase::transferFailed, *host);
    const HeaderList headers = headerList(request);
    Transfer transfer{.response = {}, .maximumResponseBytes = request.maximumResponseBytes, .stop = stop,
                      .bodyFile = bodyFile};
    configure(easy.get(), request, headers.get(), transfer);
    if (certificateAuthorities_) {
        curl_easy_setopt(easy.get(), CURLOPT_CAINFO, certificateAuthorities_->c_str());
        // The directory is cleared too, since a built-in default would add the system's
        // authorities to those of the file.
        curl_easy_setopt(easy.get(), CURLOPT_CAPATH, nullptr);
    }

    // Started afresh so that setting up does not count towards the idle limit.
    transfer.lastActivity = std::chrono::steady_clock::now();
    const CURLcode result = perform(easy.get(), stop, transfer, request.idleTimeout);
    // A stop wins over any outcome: requested just as the response completes, it still throws.
    if (stop.stop_requested()) throw CancellationError();
    if (transfer.bodyWriteFailed) {
        throw std::filesystem::filesystem_error("cannot write the download",
                                                std::error_code(EIO, std::generic_category()));
    }
    if (result != CURLE_OK) throw HttpError(errorCase(result, transfer), *host);

    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    char* finalURL = nullptr;
    // The address belongs to the easy handle, so it is copied before that handle is cleaned up.
    if (curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &finalURL) == CURLE_OK && finalURL != nullptr) {
        transfer.response.finalURL = finalURL;
    }
    // A member is not moved by a plain return; without std::move the whole body would be copied.
    return std::move(transfer.response);
}

}  // namespace loomwright
