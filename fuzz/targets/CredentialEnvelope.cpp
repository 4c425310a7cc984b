// The credential envelope (".service-credentials.loomwright") opened with a fixed password.
// The envelope carries its PBKDF2 iteration count, up to ten million: a file asking for more
// than a few thousand is read and checked as the store reads it, then opened with its count
// lowered, so that every execution stays fast while everything but the derivation itself is
// exercised with the product code unchanged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <algorithm>
#include <optional>
#include <string_view>

#include "FuzzFolder.h"
#include "core/services/PortableServiceCredentialStore.h"
#include "core/support/JSONCoding.h"

using namespace loomwright;
using fuzzing::FuzzFolder;
using fuzzing::writeBytes;

namespace {

constexpr std::string_view password = "fuzz password";
constexpr std::int64_t fastIterations = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder project;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<EncryptedServiceCredentialsEnvelope> envelope;
    try {
        envelope = decodeJSON<EncryptedServiceCredentialsEnvelope>(bytes);
    } catch (const JSONDecodingError&) {
    }
    try {
        if (!envelope || envelope->iterations <= fastIterations) {
            // Fails before the derivation, or derives quickly: the whole read, file and all.
            writeBytes(PortableServiceCredentialStore::fileURL(project.path()), data, size);
            PortableServiceCredentialStore::read(project.path(), password);
        } else {
            envelope->iterations = std::min(envelope->iterations, fastIterations);
            PortableServiceCredentialStore::decrypt(*envelope, password);
        }
    } catch (const PortableServiceCredentialsError&) {
    }
    return 0;
}
