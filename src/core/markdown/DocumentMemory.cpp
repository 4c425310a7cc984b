#include "core/markdown/DocumentMemory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <cmark-gfm.h>

#include "core/support/HeapPages.h"

namespace loomwright {

namespace {

// Each block is preceded by its header and keeps the alignment malloc gives.
constexpr std::size_t alignment = alignof(std::max_align_t);
struct BlockHeader {
    std::size_t size = 0;      // what the parser asked for
    std::size_t capacity = 0;  // what the block can hold; 0 for a block of the system allocator
};
constexpr std::size_t header = alignment;
static_assert(sizeof(BlockHeader) <= header);

constexpr std::size_t smallestChunk = 256 * 1024;
// What a thread keeps between documents; the chunks of a larger one go back.
constexpr std::size_t keptBetweenDocuments = 2 * 1024 * 1024;
constexpr std::size_t hugePagesFrom = 4 * 1024 * 1024;
// Blocks above this size come from the system allocator, which gives their memory back as
// they are freed; the size classes below would hold a big block's memory for blocks of its
// size alone.
constexpr std::size_t largestShared = 64 * 1024;

// ---- Size classes ---------------------------------------------------------------------------
// Blocks are cut to the size of their class: multiples of 16 bytes up to 128, then four
// classes to each doubling. A freed block waits in the list of its class for the next
// block of that class, so a pattern of blocks freed and taken again of sizes growing without
// end holds at most a few times the biggest one.
constexpr std::size_t smallestBlock = 16;
constexpr std::size_t stepsUpTo128 = 8;
constexpr std::size_t classesPerDoubling = 4;
constexpr std::size_t classCount =
    stepsUpTo128 + classesPerDoubling * (std::bit_width(largestShared) - std::bit_width(std::size_t{128}));

constexpr std::size_t classSize(std::size_t index) {
    if (index < stepsUpTo128) return smallestBlock * (index + 1);
    const std::size_t doubling = std::size_t{128} << ((index - stepsUpTo128) / classesPerDoubling);
    const std::size_t steps = (index - stepsUpTo128) % classesPerDoubling + 1;
    return doubling + steps * (doubling / classesPerDoubling);
}

// The smallest class that holds `size` bytes (1 to largestShared).
constexpr std::size_t classHolding(std::size_t size) {
    if (size <= 128) return (std::max(size, smallestBlock) + smallestBlock - 1) / smallestBlock - 1;
    const std::size_t bit = std::bit_width(size - 1) - 1;  // 2^bit < size <= 2^(bit + 1)
    const std::size_t step = (std::size_t{1} << bit) / classesPerDoubling;
    const std::size_t withinDoubling = (size - (std::size_t{1} << bit) + step - 1) / step;
    return stepsUpTo128 + (bit - 7) * classesPerDoubling + withinDoubling - 1;
}

// The biggest class a block of `capacity` bytes (at least smallestBlock) can stand for.
constexpr std::size_t classWithin(std::size_t capacity) {
    const std::size_t index = classHolding(capacity);
    return classSize(index) > capacity ? index - 1 : index;
}

static_assert(classSize(classCount - 1) == largestShared);
static_assert(classHolding(129) == stepsUpTo128 && classSize(stepsUpTo128) == 160);
static_assert(classHolding(256) == stepsUpTo128 + 3 && classHolding(257) == stepsUpTo128 + 4);
static_assert(classWithin(300) == stepsUpTo128 + 3);

std::size_t rounded(std::size_t size) { return (size + alignment - 1) / alignment * alignment; }

BlockHeader& headerOf(void* block) {
    return *reinterpret_cast<BlockHeader*>(static_cast<std::byte*>(block) - header);
}
const BlockHeader& headerOf(const void* block) {
    return *reinterpret_cast<const BlockHeader*>(static_cast<const std::byte*>(block) - header);
}

// The list of free blocks of a class runs through the blocks themselves.
void*& nextFree(void* block) { return *static_cast<void**>(block); }

[[noreturn]] void outOfMemory() { std::abort(); }

// ---- A thread's memory ----------------------------------------------------------------------

class ThreadMemory {
public:
    static ThreadMemory& own() {
        thread_local ThreadMemory memory;
        return memory;
    }

    // A block of `size` bytes, its contents unset.
    void* take(std::size_t size) {
        if (size > std::numeric_limits<std::size_t>::max() / 2) outOfMemory();
        if (size > largestShared) return takeFromSystem(size);
        const std::size_t index = classHolding(size);
        if (void* block = free_[index]) {
            free_[index] = nextFree(block);
            headerOf(block).size = size;
            return block;
        }
        return carve(classSize(index), size);
    }

    void* resize(void* block, std::size_t size) {
        if (block == nullptr) return take(size);
        if (size > std::numeric_limits<std::size_t>::max() / 2) outOfMemory();
        BlockHeader& blockHeader = headerOf(block);
        if (blockHeader.capacity == 0) return resizeFromSystem(block, size);
        if (size <= blockHeader.capacity) {
            blockHeader.size = size;
            return block;
        }
        if (size <= largestShared && growInPlace(block, size)) return block;
        void* moved = take(size);
        std::memcpy(moved, block, blockHeader.size);
        give(block);
        return moved;
    }

