/*
 * Tests the HTTP client through real exchanges with a small server that each test starts on the
 * loopback address. The fixture registers the routes, binds a port and listens on a second thread;
 * tests build a request for one of its paths, send it and check the response or the error case.
 * Slow routes watch a shared stop flag, which the destructor sets before it stops the server and
 * joins the thread. The tests cover headers, bodies, redirects, size limits, timeouts,
 * cancellation, error text and downloads to a file.
 */
#include "core/support/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/support/Cancellation.h"

using namespace loomwright;
using namespace std::chrono_literals;

namespace {

// A cpp-httplib server on 127.0.0.1 with the routes the tests talk to. Slow routes give up
// as soon as the server is being torn down, so no test waits on them.
class SupportHttpClientTest : public ::testing::Test {
protected:
    // The order matters: routes exist before the first request can arrive, and the port is known
    // before the listening thread starts. The constructor returns once the server reports that it
    // is running, so a test can send at once.
    SupportHttpClientTest() {
        addRoutes();
        // The system picks a free port, so test processes running side by side do not compete for
        // a fixed one.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }

    // The flag comes first so that handlers in a long wait return soon; otherwise shutdown could
    // last as long as their 30 seconds. The join must come before the members are destroyed, since
    // the thread uses server_ and destroying a joinable std::thread ends the process.
    ~SupportHttpClientTest() override {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    // The path must bring its own leading slash, as nothing is put between it and the port.
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    HttpRequest request(std::string method, std::string_view path) const {
        HttpRequest result;
        result.method = std::move(method);
        result.url = url(path);
        // Far beyond any answer of this server on a busy machine; the tests of a late or
        // stalled answer set their own.
        result.timeout = 60000ms;
        return result;
    }

    // The requests of one test share this client, so a send that follows a failed one also shows
    // that the client still works after an error.
    HttpClient client;

private:
    // Sleeps in steps of 10 ms, so it notices the stop flag within about one step and may overrun
    // a short limit by about as much.
    void waitUntilStoppingOr(std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!stopping_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    }

    // Handlers run on the server's threads. Those that wait capture the fixture, and the one
    // member they read there is the atomic stop flag.
    void addRoutes() {
        server_.Get("/json", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("X-Reply", "yes");
            // The key is pasted in without JSON escaping, which is enough for plain values:
            // value-1 gives {"key":"value-1"}.
            response.set_content(R"({"key":")" + request.get_header_value("X-Test-Key") + R"("})", "application/json");
        });
        // The method goes back in a header because the body is returned untouched, so a test can
        // check both from one answer.
        const auto echo = [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("X-Method", request.method);
            response.set_content(request.body, request.get_header_value("Content-Type").c_str());
        };
        server_.Post("/echo", echo);
        server_.Put("/echo", echo);
        server_.Patch("/echo", echo);
        server_.Post("/upload", [](const httplib::Request& request, httplib::Response& response) {
            // One line per part: name, filename, type and content with bars between them. The
            // library keeps the parts in a map sorted by name, so the lines follow the names and
            // not the order of sending.
            std::string received = request.is_multipart_form_data() ? "" : "not multipart";
            for (const auto& [name, file] : request.files) {
                received += file.name + "|" + file.filename + "|" + file.content_type + "|" + file.content + "\n";
            }
            response.set_content(received, "text/plain");
        });
        // The digits in the path become the status, so /status/404 answers with 404.
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_content("status body", "text/plain");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/json");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop");
        });
        server_.Get("/late", [this](const httplib::Request&, httplib::Response& response) {
            waitUntilStoppingOr(30000ms);
            response.set_content("late", "text/plain");
        });
        // The whole body is known up front, so the answer declares its length of 10000 bytes.
        server_.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(10000, 'x'), "text/plain");
        });
        server_.Get("/large-chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                // The offset counts the bytes already written: 20 chunks of 500 bring it to 10000
                // and end the body. No length is declared, so a client has to count what arrives.
                if (offset >= 10000) {
                    sink.done();
                    return true;
                }
                const std::string chunk(500, 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // Some bytes, then silence until the test is over.
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                // The first call, at offset 0, writes five bytes. The second sees offset 5 and
                // goes quiet, so the exchange stalls in the middle of a body and not before the
                // headers.
                if (offset > 0 || stopping_) {
                    waitUntilStoppingOr(30000ms);
                    sink.done();
                    return true;
                }
                return sink.write("first", 5);
            });
        });
        // 60 bytes, one every 50 ms: longer in all than the idle limit of the test, never quiet for long.
        server_.Get("/steady", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                // With a pause of at least 50 ms before each of 60 bytes, the body takes 3 seconds
                // or more.
                if (offset >= 60 || stopping_) {
                    sink.done();
                    return true;
                }
                waitUntilStoppingOr(50ms);
                return sink.write("x", 1);
            });
        });
        server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                // The body ends after 1501 bytes with at least 20 ms before each, which makes
                // about 30 seconds or more unless the server is stopping.
                if (stopping_ || offset > 1500) {
                    sink.done();
                    return true;
                }
                waitUntilStoppingOr(20ms);
                return sink.write("x", 1);
            });
        });
    }

    httplib::Server server_;
    std::thread thread_;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> stopping_ = false;
    int port_ = 0;
};

