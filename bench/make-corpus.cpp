// make-corpus --entries N --out FOLDER.loomwright [--seed S] [--long-entries L]
// Writes a synthetic project for the benchmarks, or for trying the program on a big site.

#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <vips/vips8>

#include "CorpusGenerator.h"

namespace {

// Printed to standard output for --help, and to standard error after the message of a usage error.
constexpr std::string_view usage =
    "usage: make-corpus --entries N --out FOLDER.loomwright [--seed S] [--long-entries L]\n"
    "  Writes a synthetic project of N posts and pages, with its images in Assets.\n"
    "  The same N and S always give the same files. S defaults to 1.\n"
    "  With L, L of the posts are long essays, the longest about 1 MB of prose.\n";

struct Arguments {
    int entries = 0;
    std::filesystem::path out;
    std::uint64_t seed = 1;
    int longEntries = 0;
    bool wantsHelp = false;
};

// Why the command line cannot be used.
struct UsageError {
    std::string message;
};

// Reads the text as one number, or gives nothing. Parsing must reach the end of the text: "12x"
// stops at the x and is refused, as are an empty text, a leading space or plus sign, and a value
// too large for Number, such as 3000000000 for a 32-bit int.
template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    bool hasEntries = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view option = argv[index];
        if (option == "--help" || option == "-h") {
            arguments.wantsHelp = true;
            return arguments;
        }
        // Every option from here on takes a value, so the name is checked first and the value
        // fetched in one place. A misspelt last option is thus called unknown rather than told it
        // needs a value. A stray word such as "500" ends here too.
        if (option != "--entries" && option != "--out" && option != "--seed" && option != "--long-entries")
            throw UsageError{"unknown option " + std::string(option)};
        if (index + 1 >= argc) throw UsageError{std::string(option) + " needs a value"};
        const std::string_view value = argv[++index];
        if (option == "--out") {
            if (value.empty()) throw UsageError{"--out needs a folder"};
            arguments.out = value;
        } else if (option == "--entries") {
            const auto entries = wholeNumber<int>(value);
            // Zero and negative numbers parse well as int, so the range needs its own test.
            if (!entries || *entries < 1)
                throw UsageError{"--entries needs a whole number of at least 1, not \"" + std::string(value) + "\""};
            arguments.entries = *entries;
            hasEntries = true;
        } else if (option == "--long-entries") {
            const auto longEntries = wholeNumber<int>(value);
            if (!longEntries || *longEntries < 0)
                throw UsageError{"--long-entries needs a whole number of 0 or more, not \"" + std::string(value) + "\""};
            arguments.longEntries = *longEntries;
        } else {
            // Only --seed is left, given the check of names above. The type is unsigned, so "-1"
            // already fails in wholeNumber and no range test is needed.
            const auto seed = wholeNumber<std::uint64_t>(value);
            if (!seed) throw UsageError{"--seed needs a whole number of 0 or more, not \"" + std::string(value) + "\""};
            arguments.seed = *seed;
        }
    }
    // Required options are checked after the loop, since they may come in any order.
    if (!hasEntries) throw UsageError{"--entries is missing"};
    if (arguments.out.empty()) throw UsageError{"--out is missing"};
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    try {
        arguments = parseArguments(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "make-corpus: " << error.message << "\n" << usage;
        return 2;
    }
    if (arguments.wantsHelp) {
        std::cout << usage;
        return 0;
    }
    // Started only once the arguments are known to be good, so --help and usage errors do not
    // depend on libvips.
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "make-corpus: libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    try {
        loomwright::bench::writeCorpusProject(arguments.out, arguments.entries, arguments.seed, arguments.longEntries);
    } catch (const std::exception& error) {
        std::cerr << "make-corpus: " << error.what() << "\n";
        // From a successful VIPS_INIT on, both ways out of main shut libvips down; a new early
        // return after it needs the same call.
        vips_shutdown();
        return 1;
    }
    vips_shutdown();
    std::cout << "Wrote " << arguments.entries << " entries to " << arguments.out.string() << "\n";
    return 0;
}
