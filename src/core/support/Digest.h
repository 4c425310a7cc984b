#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// SHA-256 digests, for content hashes of files and downloads.
namespace loomwright::Digest {

using SHA256Bytes = std::array<std::uint8_t, 32>;

SHA256Bytes sha256(std::string_view bytes);

// The digest as 64 lower-case hexadecimal digits, two per byte.
std::string sha256Hex(std::string_view bytes);

// The digest of a file's bytes as lower-case hexadecimal, read in pieces so that a large
// file never sits whole in memory. Throws std::filesystem::filesystem_error when the file
// cannot be opened or read.
std::string sha256HexOfFile(const std::filesystem::path& file);

// Bytes as lower-case hexadecimal, two digits per byte.
std::string lowercaseHex(std::string_view bytes);

}  // namespace loomwright::Digest
