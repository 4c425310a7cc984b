/*
 * Runs AssetMigrator against a real HTTP server on the local machine and checks the site it
 * returns, the files it leaves in the project's Assets folder and the number of requests it made.
 * The fixture starts the server on its own thread before each test body and ends it afterwards;
 * its handlers share a request counter behind a mutex and a stop flag with the test thread. The
 * plain tests further down need no server: they give fixed text and bytes to the file naming, the
 * HTML and Markdown scanners and the rewriting of addresses. Expected file names are mostly
 * computed with localFilename itself, whose own form is pinned separately.
 */
#include "core/importers/AssetMigrator.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "core/importers/HTMLAssetScanner.h"
#include "core/importers/MarkdownAssetScanner.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryFolder;

// The space after \xE0 ends the hex escape; without it the "a" would be read as another hex digit.
// What follows the signature is plain text, so these bytes can be told to be a JPEG by their
// beginning but could not be decoded as a picture.
const std::string jpegBytes = "\xFF\xD8\xFF\xE0 a small jpeg";
const std::string pngBytes = "\x89PNG\r\n\x1A\n a small png";
// Begins with an XML declaration, so the root element is not the first thing in the file, and
// holds neither script nor event attributes. It is the SVG that must be accepted, beside the ones
// that must fail.
const std::string cleanSVG =
    "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\"><rect width=\"1\"/></svg>";

// A cpp-httplib server on 127.0.0.1 serving the images of the tests, and the ways a real
// server lets a download down. It counts the requests of each path.
class AssetMigratorTest : public ::testing::Test {
protected:
    // The order matters: the routes are in place before the server listens, and binding first
    // gives the port that url() needs. The constructor returns once the server reports that it
    // runs, so a test can send requests at once.
    AssetMigratorTest() {
        addRoutes();
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }

    // The flag goes up first, so that a handler still waiting for the stalled download leaves its
    // loop instead of holding up the shutdown for the rest of its minute. stop() then ends
    // listen_after_bind, and the join is required because destroying a joinable std::thread
    // terminates the program.
    ~AssetMigratorTest() override {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    // Looking up a path that was not requested adds it to the map with a count of 0, which is why
    // this method is not const. Such entries leave the sum in totalRequests unchanged.
    int requests(const std::string& path) {
        const std::lock_guard lock(mutex_);
        return requestCounts_[path];
    }

    // Adds up every path, so a test can state that the server was not contacted at all, even at an
    // address it did not think of.
    int totalRequests() {
        const std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [path, count] : requestCounts_) total += count;
        return total;
    }

