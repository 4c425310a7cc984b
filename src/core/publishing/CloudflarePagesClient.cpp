#include "publishing/CloudflarePagesClient.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/ISO8601.h"
#include "support/JSONCoding.h"
#include "support/JSONWriter.h"
#include "support/URL.h"
#include "support/UnicodeText.h"

namespace loomwright {

namespace {

using json = nlohmann::json;

constexpr std::string_view defaultMessage = "Cloudflare could not complete the request.";
// Replies of the API are small; this only keeps a misbehaving server from filling memory.
constexpr std::size_t maximumReplyBytes = 64 * 1024 * 1024;

const json* member(const json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> textMember(const json& object, std::string_view name) {
    const json* value = member(object, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// An array whose elements are all objects; the form every list reply must have.
bool isArrayOfObjects(const json* value) {
    return value && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const json& element) { return element.is_object(); });
}

std::string numberText(const json& number) {
    if (number.is_number_integer()) return number.dump();
    return JSONWriter::write(number, {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped});
}

std::optional<CloudflarePagesProject> project(const json& object) {
    auto name = textMember(object, "name");
    if (!name) return std::nullopt;
    CloudflarePagesProject result;
    result.name = std::move(*name);
    result.productionBranch = textMember(object, "production_branch").value_or("main");
    if (const json* domains = member(object, "domains"); domains && domains->is_array() &&
        std::all_of(domains->begin(), domains->end(), [](const json& domain) { return domain.is_string(); })) {
        for (const json& domain : *domains) result.domains.push_back(domain.get<std::string>());
    }
    return result;
}

// Names in the user's language order, letter case ignored; equal names keep their order.
template <typename Item>
void sortByName(std::vector<Item>& items) {
    // Without a language set, ICU's default is the POSIX locale, whose order is that of the
    // code points; the root order is the sensible one then.
    const std::string_view language = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, decltype(&ucol_close)> collator(
        ucol_open(language.starts_with("en_US_POSIX") ? "" : language.data(), &status), ucol_close);
    if (collator) ucol_setStrength(collator.get(), UCOL_SECONDARY);
    std::stable_sort(items.begin(), items.end(), [&collator](const Item& left, const Item& right) {
        if (!collator) return UnicodeText::lowercased(left.name) < UnicodeText::lowercased(right.name);
        UErrorCode compareStatus = U_ZERO_ERROR;
        return ucol_strcollUTF8(collator.get(), left.name.data(), static_cast<int32_t>(left.name.size()),
                                right.name.data(), static_cast<int32_t>(right.name.size()),
                                &compareStatus) == UCOL_LESS;
    });
}

std::optional<Date> createdOn(const json& object) {
    const auto text = textMember(object, "created_on");
    return text ? ISO8601::parse(*text) : std::nullopt;
}

std::string jsonText(const json& value) {
    return JSONWriter::write(value, {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped});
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
    if (!baseURL_.ends_with('/')) baseURL_ += '/';
}

std::string CloudflarePagesClient::address(std::string_view path, const QueryItems& queryItems) const {
    if (path.starts_with('/')) path.remove_prefix(1);
    // Characters a path may hold as they are (RFC 3986 pchar and "/"); anything else is escaped.
    std::string result = baseURL_ + percentEncoded(path, "/!$&'()*+,;=:@");
    char separator = '?';
    for (const auto& [name, value] : queryItems) {
        result += separator;
        result += percentEncoded(name) + "=" + percentEncoded(value);
        separator = '&';
    }
    return result;
}

HttpResponse CloudflarePagesClient::send(HttpRequest request, std::stop_token stop) const {
    request.timeout = timeout_;
    request.maximumResponseBytes = maximumReplyBytes;
    // A redirect is not followed: the Authorization header must never travel elsewhere.
    request.followRedirects = false;
    return session_.send(request, stop);
}

CloudflareError CloudflarePagesClient::apiError(std::string message) const {
    // A server that repeats the token in its message must not put it in front of the user.
    if (!apiToken_.empty()) {
        for (auto at = message.find(apiToken_); at != std::string::npos; at = message.find(apiToken_, at))
            message.replace(at, apiToken_.size(), "[API token]");
    }
    return CloudflareError::api(std::move(message));
}

std::string CloudflarePagesClient::apiMessage(const json& reply) const {
    const json* errors = member(reply, "errors");
    if (!isArrayOfObjects(errors) || errors->empty()) return std::string(defaultMessage);
    const json& first = errors->front();
    std::string message = textMember(first, "message").value_or(std::string(defaultMessage));
    if (const json* code = member(first, "code"); code && code->is_number()) message += " (" + numberText(*code) + ")";
    return message;
}

void CloudflarePagesClient::validateHTTP(const HttpResponse& response) const {
    if (response.status >= 200 && response.status <= 299) return;
    std::optional<json> reply;
    try {
        reply = parseJSON(response.body);
    } catch (const JSONDecodingError&) {
        // Not JSON (an HTML error page, say): the status is all there is to tell.
    }
    if (reply && reply->is_object()) throw apiError(apiMessage(*reply));
    throw CloudflareError::api("Cloudflare returned HTTP " + std::to_string(response.status) + ".");
}

json CloudflarePagesClient::request(std::string_view path, Method method, const std::string& authorization,
                                    const QueryItems& queryItems, const std::optional<std::string>& jsonBody,
                                    std::stop_token stop) const {
    HttpRequest request;
    request.method = method == Method::get ? "GET" : "POST";
    request.url = address(path, queryItems);
    request.headers.emplace_back("Authorization", "Bearer " + authorization);
    if (jsonBody) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = *jsonBody;
    }
    const HttpResponse response = send(std::move(request), stop);
    validateHTTP(response);
    json reply = parseJSON(response.body);
    if (!reply.is_object()) throw CloudflareError::invalidResponse();
    if (const json* success = member(reply, "success"); success && success->is_boolean() && !success->get<bool>())
        throw apiError(apiMessage(reply));
    return reply;
}

std::string CloudflarePagesClient::projectPath() const {
    return "/accounts/" + accountID_ + "/pages/projects/" + projectName_;
}

void CloudflarePagesClient::verifyToken(std::stop_token stop) const {
    const json reply = request("/user/tokens/verify", Method::get, apiToken_, {}, std::nullopt, stop);
    const json* result = member(reply, "result");
    const auto status = result ? textMember(*result, "status") : std::nullopt;
    if (status != "active") throw CloudflareError::api("This API token is not active.");
}

std::vector<CloudflareAccount> CloudflarePagesClient::listAccounts(std::stop_token stop) const {
    const json reply = request("/accounts", Method::get, apiToken_, {{"per_page", "50"}}, std::nullopt, stop);
    const json* result = member(reply, "result");
    if (!isArrayOfObjects(result)) throw CloudflareError::invalidResponse();
    std::vector<CloudflareAccount> accounts;
    for (const json& entry : *result) {
        auto id = textMember(entry, "id");
        auto name = textMember(entry, "name");
        if (id && name) accounts.push_back({.id = std::move(*id), .name = std::move(*name)});
    }
    sortByName(accounts);
    return accounts;
}

std::vector<CloudflarePagesProject> CloudflarePagesClient::listProjects(const std::string& accountID,
                                                                        std::stop_token stop) const {
    const json reply = request("/accounts/" + accountID + "/pages/projects", Method::get, apiToken_,
                               {{"per_page", "100"}}, std::nullopt, stop);
    const json* result = member(reply, "result");
    if (!isArrayOfObjects(result)) throw CloudflareError::invalidResponse();
    std::vector<CloudflarePagesProject> projects;
    for (const json& entry : *result)
        if (auto item = project(entry)) projects.push_back(std::move(*item));
    sortByName(projects);
    return projects;
}

CloudflarePagesProject CloudflarePagesClient::createProject(const std::string& accountID, const std::string& name,
                                                            const std::string& productionBranch,
                                                            std::stop_token stop) const {
    const json body = {{"name", name}, {"production_branch", productionBranch}};
    const json reply =
        request("/accounts/" + accountID + "/pages/projects", Method::post, apiToken_, {}, jsonText(body), stop);
    const json* result = member(reply, "result");
    auto created = result && result->is_object() ? project(*result) : std::nullopt;
    if (!created) throw CloudflareError::invalidResponse();
    return std::move(*created);
}

void CloudflarePagesClient::addDomain(const std::string& domain, const std::string& projectName,
                                      const std::string& accountID, std::stop_token stop) const {
    const json body = {{"name", domain}};
    request("/accounts/" + accountID + "/pages/projects/" + projectName + "/domains", Method::post, apiToken_, {},
            jsonText(body), stop);
}

void CloudflarePagesClient::ensureProject(const std::string& productionBranch, std::stop_token stop) const {
    try {
        request(projectPath(), Method::get, apiToken_, {}, std::nullopt, stop);
        return;
    } catch (const CloudflareError& failure) {
        const bool notFound = failure.errorCase() == CloudflareError::Case::api &&
                              (UnicodeText::lowercased(failure.message()).find("not found") != std::string::npos ||
                               failure.message().find("8000007") != std::string::npos);
        if (!notFound) throw;
    }
    const json body = {{"name", projectName_}, {"production_branch", productionBranch}};
    request("/accounts/" + accountID_ + "/pages/projects", Method::post, apiToken_, {}, jsonText(body), stop);
}

CloudflareDeployment CloudflarePagesClient::deployment(const json& reply) const {
    const json* result = member(reply, "result");
    if (!result || !result->is_object()) throw CloudflareError::invalidResponse();
    auto id = textMember(*result, "id");
    auto url = textMember(*result, "url");
    if (!id || !url) throw CloudflareError::invalidResponse();
    return {.id = std::move(*id),
            .url = std::move(*url),
            .environment = textMember(*result, "environment").value_or("production"),
            .createdAt = createdOn(*result)};
}

std::vector<CloudflareDeployment> CloudflarePagesClient::listDeployments(std::stop_token stop) const {
    const json reply = request(projectPath() + "/deployments", Method::get, apiToken_, {}, std::nullopt, stop);
    const json* result = member(reply, "result");
    if (!isArrayOfObjects(result)) throw CloudflareError::invalidResponse();
    std::vector<CloudflareDeployment> deployments;
    for (const json& entry : *result) {
        auto id = textMember(entry, "id");
        auto url = textMember(entry, "url");
        if (!id || !url) continue;
        deployments.push_back({.id = std::move(*id),
                               .url = std::move(*url),
                               .environment = textMember(entry, "environment").value_or(""),
                               .createdAt = createdOn(entry)});
    }
    return deployments;
}

CloudflareDeployment CloudflarePagesClient::rollback(const std::string& deploymentID, std::stop_token stop) const {
    const json reply = request(projectPath() + "/deployments/" + deploymentID + "/rollback", Method::post, apiToken_,
                               {}, std::string("{}"), stop);
    return deployment(reply);
}

}  // namespace loomwright
