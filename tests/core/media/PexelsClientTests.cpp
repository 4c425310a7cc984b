/*
 * Runs PexelsClient against local web servers and checks both sides of the exchange: what the
 * client sent, from the server's log, and what it returned or threw. A search sends the key and
 * decodes photos, while a download fetches the large2x address of a photo without the key. The
 * fixture's routes read their answers from a shared Replies value, so a test sets the reply first
 * and then calls the client.
 */
#include "core/media/PexelsClient.h"

#include <gtest/gtest.h>

#include <string>

#include "core/support/JSONCoding.h"
#include "support/LocalWebServer.h"

using namespace loomwright;
using loomwright::testing::LocalWebServer;

namespace {

// Only the head looks like an image file; plain text follows. The client accepts this as a
// download, so it cannot be decoding the picture.
const std::string pngBytes = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a photo";

// The large2x and medium addresses carry the server's origin, so a later download lands on the
// test server. The width and the original address have no counterpart in photoFor; decoding has to
// pass over them.
std::string photoJSON(const std::string& origin) {
    return R"({"id":2014422,"width":3024,"url":"https://pexels.example/photo/2014422/",
        "photographer":"Joey Farina","photographer_url":"https://pexels.example/@joey","alt":"",
        "src":{"original":"x","large2x":")" + origin + R"(/photos/2014422/large2x.png","medium":")" + origin +
           R"(/photos/2014422/medium.png"}})";
}

// Has to mirror photoJSON field by field, so change the two together. The empty alt is expected
// back as an empty string.
PexelsPhoto photoFor(const std::string& origin) {
    return {.id = 2014422,
            .url = "https://pexels.example/photo/2014422/",
            .photographer = "Joey Farina",
            .photographerURL = "https://pexels.example/@joey",
            .src = {.large2x = origin + "/photos/2014422/large2x.png", .medium = origin + "/photos/2014422/medium.png"},
            .alt = ""};
}

// Hands back a copy of the error so that a test can check its case and status outside the catch.
// Other exception types pass through and fail the test by themselves. If nothing is thrown, the
// failure is recorded here and the returned value is a mere filler, so even a test that expects
// invalidRequest still fails.
template <typename Operation>
PexelsClientError pexelsErrorOf(Operation operation) {
    try {
        operation();
    } catch (const PexelsClientError& error) {
        return error;
    }
    ADD_FAILURE() << "no PexelsClientError thrown";
    return PexelsClientError(PexelsClientError::Case::invalidRequest);
}

// A server whose search and image routes answer with the given status and body.
struct Replies {
    int searchStatus = 200;
    std::string searchBody;
    int imageStatus = 200;
    std::string imageBody = pngBytes;
};

// The routes keep a reference to the caller's Replies and read it when a request arrives. A test
// can therefore change the reply between requests without a new server, but the value has to
// outlive the server.
void pexelsService(httplib::Server& server, const Replies& replies) {
    server.Get("/v1/search", [&replies](const httplib::Request&, httplib::Response& response) {
        response.status = replies.searchStatus;
        response.set_content(replies.searchBody, "application/json");
    });
    server.Get("/photos/2014422/large2x.png", [&replies](const httplib::Request&, httplib::Response& response) {
        response.status = replies.imageStatus;
        response.set_content(replies.imageBody, "image/png");
    });
}

}  // namespace

// The order of the members matters: replies is built before the server whose routes refer to it,
// and is destroyed after that server.
class MediaPexelsClientTest : public ::testing::Test {
protected:
    Replies replies;
    LocalWebServer server{[this](httplib::Server& routes) { pexelsService(routes, replies); }};

    PexelsClient client(std::size_t maximumDownloadBytes = PexelsClient::defaultMaximumDownloadBytes) const {
        return PexelsClient("pexels-key", server.url(), maximumDownloadBytes);
    }
};