    // The program's own limits: an answer of this server that a busy machine delays is
    // still an answer, never a failed download.
    static constexpr AssetDownloadLimits testLimits{};
    // A short idle limit, only where the stall is the point, so that it costs half a second.
    static constexpr AssetDownloadLimits stallLimits{.idleTimeout = 500ms};

private:
    void addRoutes() {
        // Runs before a route is chosen, so paths without a route are counted too, as is each step
        // of a redirect. Returning Unhandled passes the request on to the routes; Handled would
        // end it here.
        server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            const std::lock_guard lock(mutex_);
            // operator[] starts a new path at 0, so its first request makes it 1. The lock is
            // needed because the server may answer several requests on different threads.
            ++requestCounts_[request.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Appends the User-Agent it received to the image, so that the saved file shows which
        // header the download sent.
        server_.Get("/img/photo.JPG", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(jpegBytes + request.get_header_value("User-Agent"), "image/jpeg");
        });
        // Would answer properly if asked. Its one use is the run whose Assets folder cannot be
        // created, where a count of 0 then shows that the download was not tried.
        server_.Get("/img/photo.jpg", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(jpegBytes, "image/jpeg");
        });
        // Neither the address nor the unusual capitals of the content type give a ready extension;
        // the ".png" has to come from the bytes.
        server_.Get("/img/no-extension", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngBytes, "Image/PNG");
        });
        server_.Get("/img/octets", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngBytes, "application/octet-stream");
        });
        server_.Get("/img/missing.png", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("not found", "text/plain");
        });
        // Status 200 and an image type, but no bytes: success by status alone is not enough for a
        // file.
        server_.Get("/img/empty.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("", "image/png");
        });
        server_.Get("/img/moved.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/img/no-extension");
        });
        // Each number leads to the next, loop1 to loop2 and so on without end, so the client's own
        // limit decides where the chain stops. matches[1] holds the digits captured by the route's
        // pattern.
        server_.Get(R"(/img/loop(\d+)\.png)", [](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect("/img/loop" + std::to_string(std::stoi(request.matches[1]) + 1) + ".png");
        });
        // The redirect leaves HTTP, so following it would need another protocol than the one the
        // address began with.
        server_.Get("/img/elsewhere.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://127.0.0.1/photo.png");
        });
        // Sends the beginning of a valid PNG and then nothing more, so the failure comes from the
        // silence and not from the kind of the bytes.
        server_.Get("/img/stalls.png", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("image/png", [this](std::size_t offset, httplib::DataSink& sink) {
                // The provider is called again with the count of bytes already sent. The first
                // call has offset 0 and writes pngBytes; the second has an offset above 0, waits
                // here, and then closes the body with done().
                if (offset > 0 || stopping_) {
                    waitUntilStopping(60000ms);
                    sink.done();
                    return true;
                }
                return sink.write(pngBytes.data(), pngBytes.size());
            });
        });
        // Declares 600 MB; the download must give up on the declaration, not after reading it.
        server_.Get("/img/huge.png", [this](const httplib::Request&, httplib::Response& response) {
            // 600 * 1024 * 1024 is 629,145,600 bytes, a product that still fits in a 32-bit
            // unsigned integer. The content is made on demand, so the server does not hold a body
            // of that size in memory.
            response.set_content_provider(600u * 1024u * 1024u, "image/png",
                                          [this](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                              // Returning false breaks off the body, so a client
                                              // that is still reading cannot keep the server from
                                              // shutting down.
                                              if (stopping_) return false;
                                              // length is what is left of the declared size, so
                                              // the last block may be smaller. At 65,536 bytes a
                                              // block, the whole body would take 9,600 calls.
                                              const std::string block(std::min<std::size_t>(length, 65536), 'x');
                                              return sink.write(block.data(), block.size());
                                          });
        });
        server_.Get("/img/login.jpg", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><title>Sign in</title>", "text/html; charset=utf-8");
        });
        // What an attacker's export could point a feature image, a logo or a profile image at.
        server_.Get("/evil/logo.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><script>parent.stolen=document.cookie</script>", "text/html");
        });
        // Here the server's claim is the misleading part: the type says JPEG while the body is a
        // web page.
        server_.Get("/evil/photo.php", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body onload=\"alert(1)\"></body></html>", "image/jpeg");
        });
        // A real SVG by its root element, refused for the event attribute on it: it needs no
        // script element to run code.
        server_.Get("/evil/profile.svg", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"/>", "image/svg+xml");
        });
        // Has no script and no event attribute. Its foreignObject, which lets HTML stand inside an
        // SVG, is reason enough for a failure.
        server_.Get("/evil/topic", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<svg xmlns=\"http://www.w3.org/2000/svg\"><foreignObject><div>x</div>"
                                 "</foreignObject></svg>",
                                 "image/svg+xml");
        });
        // The opposite case: address and type both say web page, but the bytes begin as a GIF, and
        // the bytes decide.
        server_.Get("/evil/polyglot.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string("GIF89a<script>alert(1)</script>"), "text/html");
        });
        server_.Get("/clean/icon.svg", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(cleanSVG, "image/svg+xml");
        });
        server_.Get("/guide", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><title>Guide</title>", "text/html");
        });
    }

    // Sleeps in steps of 10 ms so that a raised flag is noticed quickly, and ends at the limit
    // even if the flag stays down. The stalled handler is still in here after its client has given
    // up, until the destructor raises the flag.
    void waitUntilStopping(std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!stopping_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    }

    // Used from both threads: the server thread sits in listen_after_bind while the test thread
    // calls stop().
    httplib::Server server_;
    std::thread thread_;
    // Written by the test thread and read by the handlers without the mutex, hence atomic.
    std::atomic<bool> stopping_ = false;
    // Guards requestCounts_, which the handlers change while a test may be reading it.
    std::mutex mutex_;
    std::map<std::string, int> requestCounts_;
    // Set in the constructor before the server thread starts and not changed afterwards, so url()
    // reads it without a lock.
    int port_ = 0;
};

