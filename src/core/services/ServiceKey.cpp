/*
 * Rejects keys holding control bytes; the unsigned comparison lets UTF-8 bytes from 0x80 up
 * through.
 */
#include "core/services/ServiceKey.h"

#include <algorithm>

bool loomwright::ServiceKey::isUsable(std::string_view key) {
    return std::none_of(key.begin(), key.end(), [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte < 0x20 || byte == 0x7F;
    });
}
