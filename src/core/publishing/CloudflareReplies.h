#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/publishing/CloudflareError.h"
#include "core/publishing/CloudflareRecords.h"
#include "core/support/HttpClient.h"

// How CloudflarePagesClient reads the API's replies, apart from the requests that bring
// them, so that every reply can be checked without a network. Each function takes what an
// operation of the client receives and gives what that operation returns, throwing as it
// does: CloudflareError::api for a refusal, CloudflareError::invalidResponse for a reply
// without what the operation needs.
namespace loomwright::CloudflareReplies {

// The tokens a request went out with. Neither appears in an error text: a server that
// repeats one gets "[API token]" or "[upload token]" in its place.
struct RequestTokens {
    std::string_view apiToken;
    std::string_view uploadToken;
};

// The reply object of one response: the HTTP status (200 to 299, or CloudflareError::api
// with Cloudflare's first error message or the status) and the JSON (JSONDecodingError when
// it is not, CloudflareError::invalidResponse when it is no object).
nlohmann::json replyObject(const HttpResponse& response, const RequestTokens& tokens);

// The same, and "success" must not be false (CloudflareError::api then): the envelope every
// operation but the creation of a deployment checks.
nlohmann::json envelope(const HttpResponse& response, const RequestTokens& tokens);

// Cloudflare's first error message of a reply, with its code: "Not found (8000007)".
std::string apiMessage(const nlohmann::json& reply);

// Returns when the reply to a token check says the token is active.
void requireActiveToken(const nlohmann::json& reply);

// The accounts and projects of list replies, sorted by name without regard to case;
// elements without a name (or an account's id) are left out.
std::vector<CloudflareAccount> accounts(const nlohmann::json& reply);
std::vector<CloudflarePagesProject> projects(const nlohmann::json& reply);

// The project of a reply to its creation.
CloudflarePagesProject project(const nlohmann::json& reply);

// The deployment of a reply to its creation or rollback, and the deployments of a list
// reply in Cloudflare's order (elements without an id or address are left out).
CloudflareDeployment deployment(const nlohmann::json& reply);
std::vector<CloudflareDeployment> deployments(const nlohmann::json& reply);

// The upload token of its reply, and the content hashes Cloudflare reports missing.
std::string uploadToken(const nlohmann::json& reply);
std::set<std::string> missingHashes(const nlohmann::json& reply);

// The content hashes an upload reply names under "unsuccessful_keys": files the host did not
// take although the reply says "success". None when the reply names none.
std::set<std::string> unsuccessfulKeys(const nlohmann::json& reply);

}  // namespace loomwright::CloudflareReplies
