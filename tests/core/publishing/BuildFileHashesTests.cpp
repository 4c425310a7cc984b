#include "core/publishing/BuildFileHashes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/support/AtomicFile.h"
#include "core/support/Base64.h"
#include "core/support/Digest.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::writeFile;

std::string bytesOfLength(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t index = 0; index < length; ++index) bytes[index] = static_cast<char>((index * 131 + 7) % 251);
    return bytes;
}

// The files are read in pieces; the hashes must be those of the whole bytes at every length
// around a piece's end, where the Base64 text of two pieces meets.
TEST(BuildFileHashing, HashesInPiecesAsTheWholeBytesHash) {
    TemporaryFolder folder;
    constexpr std::size_t piece = 3 * 64 * 1024;
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, piece - 1, piece,
                                     piece + 1, piece + 2, 3 * piece + 1}) {
        SCOPED_TRACE(length);
        const std::string bytes = bytesOfLength(length);
        writeFile(folder / "Build" / "file.JSON", bytes);
        const BuildFileHashes hashes = BuildFileHashing::hashFolder(folder / "Build");
        ASSERT_EQ(hashes.size(), 1u);
        const BuildFileHash& hash = hashes.at("file.JSON");
        EXPECT_EQ(hash.digest, Digest::sha256Hex(bytes));
        EXPECT_EQ(hash.assetHash, Digest::sha256Hex(Base64::encode(bytes) + "json").substr(0, 32));
        EXPECT_EQ(hash.assetHash, BuildFileHashing::assetHash(bytes, "file.JSON"));
        EXPECT_EQ(hash.stamp.size, length);
    }
}

TEST(BuildFileHashing, ReusesKnownHashesOnlyForFilesThatAreStillTheSame) {
    TemporaryFolder folder;
    const fs::path build = folder / "Build";
    writeFile(build / "kept.html", "kept");
    writeFile(build / "rewritten.html", "before");
    writeFile(build / "replaced.html", "same size");
    writeFile(build / "sub" / ".hidden", "never hashed");
    const BuildFileHashes first = BuildFileHashing::hashFolder(build);
    ASSERT_EQ(first.size(), 3u);

    // Known hashes that could not come from reading: only an unchanged file may keep them.
    BuildFileHashes known = first;
    for (auto& [path, hash] : known) hash.digest = hash.assetHash = "known-" + path;
    // Same size, new bytes in the same file. Two writes within one tick of the file
    // system's clock share a time, so the test moves it as a later write would.
    const fs::file_time_type written = fs::last_write_time(build / "rewritten.html");
    writeFile(build / "rewritten.html", "after!");
    fs::last_write_time(build / "rewritten.html", written + std::chrono::seconds(1));
    const fs::path replacement = folder / "replacement.html";
    writeFile(replacement, "same SIZE");
    fs::rename(replacement, build / "replaced.html");  // another file put in its place

    const BuildFileHashes second = BuildFileHashing::hashFolder(build, known);
    EXPECT_EQ(second.at("kept.html").digest, "known-kept.html");
    EXPECT_EQ(second.at("rewritten.html").digest, Digest::sha256Hex("after!"));
    EXPECT_EQ(second.at("replaced.html").digest, Digest::sha256Hex("same SIZE"));
    EXPECT_EQ(second.at("replaced.html").assetHash, BuildFileHashing::assetHash("same SIZE", "replaced.html"));
}

TEST(BuildFileHashing, AMissingBuildFolderIsAnErrorNotAnEmptySite) {
    TemporaryFolder folder;
    EXPECT_THROW(BuildFileHashing::hashFolder(folder / "Build"), FileSystemError);
    writeFile(folder / "Build", "a file, not a folder");
    EXPECT_THROW(BuildFileHashing::hashFolder(folder / "Build"), FileSystemError);
    fs::remove(folder / "Build");
    fs::create_directories(folder / "Build");
    EXPECT_TRUE(BuildFileHashing::hashFolder(folder / "Build").empty());
}

}  // namespace
}  // namespace loomwright
