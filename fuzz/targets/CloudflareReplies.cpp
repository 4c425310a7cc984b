// The JSON replies of Cloudflare's API, read as the Pages client reads them. The first byte
// picks the operation whose reply the rest is, whether it came with an error status, and
// whether it answers the creation of a deployment (the one reply read without the envelope).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/publishing/CloudflareReplies.h"
#include "core/support/JSONCoding.h"

using namespace loomwright;

namespace {

// The upload token holds the API token, so that hiding the longer one first is exercised too.
constexpr std::string_view apiToken = "fuzz-api-token";
constexpr std::string_view uploadToken = "fuzz-api-token.upload";

constexpr std::uint8_t checkMissing = 7;

void read(std::uint8_t operation, const nlohmann::json& reply) {
    switch (operation) {
        case 0: CloudflareReplies::requireActiveToken(reply); break;
        case 1: CloudflareReplies::accounts(reply); break;
        case 2: CloudflareReplies::projects(reply); break;
        case 3: CloudflareReplies::project(reply); break;
        case 4: CloudflareReplies::deployment(reply); break;
        case 5: CloudflareReplies::deployments(reply); break;
        case 6: CloudflareReplies::uploadToken(reply); break;
        case checkMissing: CloudflareReplies::missingHashes(reply); break;
    }
}

// The tokens the client sends each request with: the upload token authorises the check of
// missing files, the API token everything else, and a deployment's creation names no other.
CloudflareReplies::RequestTokens tokensOf(std::uint8_t operation, bool deploymentCreation) {
    if (deploymentCreation) return {.apiToken = apiToken};
    return {.apiToken = apiToken, .uploadToken = operation == checkMissing ? uploadToken : apiToken};
}

bool holdsToken(std::string_view text) {
    return text.find(apiToken) != std::string_view::npos || text.find(uploadToken) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t operation = data[0] % 8;
    const bool deploymentCreation = data[0] & 0x40;
    HttpResponse response;
    response.status = data[0] & 0x80 ? 400 : 200;
    response.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    const CloudflareReplies::RequestTokens tokens = tokensOf(operation, deploymentCreation);
    try {
        read(operation, deploymentCreation ? CloudflareReplies::replyObject(response, tokens)
                                           : CloudflareReplies::envelope(response, tokens));
    } catch (const CloudflareError& failure) {
        // Neither token may reach an error text, whatever the server repeats.
        if (holdsToken(failure.what())) std::abort();
    } catch (const JSONDecodingError&) {
    }
    return 0;
}
