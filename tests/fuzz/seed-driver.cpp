// What libFuzzer's main does with a seed corpus, for a fuzz target built by the ordinary
// compiler: feeds the target the empty input and then each file of the folders and files
// named, in the order of their paths. A target that fails on one ends the process as it
// would end the fuzzer's (an abort, an escaping exception, a sanitizer's report).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputFiles(const std::filesystem::path& named) {
    if (!std::filesystem::is_directory(named)) return {named};
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(named))
        if (item.is_regular_file()) files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// In a buffer of exactly its size, as the fuzzer hands it over, so that a read past the end
// is one for a sanitizer too.
void feed(const std::string& bytes) {
    const auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::filesystem::path> files;
    for (int index = 1; index < argc; ++index) {
        if (!std::filesystem::exists(argv[index])) {
            std::fprintf(stderr, "no seeds at %s\n", argv[index]);
            return 2;
        }
        const auto named = inputFiles(argv[index]);
        files.insert(files.end(), named.begin(), named.end());
    }
    feed({});
    for (const auto& file : files) {
        // Said before it runs: the last line before a failure names the seed.
        std::fprintf(stderr, "%s\n", file.c_str());
        feed(contents(file));
    }
    std::fprintf(stderr, "%zu seeds and the empty input passed\n", files.size());
    return 0;
}
