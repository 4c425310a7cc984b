/*
 * Runs UnsplashClient against local web servers and compares the requests they logged with the
 * results or errors the client gave. A search sends the key and a version header and decodes
 * photos. A download takes two steps: a keyed tracking request to the photo's downloadLocation,
 * whose reply names the image, and then a request for that image without the key. Much of the code
 * pins down where the key may travel, so many tests also check that a server received nothing at
 * all.
 */
#include "core/media/UnsplashClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/support/JSONCoding.h"
#include "support/LocalWebServer.h"

using namespace loomwright;
using loomwright::testing::LocalWebServer;

namespace {

// The first bytes look like an image file and plain text follows. A download returns them
// unchanged, so the picture itself is not decoded.
const std::string jpegBytes = std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF rest of a photo";

// One search result as the service sends it, with the addresses on `origin`.
std::string photoJSON(const std::string& origin, const std::string& id = "abc123") {
    // The null alt_description has to decode as an absent value, not as an empty string, because
    // preferredDescription treats the two differently. The likes field has no counterpart in
    // photoFor and is passed over.
    return R"({"id":")" + id + R"(","description":"A calm sea","alt_description":null,"likes":12,
        "urls":{"regular":")" + origin + R"(/regular.jpg","small":")" + origin + R"(/small.jpg"},
        "links":{"html":"https://unsplash.example/photos/)" + id + R"(","download_location":")" + origin +
           "/photos/" + id + R"(/download"},
        "user":{"name":"Ada Lens","links":{"html":"https://unsplash.example/@ada"}}})";
}

// The photo of photoJSON as the search decodes it.
UnsplashPhoto photoFor(const std::string& origin) {
    // Has to stay in step with photoJSON and its default id, since searches are compared with it
    // as a whole. It also serves as the input of the download tests, which follow its
    // downloadLocation.
    return {.id = "abc123",
            .description = "A calm sea",
            .altDescription = std::nullopt,
            .urls = {.regular = origin + "/regular.jpg", .small = origin + "/small.jpg"},
            .links = {.html = "https://unsplash.example/photos/abc123",
                      .downloadLocation = origin + "/photos/abc123/download"},
            .user = {.name = "Ada Lens", .links = {.html = "https://unsplash.example/@ada"}}};
}

// A server answering the search with one photo, the tracking request with the image
// address, and the image with JPEG bytes. `origin` is read when a request comes, so it may
// be filled in once the server listens.
void photoService(httplib::Server& server, const std::string& origin) {
    // Capturing the reference parameter binds to the caller's string, so it stays valid after this
    // function returns. That string has to outlive the server.
    server.Get("/search/photos", [&origin](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"total":1,"results":[)" + photoJSON(origin) + "]}", "application/json");
    });
    // The image address given here differs from urls.regular in the photo. The two can thus be
    // told apart in the log, and no route serves /regular.jpg, so a client that skipped the
    // tracking reply would fail.
    server.Get("/photos/abc123/download", [&origin](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"url":")" + origin + R"(/image/abc123.jpg"})", "application/json");
    });
    server.Get("/image/abc123.jpg", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(jpegBytes, "image/jpeg");
    });
}

// Lets a test inspect the error after the call. An exception of another type is not caught and
// fails the test. When nothing is thrown, the recorded failure is what counts; the returned error
// only satisfies the return type.
template <typename Operation>
UnsplashClientError unsplashErrorOf(Operation operation) {
    try {
        operation();
    } catch (const UnsplashClientError& error) {
        return error;
    }
    ADD_FAILURE() << "no UnsplashClientError thrown";
    return UnsplashClientError(UnsplashClientError::Case::invalidRequest);
}

}  // namespace

// The origin of a server is known only once it listens, so photos and replies name it
// through a string the routes capture by reference.
class MediaUnsplashClientTest : public ::testing::Test {
protected:
    // Declared ahead of the server because its routes refer to it: it is built first and destroyed
    // last.
    std::string origin;
    LocalWebServer server{[this](httplib::Server& routes) { photoService(routes, origin); }};

    // Runs once both members exist, and before a test body can send a request, so the routes never
    // answer with an empty origin.
    MediaUnsplashClientTest() { origin = server.url(); }

