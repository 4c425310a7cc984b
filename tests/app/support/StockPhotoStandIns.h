/*
 * Plays two photo services on one local web server, with answers a test can change while the
 * server runs. A test fills Replies, and each handler works on its own copy taken under the mutex,
 * so a change shows from the next copy on. The photo builders serve both sides: handlers turn
 * their result into JSON, and a test can compare what a client parsed with the same object. The
 * hold flags stop a handler before it copies the replies, which lets a test arrange overlapping
 * requests in a known order.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "core/media/PexelsPhoto.h"
#include "core/media/UnsplashPhoto.h"
#include "support/LocalWebServer.h"

namespace loomwright::testing {

// Only the start looks like a JPEG and the rest is text, so a test can compare these bytes after a
// download but cannot decode them as a picture.
inline const std::string stockJPEGBytes = std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF a photo of the sea";
// A small real PNG, so that a preview can be decoded.
inline std::string stockPreviewPNG() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(70, 130, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Unsplash and Pexels played on one local server: the Unsplash API at its root, the Pexels
// API under "/v1", the images under "/image" and the previews under "/preview". The
// replies can be changed by the test at any time; a search or an image download can be
// held until the test lets it go.
class StockPhotoStandIns {
public:
    // Left as it is, this gives two photos from each service and status 200 throughout. An empty
    // ID list still makes a well-formed reply with no results.
    struct Replies {
        int unsplashSearchStatus = 200;
        std::vector<std::string> unsplashIDs = {"sea1", "hill2"};
        int pexelsSearchStatus = 200;
        std::vector<long long> pexelsIDs = {101, 202};
        int downloadStatus = 200;
        std::string imageBytes = stockJPEGBytes;
        // When set, the Unsplash results send their download tracking to this origin.
        std::string downloadOrigin;
        // When set, every address a photo's credit links to: the Unsplash photographer's
        // page, the Pexels photo's page and photographer's page.
        std::string creditAddress;
    };

    StockPhotoStandIns() = default;
    // A held handler loops until its flag clears, so both are cleared before any member goes. The
    // server is then destroyed first, while the flags, the replies and the mutex its handlers use
    // still exist.
    ~StockPhotoStandIns() {
        holdSearches = false;
        holdImages = false;
    }

    std::string unsplashBase() const { return server.url(); }
    // The same bare address as for Unsplash: a Pexels request has to bring the "/v1" itself to
    // reach its route.
    std::string pexelsBase() const { return server.url(); }

    // Hands out a copy, so no lock is held while a reply is built. The JSON writers call this
    // again from inside a handler, which would deadlock if the handler still held the mutex.
    Replies replies() const {
        const std::lock_guard lock(mutex_);
        return replies_;
    }
    // Replaces the whole set. To change one field and keep the others, edit the result of
    // replies() and pass it back.
    void setReplies(Replies replies) {
        const std::lock_guard lock(mutex_);
        replies_ = std::move(replies);
    }

    // The ID is part of each local address, so it leads to a route below: "sea1" gives
    // "/image/sea1.jpg", "/preview/sea1.png" and "/photos/sea1/download". The overrides in Replies
    // are not applied here, only in the JSON.
    UnsplashPhoto unsplashPhoto(const std::string& id) const {
        return {.id = id,
                .description = "Description of " + id,
                .altDescription = "Alt of " + id,
                .urls = {.regular = server.url("/image/" + id + ".jpg"), .small = server.url("/preview/" + id + ".png")},
                .links = {.html = "https://unsplash.example/photos/" + id,
                          .downloadLocation = server.url("/photos/" + id + "/download")},
                .user = {.name = "Ada Lens " + id, .links = {.html = "https://unsplash.example/@ada?ref=x"}}};
    }

    PexelsPhoto pexelsPhoto(long long id) const {
        return {.id = id,
                .url = "https://pexels.example/photo/" + std::to_string(id) + "/",
                .photographer = "Joey Farina " + std::to_string(id),
                .photographerURL = "https://pexels.example/@joey",
                .src = {.large2x = server.url("/image/p" + std::to_string(id) + ".jpg"),
                        .medium = server.url("/preview/p" + std::to_string(id) + ".png")},
                .alt = "Alt of " + std::to_string(id)};
    }

private:
    // Declared before the server, whose thread reads them.
    mutable std::mutex mutex_;
    Replies replies_;
    // Made once before the server starts and never changed, so handlers read it without the mutex.
    const std::string preview_ = stockPreviewPNG();

public:
    // While set, searches whose query is "slow" wait.
    std::atomic<bool> holdSearches = false;
    // While set, image downloads wait.
    std::atomic<bool> holdImages = false;

    // Has to stay the last data member: its handlers use the members above, which must be built
    // before it and outlive it.
    LocalWebServer server{[this](httplib::Server& routes) {
        routes.Get("/search/photos", [this](const httplib::Request& request, httplib::Response& response) {
            // The wait comes before the copy, so replies set while a search is held are the ones
            // it returns once released.
            if (request.get_param_value("query") == "slow") waitWhile(holdSearches);
            const Replies now = replies();
            response.status = now.unsplashSearchStatus;
            if (now.unsplashSearchStatus != 200) return;
            std::string body = R"({"total":1,"results":[)";
            for (std::size_t i = 0; i < now.unsplashIDs.size(); ++i) {
                if (i) body += ",";
                body += unsplashJSON(now.unsplashIDs[i]);
            }
            response.set_content(body + "]}", "application/json");
        });
        routes.Get(R"(/photos/([^/]+)/download)", [this](const httplib::Request& request, httplib::Response& response) {
            response.set_content(R"({"url":")" + server.url("/image/" + std::string(request.matches[1]) + ".jpg") +
                                     R"("})",
                                 "application/json");
        });
        routes.Get("/v1/search", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.get_param_value("query") == "slow") waitWhile(holdSearches);
            const Replies now = replies();
            response.status = now.pexelsSearchStatus;
            if (now.pexelsSearchStatus != 200) return;
            std::string body = R"({"page":1,"photos":[)";
            for (std::size_t i = 0; i < now.pexelsIDs.size(); ++i) {
                if (i) body += ",";
                body += pexelsJSON(now.pexelsIDs[i]);
            }
            response.set_content(body + "]}", "application/json");
        });
        routes.Get(R"(/image/.*)", [this](const httplib::Request&, httplib::Response& response) {
            waitWhile(holdImages);
            const Replies now = replies();
            response.status = now.downloadStatus;
            // The body goes out with a failing status too, so a client has to look at the status
            // and not at whether bytes arrived.
            response.set_content(now.imageBytes, "image/jpeg");
        });
        routes.Get(R"(/preview/.*)", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(preview_, "image/png");
        });
    }};

private:
    // Looks again every 5 milliseconds and has no time limit: a test that sets a flag must clear
    // it or destroy the object.
    static void waitWhile(const std::atomic<bool>& flag) {
        while (flag) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Joins the texts without escaping, so an ID or address set by a test must hold no quote or
    // backslash.
    std::string unsplashJSON(const std::string& id) const {
        UnsplashPhoto photo = unsplashPhoto(id);
        if (const std::string origin = replies().downloadOrigin; !origin.empty())
            photo.links.downloadLocation = origin + "/photos/" + id + "/download";
        if (const std::string credit = replies().creditAddress; !credit.empty()) photo.user.links.html = credit;
        return R"({"id":")" + id + R"(","description":")" + *photo.description + R"(","alt_description":")" +
               *photo.altDescription + R"(","urls":{"regular":")" + photo.urls.regular + R"(","small":")" +
               photo.urls.small + R"("},"links":{"html":")" + photo.links.html + R"(","download_location":")" +
               photo.links.downloadLocation + R"("},"user":{"name":")" + photo.user.name +
               R"(","links":{"html":")" + photo.user.links.html + R"("}}})";
    }

    // The ID is written as a bare number here, while Unsplash IDs are quoted strings.
    std::string pexelsJSON(long long id) const {
        PexelsPhoto photo = pexelsPhoto(id);
        if (const std::string credit = replies().creditAddress; !credit.empty())
            photo.url = photo.photographerURL = credit;
        return R"({"id":)" + std::to_string(id) + R"(,"url":")" + photo.url + R"(","photographer":")" +
               photo.photographer + R"(","photographer_url":")" + photo.photographerURL + R"(","alt":")" +
               photo.alt + R"(","src":{"large2x":")" + photo.src.large2x + R"(","medium":")" + photo.src.medium +
               R"("}})";
    }

};

}  // namespace loomwright::testing
