#pragma once

#include <cstddef>
#include <cstdint>

#include "core/support/UUID.h"

namespace loomwright::bench {

// SplitMix64: the corpus must come out byte for byte the same on every machine and
// library version, which the standard distributions do not promise.
class CorpusRandom {
public:
    explicit CorpusRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t value = state_;
        value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
        value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
        return value ^ (value >> 31);
    }

    // A number in [0, bound); 0 when `bound` is 0.
    std::uint64_t below(std::uint64_t bound) {
        return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * bound) >> 64);
    }

    // A number in [low, high].
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low) + 1));
    }

    // True in `times` of `outOf` draws on average.
    bool chance(std::uint64_t times, std::uint64_t outOf) { return below(outOf) < times; }

    // A number in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // One element of a non-empty array, vector or span.
    template <typename Values>
    const auto& pick(const Values& values) {
        return values[static_cast<std::size_t>(below(values.size()))];
    }

    // A version 4 identifier drawn from this sequence instead of the system's source.
    UUID uuid() {
        UUID identifier;
        for (std::size_t index = 0; index < identifier.bytes.size(); index += 8) {
            const std::uint64_t bits = next();
            for (std::size_t offset = 0; offset < 8; ++offset)
                identifier.bytes[index + offset] = static_cast<std::uint8_t>(bits >> (offset * 8));
        }
        identifier.bytes[6] = static_cast<std::uint8_t>((identifier.bytes[6] & 0x0F) | 0x40);
        identifier.bytes[8] = static_cast<std::uint8_t>((identifier.bytes[8] & 0x3F) | 0x80);
        return identifier;
    }

private:
    std::uint64_t state_;
};

}  // namespace loomwright::bench
