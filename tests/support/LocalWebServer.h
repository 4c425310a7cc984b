#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TestCertificate.h"

namespace loomwright::testing {

// A cpp-httplib server on 127.0.0.1, on a port of its own, that records every request it
// receives (before routing, so unrouted ones too). Routes are added by the function given
// to the constructor; it stops and joins its thread when it goes away.
class LocalWebServer {
public:
    struct ReceivedRequest {
        std::string method;
        std::string target;  // path and query exactly as sent
        std::string path;
        httplib::Headers headers;

        bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
        std::string header(const std::string& name) const {
            const auto found = headers.find(name);
            return found == headers.end() ? std::string() : found->second;
        }
    };

    explicit LocalWebServer(const std::function<void(httplib::Server&)>& addRoutes)
        : LocalWebServer(std::make_unique<httplib::Server>(), addRoutes) {}

    // An HTTPS server presenting the test certificate.
    LocalWebServer(const TestCertificate& certificate, const std::function<void(httplib::Server&)>& addRoutes)
        : LocalWebServer(std::make_unique<httplib::SSLServer>(certificate.certificate.c_str(),
                                                              certificate.privateKey.c_str()),
                         addRoutes) {
        scheme_ = "https";
    }

    ~LocalWebServer() {
        server_->stop();
        thread_.join();
    }

    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    // "http://127.0.0.1:PORT" (or https) followed by the path.
    std::string url(const std::string& path = "") const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    int port() const { return port_; }

    std::vector<ReceivedRequest> received() const {
        const std::lock_guard lock(mutex_);
        return received_;
    }

private:
    LocalWebServer(std::unique_ptr<httplib::Server> server, const std::function<void(httplib::Server&)>& addRoutes)
        : server_(std::move(server)) {
        server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            const std::lock_guard lock(mutex_);
            received_.push_back({request.method, request.target, request.path, request.headers});
            return httplib::Server::HandlerResponse::Unhandled;
        });
        addRoutes(*server_);
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::unique_ptr<httplib::Server> server_;
    std::string scheme_ = "http";
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> received_;
    int port_ = 0;
};

}  // namespace loomwright::testing
