#pragma once

#include <charconv>
#include <string_view>

namespace loomwright::bench {

// "--entries=N" picks the corpus size (10,000 unless given); every such argument is taken
// out before the benchmark library sees the arguments, which it would refuse.
inline int entriesFromArguments(int& argc, char** argv) {
    int entries = 10'000;
    int kept = 0;
    for (int index = 0; index < argc; ++index) {
        const std::string_view argument = argv[index];
        constexpr std::string_view option = "--entries=";
        if (!argument.starts_with(option)) {
            argv[kept++] = argv[index];
            continue;
        }
        const std::string_view value = argument.substr(option.size());
        std::from_chars(value.data(), value.data() + value.size(), entries);
    }
    argc = kept;
    return entries;
}

}  // namespace loomwright::bench
