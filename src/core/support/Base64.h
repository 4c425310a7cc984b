#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Standard Base64 (RFC 4648 section 4) with padding and without line breaks.
namespace loomwright::Base64 {

std::string encode(std::string_view bytes);

// Writes the Base64 text of `bytes`, (size + 2) / 3 * 4 characters, to `out` and returns
// the count: for encoding a stream in pieces of a multiple of three bytes without a new
// string for each.
std::size_t encode(std::string_view bytes, char* out);

// Strict: the length must be a multiple of four, "=" may only pad the end, and any
// character outside the alphabet (white space included) gives none.
std::optional<std::string> decode(std::string_view text);

}  // namespace loomwright::Base64
