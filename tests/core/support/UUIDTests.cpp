/*
 * Pins the text form of UUID from both sides: one fixed value is written and parsed against
 * literal strings, then random values go through writing and parsing and must come back equal.
 */
#include "core/support/UUID.h"

#include <optional>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

// All sixteen bytes differ, so a byte written or read out of place changes the result.
const UUID sample{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

TEST(SupportUUID, WritesUpperCaseEightFourFourFourTwelve) {
    EXPECT_EQ(sample.uuidString(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(UUID{}.uuidString(), "00000000-0000-0000-0000-000000000000");
}

TEST(SupportUUID, ParsesEitherLetterCase) {
    const std::string_view rows[] = {
        "00112233-4455-6677-8899-AABBCCDDEEFF",
        "00112233-4455-6677-8899-aabbccddeeff",
        "00112233-4455-6677-8899-AaBbCcDdEeFf",
    };
    for (const auto text : rows) {
        SCOPED_TRACE(text);
        // Comparing optionals makes a refused parse a plain mismatch, with no empty value
        // dereferenced.
        EXPECT_EQ(UUID::parse(text), std::optional<UUID>(sample));
    }
}

TEST(SupportUUID, RejectsOtherForms) {
    // Several rows keep the full 36 characters and break only one rule, such as a moved hyphen, a
    // leading space or an "0x" prefix, so a length check alone cannot pass them.
    const std::string_view rows[] = {
        "",
        "00112233445566778899AABBCCDDEEFF",
        "00112233-4455-6677-8899-AABBCCDDEEF",
        "00112233-4455-6677-8899-AABBCCDDEEFF0",
        "00112233-4455-6677-8899AABBCCDDEEFF-",
        "0011223-34455-6677-8899-AABBCCDDEEFF",
        "{00112233-4455-6677-8899-AABBCCDDEEFF}",
        "urn:uuid:00112233-4455-6677-8899-AABBCCDDEEFF",
        " 00112233-4455-6677-8899-AABBCCDDEEF",
        "00112233-4455-6677-8899-AABBCCDDEEFG",
        "00112233_4455_6677_8899_AABBCCDDEEFF",
        "0x112233-4455-6677-8899-AABBCCDDEEFF",
        "+0112233-4455-6677-8899-AABBCCDDEEFF",
    };
    for (const auto text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(UUID::parse(text), std::nullopt);
    }
}

TEST(SupportUUID, RandomIdentifiersAreVersionFourAndDistinct) {
    std::set<UUID> seen;
    for (int index = 0; index < 200; ++index) {
        const UUID identifier = UUID::random();
        EXPECT_EQ(identifier.bytes[6] >> 4, 4);
        // The top two bits must be 10, so byte 8 lies between 0x80 and 0xBF.
        EXPECT_EQ(identifier.bytes[8] >> 6, 0b10);
        const std::string text = identifier.uuidString();
        // Eight digits, a hyphen, four digits and a hyphen fill indexes 0 to 13, so 14 is the high
        // digit of byte 6.
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(UUID::parse(text), std::optional<UUID>(identifier));
        seen.insert(identifier);
    }
    // A set drops duplicates, so one repeated identifier would leave 199.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace loomwright
