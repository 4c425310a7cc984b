#include "core/markdown/MarkdownWorker.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/ProcessConditions.h"
#include "support/TestSupport.h"
#include "support/WorkerTestTasks.h"

namespace loomwright {
namespace {

using namespace testing;

const std::filesystem::path program = LOOMWRIGHT_WORKER_TEST_PROGRAM;

constexpr MarkdownWorker::Limits limits{0.5, 64u << 20};

MarkdownWorker::Result run(WorkerTestTask task, std::string_view input = {}) {
    return MarkdownWorker::run(program, task, input, limits);
}

std::vector<std::string> answered(const MarkdownWorker::Result& result) {
    const auto* pieces = std::get_if<std::vector<std::string>>(&result);
    return pieces ? *pieces : std::vector<std::string>{"no answer"};
}

bool passedLimit(const MarkdownWorker::Result& result) {
    return std::holds_alternative<MarkdownWorker::PassedLimit>(result);
}

// A stand-in under the worker's name in a folder of its own: a shell script that notes each
// start of it in the folder's "starts", then runs `command`.
class StandIn {
public:
    explicit StandIn(const std::string& command) {
        writeFile(program(), "#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/starts\"\n" + command + "\n");
        std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
    }

    std::filesystem::path program() const { return folder_ / "worker"; }

    std::size_t starts() const {
        const std::filesystem::path starts = folder_ / "starts";
        if (!std::filesystem::exists(starts)) return 0;
        const std::string lines = readFile(starts);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    }

