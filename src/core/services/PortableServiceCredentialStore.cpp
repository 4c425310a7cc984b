/*
 * Keeps service credentials in one password-encrypted file inside a given folder. Writing turns
 * them into JSON, seals that with AES-256-GCM under a key derived from the password and a new
 * salt, and stores the resulting envelope as JSON. Reading goes the other way and checks the
 * envelope's version, iteration count and sizes before it derives a key. The strings holding the
 * plaintext and the derived key are guarded, so they are erased however their scope is left.
 */
#include "core/services/PortableServiceCredentialStore.h"

#include <string>
#include <system_error>

#include "core/services/ServiceKey.h"
#include "core/support/AtomicFile.h"
#include "core/support/Crypto.h"

namespace loomwright {

namespace {

namespace fs = std::filesystem;
using Error = PortableServiceCredentialsError;

// In bytes. Encryption makes a salt of exactly this length; decryption accepts a longer one but no
// shorter one.
constexpr std::size_t saltLength = 16;

// When reading, the count comes from the file, so the upper limit bounds how much work a file can
// ask of the key derivation. Zero and negative counts are refused.
bool isValidIterationCount(std::int64_t iterations) {
    return iterations >= 1 && iterations <= PortableServiceCredentialStore::maximumIterations;
}

// Erases the secret it guards on every way out of the scope.
class ErasedOnExit {
public:
    // Keeps a reference, so the guard must be declared after its string: locals are destroyed in
    // reverse order, and the string is then still alive when it is erased.
    explicit ErasedOnExit(std::string& secret) : secret_(secret) {}
    ~ErasedOnExit() { Crypto::erase(secret_); }
    // A copy would refer to the same string and erase it when the copy goes, possibly while it is
    // still in use.
    ErasedOnExit(const ErasedOnExit&) = delete;
    ErasedOnExit& operator=(const ErasedOnExit&) = delete;

private:
    std::string& secret_;
};

std::string deriveKey(std::string_view password, std::string_view salt, std::int64_t iterations) {
    // Tested again here, ahead of the cast to int, so that no caller can pass an unchecked count.
    if (!isValidIterationCount(iterations)) throw Error(Error::Case::invalidFile);
    try {
        return Crypto::pbkdf2HMACSHA256(password, salt, static_cast<int>(iterations), Crypto::aes256KeyLength);
    } catch (const CryptoError&) {
        throw Error(Error::Case::keyDerivationFailed);
    }
}

// The file's bytes, read only when it is a regular file of a credential file's size.
std::string boundedFileContent(const fs::path& file) {
    try {
        return AtomicFile::readLimited(file, PortableServiceCredentialStore::maximumFileSize);
    } catch (const FileSystemError&) {
        throw Error(Error::Case::invalidFile);
    }
}

// The version of a file that is not an envelope of ours, when it names one other than
// ours: a later format may have other fields, and deserves its own message.
bool namesAnotherVersion(std::string_view bytes) {
    // Text that does not parse, a document that is no object, and a version that is absent or no
    // integer all give false, which the caller reports as a damaged file.
    try {
        const nlohmann::json document = parseJSON(bytes);
        if (!document.is_object()) return false;
        const auto version = document.find("version");
        return version != document.end() && version->is_number_integer() &&
               version->get<std::int64_t>() != PortableServiceCredentialStore::currentVersion;
    } catch (const LoomwrightError&) {
        return false;
    }
}

}  // namespace

PortableServiceCredentialsError::PortableServiceCredentialsError(Case errorCase)
    : CaseError(errorCase, [errorCase] {
          switch (errorCase) {
              case Case::emptyPassword: return "Enter a password for the service credentials.";
              case Case::unsupportedVersion:
                  return "This service credential file was created by a newer version of Loomwright.";
              case Case::invalidFile: return "The service credential file is damaged or incomplete.";
              case Case::incorrectPassword:
                  return "The password is incorrect, or the service credential file has been changed.";
              case Case::keyDerivationFailed: return "Loomwright could not securely derive the service credential key.";
          }
          // Reached only by a value outside the enumeration, since each case above returns.
          return "";
      }()) {}

std::filesystem::path PortableServiceCredentialStore::fileURL(const std::filesystem::path& in) {
    return in / filename;
}

bool PortableServiceCredentialStore::exists(const std::filesystem::path& in) {
    std::error_code error;
    // With the error code overload, a file system failure gives false instead of an exception.
    return fs::exists(fileURL(in), error);
}

EncryptedServiceCredentialsEnvelope PortableServiceCredentialStore::encrypt(const PortableServiceCredentials& credentials,
                                                                            std::string_view password,
                                                                            std::int64_t iterations) {
    if (password.empty()) throw Error(Error::Case::emptyPassword);
    // Checked before the credentials are encoded, so a wrong count fails before any plaintext
    // exists.
    if (!isValidIterationCount(iterations)) throw Error(Error::Case::invalidFile);
    std::string plaintext = encodeJSONText(credentials, {JSONWriter::Layout::compact, JSONWriter::Slashes::escaped});
    ErasedOnExit erasePlaintext(plaintext);
    // A new salt for each call gives a different key each time, even for the same password. It is
    // not secret and is stored in the envelope, as decryption needs it again.
    std::string salt = Crypto::randomBytes(saltLength);
    std::string key = deriveKey(password, salt, iterations);
    ErasedOnExit eraseKey(key);
    Crypto::SealedBox box = Crypto::sealAES256GCM(plaintext, key);
    return {.version = currentVersion,
            .iterations = iterations,
            .salt = std::move(salt),
            .nonce = std::move(box.nonce),
            .ciphertext = std::move(box.ciphertext),
            .tag = std::move(box.tag)};
}

PortableServiceCredentials PortableServiceCredentialStore::decrypt(const EncryptedServiceCredentialsEnvelope& envelope,
                                                                   std::string_view password) {
    if (password.empty()) throw Error(Error::Case::emptyPassword);
    // The version is tested before the other fields, whose rules hold for the current format only.
    if (envelope.version != currentVersion) throw Error(Error::Case::unsupportedVersion);
    if (!isValidIterationCount(envelope.iterations)) throw Error(Error::Case::invalidFile);
    if (envelope.salt.size() < saltLength) throw Error(Error::Case::invalidFile);
    if (envelope.nonce.size() != Crypto::gcmNonceLength) throw Error(Error::Case::invalidFile);

    std::string key = deriveKey(password, envelope.salt, envelope.iterations);
    ErasedOnExit eraseKey(key);
    PortableServiceCredentials credentials;
    // A wrong password gives a wrong key, which shows only as a failed GCM tag check. A changed
    // file fails the same way, so the two share one error.
    try {
        std::string plaintext = Crypto::openAES256GCM(
            {.nonce = envelope.nonce, .ciphertext = envelope.ciphertext, .tag = envelope.tag}, key);
        // The guard sits inside the try block, so the plaintext is erased even when decoding it
        // throws.
        ErasedOnExit erasePlaintext(plaintext);
        credentials = decodeJSON<PortableServiceCredentials>(plaintext);
    } catch (const CryptoError&) {
        throw Error(Error::Case::incorrectPassword);
    } catch (const JSONDecodingError&) {
        throw Error(Error::Case::incorrectPassword);
    }
    // Sealed by someone who knew the password, yet no key any service issues.
    for (const std::string* text : {&credentials.cloudflareAPIToken, &credentials.unsplashAccessKey,
                                    &credentials.pexelsAPIKey})
        if (!ServiceKey::isUsable(*text)) throw Error(Error::Case::invalidFile);
    return credentials;
}

void PortableServiceCredentialStore::write(const PortableServiceCredentials& credentials, std::string_view password,
                                           const std::filesystem::path& to, std::int64_t iterations) {
    // Encryption comes first, so an empty password or a wrong iteration count throws before the
    // stored file is touched.
    const EncryptedServiceCredentialsEnvelope envelope = encrypt(credentials, password, iterations);
    const std::string text = encodeJSONText(envelope, {JSONWriter::Layout::pretty, JSONWriter::Slashes::escaped});
    AtomicFile::write(fileURL(to), text, AtomicFile::Access::ownerOnly);
}

PortableServiceCredentials PortableServiceCredentialStore::read(const std::filesystem::path& from,
                                                                std::string_view password) {
    const std::string bytes = boundedFileContent(fileURL(from));
    EncryptedServiceCredentialsEnvelope envelope;
    try {
        envelope = decodeJSON<EncryptedServiceCredentialsEnvelope>(bytes);
    } catch (const JSONDecodingError&) {
        // Only a file that does not decode as an envelope gets here. One that does decode has its
        // version tested by decrypt.
        if (!namesAnotherVersion(bytes)) throw Error(Error::Case::invalidFile);
        // Asks for the password before naming the version, the same order of errors as in decrypt.
        if (password.empty()) throw Error(Error::Case::emptyPassword);
        throw Error(Error::Case::unsupportedVersion);
    }
    return decrypt(envelope, password);
}

void PortableServiceCredentialStore::remove(const std::filesystem::path& from) {
    const fs::path file = fileURL(from);
    std::error_code error;
    // Looks at the entry itself and not at what a link points to, so a link with a missing target
    // is still removed. A file that is already gone counts as success.
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found) return;
    fs::remove(file, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotRemove, file, error.message());
}

}  // namespace loomwright
