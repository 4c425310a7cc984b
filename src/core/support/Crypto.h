#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class CryptoErrorCase { randomSourceFailed, keyDerivationFailed, encryptionFailed, authenticationFailed };

// A failed cryptographic step. The texts never hold a key, a password or plaintext.
class CryptoError : public CaseError<CryptoErrorCase> {
public:
    explicit CryptoError(Case errorCase);
};

// Encryption of small secrets over OpenSSL's libcrypto: random bytes from the system's
// secure generator, keys from passwords with PBKDF2-HMAC-SHA256, and AES-256-GCM. Bytes are
// held in std::string. Safe on any thread.
namespace Crypto {

inline constexpr std::size_t aes256KeyLength = 32;
inline constexpr std::size_t gcmNonceLength = 12;
inline constexpr std::size_t gcmTagLength = 16;

// `count` bytes from the secure generator. Throws CryptoError(randomSourceFailed).
std::string randomBytes(std::size_t count);

// The `length` bytes PBKDF2 with HMAC-SHA256 derives from the password's bytes, unchanged.
// Throws CryptoError(keyDerivationFailed) for an iteration count below 1 or a failure of
// the library.
std::string pbkdf2HMACSHA256(std::string_view password, std::string_view salt, int iterations, std::size_t length);

// AES-GCM output, kept as its three parts.
struct SealedBox {
    std::string nonce;       // 12 bytes
    std::string ciphertext;  // as long as the plaintext
    std::string tag;         // 16 bytes

    bool operator==(const SealedBox&) const = default;
};

// Encrypts under a 32-byte key with a fresh random nonce and no additional data. Throws
// CryptoError(encryptionFailed) for a key of another length, or randomSourceFailed.
SealedBox sealAES256GCM(std::string_view plaintext, std::string_view key);

// The plaintext of a sealed box. Throws CryptoError(authenticationFailed) when the key is
// wrong, any byte of nonce, ciphertext or tag was changed, or a part has the wrong length;
// nothing of an unauthenticated plaintext is ever returned.
std::string openAES256GCM(const SealedBox& box, std::string_view key);

// Overwrites the bytes in a way the compiler cannot drop, then empties the string: for
// keys and plaintexts that should not linger in memory.
void erase(std::string& secret);

}  // namespace Crypto

}  // namespace loomwright
