// heap-pages-probe [ARGUMENT...]
// Starts as the program does, then says what it found: its arguments, the environment
// variables the heap's start touches, and whether a fresh heap block is set for huge pages.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/HeapPages.h"

namespace {

// The "VmFlags" of the mapping that holds `address`, from /proc/self/smaps.
std::string mappingFlags(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= wanted && wanted < end;
            continue;
        }
        if (inside && line.starts_with("VmFlags:")) return line;
    }
    return {};
}

void printVariable(const char* name) {
    const char* value = std::getenv(name);
    std::cout << name << (value ? "=" + std::string(value) : std::string(" unset")) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    loomwright::HeapPages::startWithHugePages(argv);
    for (int index = 1; index < argc; ++index) std::cout << "argument " << argv[index] << "\n";
    printVariable("GLIBC_TUNABLES");
    printVariable("LOOMWRIGHT_HEAP_RESTART");
    // Big enough for the C library to map it apart, and to cover whole huge pages.
    void* block = std::malloc(16 * 1024 * 1024);
    const std::string flags = mappingFlags(block);
    std::cout << "huge pages " << (flags.find(" hg") != std::string::npos ? "yes" : "no") << "\n";
    std::free(block);
    return 0;
}
