/*
 * Exercises a password-protected file of service keys through its whole life: write, read, damage,
 * refusal and removal, each in its own temporary project folder. The file is a JSON envelope whose
 * salt, nonce, ciphertext and tag are Base64 text; the password and salt give the AES-256-GCM key
 * through PBKDF2. Most tests let the store write a good file and then read it back, or alter it
 * first and compare the error case. One test builds an envelope by hand and calls decrypt
 * directly, with no file involved.
 */
#include "core/services/PortableServiceCredentialStore.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/services/ServiceKey.h"
#include "core/support/AtomicFile.h"
#include "core/support/Base64.h"
#include "core/support/Crypto.h"
#include "core/support/JSONCoding.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using Case = PortableServiceCredentialsError::Case;

// Few iterations keep the tests quick; the count is only a parameter of the derivation.
constexpr std::int64_t testIterations = 1000;

// The clear-text search in the first test looks for the beginnings "cf-token" and
// "unsplash-access". If these values change, that search must change too, or it would pass without
// proving anything.
const PortableServiceCredentials keys{.cloudflareAPIToken = "cf-token-1234567890",
                                      .unsplashAccessKey = "unsplash-access/key+",
                                      .pexelsAPIKey = ""};

// Turns the thrown error into its case so that tests can compare it with EXPECT_EQ. When nothing
// is thrown, ADD_FAILURE has already failed the test and the returned case only satisfies the
// return type; a row that expects emptyPassword therefore cannot pass by accident. Exceptions of
// other types pass through to the test framework.
template <typename Operation>
Case credentialFailureOf(Operation operation) {
    try {
        operation();
    } catch (const PortableServiceCredentialsError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no PortableServiceCredentialsError thrown";
    return Case::emptyPassword;
}

// The mask drops the file type bits but keeps setuid, setgid and sticky along with the nine
// permission bits, so an extra special bit would also break the comparison with 0600. A failed
// stat gives 0, which does not match either.
mode_t permissionBits(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Gives the raw bytes, so sizes can be checked without Base64 padding. The field must exist and
// hold valid Base64: at() throws on a missing key, and the decoded optional is dereferenced
// without a check.
std::string base64Of(const nlohmann::json& envelope, const char* key) {
    return *Base64::decode(envelope.at(key).get<std::string>());
}

TEST(ServicesPortableServiceCredentialStore, WrittenKeysReadBackAndNeverStandInClearText) {
    const testing::TemporaryFolder project;
    const auto file = PortableServiceCredentialStore::fileURL(project.path());
    EXPECT_EQ(file, project / ".service-credentials.loomwright");
    EXPECT_FALSE(PortableServiceCredentialStore::exists(project.path()));

    PortableServiceCredentialStore::write(keys, "correct horse", project.path(), testIterations);
    const std::string first = testing::readFile(file);
    // Same keys and password again, over the existing file: this shows that a write replaces an
    // earlier file, and gives two envelopes whose salt and nonce can be compared.
    PortableServiceCredentialStore::write(keys, "correct horse", project.path(), testIterations);
    const std::string second = testing::readFile(file);

    EXPECT_TRUE(PortableServiceCredentialStore::exists(project.path()));
    EXPECT_EQ(PortableServiceCredentialStore::read(project.path(), "correct horse"), keys);
    EXPECT_EQ(permissionBits(file), 0600u);
    EXPECT_EQ(first.find("cf-token"), std::string::npos);
    EXPECT_EQ(first.find("unsplash-access"), std::string::npos);

    const auto envelope = nlohmann::json::parse(second);
    EXPECT_EQ(envelope.at("version"), 1);
    EXPECT_EQ(envelope.at("iterations"), testIterations);
    EXPECT_EQ(base64Of(envelope, "salt").size(), 16u);
    EXPECT_EQ(base64Of(envelope, "nonce").size(), 12u);
    EXPECT_EQ(base64Of(envelope, "tag").size(), 16u);
    const auto firstEnvelope = nlohmann::json::parse(first);
    // GCM loses its protection when a nonce is used twice with one key. With the password and
    // iteration count unchanged, a repeated salt would give the same key again, so both values
    // have to be new on every write.
    EXPECT_NE(firstEnvelope.at("salt"), envelope.at("salt"));
    EXPECT_NE(firstEnvelope.at("nonce"), envelope.at("nonce"));
    // Keys sorted, as the file form wants.
    EXPECT_LT(second.find("\"ciphertext\""), second.find("\"iterations\""));
    // The raw text is searched because nlohmann::json sorts object keys itself; a parsed envelope
    // would look sorted whatever order the file had.
    EXPECT_LT(second.find("\"tag\""), second.find("\"version\""));

    const PortableServiceCredentials none;
    EXPECT_TRUE(none.isEmpty());
    // A single space already counts as content, so isEmpty does not trim.
    EXPECT_FALSE(PortableServiceCredentials{.pexelsAPIKey = " "}.isEmpty());
    // A set without keys is not refused: it is sealed and read back like any other.
    PortableServiceCredentialStore::write(none, "p", project.path(), testIterations);
    EXPECT_EQ(PortableServiceCredentialStore::read(project.path(), "p"), none);
}

TEST(ServicesPortableServiceCredentialStore, DamagedChangedOrForeignFilesEachGiveTheirOwnError) {
    // Lifts an edit of the parsed envelope to an edit of the file text, the form the table rows
    // need. The inner lambda captures the edit by copy because it outlives this call; a reference
    // to the parameter would dangle.
    const auto changeEnvelope = [](std::function<void(nlohmann::json&)> change) {
        return [change](std::string& file) {
            auto envelope = nlohmann::json::parse(file);
            change(envelope);
            file = envelope.dump(2);
        };
    };
    // Works on the decoded bytes and encodes them again, so the field stays valid Base64 of the
    // same length and only its content differs. XOR with 1 always changes the byte. The index must
    // lie inside the decoded field, as it is not checked.
    const auto flipByte = [](const char* key, std::size_t index) {
        return [key, index](nlohmann::json& envelope) {
            std::string bytes = base64Of(envelope, key);
            bytes[index] ^= 0x01;
            envelope[key] = Base64::encode(bytes);
        };
    };
    // Cuts the field or pads it with 'x': a 16-byte tag resized to 15 loses its last byte, and a
    // 12-byte nonce resized to 16 gains four.
    const auto resize = [](const char* key, std::size_t size) {
        return [key, size](nlohmann::json& envelope) {
            std::string bytes = base64Of(envelope, key);
            bytes.resize(size, 'x');
            envelope[key] = Base64::encode(bytes);
        };
    };
    // The expected cases fall into groups. A wrong password and altered ciphertext, tag or salt
    // bytes all end in incorrectPassword, since decryption cannot tell them apart; a changed salt
    // simply derives another key. A 15-byte tag belongs here too, while wrong salt or nonce sizes,
    // bad iteration counts and unreadable JSON give invalidFile. The 64 KiB row appends only
    // spaces, which JSON permits, so the size alone is the reason for refusal.
    const struct {
        std::string name;
        std::function<void(std::string&)> change;
        std::string password;
        // The "later format" row has none of the version 1 fields besides the version, yet expects
        // unsupportedVersion. The version must therefore be judged before the other fields are
        // required, or newer files would be reported as damaged.
        Case expected;
    } rows[] = {
        {"wrong password", [](std::string&) {}, "Correct horse", Case::incorrectPassword},
        {"changed ciphertext byte", changeEnvelope(flipByte("ciphertext", 5)), "correct horse", Case::incorrectPassword},
        {"changed tag byte", changeEnvelope(flipByte("tag", 0)), "correct horse", Case::incorrectPassword},
        {"changed salt byte", changeEnvelope(flipByte("salt", 0)), "correct horse", Case::incorrectPassword},
        {"tag of 15 bytes", changeEnvelope(resize("tag", 15)), "correct horse", Case::incorrectPassword},
        {"salt of 15 bytes", changeEnvelope(resize("salt", 15)), "correct horse", Case::invalidFile},
        {"nonce of 16 bytes", changeEnvelope(resize("nonce", 16)), "correct horse", Case::invalidFile},
        {"no iterations", changeEnvelope([](nlohmann::json& e) { e["iterations"] = 0; }), "correct horse",
         Case::invalidFile},
        {"too many iterations", changeEnvelope([](nlohmann::json& e) { e["iterations"] = 10000001; }), "correct horse",
         Case::invalidFile},
        {"version 2", changeEnvelope([](nlohmann::json& e) { e["version"] = 2; }), "correct horse",
         Case::unsupportedVersion},
        {"version 2, empty password", changeEnvelope([](nlohmann::json& e) { e["version"] = 2; }), "",
         Case::emptyPassword},
        {"version 0", changeEnvelope([](nlohmann::json& e) { e["version"] = 0; }), "correct horse",
         Case::unsupportedVersion},
        {"later format", [](std::string& f) { f = R"({"version": 3, "sealed": "AAAA"})"; }, "correct horse",
         Case::unsupportedVersion},
        {"no tag", changeEnvelope([](nlohmann::json& e) { e.erase("tag"); }), "correct horse", Case::invalidFile},
        {"salt that is not Base64", changeEnvelope([](nlohmann::json& e) { e["salt"] = "not base64!"; }),
         "correct horse", Case::invalidFile},
        {"truncated", [](std::string& f) { f.resize(f.size() / 2); }, "correct horse", Case::invalidFile},
        {"empty", [](std::string& f) { f.clear(); }, "correct horse", Case::invalidFile},
        {"not JSON", [](std::string& f) { f = "service keys"; }, "correct horse", Case::invalidFile},
        {"over 64 KiB", [](std::string& f) { f += std::string(64 * 1024, ' '); }, "correct horse", Case::invalidFile},
        {"intact, empty password", [](std::string&) {}, "", Case::emptyPassword},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder and a newly written file for each row, so damage from one row cannot reach
        // the next.
        const testing::TemporaryFolder project;
        PortableServiceCredentialStore::write(keys, "correct horse", project.path(), testIterations);
        const auto file = PortableServiceCredentialStore::fileURL(project.path());
        std::string content = testing::readFile(file);
        row.change(content);
        testing::writeFile(file, content);

        EXPECT_EQ(credentialFailureOf([&] { PortableServiceCredentialStore::read(project.path(), row.password); }),
                  row.expected);
    }
}

// A file sealed with the right password whose key would add a header to every request.
TEST(ServicesPortableServiceCredentialStore, AKeyWithAControlCharacterMakesTheFileInvalid) {
    // The rows cover CR with LF, LF alone, NUL, and tab with DEL, spread over the three fields.
    // The NUL row passes the length 10 (6 + 1 + 3 characters) because a string built from the bare
    // literal would end at "pexels".
    const PortableServiceCredentials rows[] = {
        {.cloudflareAPIToken = "cf-token\r\nX-Injected: yes"},
        {.unsplashAccessKey = "unsplash\nkey"},
        {.pexelsAPIKey = std::string("pexels\0key", 10)},
        {.pexelsAPIKey = "pexels\tkey\x7F"},
    };
    for (const PortableServiceCredentials& row : rows) {
        SCOPED_TRACE(row.cloudflareAPIToken + row.unsplashAccessKey + row.pexelsAPIKey);
        testing::TemporaryFolder folder;
        // The write accepts these keys and the password below is the right one, so the refusal
        // comes from looking at the decrypted keys, not from failed decryption.
        PortableServiceCredentialStore::write(row, "secret", folder.path(), testIterations);
        EXPECT_EQ(credentialFailureOf([&] { PortableServiceCredentialStore::read(folder.path(), "secret"); }),
                  Case::invalidFile);
    }
    // Spaces and non-ASCII text are allowed. The bytes of é in UTF-8 lie above 0x7F and are
    // negative where char is signed, so a plain "less than 0x20" test on char would wrongly refuse
    // them.
    EXPECT_TRUE(ServiceKey::isUsable("cf-token 1234+/=é"));
    EXPECT_TRUE(ServiceKey::isUsable(""));
}

TEST(ServicesPortableServiceCredentialStore, FilesThatAreNotThereOrNotFilesAreInvalid) {
    const testing::TemporaryFolder project;
    EXPECT_EQ(credentialFailureOf([&] { PortableServiceCredentialStore::read(project.path(), "p"); }), Case::invalidFile);

    // A directory under the file's name makes exists return true while read still fails, so a true
    // result from exists is no promise that read will succeed.
    fs::create_directory(PortableServiceCredentialStore::fileURL(project.path()));
    EXPECT_TRUE(PortableServiceCredentialStore::exists(project.path()));
    EXPECT_EQ(credentialFailureOf([&] { PortableServiceCredentialStore::read(project.path(), "p"); }), Case::invalidFile);
}

TEST(ServicesPortableServiceCredentialStore, RefusedWritesLeaveNoFile) {
    const testing::TemporaryFolder project;
    const struct {
        std::string name, password;
        std::int64_t iterations;
        Case expected;
    } rows[] = {
        {"empty password", "", testIterations, Case::emptyPassword},
        {"no iterations", "p", 0, Case::invalidFile},
        {"too many iterations", "p", PortableServiceCredentialStore::maximumIterations + 1, Case::invalidFile},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(credentialFailureOf([&] {
                      PortableServiceCredentialStore::write(keys, row.password, project.path(), row.iterations);
                  }),
                  row.expected);
    }
    // The three rows share one folder, so this single check covers them all. It looks at the whole
    // folder and would also notice a leftover temporary file, not just the credential file.
    EXPECT_TRUE(fs::is_empty(project.path()));
}

TEST(ServicesPortableServiceCredentialStore, DecryptAcceptsLongerSaltsFromOtherWriters) {
    // An envelope made step by step, as another writer of the format would make it.
    const std::string salt(32, 's');
    // The 10 iterations must match the envelope's field below, or decrypt would derive a different
    // key. The length of 32 bytes is what AES-256 needs.
    const std::string key = Crypto::pbkdf2HMACSHA256("pw", salt, 10, 32);
    // The fields stand in a different order from the struct's members, so decrypt has to find them
    // by name.
    auto box = Crypto::sealAES256GCM(R"({"pexelsAPIKey":"p","unsplashAccessKey":"u","cloudflareAPIToken":"c"})", key);
    // The struct holds raw bytes; Base64 belongs only to the file form, so nothing is encoded
    // here.
    const EncryptedServiceCredentialsEnvelope envelope{.version = 1,
                                                       .iterations = 10,
                                                       .salt = salt,
                                                       .nonce = box.nonce,
                                                       .ciphertext = box.ciphertext,
                                                       .tag = box.tag};

    EXPECT_EQ(PortableServiceCredentialStore::decrypt(envelope, "pw"),
              (PortableServiceCredentials{.cloudflareAPIToken = "c", .unsplashAccessKey = "u", .pexelsAPIKey = "p"}));

    // A plaintext that opens but lacks a key is a changed file, not a set of keys.
    box = Crypto::sealAES256GCM(R"({"pexelsAPIKey":"p"})", key);
    EXPECT_EQ(credentialFailureOf([&] {
                  PortableServiceCredentialStore::decrypt(
                      {.version = 1, .iterations = 10, .salt = salt, .nonce = box.nonce, .ciphertext = box.ciphertext,
                       .tag = box.tag},
                      "pw");
              }),
              Case::incorrectPassword);
}

TEST(ServicesPortableServiceCredentialStore, RemoveDeletesOnlyWhatIsThere) {
    const testing::TemporaryFolder project;
    testing::writeFile(project / "keep.txt", "x");
    // Nothing has been written yet, so this call must return quietly; an exception would fail the
    // test.
    PortableServiceCredentialStore::remove(project.path());

    PortableServiceCredentialStore::write(keys, "p", project.path(), testIterations);
    PortableServiceCredentialStore::remove(project.path());

    EXPECT_FALSE(PortableServiceCredentialStore::exists(project.path()));
    // The neighbouring file outlasts both calls, so remove does not clear the folder.
    EXPECT_TRUE(fs::exists(project / "keep.txt"));
}

TEST(ServicesPortableServiceCredentialStore, ErrorTextsAreTheFixedOnes) {
    const struct {
        Case errorCase;
        std::string_view text;
    } rows[] = {
        {Case::emptyPassword, "Enter a password for the service credentials."},
        {Case::unsupportedVersion, "This service credential file was created by a newer version of Loomwright."},
        {Case::invalidFile, "The service credential file is damaged or incomplete."},
        {Case::incorrectPassword, "The password is incorrect, or the service credential file has been changed."},
        {Case::keyDerivationFailed, "Loomwright could not securely derive the service credential key."},
    };
    // With a string_view on one side the comparison is by characters, not by pointer. The wording
    // is fixed exactly, so a changed message needs its row changed as well.
    for (const auto& row : rows) EXPECT_EQ(PortableServiceCredentialsError(row.errorCase).what(), row.text);
}

}  // namespace
}  // namespace loomwright
