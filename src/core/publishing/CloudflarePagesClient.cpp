/*
 * Talks to the Cloudflare API for one account and project, and for other accounts where a method
 * takes an account ID. Public methods build a path from escaped segments and pass it to the shared
 * request method, which adds the authorization and any JSON body, sends it and has the reply
 * checked and unwrapped. The reply helpers then turn the JSON into typed results. Every request
 * goes through send, which sets the same time limit, size limit and redirect rule. The fields are
 * set once by the constructor and the methods are const, so calls share no changing state here.
 */
#include "core/publishing/CloudflarePagesClient.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "core/publishing/CloudflareReplies.h"
#include "core/support/JSONWriter.h"
#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

using json = nlohmann::json;

// Replies of the API are small; this only keeps a misbehaving server from filling memory.
constexpr std::size_t maximumReplyBytes = 64 * 1024 * 1024;

std::string jsonText(const json& value) {
    return JSONWriter::write(value, {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped});
}

// A name (account, project, deployment) as one segment of a path: "/", "?", "#" and "%"
// escaped, so that no name reaches another endpoint or adds a query. "." and ".." would
// still step through the path, and an empty name would join two segments: none is a
// name Cloudflare gives.
std::string segment(std::string_view name) {
    // Refused with the same error as missing settings, before any request is sent.
    if (name.empty() || name == "." || name == "..") throw CloudflareError::invalidConfiguration();
    return percentEncoded(name, "!$&'()*+,;=:@");
}

}  // namespace

CloudflarePagesClient::CloudflarePagesClient(std::string accountID, std::string projectName, std::string apiToken,
                                             HttpClient session, std::string baseURL,
                                             std::chrono::milliseconds timeout)
    : accountID_(std::move(accountID)),
      projectName_(std::move(projectName)),
      apiToken_(std::move(apiToken)),
      session_(session),
      baseURL_(std::move(baseURL)),
      timeout_(timeout) {
    // Works together with address, which drops the leading slash of the path: a base ending in v4
    // and the path /accounts join as v4/accounts, with one slash between them.
    if (!baseURL_.ends_with('/')) baseURL_ += '/';
}

// Joins base, path and query. Only the query is escaped here; escaping the path again would turn
// the % of an already escaped segment into %25.
std::string CloudflarePagesClient::address(std::string_view path, const QueryItems& queryItems) const {
    if (path.starts_with('/')) path.remove_prefix(1);
    // The names in the path are escaped already, each as its segment.
    std::string result = baseURL_ + std::string(path);
    // The first item follows a question mark and later ones an ampersand: per_page with 50 gives
    // ?per_page=50. Without items no question mark is added.
    char separator = '?';
    for (const auto& [name, value] : queryItems) {
        result += separator;
        result += percentEncoded(name) + "=" + percentEncoded(value);
        separator = '&';
    }
    return result;
}

// Sets the limits on its own copy of the request, replacing whatever the caller put in these three
// fields.
HttpResponse CloudflarePagesClient::send(HttpRequest request, std::stop_token stop) const {
    request.timeout = timeout_;
    request.maximumResponseBytes = maximumReplyBytes;
    // A redirect is not followed: the Authorization header must never travel elsewhere.
    request.followRedirects = false;
    return session_.send(request, stop);
}

// The authorization is the API token or the upload token, depending on the endpoint. Failures
// reported in the reply come out of the envelope step as exceptions, so callers that ignore the
// returned JSON still learn of them.
json CloudflarePagesClient::request(std::string_view path, Method method, const std::string& authorization,
                                    const QueryItems& queryItems, std::optional<std::string> jsonBody,
                                    std::stop_token stop) const {
    HttpRequest request;
    request.method = method == Method::get ? "GET" : "POST";
    request.url = address(path, queryItems);
    request.headers.emplace_back("Authorization", "Bearer " + authorization);
    // An absent body also leaves out the content type; an empty JSON object has to be passed as
    // text to be sent.
    if (jsonBody) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = std::move(*jsonBody);
    }
    return CloudflareReplies::envelope(send(std::move(request), stop),
                                       {.apiToken = apiToken_, .uploadToken = authorization});
}

