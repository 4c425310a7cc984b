#include "core/markdown/MarkdownWorker.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

enum Task : std::uint32_t { echo, spin, grow, crash, processID };

std::vector<std::string> work(std::uint32_t task, std::string_view input) {
    switch (task) {
        case echo: return {std::string(input), std::string(input.rbegin(), input.rend())};
        case spin: {
            for (;;) asm volatile("");
        }
        case grow: {
            std::vector<std::string> blocks;
            for (;;) blocks.emplace_back(std::size_t{1} << 20, 'x');
        }
        case crash: std::abort();
        case processID: return {std::to_string(::getpid())};
    }
    return {};
}

constexpr MarkdownWorker::Limits limits{0.5, 64u << 20};

std::vector<std::string> answered(const MarkdownWorker::Result& result) {
    const auto* pieces = std::get_if<std::vector<std::string>>(&result);
    return pieces ? *pieces : std::vector<std::string>{"no answer"};
}

// Work that passes the limit on processor time or memory, or ends its process, is ended as
// having passed its limits, and this process goes on; the next request has a process again.
TEST(MarkdownWorkerTest, EndsWorkPastItsLimitsAndServesTheNext) {
    EXPECT_EQ(answered(MarkdownWorker::run(work, echo, "abc", limits)), (std::vector<std::string>{"abc", "cba"}));
    const std::string firstProcess = answered(MarkdownWorker::run(work, processID, "", limits)).at(0);
    EXPECT_NE(firstProcess, std::to_string(::getpid()));
    EXPECT_EQ(answered(MarkdownWorker::run(work, processID, "", limits)).at(0), firstProcess);

    for (const Task task : {spin, grow, crash}) {
        SCOPED_TRACE(task);
        EXPECT_TRUE(std::holds_alternative<MarkdownWorker::PassedLimit>(MarkdownWorker::run(work, task, "", limits)));
        const std::string big(3'000'000, 'b');
        EXPECT_EQ(answered(MarkdownWorker::run(work, echo, big, limits)).at(0), big);
    }
    EXPECT_NE(answered(MarkdownWorker::run(work, processID, "", limits)).at(0), firstProcess);
}

// Each thread has a process of its own, which ends with the thread.
TEST(MarkdownWorkerTest, GivesEachThreadItsOwnProcess) {
    const std::string mine = answered(MarkdownWorker::run(work, processID, "", limits)).at(0);
    std::string theirs;
    std::thread([&theirs] { theirs = answered(MarkdownWorker::run(work, processID, "", limits)).at(0); }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_NE(theirs, "no answer");
    // The thread's process has ended and been waited for: nothing of it is left.
    EXPECT_NE(::kill(std::stoi(theirs), 0), 0);
}

}  // namespace
}  // namespace loomwright