    // Builds a new client per call with the fixed key that the header checks expect. A test may
    // pass a smaller limit than the default.
    UnsplashClient client(std::size_t maximumDownloadBytes = UnsplashClient::defaultMaximumDownloadBytes) const {
        return UnsplashClient("key-123", server.url(), maximumDownloadBytes);
    }
};

// The search text is chosen for its awkward characters: a space becomes %20, & becomes %26 and +
// becomes %2B. Left as they are, the & would end the query value and the + could be read as a
// space. The comparison of the whole target also fixes the order of the three items.
TEST_F(MediaUnsplashClientTest, SearchSendsQueryItemsInOrderWithBothHeadersAndDecodesResults) {
    const auto photos = client().search("sea view & sky+", 24);

    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0], photoFor(origin));

    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].target, "/search/photos?query=sea%20view%20%26%20sky%2B&per_page=24&content_filter=high");
    EXPECT_EQ(received[0].header("Authorization"), "Client-ID key-123");
    EXPECT_EQ(received[0].header("Accept-Version"), "v1");
}

// The upper bound is 30 here, against 80 for Pexels. Values outside the range are moved to the
// nearest end and not refused, so -5 asks for one photo and 1000 asks for 30.
TEST_F(MediaUnsplashClientTest, SearchClampsTheCountToOneThroughThirty) {
    const struct {
        int count;
        std::string perPage;
    } rows[] = {{-5, "1"}, {0, "1"}, {1, "1"}, {24, "24"}, {30, "30"}, {31, "30"}, {1000, "30"}};
    // The searches run one after another, so entry n of the log belongs to row n.
    for (const auto& row : rows) client().search("sea", row.count);

    const auto received = server.received();
    // A missing request would shift the pairs and make the loop read past the log, so the test
    // stops here.
    ASSERT_EQ(received.size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        SCOPED_TRACE(rows[index].count);
        EXPECT_EQ(received[index].target, "/search/photos?query=sea&per_page=" + rows[index].perPage +
                                              "&content_filter=high");
    }
}

// The alternative description comes first, then the description, then the fixed text. Only an
// absent value falls through: an empty alternative description beats "A calm sea" and gives an
// empty result.
TEST(MediaUnsplashPhotoTest, PreferredDescriptionFallsThroughOnlyAbsentTexts) {
    const struct {
        std::optional<std::string> description, altDescription;
        std::string expected;
    } rows[] = {
        {std::nullopt, std::nullopt, "Unsplash photo"},
        {"A calm sea", std::nullopt, "A calm sea"},
        {"A calm sea", "Waves at dusk", "Waves at dusk"},
        {"A calm sea", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        UnsplashPhoto photo;
        photo.description = row.description;
        photo.altDescription = row.altDescription;
        EXPECT_EQ(photo.preferredDescription(), row.expected);
    }
}

// The status is judged before the body, so the 500 with an empty body is rejected and never
// reaches decoding. An empty body with status 200 is a decoding error here, whereas the Pexels
// client reports invalidResponse. The last two rows show that a missing address, or one that is
// not an address, fails the whole search.
TEST(MediaUnsplashClientReplies, SearchFailuresKeepTheirKinds) {
    enum class Expected { rejected, decoding };
    const struct {
        std::string name;
        int status;
        std::string body;
        Expected expected;
    } rows[] = {
        {"wrong key", 401, R"({"errors":["OAuth error"]})", Expected::rejected},
        {"rate limit", 403, "Rate Limit Exceeded", Expected::rejected},
        {"server error", 500, "", Expected::rejected},
        {"empty success", 200, "", Expected::decoding},
        {"malformed JSON", 200, R"({"results":[)", Expected::decoding},
        {"no results key", 200, R"({"total":0})", Expected::decoding},
        {"photo without urls.regular", 200,
         R"({"results":[{"id":"x","urls":{"small":"https://a.example/s"},"links":{"html":"https://a.example",
            "download_location":"https://a.example/d"},"user":{"name":"n","links":{"html":"https://a.example"}}}]})",
         Expected::decoding},
        {"address that is not one", 200,
         R"({"results":[{"id":"x","urls":{"regular":"https://a.example/r","small":"not an address"},
            "links":{"html":"https://a.example","download_location":"https://a.example/d"},
            "user":{"name":"n","links":{"html":"https://a.example"}}}]})",
         Expected::decoding},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The routes refer to the row, and the server ends with the loop step, so neither outlives
        // what it uses.
        LocalWebServer server([&](httplib::Server& routes) {
            routes.Get("/search/photos", [&](const httplib::Request&, httplib::Response& response) {
                response.status = row.status;
                response.set_content(row.body, "application/json");
            });
        });
        const UnsplashClient client("secret-key", server.url());
        try {
            client.search("sea", 10);
            // Reached only if the search succeeds, which neither catch block would notice.
            ADD_FAILURE() << "no error thrown";
        } catch (const UnsplashClientError& error) {
            // The type of the exception tells the kinds apart, so each block also checks that the
            // row expected that kind.
            EXPECT_EQ(row.expected, Expected::rejected);
            EXPECT_EQ(error.errorCase(), UnsplashClientError::Case::rejected);
            EXPECT_EQ(error.statusCode(), row.status);
            EXPECT_EQ(std::string(error.what()),
                      "Unsplash returned HTTP " + std::to_string(row.status) + ". Check the Access Key and try again.");
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(row.expected, Expected::decoding);
            // A message about a malformed reply must not carry the key along.
            EXPECT_EQ(std::string(error.what()).find("secret-key"), std::string::npos);
        }
    }
}

