/*
 * Turns the key set at build time from hexadecimal into raw bytes, two digits to a byte.
 */
#include "app/updates/UpdateSigningKey.h"

#include <string_view>

#ifndef LOOMWRIGHT_UPDATE_PUBLIC_KEY
#define LOOMWRIGHT_UPDATE_PUBLIC_KEY ""
#endif

namespace loomwright {
namespace {

// Returns -1 for anything but a hexadecimal digit, which no valid digit can yield.
int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

}  // namespace

std::string updateSigningKey() {
    constexpr std::string_view hex = LOOMWRIGHT_UPDATE_PUBLIC_KEY;
    // Only the length is checked at compile time; wrong digits are found when the function runs.
    static_assert(hex.empty() || hex.size() == 64, "LOOMWRIGHT_UPDATE_PUBLIC_KEY is 32 bytes in hexadecimal");
    std::string key;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        const int high = hexValue(hex[index]);
        const int low = hexValue(hex[index + 1]);
        // A malformed key is no key: every update is refused.
        if (high < 0 || low < 0) return {};
        // "a7" gives 10 * 16 + 7 = 167.
        key.push_back(static_cast<char>(high * 16 + low));
    }
    return key;
}

}  // namespace loomwright
