/*
 * Checks key derivation, AES-256-GCM, random bytes and erasing against known answers and
 * deliberately damaged input. fromHex turns written hex into the raw bytes the calls take, and
 * cryptoFailureOf turns a thrown CryptoError into a value, so a refusal is compared by its case
 * and not only by the fact that something was thrown. The tests share no state and can run in any
 * order.
 */
#include "core/support/Crypto.h"

#include <gtest/gtest.h>

#include <string>

#include "core/support/Digest.h"

namespace loomwright {
namespace {

// Reads two digits at a time, so "cea7" gives the bytes 0xCE and 0xA7. A last odd digit is
// dropped, because both digits of a pair must lie inside the text, and a pair such as "zz" makes
// stoi throw.
std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16)));
    }
    return bytes;
}

// Catches CryptoError only; another exception type passes on to the test framework. If nothing is
// thrown, ADD_FAILURE has already failed the test and the returned case merely gives the function
// a value.
template <typename Operation>
CryptoError::Case cryptoFailureOf(Operation operation) {
    try {
        operation();
    } catch (const CryptoError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no CryptoError thrown";
    return CryptoError::Case::randomSourceFailed;
}

TEST(SupportCrypto, PBKDF2MatchesPublishedVectors) {
    // RFC 7914 section 11, and RFC 6070's inputs run with SHA-256.
    const struct {
        std::string_view password, salt;
        int iterations;
        std::size_t length;
        std::string_view hex;
    } rows[] = {
        {"passwd", "salt", 1, 32, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.iterations);
        EXPECT_EQ(Digest::lowercaseHex(Crypto::pbkdf2HMACSHA256(row.password, row.salt, row.iterations, row.length)),
                  row.hex);
    }
    // Zero iterations must be refused as an error, not answered with some key.
    EXPECT_EQ(cryptoFailureOf([] { Crypto::pbkdf2HMACSHA256("password", "salt", 0, 32); }),
              CryptoError::Case::keyDerivationFailed);
}

TEST(SupportCrypto, OpensThePublishedGCMVectorAndRefusesAnyChange) {
    // AES-256-GCM with a zero key and nonce over one zero block (the GCM specification's
    // test case 14).
    const std::string key(32, '\0');
    const Crypto::SealedBox box{.nonce = std::string(12, '\0'),
                                .ciphertext = fromHex("cea7403d4d606b6e074ec5d3baf39d18"),
                                .tag = fromHex("d0d1c8a799996bf0265b98b5d48ab919")};
    EXPECT_EQ(Crypto::openAES256GCM(box, key), std::string(16, '\0'));

    // Each row damages one input. The lambdas capture nothing, so they convert to the plain
    // function pointer, and each leaves unnamed the parameter it does not touch.
    const struct {
        std::string_view name;
        void (*change)(Crypto::SealedBox&, std::string&);
    } rows[] = {
        {"ciphertext byte", [](Crypto::SealedBox& b, std::string&) { b.ciphertext[3] ^= 1; }},
        {"tag byte", [](Crypto::SealedBox& b, std::string&) { b.tag[15] ^= 0x80; }},
        {"nonce byte", [](Crypto::SealedBox& b, std::string&) { b.nonce[0] ^= 1; }},
        {"key byte", [](Crypto::SealedBox&, std::string& k) { k[31] ^= 1; }},
        {"short tag", [](Crypto::SealedBox& b, std::string&) { b.tag.pop_back(); }},
        {"long nonce", [](Crypto::SealedBox& b, std::string&) { b.nonce += "1234"; }},
        {"short key", [](Crypto::SealedBox&, std::string& k) { k.pop_back(); }},
        {"truncated ciphertext", [](Crypto::SealedBox& b, std::string&) { b.ciphertext.pop_back(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Box and key are copied afresh for each row, so one row's damage cannot carry over and
        // make the next row fail for the wrong reason.
        Crypto::SealedBox changed = box;
        std::string changedKey = key;
        row.change(changed, changedKey);
        // Wrong lengths must report the same case as a wrong byte.
        EXPECT_EQ(cryptoFailureOf([&] { Crypto::openAES256GCM(changed, changedKey); }),
                  CryptoError::Case::authenticationFailed);
    }
}

TEST(SupportCrypto, SealsWithAFreshNonceAndOpensAgain) {
    const std::string key = Crypto::randomBytes(32);
    const std::string plaintext = R"({"token":"abc"})";

    const auto first = Crypto::sealAES256GCM(plaintext, key);
    const auto second = Crypto::sealAES256GCM(plaintext, key);

    EXPECT_EQ(first.nonce.size(), 12u);
    EXPECT_EQ(first.tag.size(), 16u);
    // GCM encrypts without padding, so the ciphertext is exactly as long as the plaintext.
    EXPECT_EQ(first.ciphertext.size(), plaintext.size());
    EXPECT_NE(first.nonce, second.nonce);
    // Key and plaintext are the same in both calls, so only the differing nonces can make the
    // ciphertexts differ.
    EXPECT_NE(first.ciphertext, second.ciphertext);
    EXPECT_EQ(Crypto::openAES256GCM(first, key), plaintext);
    EXPECT_EQ(Crypto::openAES256GCM(Crypto::sealAES256GCM("", key), key), "");
    // This key has 9 bytes where AES-256 needs 32.
    EXPECT_EQ(cryptoFailureOf([&] { Crypto::sealAES256GCM(plaintext, "short key"); }),
              CryptoError::Case::encryptionFailed);
    EXPECT_NE(Crypto::randomBytes(16), Crypto::randomBytes(16));

    std::string secret = "key material";
    Crypto::erase(secret);
    EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace loomwright
