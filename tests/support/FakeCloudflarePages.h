#pragma once

// A stand-in for Cloudflare's Pages API on 127.0.0.1, speaking its wire protocol: token
// check, accounts, projects and domains, upload token, missing-hash check, batched
// uploads, hash registration, the multipart deployment, deployment list and rollback,
// and the error envelope. It keeps what it was sent, so a test can check that a build
// arrived whole and that a second publication of the same build uploads nothing.
// Any route can be given a fixed reply (status, body, delay) to play a failure, and held
// until the test releases it, to act while a request is under way. Chosen files can be
// refused by an upload that still answers "success", as the host sometimes does. The core
// client's tests, the window model's tests, the benchmarks and the walk-throughs share it.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/support/Base64.h"

namespace loomwright::testing {

class FakeCloudflarePages {
public:
    static constexpr const char* uploadToken = "upload-jwt-1";

    struct Deployment {
        std::string id;
        std::string branch;
        std::string commitMessage;
        std::string commitDirty;
        std::string manifestText;               // as sent
        std::map<std::string, std::string> files;  // site path ("/index.html") to bytes
        std::map<std::string, std::string> hashes;  // site path to the asset's hash
        std::optional<std::string> headersFile;
        std::optional<std::string> redirectsFile;
        std::set<std::string> missingFiles;  // site paths of refused files: the live site lacks them
    };

    struct ReceivedRequest {
        std::string method;
        std::string path;  // below /client/v4/, without the query
        std::string query;
        std::string authorization;
        std::string contentType;
        std::string body;  // empty for uploads, whose files are kept in assets()
        std::string target;  // the request's path and query as sent, still percent-encoded
    };

    struct ScriptedReply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    enum class Refusal { once, always };
    using FileChoice = std::function<bool(std::string_view bytes)>;