// The smallest entry the tests need. Passing std::nullopt gives an entry without Markdown, which
// is not the same as one with empty Markdown. The id and slug are fixed, so the sites here hold
// one such entry each.
SiteEntry entryWith(std::string html, std::optional<std::string> markdown) {
    SiteEntry entry;
    entry.id = "entry";
    entry.slug = "entry";
    entry.visibility = "public";
    entry.html = std::move(html);
    entry.markdown = std::move(markdown);
    return entry;
}

// One photo stands in the HTML, the Markdown, the feature image and the plain text, while logo and
// profile image have addresses of their own. That makes three downloads for five media references
// to be rewritten.
TEST_F(AssetMigratorTest, DownloadsMediaOnceAndRewritesEveryReference) {
    TemporaryFolder project;
    const std::string photo = url("/img/photo.JPG");
    const std::string guide = url("/guide");
    LoomwrightSite site;
    site.logoURL = url("/img/no-extension");
    SiteEntry entry = entryWith("<p><img src=\"" + photo + "\"> <a href=\"" + guide + "\">guide</a></p>",
                                "![Photo](" + photo + " \"Title\") and [the guide](" + guide + ")");
    entry.featureImage = photo;
    // Plain text is prose and not markup, so the address in it has to survive the migration as it
    // is.
    entry.plainText = "see " + photo;
    site.entries = {entry};
    site.authors = {SiteAuthor{.id = "a", .name = "A", .slug = "a", .bio = "", .profileImage = url("/img/octets")}};

    const AssetMigrationResult result = AssetMigrator::migrateRemoteAssets(site, project.path(), testLimits);

    // The name is computed from jpegBytes alone although the server appended the User-Agent to the
    // body. Finding the saved file under this name below shows that the hash does not cover the
    // content: it follows the address, and the bytes settle just the extension.
    const std::string photoName = AssetMigrator::localFilename(photo, jpegBytes).value();
    const std::string logoName = AssetMigrator::localFilename(site.logoURL.value(), pngBytes).value();
    const std::string octetsName = AssetMigrator::localFilename(url("/img/octets"), pngBytes).value();
    EXPECT_TRUE(photoName.ends_with(".jpg"));
    EXPECT_TRUE(logoName.ends_with(".png"));
    EXPECT_TRUE(octetsName.ends_with(".png"));  // what it is, whatever the server claimed
    EXPECT_EQ(result.downloaded, 3);
    EXPECT_EQ(result.failures, std::vector<std::string>{});
    EXPECT_EQ(testing::readFile(project / "Assets" / photoName), jpegBytes + "Brae Loomwright CMS/0.1");
    EXPECT_EQ(testing::readFile(project / "Assets" / logoName), pngBytes);

    const SiteEntry& rewritten = result.site.entries[0];
    EXPECT_EQ(rewritten.featureImage, "/assets/" + photoName);
    EXPECT_EQ(rewritten.html, "<p><img src=\"/assets/" + photoName + "\"> <a href=\"" + guide + "\">guide</a></p>");
    EXPECT_EQ(rewritten.markdown, "![Photo](/assets/" + photoName + " \"Title\") and [the guide](" + guide + ")");
    EXPECT_EQ(rewritten.plainText, entry.plainText);
    EXPECT_EQ(result.site.logoURL, "/assets/" + logoName);
    EXPECT_EQ(result.site.authors[0].profileImage, "/assets/" + octetsName);
    // Maps each downloaded address to its new path. The guide is missing from it because it was
    // not downloaded, which is why its links stay unchanged in both texts.
    EXPECT_EQ(result.replacements, (std::map<std::string, std::string>{{photo, "/assets/" + photoName},
                                                                       {site.logoURL.value(), "/assets/" + logoName},
                                                                       {url("/img/octets"), "/assets/" + octetsName}}));
    EXPECT_EQ(requests("/img/photo.JPG"), 1);
    // A link to a web page is counted as an address of the site but never fetched.
    EXPECT_EQ(requests("/guide"), 0);
    // The four are photo, logo, profile image and guide: a set, so the repeated photo counts once.
    EXPECT_EQ(AssetMigrator::remoteAssetURLs(site).size(), 4u);

    // The second run finds nothing left on the web.
    const AssetMigrationResult again = AssetMigrator::migrateRemoteAssets(result.site, project.path(), testLimits);
    // The guide's address is still in the site, so a count of 0 also shows that ordinary links are
    // not taken for pending media.
    EXPECT_EQ(again.downloaded, 0);
    EXPECT_EQ(again.site, result.site);
    EXPECT_EQ(requests("/img/photo.JPG"), 1);
}