    MarkdownWorker::Result run(std::string_view input) const {
        return MarkdownWorker::run(program(), echo, input, limits);
    }

private:
    TemporaryFolder folder_;
};

// Work that passes the limit on processor time or memory, or ends its process, is ended as
// having passed its limits, and this process goes on; the next request has a process again.
// With core dumps on, none of those ends leaves a core file behind.
TEST(MarkdownWorkerTest, EndsWorkPastItsLimitsAndServesTheNext) {
    EXPECT_EQ(answered(run(echo, "abc")), (std::vector<std::string>{"abc", "cba"}));
    const std::string firstProcess = answered(run(processID)).at(0);
    EXPECT_NE(firstProcess, std::to_string(::getpid()));
    EXPECT_EQ(answered(run(processID)).at(0), firstProcess);

    const int status = inChildProcess([] {
        TemporaryFolder folder;
        if (!turnCoreDumpsOn() || ::chdir(folder.path().c_str()) != 0) return 10;
        for (const WorkerTestTask task : {spin, grow, crash}) {
            if (!passedLimit(run(task))) return 20 + int(task);
            const std::string big(3'000'000, 'b');
            if (answered(run(echo, big)).at(0) != big) return 30 + int(task);
        }
        return namesIn(folder.path()).empty() ? 0 : 40;
    });
    EXPECT_EQ(status, 0) << "10: no core dumps here; 2x: not ended; 3x: no answer after; 40: a core file was left";
    EXPECT_TRUE(passedLimit(run(crash)));
    EXPECT_NE(answered(run(processID)).at(0), firstProcess);
}

// A process that keeps the processor busy past its request's limit is ended by this process
// a little past that limit, whatever limits it keeps itself, and the next request has a
// process of its own.
TEST(MarkdownWorkerTest, EndsAProcessPastItsProcessorTimeWhateverLimitsItKeeps) {
    const int status = inChildProcess([] {
        // Ends the child should the process be waited for without end.
        ::alarm(40);
        const auto start = std::chrono::steady_clock::now();
        if (!passedLimit(run(spinPastLimits))) return 10;
        // Well before the request's time is up, which a process standing still would take.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(15)) return 20;
        if (answered(run(echo, "after")) != std::vector<std::string>{"after", "retfa"}) return 30;
        return 0;
    });
    EXPECT_EQ(status, 0) << "10: not ended; 20: not ended for its processor time; 30: no answer after; "
                            "142: waited for without end";
}

// Each thread has a process of its own, which ends with the thread.
TEST(MarkdownWorkerTest, GivesEachThreadItsOwnProcess) {
    const std::string mine = answered(run(processID)).at(0);
    std::string theirs;
    std::thread([&theirs] { theirs = answered(run(processID)).at(0); }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_NE(theirs, "no answer");
    // The thread's process has ended and been waited for: nothing of it is left.
    EXPECT_NE(::kill(std::stoi(theirs), 0), 0);
}

// A process ended while it had nothing to do is no request's doing: the next request is
// served by a new one.
TEST(MarkdownWorkerTest, ReplacesAProcessThatEndedWhileIdle) {
    const std::string first = answered(run(processID)).at(0);
    ASSERT_NE(first, "no answer");
    killAndWaitUntilEnded(std::stoi(first));
    EXPECT_EQ(answered(run(echo, "after")), (std::vector<std::string>{"after", "retfa"}));
    EXPECT_NE(answered(run(processID)).at(0), first);
}

// An answer of other pieces than the task's is the process's fault, as a limit passed: it is
// ended, and the next request has a process of its own.
TEST(MarkdownWorkerTest, EndsAProcessThatAnswersOtherPiecesThanAsked) {
    const std::string first = answered(run(processID)).at(0);
    ASSERT_NE(first, "no answer");
    EXPECT_TRUE(passedLimit(MarkdownWorker::run(program, echo, "abc", limits, 1)));
    EXPECT_EQ(answered(MarkdownWorker::run(program, echo, "abc", limits, 2)), (std::vector<std::string>{"abc", "cba"}));
    EXPECT_NE(answered(run(processID)).at(0), first);
}

// A program that exits by itself at once, closes its channel and goes on, or answers in
// another protocol when greeted cannot serve at all: it is unavailable, and no thread starts
// it again.
TEST(MarkdownWorkerTest, StartsAProgramThatCannotServeOnlyOnce) {
    const struct {
        std::string_view name;
        std::string command;
    } rows[] = {
        {"a program that ends at once", "exec /bin/true"},
        {"a worker that cannot load its libraries", "echo 'error while loading shared libraries' >&2; exit 127"},
        {"a program that closes its channel and goes on", "exec 3>&-; exec sleep 60"},
        {"a worker of an earlier protocol", "exec '" + program.string() + "' earlier-protocol \"$@\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StandIn standIn(row.command);
        EXPECT_TRUE(std::holds_alternative<MarkdownWorker::Unavailable>(standIn.run("abc")));
        EXPECT_TRUE(std::holds_alternative<MarkdownWorker::Unavailable>(standIn.run("def")));
        std::thread([&standIn] {
            EXPECT_TRUE(std::holds_alternative<MarkdownWorker::Unavailable>(standIn.run("ghi")));
        }).join();
        EXPECT_EQ(standIn.starts(), 1u);
    }
}

// A process stopped upon reading its request, as a person or a debugger would stop it, is
// replaced at once, and the request is answered by the new one.
TEST(MarkdownWorkerTest, ReplacesAProcessStoppedDuringItsRequest) {
    const StandIn standIn("if mkdir \"$(dirname \"$0\")/stopped\" 2>/dev/null; then exec '" + program.string() +
                          "' stop-on-request \"$@\"; fi; exec '" + program.string() + "' \"$@\"");
    EXPECT_EQ(answered(standIn.run("abc")), (std::vector<std::string>{"abc", "cba"}));
    EXPECT_EQ(standIn.starts(), 2u);
}

// How often a stand-in's process is killed when greeted: at its first start, or at each.
enum class Killed { once, always };

std::string killedWhenGreeted(Killed killed) {
    const std::string test = "'" + program.string() + "'";
    if (killed == Killed::always) return "exec " + test + " killed-when-greeted \"$@\"";
    return "if mkdir \"$(dirname \"$0\")/killed\" 2>/dev/null; then exec " + test +
           " killed-when-greeted \"$@\"; fi; exec " + test + " \"$@\"";
}

// A process killed while greeted, by the system's out-of-memory killer or a person, is no
// fault of its program: it is replaced at once, the request is answered by the new one, and
// the program serves later requests on every thread.
TEST(MarkdownWorkerTest, ReplacesAProcessKilledWhileGreeted) {
    const StandIn standIn(killedWhenGreeted(Killed::once));
    EXPECT_EQ(answered(standIn.run("abc")), (std::vector<std::string>{"abc", "cba"}));
    EXPECT_EQ(standIn.starts(), 2u);
    EXPECT_EQ(answered(standIn.run("def")), (std::vector<std::string>{"def", "fed"}));
    std::thread([&standIn] {
        EXPECT_EQ(answered(standIn.run("ghi")), (std::vector<std::string>{"ghi", "ihg"}));
    }).join();
    EXPECT_EQ(standIn.starts(), 3u);
}

// A program whose every process is killed while greeted is replaced once for each request,
// then unavailable for that request only: never waited for without end, never counted as
// missing.
TEST(MarkdownWorkerTest, ReplacesAProcessKilledAtEveryGreetingOnceARequest) {
    const StandIn standIn(killedWhenGreeted(Killed::always));
    for (std::size_t request = 1; request <= 2; ++request) {
        EXPECT_TRUE(std::holds_alternative<MarkdownWorker::Unavailable>(standIn.run("abc")));
        EXPECT_EQ(standIn.starts(), 2 * request);
    }
}

// Under a hard limit on data, which only the administrator could raise, the process's limit
// is set within it and holds: work past it is ended, work within it is served.
TEST(MarkdownWorkerTest, KeepsItsLimitUnderAHardLimitOnData) {
    const int status = inChildProcess([] {
        if (!limitDataHard(rlim_t{8} << 30)) return 10;
        if (!passedLimit(run(allocate, std::to_string(256u << 20)))) return 20;
        if (answered(run(allocate, std::to_string(16u << 20))) != std::vector<std::string>{"done"}) return 30;
        return 0;
    });
    EXPECT_EQ(status, 0) << "10: the hard limit could not be set; 20: work past the limit was served; 30: work within "
                            "it was not";
}

}  // namespace
}  // namespace loomwright
