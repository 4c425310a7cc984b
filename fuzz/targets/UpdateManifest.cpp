// The update manifest, the JSON body the update server sends, read as the update check reads
// it; an update it offers has an https address with a host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/services/Updater.h"
#include "core/support/JSONCoding.h"
#include "core/support/URL.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const UpdateInfo update = Updater::decodeManifest(body);
        const auto address = URL::parse(update.downloadURL);
        if (!address || address->scheme != "https" || !address->hasHost()) std::abort();
        // Comparing versions never fails, and no version is newer than itself.
        if (Updater::isNewer(update.version, update.version)) std::abort();
        Updater::isNewer(update.version, Updater::runningVersion);
        Updater::isNewer(Updater::runningVersion, update.version);
    } catch (const JSONDecodingError&) {
    } catch (const UpdateCheckError&) {
    }
    return 0;
}
