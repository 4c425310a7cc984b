#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace loomwright {

// One case of an enumeration with the text it is stored as.
template <typename E>
struct EnumCase {
    E value;
    std::string_view raw;
};

// Specialised once per enumeration, next to it:
//   template <> struct EnumTable<SiteTheme> {
//       static constexpr std::array cases{EnumCase<SiteTheme>{SiteTheme::alto, "alto"}, ...};
//   };
// The table lists the cases in declaration order; that order is `allCases`.
template <typename E>
struct EnumTable;

template <typename E>
concept RawRepresentable = requires { EnumTable<E>::cases; };

template <RawRepresentable E>
constexpr std::string_view rawValue(E value) {
    for (const auto& entry : EnumTable<E>::cases)
        if (entry.value == value) return entry.raw;
    return {};
}

// The case whose raw value is exactly `text` (case-sensitive), or none.
template <RawRepresentable E>
constexpr std::optional<E> fromRaw(std::string_view text) {
    for (const auto& entry : EnumTable<E>::cases)
        if (entry.raw == text) return entry.value;
    return std::nullopt;
}

template <RawRepresentable E>
constexpr auto allCases() {
    constexpr auto& table = EnumTable<E>::cases;
    std::array<E, table.size()> values{};
    for (std::size_t index = 0; index < table.size(); ++index) values[index] = table[index].value;
    return values;
}

// A case's position in declaration order (0 for a value not in the table), and the case at a
// position: what a picker listing `allCases` shows and chooses.
template <RawRepresentable E>
constexpr int caseIndex(E value) {
    const auto& cases = EnumTable<E>::cases;
    for (std::size_t index = 0; index < cases.size(); ++index)
        if (cases[index].value == value) return int(index);
    return 0;
}

template <RawRepresentable E>
constexpr E caseAt(int index) {
    return EnumTable<E>::cases[std::size_t(index)].value;
}

}  // namespace loomwright