    void give(void* block) {
        if (block == nullptr) return;
        const BlockHeader& blockHeader = headerOf(block);
        if (blockHeader.capacity == 0) {
            system_ -= header + blockHeader.size;
            std::free(static_cast<std::byte*>(block) - header);
            return;
        }
        // The last block of the chunk goes back in place, so that the next one may grow there.
        if (isLastInChunk(block)) {
            chunks_[current_].used -= header + blockHeader.capacity;
            carved_ -= header + blockHeader.capacity;
            return;
        }
        const std::size_t index = classWithin(blockHeader.capacity);
        nextFree(block) = free_[index];
        free_[index] = block;
    }

    // Takes the memory back whole once no document is left on the thread.
    void reset() {
        std::size_t kept = 0;
        std::size_t count = 0;
        for (; count < chunks_.size() && kept + chunks_[count].size <= keptBetweenDocuments; ++count) {
            kept += chunks_[count].size;
            chunks_[count].used = 0;
        }
        chunks_.resize(count);
        current_ = 0;
        free_.fill(nullptr);
        carved_ = 0;
    }

    int users = 0;
    std::size_t peakHeld = 0;

private:
    struct FreeDeleter {
        void operator()(std::byte* bytes) const noexcept { std::free(bytes); }
    };
    struct Chunk {
        std::unique_ptr<std::byte, FreeDeleter> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
    };

    void noteHeld() { peakHeld = std::max(peakHeld, carved_ + system_); }

    void* carve(std::size_t capacity, std::size_t size) {
        const std::size_t needed = header + capacity;
        while (current_ < chunks_.size() && chunks_[current_].size - chunks_[current_].used < needed) ++current_;
        if (current_ == chunks_.size()) {
            const std::size_t last = chunks_.empty() ? 0 : chunks_.back().size;
            const std::size_t chunkSize = std::max({smallestChunk, last * 2, needed});
            auto* bytes = static_cast<std::byte*>(std::malloc(chunkSize));
            if (bytes == nullptr) outOfMemory();
            // A long document fills its big chunks whole: one fault for each 2 MiB of them.
            if (chunkSize >= hugePagesFrom) HeapPages::preferHugePages(bytes, chunkSize);
            chunks_.push_back({.bytes = std::unique_ptr<std::byte, FreeDeleter>(bytes), .size = chunkSize});
        }
        Chunk& chunk = chunks_[current_];
        std::byte* block = chunk.bytes.get() + chunk.used + header;
        chunk.used += needed;
        carved_ += needed;
        headerOf(block) = {.size = size, .capacity = capacity};
        noteHeld();
        return block;
    }

    void* takeFromSystem(std::size_t size) {
        auto* bytes = static_cast<std::byte*>(std::malloc(header + size));
        if (bytes == nullptr) outOfMemory();
        void* block = bytes + header;
        headerOf(block) = {.size = size, .capacity = 0};
        system_ += header + size;
        noteHeld();
        return block;
    }

    void* resizeFromSystem(void* block, std::size_t size) {
        const std::size_t oldSize = headerOf(block).size;
        auto* bytes = static_cast<std::byte*>(std::realloc(static_cast<std::byte*>(block) - header, header + size));
        if (bytes == nullptr) outOfMemory();
        void* moved = bytes + header;
        headerOf(moved).size = size;
        system_ = system_ - oldSize + size;
        noteHeld();
        return moved;
    }

    bool isLastInChunk(const void* block) const {
        if (current_ >= chunks_.size()) return false;
        const Chunk& chunk = chunks_[current_];
        const auto* bytes = static_cast<const std::byte*>(block);
        if (bytes < chunk.bytes.get() || bytes >= chunk.bytes.get() + chunk.used) return false;
        return bytes + headerOf(block).capacity == chunk.bytes.get() + chunk.used;
    }

    // Grows the last block of the chunk where it lies, when the chunk has room.
    bool growInPlace(void* block, std::size_t size) {
        if (!isLastInChunk(block)) return false;
        Chunk& chunk = chunks_[current_];
        BlockHeader& blockHeader = headerOf(block);
        const std::size_t capacity = rounded(size);
        if (chunk.size - chunk.used < capacity - blockHeader.capacity) return false;
        chunk.used += capacity - blockHeader.capacity;
        carved_ += capacity - blockHeader.capacity;
        blockHeader = {.size = size, .capacity = capacity};
        noteHeld();
        return true;
    }

    std::vector<Chunk> chunks_;
    std::size_t current_ = 0;
    std::array<void*, classCount> free_{};
    std::size_t carved_ = 0;  // bytes cut from the chunks since the last reset, headers included
    std::size_t system_ = 0;  // bytes of the system allocator's blocks in use, headers included
};

void* zeroed(std::size_t count, std::size_t size) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) outOfMemory();
    void* block = ThreadMemory::own().take(count * size);
    std::memset(block, 0, count * size);
    return block;
}

void* resized(void* block, std::size_t size) { return ThreadMemory::own().resize(block, size); }

void released(void* block) { ThreadMemory::own().give(block); }

}  // namespace

DocumentMemory::Use::Use() { ++ThreadMemory::own().users; }

DocumentMemory::Use::Use(Use&& other) noexcept : held_(std::exchange(other.held_, false)) {}

DocumentMemory::Use::~Use() {
    if (!held_) return;
    ThreadMemory& memory = ThreadMemory::own();
    if (--memory.users == 0) memory.reset();
}

cmark_mem* DocumentMemory::allocator() {
    static cmark_mem functions{.calloc = &zeroed, .realloc = &resized, .free = &released};
    return &functions;
}

std::size_t DocumentMemory::peakBytesHeld() { return ThreadMemory::own().peakHeld; }

}  // namespace loomwright