TEST_F(SupportHttpClientTest, GetSendsHeadersAndReturnsBodyAndLowerCasedHeaders) {
    HttpRequest get = request("GET", "/json");
    // The route puts this value into its JSON body, so the body check below proves that the header
    // arrived.
    get.headers = {{"X-Test-Key", "value-1"}};

    const HttpResponse response = client.send(get);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"key":"value-1"})");
    // Lookup ignores case: the name is asked for here in mixed case, although the stored names are
    // checked below to be lower case.
    EXPECT_EQ(response.header("Content-Type"), "application/json");
    EXPECT_EQ(response.header("x-reply"), "yes");
    EXPECT_EQ(response.header("X-Missing"), std::nullopt);
    EXPECT_EQ(response.finalURL, url("/json"));
    bool namesLowerCased = true;
    for (const auto& [name, value] : response.headers) {
        namesLowerCased = namesLowerCased && name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    }
    EXPECT_TRUE(namesLowerCased);
}

TEST_F(SupportHttpClientTest, MethodsWithBodiesReachTheServerWhole) {
    // The length is given because the text holds a NUL, at which a plain literal would be cut off.
    // The line break and dashes would also expose a client that treats the body as text.
    const std::string binary("a\0b\r\n--c", 8);
    for (const std::string method : {"POST", "PUT", "PATCH"}) {
        SCOPED_TRACE(method);
        HttpRequest send = request(method, "/echo");
        send.headers = {{"Content-Type", "application/octet-stream"}};
        send.body = binary;

        const HttpResponse response = client.send(send);

        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.header("X-Method"), method);
        EXPECT_EQ(response.body, binary);
    }
}

TEST_F(SupportHttpClientTest, MultipartUploadArrivesWithNamesFilenamesAndBytes) {
    // The 11 bytes include the literal's own closing NUL, so the data holds a NUL in the middle
    // and another at the end. The line break followed by dashes resembles the start of a multipart
    // boundary.
    const std::string archive("PK\x03\x04\0\r\n--\xff", 11);
    const HttpRequest upload = multipartRequest(url("/upload"), {
        {.name = "archive", .filename = "site.zip", .contentType = "application/zip", .data = archive},
        {.name = "message", .filename = std::nullopt, .contentType = "", .data = "first deploy"},
    });

    const HttpResponse response = client.send(upload);

    EXPECT_EQ(response.status, 200);
    // The second part has neither filename nor type, so both fields are empty and three bars stand
    // in a row.
    EXPECT_EQ(response.body, "archive|site.zip|application/zip|" + archive + "\nmessage|||first deploy\n");
}