// Counts are clamped to 1 through 80, so -1 and 0 ask for one photo and 81 asks for 80. The key is
// the whole header value, with no scheme word before it.
TEST_F(MediaPexelsClientTest, SearchSendsTheBareKeyAndClampedCountAndDecodesPhotos) {
    // Set here and not in the fixture's initializer, because the photo addresses need the URL of a
    // server that already exists.
    replies.searchBody = R"({"page":1,"photos":[)" + photoJSON(server.url()) + "]}";
    const struct {
        int count;
        std::string perPage;
    } rows[] = {{-1, "1"}, {0, "1"}, {24, "24"}, {80, "80"}, {81, "80"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        const auto photos = client().search("misty forest", row.count);
        ASSERT_EQ(photos.size(), 1u);
        EXPECT_EQ(photos[0], photoFor(server.url()));

        // The log grows by one request per row, so the last entry belongs to the search just made.
        const auto request = server.received().back();
        EXPECT_EQ(request.target, "/v1/search?query=misty%20forest&per_page=" + row.perPage);
        EXPECT_EQ(request.header("Authorization"), "pexels-key");
        EXPECT_FALSE(request.hasHeader("Accept-Version"));
    }
}

TEST_F(MediaPexelsClientTest, SearchFailuresKeepTheirKinds) {
    const std::string origin = server.url();
    // Swaps the first match of a fragment in the standard photo, so each row spoils one field and
    // leaves the rest valid. The fragment must occur exactly as written in photoJSON; otherwise
    // find gives npos and replace throws out_of_range.
    auto photoWith = [&](const std::string& from, const std::string& to) {
        std::string photo = photoJSON(origin);
        photo.replace(photo.find(from), from.size(), to);
        return R"({"photos":[)" + photo + "]}";
    };
    // Three kinds are kept apart: a refused status, an empty body with status 200, and a body that
    // does not decode. The first two arrive as PexelsClientError, the last as JSONDecodingError,
    // hence the two catch blocks below.
    enum class Expected { rejected, invalidResponse, decoding };
    const struct {
        std::string name;
        int status;
        std::string body;
        Expected expected;
    } rows[] = {
        {"wrong key", 401, R"({"error":"Unauthorized"})", Expected::rejected},
        {"rate limit", 429, "", Expected::rejected},
        {"empty success", 200, "", Expected::invalidResponse},
        {"malformed JSON", 200, "{\"photos\":[", Expected::decoding},
        {"null alt", 200, photoWith(R"("alt":"")", R"("alt":null)"), Expected::decoding},
        {"no photographer page", 200, photoWith(R"("photographer_url":"https://pexels.example/@joey",)", ""),
         Expected::decoding},
        {"identifier as text", 200, photoWith(R"("id":2014422)", R"("id":"2014422")"), Expected::decoding},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        replies.searchStatus = row.status;
        replies.searchBody = row.body;
        try {
            client().search("forest", 5);
            // Needed because a search that succeeds would skip both catch blocks and let the row
            // pass unseen.
            ADD_FAILURE() << "no error thrown";
        } catch (const PexelsClientError& error) {
            if (row.expected == Expected::rejected) {
                EXPECT_EQ(error.errorCase(), PexelsClientError::Case::rejected);
                EXPECT_EQ(error.statusCode(), row.status);
                EXPECT_EQ(std::string(error.what()),
                          "Pexels returned HTTP " + std::to_string(row.status) + ". Check the API key and try again.");
            } else {
                EXPECT_EQ(row.expected, Expected::invalidResponse);
                EXPECT_EQ(error.errorCase(), PexelsClientError::Case::invalidResponse);
            }
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(row.expected, Expected::decoding);
            // The text of a decoding error may be shown or logged, so it must not contain the key.
            EXPECT_EQ(std::string(error.what()).find("pexels-key"), std::string::npos);
        }
    }
}

TEST_F(MediaPexelsClientTest, DownloadFetchesLarge2xWithoutAnyHeaderOfItsOwn) {
    EXPECT_EQ(client().download(photoFor(server.url())), pngBytes);

    const auto received = server.received();
    // Exactly one request: unlike the Unsplash download, no tracking call comes first.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/photos/2014422/large2x.png");
    EXPECT_FALSE(received[0].hasHeader("Authorization"));
}

// The 404 row sends valid image bytes, so the status alone must cause the refusal. In the last row
// 23 bytes plus 2000 make 2023, above the limit of 1000 that the client is given here.
TEST_F(MediaPexelsClientTest, DownloadFailures) {
    const struct {
        std::string name;
        int status;
        std::string body;
        PexelsClientError::Case expected;
    } rows[] = {
        {"missing image", 404, pngBytes, PexelsClientError::Case::rejected},
        {"empty image", 200, "", PexelsClientError::Case::invalidResponse},
        {"error page instead of an image", 200, "<html><body>Oops</body></html>", PexelsClientError::Case::invalidResponse},
        {"image over the limit", 200, pngBytes + std::string(2000, 'x'), PexelsClientError::Case::invalidResponse},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        replies.imageStatus = row.status;
        replies.imageBody = row.body;
        const auto error = pexelsErrorOf([&] { client(1000).download(photoFor(server.url())); });
        EXPECT_EQ(error.errorCase(), row.expected);
        if (row.expected == PexelsClientError::Case::rejected) {
            EXPECT_EQ(error.statusCode(), row.status);
        }
    }

    // A photo is plain data that could name any address. One that is not on the web counts as
    // invalidResponse, the same kind as unusable image data, and not as invalidRequest.
    PexelsPhoto onDisk = photoFor(server.url());
    onDisk.src.large2x = "file:///photo.jpg";
    EXPECT_EQ(pexelsErrorOf([&] { client().download(onDisk); }).errorCase(), PexelsClientError::Case::invalidResponse);
}

TEST_F(MediaPexelsClientTest, KeyIsSentNowhereElse) {
    // This server would answer the same search with a valid empty list. If the client followed the
    // redirect, the search would succeed and the request would show in this log.
    LocalWebServer other([](httplib::Server& routes) {
        routes.Get("/v1/search", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"photos":[]})", "application/json");
        });
    });
    // The redirecting route reads this string by reference, so it is declared before that server
    // and outlives it.
    const std::string elsewhere = other.url("/v1/search");
    LocalWebServer redirecting([&](httplib::Server& routes) {
        routes.Get("/v1/search", [&](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(elsewhere);
        });
    });

    const auto redirected = pexelsErrorOf([&] { PexelsClient("pexels-key", redirecting.url()).search("sea", 5); });
    EXPECT_EQ(redirected.errorCase(), PexelsClientError::Case::rejected);
    // The redirect is treated as the final answer, so its own status appears in the error.
    EXPECT_EQ(redirected.statusCode(), 302);
    EXPECT_TRUE(other.received().empty());

    // A line break in the key would start a second header line, so the client refuses it before
    // anything is sent. This call names the fixture's server, whose log therefore has to stay
    // empty.
    EXPECT_EQ(pexelsErrorOf([&] { PexelsClient("key\nX-Injected: 1", server.url()).search("sea", 5); }).errorCase(),
              PexelsClientError::Case::invalidRequest);
    EXPECT_EQ(pexelsErrorOf([&] { PexelsClient("pexels-key", "not an address").search("sea", 5); }).errorCase(),
              PexelsClientError::Case::invalidRequest);
    EXPECT_TRUE(server.received().empty());
}
