/*
 * Checks that SHA-256 gives the same lowercase hex for bytes in memory and for the same bytes in a
 * file, and that a missing file throws.
 */
#include "core/support/Digest.h"

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace loomwright {
namespace {

TEST(SupportDigest, SHA256OfTextAndOfFileAgree) {
    const struct {
        std::string bytes;
        std::string_view hex;
    } rows[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Longer than one read buffer, so the file is digested in several pieces.
        {std::string(300 * 1024, 'a'), ""},
    };
    const testing::TemporaryFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.size());
        const auto text = Digest::sha256Hex(row.bytes);
        // A row that gives no hex is checked only by the agreement of the two digests.
        if (!row.hex.empty()) {
            EXPECT_EQ(text, row.hex);
        }
        testing::writeFile(folder / "file", row.bytes);
        EXPECT_EQ(Digest::sha256HexOfFile(folder / "file"), text);
    }
    EXPECT_THROW(Digest::sha256HexOfFile(folder / "missing"), std::filesystem::filesystem_error);
    // The length is given because the bytes start with NUL, where a plain C string would end. The
    // result also shows that 0x00 keeps both its digits.
    EXPECT_EQ(Digest::lowercaseHex(std::string("\x00\xAB\xff", 3)), "00abff");
}

}  // namespace
}  // namespace loomwright
