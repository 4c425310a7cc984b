// The JSON replies of the Unsplash API, read as the client reads them: the first byte picks
// the search reply or the download-tracking reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/media/UnsplashClient.h"
#include "core/support/JSONCoding.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (data[0] % 2 == 0) {
            for (const UnsplashPhoto& photo : UnsplashClient::searchResults(body)) photo.preferredDescription();
        } else {
            UnsplashClient::downloadAddress(body);
        }
    } catch (const JSONDecodingError&) {
    } catch (const UnsplashClientError&) {
    }
    return 0;
}
