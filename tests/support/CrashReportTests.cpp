// A test program that crashes, or is sent a fatal signal, prints every thread's call stack and
// ends by that signal. Built into the core and the app test programs: each disabled test is a
// process that is sent signals or crashes, started again from the same program, and the other
// tests check what it printed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace loomwright::testing {

// The frames below are not inlined and not local to this file, so their names are in the
// program's symbol table and in the printed stacks.

[[gnu::noinline]] void waitInCrashReportProbeFrame(std::atomic<int>& waiting) {
    waiting.fetch_add(1);
    for (;;) ::pause();
}

// A thread that blocks every signal: the report asks it for its stack in vain, and waits.
[[gnu::noinline]] void waitInCrashReportBlockingFrame(std::atomic<int>& waiting) {
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    waiting.fetch_add(1);
    for (;;) ::pause();
}

// Each call takes a frame of `frameBytes`, written at both ends, and uses it after the next
// call: the compiler can neither drop the frames nor turn the calls into a loop, nor clone the
// function under another name for its constant argument.
[[gnu::noipa]] int overflowCrashReportProbeStack(std::size_t frameBytes) {
    if (frameBytes == 0) return 0;
    auto* frame = static_cast<volatile char*>(__builtin_alloca(frameBytes));
    frame[0] = 1;
    frame[frameBytes - 1] = 1;
    return overflowCrashReportProbeStack(frameBytes) + frame[0] + frame[frameBytes - 1];
}

}  // namespace loomwright::testing

namespace {

enum class BlockingThread { none, one };

// Starts the probe threads and returns once each waits inside the frame its stack is to show;
// they wait until the process ends.
void startCrashReportProbes(std::atomic<int>& waiting, BlockingThread blocking) {
    std::vector<std::pair<const char*, void (*)(std::atomic<int>&)>> probes;
    // Started first, it is asked first (the report goes by thread id): the others are asked
    // only after its wait, so a signal sent meanwhile comes to one of them before it answers.
    if (blocking == BlockingThread::one) probes.emplace_back("crash-blocker", loomwright::testing::waitInCrashReportBlockingFrame);
    probes.emplace_back("crash-probe-1", loomwright::testing::waitInCrashReportProbeFrame);
    probes.emplace_back("crash-probe-2", loomwright::testing::waitInCrashReportProbeFrame);
    for (const auto& [name, frame] : probes) {
        std::thread thread(frame, std::ref(waiting));
        ::pthread_setname_np(thread.native_handle(), name);
        thread.detach();
    }
    while (waiting.load() < static_cast<int>(probes.size())) ::usleep(1000);
    std::fputs("probe ready\n", stdout);
    std::fflush(stdout);
}

void overflowMainThreadStack(std::size_t frameBytes) {
    // An unlimited stack would take the calls far into the address space before they fault.
    rlimit stack{};
    ::getrlimit(RLIMIT_STACK, &stack);
    stack.rlim_cur = std::min<rlim_t>(stack.rlim_cur, 8 << 20);
    ::setrlimit(RLIMIT_STACK, &stack);
    std::atomic<int> waiting{0};
    startCrashReportProbes(waiting, BlockingThread::none);
    loomwright::testing::overflowCrashReportProbeStack(frameBytes);
}

}  // namespace

TEST(CrashReport, DISABLED_waitsToBeSentASignal) {
    std::atomic<int> waiting{0};
    startCrashReportProbes(waiting, BlockingThread::none);
    for (;;) ::pause();
}

TEST(CrashReport, DISABLED_waitsToBeSentASignalBesideAThreadThatBlocksThem) {
    std::atomic<int> waiting{0};
    startCrashReportProbes(waiting, BlockingThread::one);
    for (;;) ::pause();
}

TEST(CrashReport, DISABLED_overflowsItsStackInLargeFrames) { overflowMainThreadStack(200 * 1024); }

TEST(CrashReport, DISABLED_overflowsItsStackInSmallFrames) { overflowMainThreadStack(64); }

