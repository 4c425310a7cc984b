#include "core/support/HeapPages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace loomwright {
namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool asksForHugePages = false;
};

// This process's mappings that overlap [from, to), from /proc/self/smaps.
std::vector<Mapping> mappingsOverlapping(std::uintptr_t from, std::uintptr_t to) {
    std::vector<Mapping> mappings;
    std::ifstream smaps("/proc/self/smaps");
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            mappings.push_back({start, end});
        } else if (line.starts_with("VmFlags:") && !mappings.empty()) {
            mappings.back().asksForHugePages = line.find(" hg") != std::string::npos;
        }
    }
    std::erase_if(mappings, [&](const Mapping& mapping) { return mapping.end <= from || mapping.start >= to; });
    return mappings;
}

TEST(HeapPagesTests, AsksForHugePagesForExactlyTheWholeStretchesOfTheBlock) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this system has no transparent huge pages";
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const struct {
        std::uintptr_t offset;  // of the block from a huge page's start
        std::uintptr_t size;
        std::uintptr_t firstWhole;  // the whole stretches it covers, from the huge page's start
        std::uintptr_t endOfWhole;
    } rows[] = {
        {0, 4 * hugePage, 0, 4 * hugePage},
        {4096, 4 * hugePage, hugePage, 4 * hugePage},
        {4096, 3 * hugePage + 8192, hugePage, 3 * hugePage},
        {4096, hugePage, 0, 0},  // no whole stretch: nothing asked
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.offset) + " + " + std::to_string(row.size));
        // A mapping of our own, on a huge page's start, so the block's place is known.
        const std::size_t span = 8 * hugePage;
        void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        const auto base = (reinterpret_cast<std::uintptr_t>(mapped) + hugePage - 1) / hugePage * hugePage;
        HeapPages::preferHugePages(reinterpret_cast<void*>(base + row.offset), row.size);

        for (const Mapping& mapping : mappingsOverlapping(base, base + row.offset + row.size + hugePage)) {
            const bool inside = mapping.start >= base + row.firstWhole && mapping.end <= base + row.endOfWhole;
            EXPECT_EQ(mapping.asksForHugePages, inside) << std::hex << mapping.start << "-" << mapping.end;
        }
        if (row.endOfWhole > row.firstWhole) {
            const std::vector<Mapping> asked = mappingsOverlapping(base + row.firstWhole, base + row.endOfWhole);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_TRUE(asked.front().asksForHugePages);
        }
        ::munmap(mapped, span);
    }
}

bool blockAsksForHugePages(const void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::vector<Mapping> mappings = mappingsOverlapping(address, address + 1);
    return mappings.size() == 1 && mappings.front().asksForHugePages;
}

// A worker thread's small blocks come from a heap of its own, which then asks for huge
// pages; the main thread's heap is left as it is.
TEST(HeapPagesTests, AThreadsHeapAsksForHugePages) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this system has no transparent huge pages";
    bool threadHeapAsks = false;
    std::thread worker([&] {
        HeapPages::preferHugePagesForThreadHeap();
        std::vector<char> block(1000);
        threadHeapAsks = blockAsksForHugePages(block.data());
    });
    worker.join();
    EXPECT_TRUE(threadHeapAsks);

    HeapPages::preferHugePagesForThreadHeap();
    std::vector<char> mainBlock(1000);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(mainBlock.data()), reinterpret_cast<std::uintptr_t>(::sbrk(0)));
    EXPECT_FALSE(blockAsksForHugePages(mainBlock.data()));
}

// Faulting a block in ahead leaves every byte as it was, whatever the block's length and
// alignment, including one too small to be faulted in ahead at all.
TEST(HeapPagesTests, FaultingInABlockAheadKeepsItsBytes) {
    for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{40} << 20) + 12345}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> block(size + 1);
        for (std::size_t index = 0; index < block.size(); ++index) block[index] = static_cast<unsigned char>(index * 7 + 3);
        const std::vector<unsigned char> before = block;
        HeapPages::prefault(block.data() + 1, size);
        EXPECT_TRUE(block == before);
    }
}

}  // namespace
}  // namespace loomwright