TEST_F(SupportHttpClientTest, StatusesAndRedirectsAreReturnedNotThrown) {
    // finalPath is where the exchange ended, which differs from the requested path just in the row
    // whose redirect is followed.
    const struct {
        std::string_view path;
        int status;
        std::string_view finalPath;
    } rows[] = {
        {"/status/404", 404, "/status/404"},
        {"/status/500", 500, "/status/500"},
        {"/redirect", 200, "/json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const HttpResponse response = client.send(request("GET", row.path));
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(response.finalURL, url(row.finalPath));
    }

    // A redirect to anything but https is refused when the request asks for that.
    HttpRequest httpsOnly = request("GET", "/redirect");
    // The redirect leads to /json on the same plain http server, so it breaks the https rule.
    httpsOnly.redirectSchemes = HttpRedirectSchemes::httpsOnly;
    try {
        client.send(httpsOnly);
        ADD_FAILURE() << "no error thrown";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.errorCase(), HttpErrorCase::invalidURL);
    }

    HttpRequest unfollowed = request("GET", "/redirect");
    unfollowed.followRedirects = false;
    const HttpResponse response = client.send(unfollowed);
    // Left unfollowed, the redirect is an ordinary response, with its Location still the relative
    // path that the server sent.
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), "/json");
}

TEST_F(SupportHttpClientTest, FailedExchangesThrowTheirCase) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(loomwright::testing::unusedLoopbackPort()) + "/";
    // Each row changes a fresh GET of /late. A row that leaves the URL alone would therefore meet
    // a route that stays silent for up to 30 seconds, so its expected error cannot come from a
    // quick answer.
    const struct {
        std::string_view name;
        std::function<void(HttpRequest&)> adjust;
        HttpErrorCase expected;
    } rows[] = {
        {"connection refused", [&](HttpRequest& r) { r.url = refused; }, HttpErrorCase::cannotConnect},
        {"answers late", [](HttpRequest& r) { r.timeout = 300ms; }, HttpErrorCase::timedOut},
        {"redirect loop", [&](HttpRequest& r) { r.url = url("/loop"); }, HttpErrorCase::tooManyRedirects},
        {"declared length over the maximum",
         [&](HttpRequest& r) {
             r.url = url("/large");
             r.maximumResponseBytes = 1000;
         },
         HttpErrorCase::tooLarge},
        {"chunked body over the maximum",
         [&](HttpRequest& r) {
             // No length warns the client here. The count reaches 1000 with the second chunk,
             // which is still allowed, and passes it with the third.
             r.url = url("/large-chunked");
             r.maximumResponseBytes = 1000;
         },
         HttpErrorCase::tooLarge},
        {"not http", [](HttpRequest& r) { r.url = "ftp://127.0.0.1/file"; }, HttpErrorCase::invalidURL},
        {"not an address", [](HttpRequest& r) { r.url = "no address at all"; }, HttpErrorCase::invalidURL},
        // A header that would end early and start one of its own is never sent (the late
        // route would only time out).
        {"CR LF in a value",
         [](HttpRequest& r) { r.headers = {{"Authorization", "Bearer t\r\nX-Injected: yes"}}; },
         HttpErrorCase::invalidHeader},
        {"LF in a value", [](HttpRequest& r) { r.headers = {{"X-Key", "k\nX-Injected: yes"}}; },
         HttpErrorCase::invalidHeader},
        {"NUL in a value", [](HttpRequest& r) { r.headers = {{"X-Key", std::string("k\0x", 3)}}; },
         HttpErrorCase::invalidHeader},
        {"CR in a name", [](HttpRequest& r) { r.headers = {{"X-Key\r", "k"}}; }, HttpErrorCase::invalidHeader},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HttpRequest failing = request("GET", "/late");
        row.adjust(failing);
        try {
            client.send(failing);
            ADD_FAILURE() << "no error thrown";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.errorCase(), row.expected) << error.what();
        }
    }
}

TEST_F(SupportHttpClientTest, IdleTimeoutEndsAStalledExchangeButNotASteadyOne) {
    HttpRequest stalled = request("GET", "/stall");
    // An overall timeout of 0 sets no limit that ends these exchanges, as the steady one below
    // shows by running for about 3 seconds. That leaves the idle limit to stop the stalled one.
    stalled.timeout = 0ms;
    stalled.idleTimeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    try {
        client.send(stalled);
        ADD_FAILURE() << "no error thrown";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.errorCase(), HttpErrorCase::timedOut) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15000ms);  // the silence lasts 30 s

    HttpRequest steady = request("GET", "/steady");
    // Compressed, the trickle would reach the client only at the end.
    steady.headers = {{"Accept-Encoding", "identity"}};
    steady.timeout = 0ms;
    // Twenty times the pause between two bytes, which a busy machine never stretches that far.
    steady.idleTimeout = 1000ms;
    EXPECT_EQ(client.send(steady).body, std::string(60, 'x'));
}