// Six downloads that fail in different ways share an entry with one that works, to show that a
// failure does not end the run or disturb the rest.
TEST_F(AssetMigratorTest, EachFailedDownloadIsListedInOrderAndLeftPointingAtTheWeb) {
    TemporaryFolder project;
    // Written in the alphabetical order of the addresses, since the comparison below is between
    // vectors and a different order would fail.
    const std::vector<std::string> failing{
        url("/img/elsewhere.png"),  // redirect to another protocol
        url("/img/empty.png"),
        url("/img/huge.png"),
        url("/img/login.jpg"),      // answers with a web page
        url("/img/loop1.png"),      // more than 16 redirects
        url("/img/missing.png"),
    };
    std::string html;
    for (const std::string& address : failing) html += "<img src=\"" + address + "\">";
    // Sorts after all the failing addresses ("missing" before "moved"), so its success shows that
    // the run went on past them.
    html += "<img src=\"" + url("/img/moved.png") + "\">";
    LoomwrightSite site;
    site.entries = {entryWith(html, std::nullopt)};

    const AssetMigrationResult result = AssetMigrator::migrateRemoteAssets(site, project.path(), testLimits);

    EXPECT_EQ(result.failures, failing);
    EXPECT_EQ(result.downloaded, 1);  // the redirected one
    for (const std::string& address : failing) EXPECT_NE(result.site.entries[0].html.find(address), std::string::npos);
    // loop1 is the first request and 16 redirects lead from there to loop17, which is still asked.
    // Its answer would be the 17th redirect, so loop18 must see no request.
    EXPECT_EQ(requests("/img/loop17.png"), 1);
    EXPECT_EQ(requests("/img/loop18.png"), 0);
    // Counts whatever lies in the folder, so a partial or temporary file left by one of the six
    // failures would show up beside the one good image.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(project / "Assets")) ++files;
    EXPECT_EQ(files, 1u);

    // A server that sends a few bytes and then falls silent for a minute.
    LoomwrightSite stalling;
    stalling.entries = {entryWith("<img src=\"" + url("/img/stalls.png") + "\">", std::nullopt)};
    // The idle limit is 500 ms and the server stays silent for up to 60 s. Ending within 30 s
    // therefore means that the client gave up, with ample room for a slow machine.
    const auto start = std::chrono::steady_clock::now();
    const AssetMigrationResult stalled = AssetMigrator::migrateRemoteAssets(stalling, project.path(), stallLimits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(stalled.failures, std::vector<std::string>{url("/img/stalls.png")});
    // Compares the whole site, so a failed download may not alter any other field either.
    EXPECT_EQ(stalled.site, stalling);
}

// Web pages and scripted SVGs behind image fields would be served from the site's own
// origin, where their script runs: they are failures, and the fields keep their addresses.
TEST_F(AssetMigratorTest, WhatIsNotMediaByItsBytesIsAFailedDownload) {
    // Each kind of image field gets its own address: logo, topic, author and feature image get
    // content that must be refused, while the icon and the image in the HTML get content that must
    // be kept.
    TemporaryFolder project;
    LoomwrightSite site;
    site.logoURL = url("/evil/logo.html");
    site.iconURL = url("/clean/icon.svg");
    site.topics = std::vector<SiteTag>{{.id = "t", .name = "T", .slug = "t", .description = "",
                                        .featureImage = url("/evil/topic")}};
    site.authors = {SiteAuthor{.id = "a", .name = "A", .slug = "a", .bio = "", .profileImage = url("/evil/profile.svg")}};
    SiteEntry entry = entryWith("<img src=\"" + url("/evil/polyglot.html") + "\">", std::nullopt);
    entry.featureImage = url("/evil/photo.php");
    site.entries = {entry};

    const AssetMigrationResult result = AssetMigrator::migrateRemoteAssets(site, project.path(), testLimits);

    // The order is that of the addresses and not of the fields: the entry's photo.php stands
    // between the logo and the author's profile.svg.
    EXPECT_EQ(result.failures, (std::vector<std::string>{url("/evil/logo.html"), url("/evil/photo.php"),
                                                         url("/evil/profile.svg"), url("/evil/topic")}));
    // The icon and the GIF, the two that pass by their bytes.
    EXPECT_EQ(result.downloaded, 2);
    EXPECT_EQ(result.site.logoURL, site.logoURL);
    EXPECT_EQ(result.site.entries[0].featureImage, entry.featureImage);
    EXPECT_EQ(result.site.topics->at(0).featureImage, url("/evil/topic"));
    EXPECT_EQ(result.site.authors[0].profileImage, url("/evil/profile.svg"));
    const std::string iconName = AssetMigrator::localFilename(url("/clean/icon.svg"), cleanSVG).value();
    EXPECT_EQ(result.site.iconURL, "/assets/" + iconName);
    EXPECT_TRUE(iconName.ends_with(".svg"));
    // A GIF at an address ending in ".html" is kept, as the GIF it is.
    const std::string gifName =
        AssetMigrator::localFilename(url("/evil/polyglot.html"), "GIF89a<script>alert(1)</script>").value();
    EXPECT_TRUE(gifName.ends_with(".gif"));
    EXPECT_EQ(result.site.entries[0].html, "<img src=\"/assets/" + gifName + "\">");
    std::set<std::string> files;
    for (const auto& file : std::filesystem::directory_iterator(project / "Assets"))
        files.insert(file.path().filename().string());
    // Comparing the full set of names shows that nothing was written for the four refused
    // downloads, not even under another extension.
    EXPECT_EQ(files, (std::set<std::string>{gifName, iconName}));
}

// Covers two ways to make no request: a site without an address to fetch, and a project whose
// Assets folder cannot be created.
TEST_F(AssetMigratorTest, NothingToFetchOrNoAssetsFolderMakesNoRequest) {
    TemporaryFolder project;
    LoomwrightSite site;
    // A path of the site itself, a relative path, an address with its scheme in capitals and a
    // link to a page. The scanners do report addresses in capitals, yet the migration is expected
    // to leave this one alone without listing a failure.
    site.entries = {entryWith("<img src=\"/assets/a.png\"><img src=\"images/b.png\"><img src=\"HTTP://127.0.0.1/c.png\">",
                              "[x](https://example.invalid/page)")};

    const AssetMigrationResult result = AssetMigrator::migrateRemoteAssets(site, project.path(), testLimits);
    // replacements is left out of the expected value and so is empty; comparing the whole result
    // checks it too.
    EXPECT_EQ(result, (AssetMigrationResult{.site = site, .downloaded = 0, .failures = {}}));
    // The folder is created even when there is nothing to put in it.
    EXPECT_TRUE(std::filesystem::is_directory(project / "Assets"));

    // No folder can be created beneath a regular file, so the Assets folder fails for a reason
    // that does not depend on user rights.
    testing::writeFile(project / "blocked", "a file where the project folder should be");
    site.entries[0].html = "<img src=\"" + url("/img/photo.jpg") + "\">";
    const AssetMigrationResult blocked = AssetMigrator::migrateRemoteAssets(site, project / "blocked", testLimits);
    EXPECT_EQ(blocked.site, site);
    EXPECT_EQ(blocked.downloaded, 0);
    // ASSERT and not EXPECT, because the next line reads element 0. The problem is reported as one
    // message in failures instead of an exception, and that message takes the place of a list of
    // addresses.
    ASSERT_EQ(blocked.failures.size(), 1u);
    EXPECT_NE(blocked.failures[0].find("Could not create the folder"), std::string::npos) << blocked.failures[0];
    // Covers both runs. As photo.jpg would have been served, 0 shows that the folder is dealt with
    // before the first download.
    EXPECT_EQ(totalRequests(), 0);
}

// The extension is what the bytes are, never what the address or the server says, so an
// address ending in ".html" or ".php" can never put a web page on the site's own origin.
TEST(AssetMigratorNamesTest, FileNamesAreAHashAndTheExtensionOfWhatTheBytesAre) {
    // regex_match has to cover the whole name, so no slash, percent sign or second dot from an
    // address can get into it.
    const std::regex safeName("[0-9a-f]{16}\\.[a-z0-9]{1,5}");
    // An extension of std::nullopt marks a body that must get no file name at all. Several
    // addresses carry encoded zeros, dots and slashes or climb with "..", to show that no part of
    // the path is copied into the name.
    const struct {
        std::string_view address;
        std::string body;
        std::optional<std::string_view> extension;
    } rows[] = {
        {"https://example.com/photo.JPG?w=800", jpegBytes, "jpg"},
        {"https://example.com/image", pngBytes, "png"},
        {"https://example.com/file.php", jpegBytes, "jpg"},
        {"https://example.com/page.html", pngBytes, "png"},
        {"https://example.com/a.p%00g", pngBytes, "png"},
        {"https://example.com/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", "ID3\x04 a song", "mp3"},
        {"https://example.com/../../../../x.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>", "svg"},
        {"https://example.com/photo.jpg", "<!doctype html><script>alert(1)</script>", std::nullopt},
        {"https://example.com/image.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", std::nullopt},
        {"https://example.com/image", "plain text", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        const std::optional<std::string> name = AssetMigrator::localFilename(row.address, row.body);
        if (!row.extension) {
            EXPECT_EQ(name, std::nullopt);
            continue;
        }
        // Stops here when there is no name, since the lines below dereference it.
        ASSERT_TRUE(name.has_value());
        EXPECT_TRUE(std::regex_match(*name, safeName)) << *name;
        EXPECT_TRUE(name->ends_with("." + std::string(*row.extension))) << *name;
        // The same address and bytes must give the same name on each call; the tests above rely on
        // that when they work out what a migration has saved.
        EXPECT_EQ(name, AssetMigrator::localFilename(row.address, row.body));
    }
    // However long the address, the name stays at most 22 characters: 16 of hash, the dot and up
    // to 5 of extension.
    const std::string longAddress = "https://example.com/" + std::string(5000, 'a') + ".png";
    EXPECT_TRUE(std::regex_match(AssetMigrator::localFilename(longAddress, pngBytes).value(), safeName));
    // A literal value pins the hash. Comparing two calls with each other would not notice a
    // changed algorithm, which would give known addresses new file names.
    EXPECT_EQ(AssetMigrator::localFilename("https://example.com/a.png", pngBytes).value().substr(0, 16),
              "494a30704d4f32ac");
}

// The urls functions collect every web address they recognise, the media functions the part worth
// downloading. The inputs mix quotes, capitals and spaces around "=" to fix what counts as an
// attribute.
TEST(AssetMigratorScanTest, ScannersFindAddressesAndMediaIsTheirImagePart) {
    const std::string html =
        "<IMG SRC='https://a.example/one.png'> <video poster=\"https://a.example/poster\" src = 'https://a.example/v'>"
        "<a href=\"https://a.example/page\">page</a> <a href=\"https://a.example/doc.PDF\">pdf</a>"
        "<img data-src=\"https://a.example/lazy\"> <img src=\"HTTPS://A.EXAMPLE/UPPER.PNG\"> <img src=\"/assets/x.png\">";
    EXPECT_EQ(HTMLAssetScanner::urls(html),
              (std::set<std::string>{"HTTPS://A.EXAMPLE/UPPER.PNG", "https://a.example/doc.PDF",
                                     "https://a.example/lazy", "https://a.example/one.png", "https://a.example/page",
                                     "https://a.example/poster", "https://a.example/v"}));
    // Just the page is gone. The linked PDF stays for its extension, in capitals too, while
    // poster, lazy and v have no extension and stay for the attribute they stand in.
    EXPECT_EQ(HTMLAssetScanner::mediaURLs(html),
              (std::set<std::string>{"HTTPS://A.EXAMPLE/UPPER.PNG", "https://a.example/doc.PDF",
                                     "https://a.example/lazy", "https://a.example/one.png",
                                     "https://a.example/poster", "https://a.example/v"}));

    const std::string markdown =
        "![a](https://m.example/img \"t\") [b](https://m.example/page) <https://m.example/angle> "
        "see https://m.example/font.woff2. [c](https://m.example/song.mp3) <img src=\"https://m.example/raw\">";
    // The title after the image address is cut off, but the bare address in the sentence keeps the
    // full stop that follows it.
    EXPECT_EQ(MarkdownAssetScanner::urls(markdown),
              (std::set<std::string>{"https://m.example/angle", "https://m.example/font.woff2.", "https://m.example/img",
                                     "https://m.example/page", "https://m.example/raw", "https://m.example/song.mp3"}));
    // The image needs no extension, the link to song.mp3 is taken for its own, and the img tag
    // inside the Markdown is read as HTML. The angle-bracket address and the one with the full
    // stop are left out.
    EXPECT_EQ(MarkdownAssetScanner::mediaURLs(markdown),
              (std::set<std::string>{"https://m.example/img", "https://m.example/raw", "https://m.example/song.mp3"}));

    // Fills fields that are searched and fields that are not: the description, the excerpt and the
    // footer code hold web addresses that must appear in neither set, nor may the ftp address of
    // the tag.
    LoomwrightSite site;
    site.iconURL = "https://s.example/icon";
    site.logoURL = "http://s.example/logo";
    site.topics = std::vector<SiteTag>{{.id = "t", .name = "T", .slug = "t", .description = "https://s.example/not",
                                        .featureImage = "https://s.example/topic"}};
    site.tags = {{.id = "g", .name = "G", .slug = "g", .description = "", .featureImage = "ftp://s.example/tag"}};
    site.entries = {entryWith("<a href=\"https://s.example/page\">x</a>", std::nullopt)};
    site.entries[0].excerpt = "https://s.example/excerpt";
    site.customFooterCode = "<img src=\"https://s.example/footer.png\">";
    EXPECT_EQ(AssetMigrator::remoteAssetURLs(site),
              (std::set<std::string>{"http://s.example/logo", "https://s.example/icon", "https://s.example/page",
                                     "https://s.example/topic"}));
    // The page linked from the entry is the one difference from the set above.
    EXPECT_EQ(AssetMigrator::mediaAssetURLs(site),
              (std::set<std::string>{"http://s.example/logo", "https://s.example/icon", "https://s.example/topic"}));
}

// The base address is the beginning of three longer ones, ending in "?w=800", "?w=400" and
// ".webp". A plain search and replace would turn the last into "/assets/a.jpg.webp", a file that
// does not exist.
TEST(AssetMigratorRewriteTest, LongerAddressesAreNeverHalfRewritten) {
    const std::string base = "https://cdn.example/photo.jpg";
    LoomwrightSite site;
    site.entries = {entryWith("<img src=\"" + base + "\"><img src=\"" + base + "?w=800\"><img src=\"" + base +
                                  "?w=400\">",
                              "![](" + base + "?w=800) ![](" + base + ") " + base + ".webp")};

    // Both recorded: each goes to its own file, whatever order the pairs come in.
    const LoomwrightSite both =
        AssetMigrator::replacingAssets(site, {{base, "/assets/a.jpg"}, {base + "?w=800", "/assets/b.jpg"}});
    // The 400 version was not recorded, so it keeps its full address although its beginning was.
    EXPECT_EQ(both.entries[0].html,
              "<img src=\"/assets/a.jpg\"><img src=\"/assets/b.jpg\"><img src=\"" + base + "?w=400\">");
    EXPECT_EQ(both.entries[0].markdown, "![](/assets/b.jpg) ![](/assets/a.jpg) " + base + ".webp");

    // Only the shorter recorded: the longer ones stay whole on the web.
    const LoomwrightSite shorter = AssetMigrator::replacingAssets(site, {{base, "/assets/a.jpg"}});
    // With the longer address unrecorded, "?w=800" must not become "/assets/a.jpg?w=800".
    EXPECT_EQ(shorter.entries[0].html,
              "<img src=\"/assets/a.jpg\"><img src=\"" + base + "?w=800\"><img src=\"" + base + "?w=400\">");
    EXPECT_EQ(shorter.entries[0].markdown, "![](" + base + "?w=800) ![](/assets/a.jpg) " + base + ".webp");
}

}  // namespace
}  // namespace loomwright