std::string CloudflarePagesClient::accountPath(std::string_view accountID) {
    return "/accounts/" + segment(accountID);
}

std::string CloudflarePagesClient::projectPath(std::string_view accountID, std::string_view projectName) {
    return accountPath(accountID) + "/pages/projects/" + segment(projectName);
}

// Also serves as a check: it throws when the account or project name cannot be a path segment,
// which publish uses before its first request.
std::string CloudflarePagesClient::projectPath() const { return projectPath(accountID_, projectName_); }

// Returns normally only for an active token; anything else is reported by an exception.
void CloudflarePagesClient::verifyToken(std::stop_token stop) const {
    CloudflareReplies::requireActiveToken(request("/user/tokens/verify", Method::get, apiToken_, {}, std::nullopt, stop));
}

std::vector<CloudflareAccount> CloudflarePagesClient::listAccounts(std::stop_token stop) const {
    return CloudflareReplies::accounts(
        request("/accounts", Method::get, apiToken_, {{"per_page", "50"}}, std::nullopt, stop));
}

std::vector<CloudflarePagesProject> CloudflarePagesClient::listProjects(const std::string& accountID,
                                                                        std::stop_token stop) const {
    return CloudflareReplies::projects(request(accountPath(accountID) + "/pages/projects", Method::get, apiToken_,
                                              {{"per_page", "100"}}, std::nullopt, stop));
}

// Creates the project in the account given, which need not be the one this client was made for.
CloudflarePagesProject CloudflarePagesClient::createProject(const std::string& accountID, const std::string& name,
                                                            const std::string& productionBranch,
                                                            std::stop_token stop) const {
    const json body = {{"name", name}, {"production_branch", productionBranch}};
    return CloudflareReplies::project(
        request(accountPath(accountID) + "/pages/projects", Method::post, apiToken_, {}, jsonText(body), stop));
}

void CloudflarePagesClient::addDomain(const std::string& domain, const std::string& projectName,
                                      const std::string& accountID, std::stop_token stop) const {
    const json body = {{"name", domain}};
    request(projectPath(accountID, projectName) + "/domains", Method::post, apiToken_, {},
            jsonText(body), stop);
}

// Looks the project up and creates it only when the host says it does not exist. The branch
// matters only for a new project: an existing one is left as it is.
void CloudflarePagesClient::ensureProject(const std::string& productionBranch, std::stop_token stop) const {
    try {
        request(projectPath(), Method::get, apiToken_, {}, std::nullopt, stop);
        return;
    } catch (const CloudflareError& failure) {
        // Absence is recognized by the message, in any letter case, or by the number in it. Every
        // other failure is thrown on, so a refused token, for example, does not lead to an attempt
        // to create the project.
        const bool notFound = failure.errorCase() == CloudflareError::Case::api &&
                              (UnicodeText::lowercased(failure.message()).find("not found") != std::string::npos ||
                               failure.message().find("8000007") != std::string::npos);
        if (!notFound) throw;
    }
    const json body = {{"name", projectName_}, {"production_branch", productionBranch}};
    request(accountPath(accountID_) + "/pages/projects", Method::post, apiToken_, {}, jsonText(body), stop);
}

std::vector<CloudflareDeployment> CloudflarePagesClient::listDeployments(std::stop_token stop) const {
    return CloudflareReplies::deployments(
        request(projectPath() + "/deployments", Method::get, apiToken_, {}, std::nullopt, stop));
}

// The deployment ID is escaped as one segment like the names. The request carries an empty JSON
// object, and with it the JSON content type.
CloudflareDeployment CloudflarePagesClient::rollback(const std::string& deploymentID, std::stop_token stop) const {
    const json reply = request(projectPath() + "/deployments/" + segment(deploymentID) + "/rollback", Method::post,
                               apiToken_, {}, std::string("{}"), stop);
    return CloudflareReplies::deployment(reply);
}

}  // namespace loomwright
