// The JSON search replies of the Pexels API, read as the client reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/media/PexelsClient.h"
#include "core/support/JSONCoding.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        PexelsClient::searchResults(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JSONDecodingError&) {
    } catch (const PexelsClientError&) {
    }
    return 0;
}