// The order of the log is the point: the tracking request comes first, with both API headers, and
// the image request follows with neither. The second target comes from the tracking reply and not
// from the photo's own urls.
TEST_F(MediaUnsplashClientTest, DownloadTracksThenFetchesTheImageWithoutTheKey) {
    EXPECT_EQ(client().download(photoFor(origin)), jpegBytes);

    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].target, "/photos/abc123/download");
    EXPECT_EQ(received[0].header("Authorization"), "Client-ID key-123");
    EXPECT_EQ(received[0].header("Accept-Version"), "v1");
    EXPECT_EQ(received[1].target, "/image/abc123.jpg");
    EXPECT_FALSE(received[1].hasHeader("Authorization"));
    EXPECT_FALSE(received[1].hasHeader("Accept-Version"));
}

// The number of requests shows where the download stopped: 1 means after tracking, 2 means after
// the image was asked for. A 404 for the image is an invalidResponse here, while a failed tracking
// request is rejected with its status. The oversized image has 24 plus 2000 bytes, more than the
// limit of 1000 used below.
TEST(MediaUnsplashClientReplies, DownloadFailuresStopAtTheFailingStep) {
    const std::string html = "<!DOCTYPE html><html><body>Not found</body></html>";
    const struct {
        std::string name;
        int trackingStatus;
        std::string imageAddress;  // relative to the server, or absolute
        int imageStatus;
        std::string imageBody;
        UnsplashClientError::Case expected;
        std::size_t requestsReceived;
    } rows[] = {
        {"tracking fails", 500, "/image", 200, jpegBytes, UnsplashClientError::Case::rejected, 1},
        {"image missing", 200, "/image", 404, jpegBytes, UnsplashClientError::Case::invalidResponse, 2},
        {"image empty", 200, "/image", 200, "", UnsplashClientError::Case::invalidResponse, 2},
        {"error page instead of an image", 200, "/image", 200, html, UnsplashClientError::Case::invalidResponse, 2},
        {"image over the limit", 200, "/image", 200, jpegBytes + std::string(2000, 'x'),
         UnsplashClientError::Case::invalidResponse, 2},
        {"image address on the local disk", 200, "file:///photo.jpg", 200, jpegBytes,
         UnsplashClientError::Case::invalidResponse, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the server so that the routes can refer to it. It is filled in below,
        // after the server has a URL and before the download starts.
        std::string origin;
        LocalWebServer server([&](httplib::Server& routes) {
            routes.Get("/photos/abc123/download", [&](const httplib::Request&, httplib::Response& response) {
                response.status = row.trackingStatus;
                const std::string address = row.imageAddress.starts_with("/") ? origin + row.imageAddress : row.imageAddress;
                response.set_content(R"({"url":")" + address + R"("})", "application/json");
            });
            routes.Get("/image", [&](const httplib::Request&, httplib::Response& response) {
                response.status = row.imageStatus;
                response.set_content(row.imageBody, "image/jpeg");
            });
        });
        origin = server.url();
        const UnsplashClient client("key-123", server.url(), 1000);

        const auto error = unsplashErrorOf([&] { client.download(photoFor(origin)); });
        EXPECT_EQ(error.errorCase(), row.expected);
        // Only the tracking step yields rejected in this table, so the status to compare with is
        // the tracking one and never the image one.
        if (row.expected == UnsplashClientError::Case::rejected) {
            EXPECT_EQ(error.statusCode(), row.trackingStatus);
        }
        EXPECT_EQ(server.received().size(), row.requestsReceived);
    }
}

// The tracking request carries the key, so its address has to match the client's base in scheme,
// host and port. The rows change these in turn, then try a file and a relative address. Using
// localhost with the same port is refused too, although the base is a loopback address: hosts are
// compared as written and not by where they lead.
TEST_F(MediaUnsplashClientTest, KeyGoesNowhereButTheAPIOrigin) {
    std::string otherOrigin;
    // Offers the complete photo service, so a client that accepted the foreign address would
    // complete its download and leave entries in this log.
    LocalWebServer other([&](httplib::Server& routes) { photoService(routes, otherOrigin); });
    otherOrigin = other.url();

    const struct {
        std::string name;
        std::string downloadLocation;
    } rows[] = {
        {"another port", otherOrigin + "/photos/abc123/download"},
        {"another host", "http://localhost:" + std::to_string(server.port()) + "/photos/abc123/download"},
        {"another scheme", "https://127.0.0.1:" + std::to_string(server.port()) + "/photos/abc123/download"},
        {"a local file", "file:///photo.jpg"},
        {"a relative address", "/photos/abc123/download"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from a valid photo and changes one field, so the refusal can only come from the
        // download location.
        UnsplashPhoto photo = photoFor(origin);
        photo.links.downloadLocation = row.downloadLocation;
        EXPECT_EQ(unsplashErrorOf([&] { client().download(photo); }).errorCase(),
                  UnsplashClientError::Case::invalidRequest);
    }
    // Checked after the loop, so one look at each log covers all the rows: the refusal has to come
    // before the tracking request is sent.
    EXPECT_TRUE(server.received().empty());
    EXPECT_TRUE(other.received().empty());
}

TEST(MediaUnsplashClientReplies, APIRedirectIsNotFollowedWithTheKey) {
    // Filled in after the target server exists and before the redirecting one is built, whose
    // route reads it by reference.
    std::string elsewhere;
    LocalWebServer other([](httplib::Server& routes) {
        routes.Get("/search/photos", [](const httplib::Request&, httplib::Response& response) {
            // A valid empty result, so following the redirect would end in success and not in some
            // other error that might hide the mistake.
            response.set_content(R"({"results":[]})", "application/json");
        });
    });
    elsewhere = other.url("/search/photos");
    LocalWebServer server([&](httplib::Server& routes) {
        routes.Get("/search/photos", [&](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(elsewhere);
        });
    });

    const auto error = unsplashErrorOf([&] { UnsplashClient("key-123", server.url()).search("sea", 5); });

    EXPECT_EQ(error.errorCase(), UnsplashClientError::Case::rejected);
    // The redirect's own status is reported, as for other refused replies. To the caller it looks
    // like a rejected request, and no second request is made.
    EXPECT_EQ(error.statusCode(), 302);
    EXPECT_TRUE(other.received().empty());
}

// Three inputs spoil the request before it exists: a line break in the key, a base with a scheme
// other than the web's, and a base that already has a query. The first and third name the
// fixture's server, which gives the empty log at the end its meaning.
TEST_F(MediaUnsplashClientTest, RequestsThatCannotBeFormedSendNothing) {
    const struct {
        std::string name;
        // The clients are built with the table, outside unsplashErrorOf. The constructor therefore
        // has to accept these values, and the error has to come from search.
        UnsplashClient client;
    } rows[] = {
        {"key that would add a header", UnsplashClient("key\r\nX-Injected: 1", server.url())},
        {"base that is not a web address", UnsplashClient("key-123", "ftp://127.0.0.1/")},
        {"base with a query", UnsplashClient("key-123", server.url("/?a=b"))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unsplashErrorOf([&] { row.client.search("sea", 5); }).errorCase(),
                  UnsplashClientError::Case::invalidRequest);
    }
    EXPECT_TRUE(server.received().empty());
}
