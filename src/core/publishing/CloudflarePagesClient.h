#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/publishing/BuildFileHashes.h"
#include "core/publishing/CloudflareError.h"
#include "core/publishing/CloudflarePublishProgress.h"
#include "core/publishing/CloudflareRecords.h"
#include "core/support/HostLimits.h"
#include "core/support/HttpClient.h"

namespace loomwright {

// The client of Cloudflare's HTTP API (version 4) as far as Pages needs it: token check,
// accounts, projects and domains, the direct upload of a build as a new deployment, the
// deployment list and rollback. A small value holding the account, the project, the API
// token and the base address; it keeps nothing between calls and never retries.
//
// Every operation blocks until Cloudflare has answered and throws on failure:
// CloudflareError for an answer that is a refusal or cannot be read (an HTTP status
// outside 200 to 299, "success": false, a reply without what the operation needs),
// JSONDecodingError for a reply that is not JSON, HttpError when no answer came (no
// connection, time-out), and CancellationError when `stop` is requested. The tokens (the
// API token, and the upload token of a publication) are sent only in the Authorization
// header: no error text carries them, not even an error message of the server that
// happens to repeat one. A name that cannot stand as one segment of a path (empty, "."
// or "..") is CloudflareError::invalidConfiguration, before anything is sent.
class CloudflarePagesClient {
public:
    static constexpr std::string_view defaultBaseURL = "https://api.cloudflare.com/client/v4/";
    static constexpr std::chrono::milliseconds defaultTimeout{60000};

    // Fixed limits of a Pages deployment.
    static constexpr std::int64_t maximumFileCount = 20000;
    static constexpr std::int64_t maximumFileSize = HostLimits::maximumFileSize;
    static constexpr std::size_t uploadBatchSize = 20;

    using ProgressHandler = std::function<void(const CloudflarePublishProgress& progress)>;

    // `baseURL` is the API's address ending in "/client/v4/"; tests point it at a local
    // server. `timeout` covers each request as a whole.
    CloudflarePagesClient(std::string accountID, std::string projectName, std::string apiToken,
                          HttpClient session = {}, std::string baseURL = std::string(defaultBaseURL),
                          std::chrono::milliseconds timeout = defaultTimeout);

    const std::string& accountID() const noexcept { return accountID_; }
    const std::string& projectName() const noexcept { return projectName_; }

    // Returns when the token is active; otherwise CloudflareError::api("This API token is
    // not active.").
    void verifyToken(std::stop_token stop = {}) const;
    // The first page of accounts (up to 50), sorted by name without regard to case.
    std::vector<CloudflareAccount> listAccounts(std::stop_token stop = {}) const;
    // The first page of the account's projects (up to 100), sorted by name likewise.
    std::vector<CloudflarePagesProject> listProjects(const std::string& accountID, std::stop_token stop = {}) const;
    // The project as Cloudflare created it.
    CloudflarePagesProject createProject(const std::string& accountID, const std::string& name,
                                         const std::string& productionBranch, std::stop_token stop = {}) const;
    void addDomain(const std::string& domain, const std::string& projectName, const std::string& accountID,
                   std::stop_token stop = {}) const;

    // Puts a build folder on the web as a new deployment of the client's project and
    // returns it. Creates the project when Cloudflare does not know it; uploads only the
    // files whose content Cloudflare does not hold yet, 20 to a request; files whose
    // relative path is in `excludingRelativePaths` are left out altogether. Hidden files
    // are never published; the root "_headers" and "_redirects" travel with the
    // deployment, a root "_worker.js" or "_routes.json" not at all. `progress` is called
    // on this thread after each step, its fraction rising to 0.96. A file still as it was
    // when `known` was taken is not read again to learn its hash.
    //
    // Throws CloudflareError::invalidConfiguration (before any request) when the account,
    // project or token is empty, FileSystemError when the folder is missing or a file of it
    // cannot be read, fileTooLarge for a file over the size limit, fileLimit
    // for a build of too many files, filesRefused when the host still names files it did not
    // take after they were sent a second time (no hash is registered and no deployment made
    // then), and the errors above. `stop` is looked at between
    // all requests and while files are read; once the deployment request is under way the
    // publication is past stopping, since Cloudflare may already have made it live.
    CloudflareDeployment publish(const std::filesystem::path& directory, const std::string& branch,
                                 const std::string& commitMessage, const std::set<std::string>& excludingRelativePaths,
                                 const ProgressHandler& progress, std::stop_token stop = {},
                                 const BuildFileHashes& known = {}) const;

    // The project's deployments, in Cloudflare's order (first page only).
    std::vector<CloudflareDeployment> listDeployments(std::stop_token stop = {}) const;
    // Makes an earlier deployment live again; returns what Cloudflare reports for it.
    CloudflareDeployment rollback(const std::string& deploymentID, std::stop_token stop = {}) const;

private:
    enum class Method { get, post };
    struct UploadFile;

    using QueryItems = std::vector<std::pair<std::string, std::string>>;

    // Sends one request whose reply is a JSON envelope and returns the reply object, after
    // the HTTP check and the "success" check. `jsonBody` is compact JSON text, sent with
    // its Content-Type; none sends no body.
    nlohmann::json request(std::string_view path, Method method, const std::string& authorization,
                           const QueryItems& queryItems, std::optional<std::string> jsonBody,
                           std::stop_token stop) const;
    // `path` holds every name escaped as its segment (accountPath, projectPath).
    std::string address(std::string_view path, const QueryItems& queryItems = {}) const;
    HttpResponse send(HttpRequest request, std::stop_token stop) const;
    // Paths of an account and of a project; CloudflareError::invalidConfiguration for a
    // name that cannot be one segment (empty, "." or "..").
    static std::string accountPath(std::string_view accountID);
    static std::string projectPath(std::string_view accountID, std::string_view projectName);
    std::string projectPath() const;

    void ensureProject(const std::string& productionBranch, std::stop_token stop) const;
    std::vector<UploadFile> collectFiles(const std::filesystem::path& directory,
                                         const std::set<std::string>& excludingRelativePaths,
                                         const BuildFileHashes& known, std::stop_token stop) const;
    std::string fetchUploadToken(std::stop_token stop) const;
    std::set<std::string> checkMissing(const std::vector<UploadFile>& files, const std::string& jwt,
                                       std::stop_token stop) const;
    // Sends one batch; returns the hashes of the batch that the reply names as not taken.
    std::set<std::string> upload(const std::vector<const UploadFile*>& batch, const std::string& jwt,
                                 std::stop_token stop) const;
    // Sends `files` 20 to a request, calling `afterBatch` (when given) with the number sent
    // so far after each request; returns the hashes the host did not take.
    std::set<std::string> uploadInBatches(const std::vector<const UploadFile*>& files, const std::string& jwt,
                                          const std::function<void(std::int64_t sent)>& afterBatch,
                                          std::stop_token stop) const;
    void upsert(const std::vector<UploadFile>& files, const std::string& jwt, std::stop_token stop) const;
    CloudflareDeployment createDeployment(const std::vector<UploadFile>& files, const std::filesystem::path& directory,
                                          const std::string& branch, const std::string& message) const;

    std::string accountID_;
    std::string projectName_;
    std::string apiToken_;
    HttpClient session_;
    std::string baseURL_;
    std::chrono::milliseconds timeout_;
};

}  // namespace loomwright
