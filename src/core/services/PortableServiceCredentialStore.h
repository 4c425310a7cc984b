#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/services/EncryptedServiceCredentialsEnvelope.h"
#include "core/services/PortableServiceCredentials.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class PortableServiceCredentialsErrorCase {
    emptyPassword,
    unsupportedVersion,
    invalidFile,
    incorrectPassword,
    keyDerivationFailed,
};

class PortableServiceCredentialsError : public CaseError<PortableServiceCredentialsErrorCase> {
public:
    explicit PortableServiceCredentialsError(Case errorCase);
};

// The password-encrypted file of service keys inside a project folder, for carrying the
// keys to another machine with a copy of the project. The keys are sealed with AES-256-GCM
// under a key derived from the password with PBKDF2-HMAC-SHA256 (fresh random salt and
// nonce for every file), so they never reach the disk in clear text; any change to the
// file, a wrong password or a file of another version is an error, never a set of keys.
//
// Every operation is synchronous and stateless; a derivation with `defaultIterations`
// takes a good fraction of a second, so callers keep reading and writing off the main
// thread.
namespace PortableServiceCredentialStore {

inline constexpr std::string_view filename = ".service-credentials.loomwright";
inline constexpr std::int64_t defaultIterations = 600000;
inline constexpr std::int64_t maximumIterations = 10000000;
inline constexpr std::int64_t currentVersion = 1;
// A genuine file is a few hundred bytes; anything far larger is not one and is not read.
inline constexpr std::size_t maximumFileSize = 64 * 1024;

std::filesystem::path fileURL(const std::filesystem::path& in);

// Whether anything (a folder too) stands at the file's place.
bool exists(const std::filesystem::path& in);

// Throws PortableServiceCredentialsError: emptyPassword, invalidFile for an iteration count
// outside 1...10,000,000, keyDerivationFailed; CryptoError(randomSourceFailed) unchanged.
EncryptedServiceCredentialsEnvelope encrypt(const PortableServiceCredentials& credentials, std::string_view password,
                                            std::int64_t iterations);

// Checks, in this order: emptyPassword, unsupportedVersion (any version but 1), invalidFile
// (iterations out of range, a salt under 16 bytes, a nonce not of 12), then opens the
// keys; a failure to open or decode them is incorrectPassword, and a key that holds a
// control character (ServiceKey::isUsable) is invalidFile.
PortableServiceCredentials decrypt(const EncryptedServiceCredentialsEnvelope& envelope, std::string_view password);

// Encrypts first (its errors leave the disk untouched), then writes the file atomically,
// readable by its owner only from its first byte on. Throws FileSystemError when the
// write fails; the previous file, if any, stays as it was.
void write(const PortableServiceCredentials& credentials, std::string_view password,
           const std::filesystem::path& to, std::int64_t iterations);

// Reads and decrypts the file. A missing or unreadable file, anything but a regular file,
// one over `maximumFileSize` or one that is not a complete envelope is invalidFile
// (before the password is looked at); then as `decrypt`.
PortableServiceCredentials read(const std::filesystem::path& from, std::string_view password);

// Deletes the file when something stands at its place. Throws FileSystemError(cannotRemove)
// when that fails (a non-empty folder of that name is left alone).
void remove(const std::filesystem::path& from);

}  // namespace PortableServiceCredentialStore

}  // namespace loomwright
