// The JSON replies of Cloudflare's API, read as the Pages client reads them. The first byte
// picks the operation whose reply the rest is (and whether it came with an error status).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/publishing/CloudflareReplies.h"
#include "core/support/JSONCoding.h"

using namespace loomwright;

namespace {

constexpr std::string_view apiToken = "fuzz-api-token";

void read(std::uint8_t operation, const nlohmann::json& reply) {
    switch (operation % 8) {
        case 0: CloudflareReplies::requireActiveToken(reply); break;
        case 1: CloudflareReplies::accounts(reply); break;
        case 2: CloudflareReplies::projects(reply); break;
        case 3: CloudflareReplies::project(reply); break;
        case 4: CloudflareReplies::deployment(reply); break;
        case 5: CloudflareReplies::deployments(reply); break;
        case 6: CloudflareReplies::uploadToken(reply); break;
        case 7: CloudflareReplies::missingHashes(reply); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t operation = data[0];
    HttpResponse response;
    response.status = operation & 0x80 ? 400 : 200;
    response.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const bool deploymentCreation = operation & 0x40;
        read(operation, deploymentCreation ? CloudflareReplies::replyObject(response, apiToken)
                                           : CloudflareReplies::envelope(response, apiToken));
    } catch (const CloudflareError& failure) {
        // The token must never reach an error text, whatever the server repeats.
        if (std::string_view(failure.what()).find(apiToken) != std::string_view::npos) std::abort();
    } catch (const JSONDecodingError&) {
    }
    return 0;
}
