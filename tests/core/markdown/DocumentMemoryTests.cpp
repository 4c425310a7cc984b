#include "core/markdown/DocumentMemory.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include "core/markdown/MarkdownRenderer.h"

namespace loomwright {
namespace {

// The most bytes the document memory held while `work` ran, on a thread of its own so that
// no earlier document counts.
std::size_t peakBytesHeldBy(const std::function<void()>& work) {
    std::size_t peak = 0;
    std::thread thread([&] {
        work();
        peak = DocumentMemory::peakBytesHeld();
    });
    thread.join();
    return peak;
}

std::string alternatingTableRows(int lines) {
    std::string markdown = "a|b|c\n";
    for (int line = 0; line < lines; ++line) markdown += line % 2 == 0 ? "|-|-|\n" : "|-|-|-|\n";
    return markdown;
}

// Blocks of growing size, each freed while a small block taken after it is still held, so
// that it never goes back as the last block of its chunk.
void growingBlocksFreedBehindOthers(int count) {
    const DocumentMemory::Use use;
    cmark_mem* memory = DocumentMemory::allocator();
    std::vector<void*> small;
    for (int index = 1; index <= count; ++index) {
        void* block = memory->calloc(1, static_cast<std::size_t>(index) * 16);
        small.push_back(memory->calloc(1, 8));
        memory->free(block);
    }
    for (void* block : small) memory->free(block);
}

// Memory for a document grows with the document, whatever the parser frees and takes again:
// four times the input may take about four times the memory, not sixteen.
TEST(DocumentMemoryTest, HoldsMemoryLinearInWhatItIsGiven) {
    const struct {
        std::string_view pattern;
        std::function<void(int)> run;
        int count;
    } rows[] = {
        {"alternating table rows", [](int lines) { MarkdownRenderer::html(alternatingTableRows(lines)); }, 150},
        {"growing blocks freed behind others", growingBlocksFreedBehindOthers, 1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        const std::size_t once = peakBytesHeldBy([&] { row.run(row.count); });
        const std::size_t fourTimes = peakBytesHeldBy([&] { row.run(4 * row.count); });
        EXPECT_GT(once, 0U);
        EXPECT_LT(fourTimes, 6 * once) << once << " bytes, then " << fourTimes;
    }
}

// A block keeps its bytes whichever way it moves: grown in place, moved behind other
// blocks, into and out of the system allocator's blocks, shrunk.
TEST(DocumentMemoryTest, KeepsABlocksBytesWhenItsSizeChanges) {
    const std::vector<std::size_t> sizes[] = {
        {24, 200, 4000, 60'000},
        {100, 70'000, 300'000, 50, 90'000},
        {65'536, 65'537, 65'536, 16},
        {0, 1, 0, 130'000, 0},
    };
    for (const auto& steps : sizes) {
        SCOPED_TRACE(steps.size());
        std::thread thread([&] {
            const DocumentMemory::Use use;
            cmark_mem* memory = DocumentMemory::allocator();
            std::vector<void*> others;
            unsigned char* block = nullptr;
            std::size_t filled = 0;
            for (const std::size_t size : steps) {
                block = static_cast<unsigned char*>(memory->realloc(block, size));
                for (std::size_t index = 0; index < std::min(filled, size); ++index)
                    ASSERT_EQ(block[index], static_cast<unsigned char>(index * 7)) << "at " << index;
                for (std::size_t index = 0; index < size; ++index) block[index] = static_cast<unsigned char>(index * 7);
                filled = size;
                // A block taken after it and one freed before it, so that it rarely lies last;
                // the freed one, written over, comes back zeroed.
                others.push_back(memory->calloc(1, 48));
                auto* zeroed = static_cast<unsigned char*>(memory->calloc(3, 40));
                ASSERT_EQ(std::count(zeroed, zeroed + 120, 0), 120);
                std::fill(zeroed, zeroed + 120, 0xFF);
                memory->free(zeroed);
            }
            memory->free(block);
            for (void* other : others) memory->free(other);
        });
        thread.join();
    }
}

}  // namespace
}  // namespace loomwright
