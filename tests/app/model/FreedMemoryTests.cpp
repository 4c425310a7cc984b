#include "app/model/FreedMemory.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/support/VirtualScheduler.h"

namespace loomwright {
namespace {

// The resident kibibytes of this process.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Heap freed in the middle of the allocator's arena, as a whole-site copy leaves it: many
// small blocks, with one kept after them so that none of it is at the arena's top.
std::unique_ptr<char[]> freeManySmallBlocks() {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int index = 0; index < 200'000; ++index) {
        blocks.push_back(std::make_unique<char[]>(480));
        blocks.back()[0] = 1;
        for (int offset = 0; offset < 480; offset += 64) blocks.back()[offset] = char(index);
    }
    auto kept = std::make_unique<char[]>(480);
    blocks.clear();
    return kept;
}

// A person writing pauses now and then, and each pause makes a copy of the site: its freed
// heap stays for the next one while the copies keep coming, and goes back once they stop.
TEST(FreedMemory, isKeptWhileCopiesKeepComingAndGivenBackOnceTheyStop) {
    const auto scheduler = std::make_shared<testing::VirtualScheduler>();
    setFreedMemoryScheduler(scheduler);
    const auto kept = freeManySmallBlocks();
    const long withFreedHeap = residentKiB();
    for (int pause = 0; pause < 3; ++pause) {
        returnFreedMemoryWhenQuiet();
        // The request reaches the main thread on the event loop's next turn.
        QCoreApplication::processEvents();
        scheduler->advance(20);
    }
    EXPECT_EQ(scheduler->pendingCount(), 1u) << "the requests did not join one wait";
    QTest::qWait(200);
    EXPECT_GT(residentKiB(), withFreedHeap - 20 * 1024) << "the freed heap was given back while copies kept coming";
    scheduler->advance(30);
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    // About 90 MiB were freed; the return gives most of it back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return residentKiB() < withFreedHeap - 50 * 1024; }, 120'000))
        << residentKiB() << " KiB resident, " << withFreedHeap << " KiB with the freed heap";
    setFreedMemoryScheduler(nullptr);
}

}  // namespace
}  // namespace loomwright