TEST_F(SupportHttpClientTest, ResponseOfExactlyTheMaximumIsAccepted) {
    HttpRequest get = request("GET", "/large");
    // The maximum is inclusive: a body of 10000 bytes passes a limit of 10000.
    get.maximumResponseBytes = 10000;
    EXPECT_EQ(client.send(get).body.size(), 10000u);
}

TEST_F(SupportHttpClientTest, StopRequestedMidTransferCancelsPromptly) {
    std::stop_source stopSource;
    // Declared after the stop source it refers to, so it is destroyed, and thereby joined, before
    // the source goes away. The 150 ms delay lets the transfer begin first.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(150ms);
        stopSource.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();

    // The request's own timeout is 60 seconds, so it cannot be what ends the trickle within the 15
    // seconds allowed below. Cancellation has its own exception type, apart from HttpError.
    EXPECT_THROW(client.send(request("GET", "/trickle"), stopSource.get_token()), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15000ms);  // the trickle lasts 30 s

    // A token stopped beforehand must cancel even an exchange that would succeed at once.
    std::stop_source alreadyStopped;
    alreadyStopped.request_stop();
    EXPECT_THROW(client.send(request("GET", "/json"), alreadyStopped.get_token()), CancellationError);
}

TEST_F(SupportHttpClientTest, ErrorTextNamesTheHostButNoHeaderBodyOrQuery) {
    HttpRequest failing = request("POST", "/");
    // The query, the header and the body below all contain the word "secret", so one search of the
    // error text covers the three. Nothing is expected to listen on this port, which makes the
    // send fail.
    failing.url = "http://127.0.0.1:" + std::to_string(loomwright::testing::unusedLoopbackPort()) + "/deploy?access_token=secret-query";
    failing.headers = {{"Authorization", "Bearer secret"}};
    failing.body = "secret-body";

    try {
        client.send(failing);
        ADD_FAILURE() << "no error thrown";
    } catch (const HttpError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        EXPECT_EQ(text.find("Bearer"), std::string::npos) << text;
    }
}

TEST_F(SupportHttpClientTest, DownloadWritesTheBodyIntoANewFileOnly) {
    loomwright::testing::TemporaryFolder folder;
    const HttpResponse response = client.download(request("GET", "/large"), folder / "large.bin");
    EXPECT_EQ(response.status, 200);
    // The bytes go to the file, so the response carries status and headers but an empty body.
    EXPECT_TRUE(response.body.empty());
    // A normal send of the same route supplies the bytes to compare with; the assertion after it
    // keeps two empty results from passing as equal.
    const std::string expected = client.send(request("GET", "/large")).body;
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(loomwright::testing::readFile(folder / "large.bin"), expected);
    // The mask keeps just the read, write and execute bits, which must amount to reading and
    // writing for the owner and nothing for anyone else.
    EXPECT_EQ(std::filesystem::status(folder / "large.bin").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A file already there, or a link planted in its place, is never written through.
    std::filesystem::create_symlink(folder / "elsewhere", folder / "planted.bin");
    // large.bin is the finished download from above, while planted.bin links to a path that does
    // not exist. Opening the link for writing in the usual way would create its target.
    for (const char* name : {"large.bin", "planted.bin"}) {
        SCOPED_TRACE(name);
        // A destination that is already taken is reported as a file system error, not as an
        // HttpError.
        EXPECT_THROW(client.download(request("GET", "/json"), folder / name), std::filesystem::filesystem_error);
    }
    EXPECT_EQ(loomwright::testing::readFile(folder / "large.bin"), expected);
    // The check looks at the link's target, which would exist had the download followed the link.
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));

    // The size limit holds for a download too.
    HttpRequest limited = request("GET", "/large");
    limited.maximumResponseBytes = 10;
    try {
        client.download(limited, folder / "limited.bin");
        ADD_FAILURE() << "no error thrown";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.errorCase(), HttpErrorCase::tooLarge);
    }
}

}  // namespace