namespace {

using loomwright::testing::ChildProcess;

// However busy the machine, a report ends well within this; a frozen one is killed at it.
ChildProcess::Deadline reportDeadline() { return std::chrono::steady_clock::now() + std::chrono::seconds(10); }

std::vector<std::string> commandFor(std::string_view disabledTest) {
    return {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=CrashReport." + std::string(disabledTest)};
}

// Reads what the program writes until its probes are ready.
bool waitUntilReady(ChildProcess& probe) {
    std::string line;
    do {
        line = probe.readLine(reportDeadline());
    } while (line != "probe ready" && !line.empty());
    return line == "probe ready";
}

// The report shows the main thread inside `mainFrame`, each probe inside its frame, the thread
// that blocks signals (if any) as one that did not answer, and its end.
void expectEveryThreadShown(const std::string& report, std::string_view mainFrame, BlockingThread blocking) {
    // Each section runs from its heading to the next.
    std::vector<std::string> sections;
    for (std::size_t at = report.find("--- thread "); at != std::string::npos;) {
        const std::size_t next = report.find("--- thread ", at + 1);
        sections.push_back(report.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    EXPECT_GE(sections.size(), blocking == BlockingThread::one ? 4u : 3u) << report;
    const auto sectionsNamed = [&](std::string_view name) {
        std::vector<std::string> named;
        for (const std::string& section : sections)
            if (section.find(name) != std::string::npos) named.push_back(section);
        return named;
    };
    for (const std::string_view name : {"(crash-probe-1)", "(crash-probe-2)"}) {
        SCOPED_TRACE(name);
        const auto named = sectionsNamed(name);
        ASSERT_EQ(named.size(), 1u) << report;
        EXPECT_NE(named[0].find("waitInCrashReportProbeFrame"), std::string::npos) << named[0];
    }
    if (blocking == BlockingThread::one) {
        const auto named = sectionsNamed("(crash-blocker)");
        ASSERT_EQ(named.size(), 1u) << report;
        EXPECT_NE(named[0].find("did not answer"), std::string::npos) << named[0];
    }
    EXPECT_EQ(sectionsNamed(mainFrame).size(), 1u) << report;
    EXPECT_NE(report.find("*** end of the call stacks"), std::string::npos) << report;
}

}  // namespace

TEST(CrashReport, aProgramSentSIGABRTPrintsEveryThreadsCallStack) {
    ChildProcess probe(commandFor("DISABLED_waitsToBeSentASignal"));
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(waitUntilReady(probe));
    probe.signal(SIGABRT);
    std::string report;
    EXPECT_EQ(probe.finish(&report, reportDeadline()), 128 + SIGABRT);

    EXPECT_NE(report.find("*** SIGABRT during the test CrashReport.DISABLED_waitsToBeSentASignal, sent by process "), std::string::npos)
        << report;
    expectEveryThreadShown(report, "DISABLED_waitsToBeSentASignal_Test8TestBody", BlockingThread::none);
}

TEST(CrashReport, aSecondFatalSignalWhileTheReportPrintsLeavesItToEndByTheFirst) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer takes faults of memory itself; the report takes SIGABRT and SIGILL only.
    const int secondSignal = SIGILL;
#else
    const int secondSignal = SIGSEGV;
#endif
    // Without a thread that blocks signals the report is often over before the second signal
    // comes; the one that blocks them holds the report for seconds.
    const struct {
        std::string_view disabledTest;
        BlockingThread blocking;
    } rows[] = {
        {"DISABLED_waitsToBeSentASignal", BlockingThread::none},
        {"DISABLED_waitsToBeSentASignalBesideAThreadThatBlocksThem", BlockingThread::one},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.disabledTest);
        ChildProcess probe(commandFor(row.disabledTest));
        ASSERT_TRUE(probe.started());
        ASSERT_TRUE(waitUntilReady(probe));
        const auto deadline = reportDeadline();
        probe.signal(SIGABRT);
        std::string report;
        // The second signal as soon as the report has begun on the first thread.
        while (report.find("--- thread ") == std::string::npos && !probe.outputEnded()) report += probe.readLine(deadline) + "\n";
        probe.signal(secondSignal);
        std::string rest;
        EXPECT_EQ(probe.finish(&rest, deadline), 128 + SIGABRT);
        report += rest;

        EXPECT_NE(report.find("*** SIGABRT during the test CrashReport." + std::string(row.disabledTest) + ", sent by process "),
                  std::string::npos)
            << report;
        expectEveryThreadShown(report, std::string(row.disabledTest) + "_Test8TestBody", row.blocking);
    }
}

TEST(CrashReport, aMainThreadThatOverflowsItsStackPrintsEveryThreadsCallStack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reports an overflowed stack itself";
#endif
    for (const std::string_view disabledTest : {"DISABLED_overflowsItsStackInLargeFrames", "DISABLED_overflowsItsStackInSmallFrames"}) {
        SCOPED_TRACE(disabledTest);
        ChildProcess probe(commandFor(disabledTest));
        ASSERT_TRUE(probe.started());
        std::string report;
        EXPECT_EQ(probe.finish(&report, reportDeadline()), 128 + SIGSEGV);

        EXPECT_NE(report.find("*** SIGSEGV during the test CrashReport." + std::string(disabledTest) + "\n"), std::string::npos)
            << report;
        expectEveryThreadShown(report, "overflowCrashReportProbeStack", BlockingThread::none);
    }
}
