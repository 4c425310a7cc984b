#include "support/HeapPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace loomwright {

namespace {

constexpr std::string_view hugePagesTunable = "glibc.malloc.hugetlb";

// Set only in the restarted process, for as long as it takes to put the environment back:
// "-" when the tunables were unset, otherwise "=" and their value.
constexpr const char* restartVariable = "LOOMWRIGHT_HEAP_RESTART";

// With "always" the heap gets huge pages without asking, and with "never" not at all: only
// where they are given on request ("madvise") does the restart gain anything.
bool systemGivesHugePagesOnRequest() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(setting, modes) && modes.find("[madvise]") != std::string::npos;
}

void restoreTunables(std::string_view saved) {
    const std::string name(HeapPages::tunablesVariable);
    if (saved.starts_with('='))
        ::setenv(name.c_str(), std::string(saved.substr(1)).c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}  // namespace

std::optional<std::string> HeapPages::tunablesWithHugePages(std::optional<std::string_view> current) {
    const std::string setting = std::string(hugePagesTunable) + "=1";
    if (!current || current->empty()) return setting;
    // Tunables are "name=value" pairs joined by colons.
    std::string_view rest = *current;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view pair = rest.substr(0, colon);
        if (pair.substr(0, pair.find('=')) == hugePagesTunable) return std::nullopt;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return std::string(*current) + ":" + setting;
}

void HeapPages::preferHugePages(void* data, std::size_t size) {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) / hugePage * hugePage;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / hugePage * hugePage;
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void HeapPages::startWithHugePages(char** argv) {
    if (const char* saved = std::getenv(restartVariable)) {
        restoreTunables(saved);
        ::unsetenv(restartVariable);
        return;
    }
    const std::string name(tunablesVariable);
    const char* current = std::getenv(name.c_str());
    const std::optional<std::string> tunables =
        tunablesWithHugePages(current ? std::optional<std::string_view>(current) : std::nullopt);
    if (!tunables || !systemGivesHugePagesOnRequest()) return;

    const std::string saved = current ? "=" + std::string(current) : "-";
    ::setenv(restartVariable, saved.c_str(), 1);
    ::setenv(name.c_str(), tunables->c_str(), 1);
    ::execv("/proc/self/exe", argv);
    // Still here: the program goes on as it was started, with the environment it was given.
    restoreTunables(saved);
    ::unsetenv(restartVariable);
}

}  // namespace loomwright
