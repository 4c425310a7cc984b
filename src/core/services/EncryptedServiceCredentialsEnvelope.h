#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "core/support/JSONCoding.h"

namespace loomwright {

// The stored form of encrypted service keys: how the key was derived from the password
// and the three parts of the AES-GCM output. Byte fields are raw bytes, Base64 in JSON.
struct EncryptedServiceCredentialsEnvelope {
    std::int64_t version = 0;
    std::int64_t iterations = 0;  // PBKDF2-HMAC-SHA256
    std::string salt;
    std::string nonce;
    std::string ciphertext;
    std::string tag;

    bool operator==(const EncryptedServiceCredentialsEnvelope&) const = default;
};

template <>
struct JSONFields<EncryptedServiceCredentialsEnvelope> {
    static constexpr auto fields =
        std::make_tuple(jsonField("version", &EncryptedServiceCredentialsEnvelope::version),
                        jsonField("iterations", &EncryptedServiceCredentialsEnvelope::iterations),
                        jsonField<Base64Coder>("salt", &EncryptedServiceCredentialsEnvelope::salt),
                        jsonField<Base64Coder>("nonce", &EncryptedServiceCredentialsEnvelope::nonce),
                        jsonField<Base64Coder>("ciphertext", &EncryptedServiceCredentialsEnvelope::ciphertext),
                        jsonField<Base64Coder>("tag", &EncryptedServiceCredentialsEnvelope::tag));
};

}  // namespace loomwright
