/*
 * Turns the HTTP responses of the Pages API into records, tokens and hash sets, or throws when a
 * reply cannot serve. A response first passes the status check and the JSON parse, then for most
 * operations the "success" check; the parsed reply then goes to the reader of the operation, which
 * looks under "result". The small lookup helpers report a missing member and one of the wrong type
 * alike as nothing, and each reader decides whether that means throwing, skipping the element or
 * using a default. Server messages pass through one function that blanks the tokens before they
 * become errors. Nothing is kept between calls.
 */
#include "core/publishing/CloudflareReplies.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/support/ISO8601.h"
#include "core/support/JSONCoding.h"
#include "core/support/JSONWriter.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

using json = nlohmann::json;

constexpr std::string_view defaultMessage = "Cloudflare could not complete the request.";

// The pointer leads into `object` and is good only while that value lives unchanged. A member that
// holds JSON null still gives a pointer, so callers test the type as well.
const json* member(const json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// An empty string counts as present; only a missing member or another type gives none.
std::optional<std::string> textMember(const json& object, std::string_view name) {
    const json* value = member(object, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// An array whose elements are all objects; the form every list reply must have.
bool isArrayOfObjects(const json* value) {
    // An empty array passes, since all_of holds for no elements; a caller that needs a first
    // element must test for that itself.
    return value && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const json& element) { return element.is_object(); });
}

// Integers, signed or unsigned, print as plain digits; fractions go through the project's own
// writer.
std::string numberText(const json& number) {
    if (number.is_number_integer()) return number.dump();
    return JSONWriter::write(number, {JSONWriter::Layout::compact, JSONWriter::Slashes::unescaped});
}

// Only the name is required. The domains are taken all or none: a single element that is not a
// string leaves the list empty, but the project is still returned.
std::optional<CloudflarePagesProject> projectOf(const json& object) {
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
    // An empty locale name opens ICU's root order. If opening fails the pointer is null, the
    // deleter is not run, and the comparison below falls back to lowercased text.
    std::unique_ptr<UCollator, decltype(&ucol_close)> collator(
        ucol_open(language.starts_with("en_US_POSIX") ? "" : language.data(), &status), ucol_close);
    // Secondary strength ignores case but keeps accents apart: "Zoe" equals "zoe", while "Zoé"
    // differs from both.
    if (collator) ucol_setStrength(collator.get(), UCOL_SECONDARY);
    std::stable_sort(items.begin(), items.end(), [&collator](const Item& left, const Item& right) {
        if (!collator) return UnicodeText::lowercased(left.name) < UnicodeText::lowercased(right.name);
        // ICU functions do nothing when handed a status that already holds a failure, so each
        // comparison starts with a fresh one.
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

void replaceAll(std::string& text, std::string_view secret, std::string_view placeholder) {
    // An empty search text is found at every position, so the loop below would insert placeholders
    // without end.
    if (secret.empty()) return;
    // The search resumes behind the inserted placeholder, so a secret that occurs within the
    // placeholder cannot be matched again and again.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + placeholder.size()))
        text.replace(at, secret.size(), placeholder);
}

// A server that repeats a token in its message must not put it in front of the user. The
// longer token goes first, so that one holding the other is hidden whole.
CloudflareError apiError(std::string message, const CloudflareReplies::RequestTokens& tokens) {
    const std::pair<std::string_view, std::string_view> replacements[] = {
        {tokens.apiToken, "[API token]"}, {tokens.uploadToken, "[upload token]"}};
    // Used as an index: false takes the API token first, true the upload token. With "abc" and
    // "abcdef" as the two, replacing "abc" first would leave "def" of the longer one readable.
    // Equal lengths start with the API token.
    const bool uploadFirst = tokens.uploadToken.size() > tokens.apiToken.size();
    replaceAll(message, replacements[uploadFirst].first, replacements[uploadFirst].second);
    replaceAll(message, replacements[!uploadFirst].first, replacements[!uploadFirst].second);
    return CloudflareError::api(std::move(message));
}

// The reference points into `reply`, which must outlive its use. One element that is not an object
// rejects the whole list, whereas an object lacking fields is left to the caller.
const json& listResult(const json& reply) {
    const json* result = member(reply, "result");
    if (!isArrayOfObjects(result)) throw CloudflareError::invalidResponse();
    return *result;
}

}  // namespace

std::string CloudflareReplies::apiMessage(const json& reply) {
    const json* errors = member(reply, "errors");
    if (!isArrayOfObjects(errors) || errors->empty()) return std::string(defaultMessage);
    const json& first = errors->front();
    std::string message = textMember(first, "message").value_or(std::string(defaultMessage));
    // The code is appended to the default message too, so a numeric code is kept even when the
    // error has no text.
    if (const json* code = member(first, "code"); code && code->is_number()) message += " (" + numberText(*code) + ")";
    return message;
}

json CloudflareReplies::replyObject(const HttpResponse& response, const RequestTokens& tokens) {
    if (response.status < 200 || response.status > 299) {
        std::optional<json> reply;
        try {
            // A parse failure is swallowed only on this path, because the status already makes the
            // response a refusal. Below, with a status of 200 to 299, it reaches the caller.
            reply = parseJSON(response.body);
        } catch (const JSONDecodingError&) {
            // Not JSON (an HTML error page, say): the status is all there is to tell.
        }
        // Any JSON object takes this way, even one without "errors"; the text is then the default
        // message and does not mention the status.
        if (reply && reply->is_object()) throw apiError(apiMessage(*reply), tokens);
        throw CloudflareError::api("Cloudflare returned HTTP " + std::to_string(response.status) + ".");
    }
    json reply = parseJSON(response.body);
    if (!reply.is_object()) throw CloudflareError::invalidResponse();
    return reply;
}

json CloudflareReplies::envelope(const HttpResponse& response, const RequestTokens& tokens) {
    json reply = replyObject(response, tokens);
    // Only a literal false is a refusal here. A reply where "success" is absent or not a boolean
    // passes on, and the reader of its "result" decides.
    if (const json* success = member(reply, "success"); success && success->is_boolean() && !success->get<bool>())
        throw apiError(apiMessage(reply), tokens);
    return reply;
}

void CloudflareReplies::requireActiveToken(const json& reply) {
    const json* result = member(reply, "result");
    const auto status = result ? textMember(*result, "status") : std::nullopt;
    // An optional without a value is unequal to any text, so a missing "result" or "status" is
    // refused just like another status.
    if (status != "active") throw CloudflareError::api("This API token is not active.");
}

std::vector<CloudflareAccount> CloudflareReplies::accounts(const json& reply) {
    std::vector<CloudflareAccount> accounts;
    for (const json& entry : listResult(reply)) {
        auto id = textMember(entry, "id");
        auto name = textMember(entry, "name");
        if (id && name) accounts.push_back({.id = std::move(*id), .name = std::move(*name)});
    }
    sortByName(accounts);
    return accounts;
}

std::vector<CloudflarePagesProject> CloudflareReplies::projects(const json& reply) {
    std::vector<CloudflarePagesProject> projects;
    for (const json& entry : listResult(reply))
        if (auto item = projectOf(entry)) projects.push_back(std::move(*item));
    sortByName(projects);
    return projects;
}

CloudflarePagesProject CloudflareReplies::project(const json& reply) {
    const json* result = member(reply, "result");
    // A creation has a single result, so an unusable one throws, where the list reader would skip
    // it.
    auto created = result && result->is_object() ? projectOf(*result) : std::nullopt;
    if (!created) throw CloudflareError::invalidResponse();
    return std::move(*created);
}

CloudflareDeployment CloudflareReplies::deployment(const json& reply) {
    const json* result = member(reply, "result");
    if (!result || !result->is_object()) throw CloudflareError::invalidResponse();
    auto id = textMember(*result, "id");
    auto url = textMember(*result, "url");
    if (!id || !url) throw CloudflareError::invalidResponse();
    // A missing environment reads as "production" here, but stays empty in the list below.
    return {.id = std::move(*id),
            .url = std::move(*url),
            .environment = textMember(*result, "environment").value_or("production"),
            .createdAt = createdOn(*result)};
}

std::vector<CloudflareDeployment> CloudflareReplies::deployments(const json& reply) {
    std::vector<CloudflareDeployment> deployments;
    for (const json& entry : listResult(reply)) {
        auto id = textMember(entry, "id");
        auto url = textMember(entry, "url");
        // One incomplete entry does not cost the user the rest of the list.
        if (!id || !url) continue;
        deployments.push_back({.id = std::move(*id),
                               .url = std::move(*url),
                               .environment = textMember(entry, "environment").value_or(""),
                               .createdAt = createdOn(entry)});
    }
    return deployments;
}

std::string CloudflareReplies::uploadToken(const json& reply) {
    const json* result = member(reply, "result");
    if (!result || !result->is_object()) throw CloudflareError::invalidResponse();
    auto jwt = textMember(*result, "jwt");
    if (!jwt) throw CloudflareError::invalidResponse();
    return std::move(*jwt);
}

std::set<std::string> CloudflareReplies::missingHashes(const json& reply) {
    const json* result = member(reply, "result");
    // An absent list must not pass for an empty one, which would mean that Cloudflare already
    // holds every file.
    if (!result || !result->is_array()) throw CloudflareError::invalidResponse();
    std::set<std::string> missing;
    for (const json& hash : *result)
        if (hash.is_string()) missing.insert(hash.get<std::string>());
    return missing;
}

std::set<std::string> CloudflareReplies::unsuccessfulKeys(const json& reply) {
    const json* result = member(reply, "result");
    const json* keys = result ? member(*result, "unsuccessful_keys") : nullptr;
    std::set<std::string> refused;
    // Here absence is a normal answer and means that no file was refused, so nothing is thrown.
    if (!keys || !keys->is_array()) return refused;
    for (const json& key : *keys)
        if (key.is_string()) refused.insert(key.get<std::string>());
    return refused;
}

}  // namespace loomwright