    explicit FakeCloudflarePages(std::string apiToken = "token-secret-1234", std::string accountID = "account-1")
        : apiToken_(std::move(apiToken)), accountID_(std::move(accountID)) {
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response, request.body);
        };
        // An upload's body is read into room made for all of it at once: a big site's batch
        // holds tens of megabytes, which a growing body would copy again and again.
        server_.Post("/client/v4/pages/assets/upload",
                     [this](const httplib::Request& request, httplib::Response& response,
                            const httplib::ContentReader& reader) {
                         std::string body;
                         body.reserve(std::min<std::size_t>(
                             std::stoull("0" + request.get_header_value("Content-Length")), maximumBody));
                         reader([&body](const char* data, std::size_t length) {
                             body.append(data, length);
                             return true;
                         });
                         handle(request, response, body);
                     });
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.set_payload_max_length(maximumBody);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~FakeCloudflarePages() {
        stopping_ = true;
        {
            std::lock_guard lock(mutex_);
            held_.clear();
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    FakeCloudflarePages(const FakeCloudflarePages&) = delete;
    FakeCloudflarePages& operator=(const FakeCloudflarePages&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/client/v4/"; }
    const std::string& apiToken() const { return apiToken_; }
    const std::string& accountID() const { return accountID_; }

    void addProject(const std::string& name, const std::string& branch = "main",
                    const std::vector<std::string>& domains = {}) {
        std::lock_guard lock(mutex_);
        projects_[name] = {{"name", name}, {"production_branch", branch}, {"domains", domains}};
    }
    bool hasProject(const std::string& name) const {
        std::lock_guard lock(mutex_);
        return projects_.contains(name);
    }
    void addAccount(const std::string& id, const std::string& name) {
        std::lock_guard lock(mutex_);
        accounts_.push_back({{"id", id}, {"name", name}});
    }

    // A deployment made before the test, without files; the list shows the newest first.
    void addDeployment(const std::string& id) {
        std::lock_guard lock(mutex_);
        deployments_.push_back({.id = id});
    }

    // Every later request of this method and path (below /client/v4/) gets this reply.
    void script(const std::string& method, const std::string& path, ScriptedReply reply) {
        std::lock_guard lock(mutex_);
        scripted_[method + " " + path] = std::move(reply);
    }

    // Later uploads keep the files `chosen` picks (by their bytes) out of the assets and name
    // their hashes under "unsuccessful_keys" of a reply that says "success": the first time
    // each is sent with `Refusal::once`, every time with `Refusal::always`. As the host does, a
    // deployment whose manifest names a refused file is still made, without that file.
    void refuseUploads(Refusal refusal, FileChoice chosen = [](std::string_view) { return true; }) {
        std::lock_guard lock(mutex_);
        refusal_ = refusal;
        refusedChoice_ = std::move(chosen);
    }

    // Every later request of this method and path waits, before it is answered, until
    // release(); heldCount() tells how many are waiting.
    void hold(const std::string& method, const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(method + " " + path);
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_.clear();
        }
        released_.notify_all();
    }
    int heldCount() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

    std::vector<ReceivedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::size_t> uploadBatchSizes() const {
        std::lock_guard lock(mutex_);
        return batchSizes_;
    }
    // Files received by the upload route, all batches together.
    std::size_t uploadedFileCount() const {
        std::lock_guard lock(mutex_);
        std::size_t count = 0;
        for (const std::size_t size : batchSizes_) count += size;
        return count;
    }
    // The deployments with their files' bytes, read from the assets when asked for: a big
    // site's deployment holds only its manifest, so that making one costs the host nothing.
    std::vector<Deployment> deployments() const {
        std::lock_guard lock(mutex_);
        std::vector<Deployment> list = deployments_;
        for (Deployment& deployment : list)
            for (const auto& [sitePath, hash] : deployment.hashes) deployment.files[sitePath] = assets_.at(hash);
        return list;
    }
    std::size_t deploymentCount() const {
        std::lock_guard lock(mutex_);
        return deployments_.size();
    }
    std::map<std::string, std::string> assets() const {
        std::lock_guard lock(mutex_);
        return assets_;
    }
    std::map<std::string, std::string> assetContentTypes() const {
        std::lock_guard lock(mutex_);
        return contentTypes_;
    }

private:
    static constexpr std::size_t maximumBody = 1024ull * 1024 * 1024;

    static std::string envelope(const nlohmann::json& result) {
        return nlohmann::json{{"success", true}, {"errors", nlohmann::json::array()}, {"result", result}}.dump();
    }
    static std::string failure(int code, const std::string& message) {
        return nlohmann::json{{"success", false},
                              {"errors", {{{"code", code}, {"message", message}}}},
                              {"result", nullptr}}
            .dump();
    }

    void handle(const httplib::Request& request, httplib::Response& response, const std::string& body) {
        constexpr std::string_view prefix = "/client/v4/";
        std::string path = request.path;
        path = path.starts_with(prefix) ? path.substr(prefix.size()) : path;
        std::string query;
        for (const auto& [name, value] : request.params) query += (query.empty() ? "" : "&") + name + "=" + value;

        std::optional<ScriptedReply> scripted;
        {
            std::unique_lock lock(mutex_);
            // An upload's body is a copy of files the assets keep: a big site's would hold
            // hundreds of megabytes twice.
            const bool upload = path == "pages/assets/upload";
            requests_.push_back({request.method, path, query, request.get_header_value("Authorization"),
                                 request.get_header_value("Content-Type"), upload ? std::string() : body,
                                 request.target});
            const std::string route = request.method + " " + path;
            if (held_.contains(route)) {
                ++waiting_;
                released_.wait(lock, [&] { return !held_.contains(route); });
                --waiting_;
            }
            const auto found = scripted_.find(route);
            if (found != scripted_.end()) scripted = found->second;
        }
        if (scripted) {
            waitUntilStoppingOr(scripted->delay);
            response.status = scripted->status;
            response.set_content(scripted->body, "application/json");
            return;
        }
        std::lock_guard lock(mutex_);
        const auto [status, reply] = route(request, body, path);
        response.status = status;
        response.set_content(reply, "application/json");
    }

    void waitUntilStoppingOr(std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!stopping_ && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::pair<int, std::string> route(const httplib::Request& request, const std::string& body,
                                      const std::string& path) {
        const bool assetRoute = path.starts_with("pages/assets/");
        const std::string expected = "Bearer " + (assetRoute ? std::string(uploadToken) : apiToken_);
        if (request.get_header_value("Authorization") != expected)
            return {403, failure(10000, "Authentication error")};
        if (assetRoute) return assetReply(body, path);

        const bool get = request.method == "GET";
        if (get && path == "user/tokens/verify") return {200, envelope({{"id", "t1"}, {"status", "active"}})};
        if (get && path == "accounts") return {200, envelope(accounts_)};

        const std::string projectsPath = "accounts/" + accountID_ + "/pages/projects";
        if (path == projectsPath) {
            if (get) {
                nlohmann::json list = nlohmann::json::array();
                for (const auto& [name, project] : projects_) list.push_back(project);
                return {200, envelope(list)};
            }
            const auto body = nlohmann::json::parse(request.body);
            const std::string name = body.at("name");
            if (projects_.contains(name)) return {409, failure(8000002, "A project with this name already exists.")};
            projects_[name] = {{"name", name}, {"production_branch", body.at("production_branch")}, {"domains", nlohmann::json::array()}};
            return {200, envelope(projects_[name])};
        }
        if (!path.starts_with(projectsPath + "/")) return {404, failure(7003, "Could not route to " + path)};
        const std::string rest = path.substr(projectsPath.size() + 1);
        const std::string project = rest.substr(0, rest.find('/'));
        if (!projects_.contains(project))
            return {404, failure(8000007, "Project not found. The specified project name does not match any of your existing projects.")};
        const std::string action = rest.size() > project.size() ? rest.substr(project.size() + 1) : "";
        if (get && action.empty()) return {200, envelope(projects_[project])};
        if (!get && action == "domains") {
            projects_[project]["domains"].push_back(nlohmann::json::parse(request.body).at("name"));
            return {200, envelope({{"name", "domain"}})};
        }
        if (get && action == "upload-token") return {200, envelope({{"jwt", uploadToken}})};
        if (action == "deployments") return get ? deploymentList() : createDeployment(request);
        if (!get && action.starts_with("deployments/") && action.ends_with("/rollback")) {
            const std::string id = action.substr(12, action.size() - 12 - 9);
            for (const Deployment& deployment : deployments_)
                if (deployment.id == id) return {200, envelope(deploymentJSON(deployment))};
            return {400, failure(8000009, "The deployment ID you have specified does not exist.")};
        }
        return {404, failure(7003, "Could not route to " + path)};
    }

    std::pair<int, std::string> assetReply(const std::string& body, const std::string& path) {
        if (path == "pages/assets/check-missing") {
            nlohmann::json missing = nlohmann::json::array();
            const auto asked = nlohmann::json::parse(body);
            for (const auto& hash : asked.at("hashes"))
                if (!assets_.contains(hash.get<std::string>())) missing.push_back(hash);
            return {200, envelope(missing)};
        }
        if (path == "pages/assets/upload") {
            std::vector<std::string_view> values;
            const auto files = nlohmann::json::parse(liftedValues(body, values));
            // Decided for the whole request first, so that two files of one content are
            // refused alike.
            std::set<std::string> refused;
            std::vector<std::pair<std::string, std::string>> received;  // key and bytes
            for (const auto& file : files) {
                if (file.size() != 4 || file.at("base64") != true) return {400, failure(8000096, "Invalid upload")};
                auto bytes = Base64::decode(valueOf(file.at("value"), values));
                if (!bytes) return {400, failure(8000096, "Invalid base64")};
                const std::string key = file.at("key");
                if (refusedChoice_ && refusedChoice_(*bytes) &&
                    (refusal_ == Refusal::always || !refusedBefore_.contains(key)))
                    refused.insert(key);
                received.emplace_back(key, std::move(*bytes));
            }
            std::size_t taken = 0;
            for (std::size_t index = 0; index < received.size(); ++index) {
                auto& [key, bytes] = received[index];
                if (refused.contains(key)) continue;
                assets_[key] = std::move(bytes);
                contentTypes_[key] = files[index].at("metadata").at("contentType");
                ++taken;
            }
            refusedBefore_.insert(refused.begin(), refused.end());
            batchSizes_.push_back(files.size());
            return {200, envelope({{"successful_key_count", taken}, {"unsuccessful_keys", refused}})};
        }
        if (path == "pages/assets/upsert-hashes") return {200, envelope(nullptr)};
        return {404, failure(7003, "No route")};
    }

    // The Base64 values are nearly all of an upload's bytes, and a JSON parser takes them in
    // a character at a time: each plain "value" string (no escapes) is lifted out and left as
    // its number in `values`, so that the stand-in is not slower than the host it plays.
    static std::string liftedValues(const std::string& body, std::vector<std::string_view>& values) {
        constexpr std::string_view marker = "\"value\":\"";
        std::string skeleton;
        std::size_t at = 0;
        for (;;) {
            const std::size_t found = body.find(marker, at);
            if (found == std::string::npos) break;
            const std::size_t start = found + marker.size();
            const std::size_t end = body.find('"', start);
            if (end == std::string::npos ||
                std::string_view(body).substr(start, end - start).find('\\') != std::string_view::npos) {
                values.clear();
                return body;  // read whole, escapes and all
            }
            skeleton.append(body, at, start - at);
            skeleton += "\\u0000" + std::to_string(values.size());  // a NUL, which Base64 never holds
            values.emplace_back(std::string_view(body).substr(start, end - start));
            at = end;
        }
        skeleton.append(body, at);
        return skeleton;
    }
    static std::string_view valueOf(const nlohmann::json& value, const std::vector<std::string_view>& values) {
        const std::string& text = value.get_ref<const std::string&>();
        if (!text.starts_with('\0')) return text;
        return values.at(std::stoul(text.substr(1)));
    }

    static nlohmann::json deploymentJSON(const Deployment& deployment) {
        return {{"id", deployment.id},
                {"url", "https://" + deployment.id + ".example.pages.dev"},
                {"environment", "production"},
                {"created_on", "2025-03-01T08:30:00.123456Z"}};
    }

    std::pair<int, std::string> deploymentList() const {
        nlohmann::json list = nlohmann::json::array();
        for (auto deployment = deployments_.rbegin(); deployment != deployments_.rend(); ++deployment)
            list.push_back(deploymentJSON(*deployment));
        return {200, envelope(list)};
    }

    std::pair<int, std::string> createDeployment(const httplib::Request& request) {
        if (!request.is_multipart_form_data()) return {400, failure(8000000, "Expected a multipart form")};
        const auto field = [&request](const std::string& name) -> std::optional<std::string> {
            const auto found = request.files.find(name);
            if (found == request.files.end()) return std::nullopt;
            return found->second.content;
        };
        Deployment deployment;
        deployment.id = "deployment-" + std::to_string(deployments_.size() + 1);
        deployment.branch = field("branch").value_or("");
        deployment.commitMessage = field("commit_message").value_or("");
        deployment.commitDirty = field("commit_dirty").value_or("");
        deployment.manifestText = field("manifest").value_or("{}");
        deployment.headersFile = field("_headers");
        deployment.redirectsFile = field("_redirects");
        const auto manifest = nlohmann::json::parse(deployment.manifestText);
        for (const auto& [sitePath, hash] : manifest.items()) {
            const auto asset = assets_.find(hash.get<std::string>());
            if (asset != assets_.end()) {
                deployment.hashes[sitePath] = asset->first;
                continue;
            }
            if (!refusedBefore_.contains(hash.get<std::string>()))
                return {400, failure(8000016, "Missing asset " + sitePath)};
            deployment.missingFiles.insert(sitePath);
        }
        deployments_.push_back(deployment);
        return {200, envelope(deploymentJSON(deployment))};
    }

    std::string apiToken_;
    std::string accountID_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::vector<nlohmann::json> accounts_;
    std::map<std::string, nlohmann::json> projects_;
    std::map<std::string, ScriptedReply> scripted_;
    std::set<std::string> held_;
    int waiting_ = 0;
    std::condition_variable released_;
    std::vector<ReceivedRequest> requests_;
    std::vector<std::size_t> batchSizes_;
    std::map<std::string, std::string> assets_;
    std::map<std::string, std::string> contentTypes_;
    std::vector<Deployment> deployments_;
    Refusal refusal_ = Refusal::once;
    FileChoice refusedChoice_;
    std::set<std::string> refusedBefore_;
};

}  // namespace loomwright::testing
