#pragma once

// What the crash-safety programs share: their command line, their failures and the
// scratch folder they run in.

#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace loomwright::crash {

struct Arguments {
    int kills = 10;
    int entries = 1000;
    std::uint64_t seed = std::random_device{}();
};

// A check that failed.
struct Failure {
    std::string message;
};

// A command line that cannot be used.
struct UsageError {
    std::string message;
};

template <typename Number>
Number parseNumber(std::string_view option, std::string_view text, Number minimum) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < minimum)
        throw UsageError{std::string(option) + " needs a whole number of at least " + std::to_string(minimum)};
    return value;
}

// [--kills N] [--entries N] [--seed N]
inline Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int index = 1; index < argc; ++index) {
        const std::string_view option = argv[index];
        if (index + 1 >= argc) throw UsageError{"unknown option or missing value: " + std::string(option)};
        const std::string_view value = argv[++index];
        if (option == "--kills") {
            arguments.kills = parseNumber(option, value, 1);
        } else if (option == "--entries") {
            arguments.entries = parseNumber(option, value, 1);
        } else if (option == "--seed") {
            arguments.seed = parseNumber<std::uint64_t>(option, value, 0);
        } else {
            throw UsageError{"unknown option " + std::string(option)};
        }
    }
    return arguments;
}

// Runs `run` with the parsed command line; prints what failed, named after the program.
// Returns the exit status: 0 when every check held.
template <typename Run>
int runProgram(std::string_view name, int argc, char** argv, Run run) {
    try {
        run(parseArguments(argc, argv));
        std::cout << name << ": passed\n";
        return 0;
    } catch (const UsageError& failure) {
        std::cerr << name << ": " << failure.message << "\nusage: " << name
                  << " [--kills N] [--entries N] [--seed N]\n";
    } catch (const Failure& failure) {
        std::cerr << name << ": " << failure.message << "\n";
    } catch (const std::exception& failure) {
        std::cerr << name << ": " << failure.what() << "\n";
    }
    return 1;
}

}  // namespace loomwright::crash
