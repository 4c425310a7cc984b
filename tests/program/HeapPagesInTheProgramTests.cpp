#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/support/HeapPages.h"

namespace loomwright {
namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

// Whether the mapping that holds `block` asks for huge pages, from /proc/self/smaps.
bool blockAsksForHugePages(const void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') inside = start <= address && address < end;
        else if (inside && line.starts_with("VmFlags:")) return line.find(" hg") != std::string::npos;
    }
    return false;
}

// A thread of shared-out work fills its heap with small blocks and frees them all. With the
// program's allocator they stay at the top of the thread's heap, resident, for the next
// work; once the program rests they go back to the system, and the next work on a thread's
// heap asks for huge pages again.
TEST(HeapPagesInTheProgram, TheFreedTopOfAThreadsHeapGoesBackAtRest) {
    constexpr std::size_t filled = std::size_t{48} << 20;
    std::thread([&] {
        HeapPages::preferHugePagesForThreadHeap();
        std::vector<std::unique_ptr<char[]>> blocks;
        blocks.reserve(filled / 400);
        for (std::size_t total = 0; total < filled; total += 400) blocks.push_back(std::make_unique<char[]>(400));
    }).join();
    const long withFreedHeap = residentKiB();

    HeapPages::giveBackFreeHeap();
    EXPECT_LT(residentKiB(), withFreedHeap - 32 * 1024) << "the freed top of the thread's heap stayed resident";

    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) return;
    bool asks = false;
    std::thread([&] {
        HeapPages::preferHugePagesForThreadHeap();
        std::vector<char> block(1000);
        asks = blockAsksForHugePages(block.data());
    }).join();
    EXPECT_TRUE(asks) << "work on a thread's heap after a rest no longer asks for huge pages";
}

}  // namespace
}  // namespace loomwright
