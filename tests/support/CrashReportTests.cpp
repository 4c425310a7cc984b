// A test program sent SIGABRT while it runs prints every thread's call stack before it ends.
// Built into the core and the app test programs: the disabled test is the process that is
// sent the signal, started again from the same program, and the other test checks what it
// printed.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace loomwright::testing {

// Not inlined and not local to this file, so its name is in the program's symbol table and
// in the printed stacks.
[[gnu::noinline]] void waitInCrashReportProbeFrame(std::atomic<int>& waiting) {
    waiting.fetch_add(1);
    for (;;) ::pause();
}

}  // namespace loomwright::testing

TEST(CrashReport, DISABLED_waitsToBeSentASignal) {
    // Ready once each thread waits inside the frame its stack is to show.
    std::atomic<int> waiting{0};
    std::vector<std::thread> threads;
    for (const char* name : {"crash-probe-1", "crash-probe-2"}) {
        threads.emplace_back([&waiting] { loomwright::testing::waitInCrashReportProbeFrame(waiting); });
        ::pthread_setname_np(threads.back().native_handle(), name);
    }
    while (waiting.load() < 2) ::usleep(1000);
    std::fputs("probe ready\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
}

TEST(CrashReport, aProgramSentSIGABRTPrintsEveryThreadsCallStack) {
    loomwright::testing::ChildProcess probe({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                             "--gtest_filter=CrashReport.DISABLED_waitsToBeSentASignal"});
    ASSERT_TRUE(probe.started());
    std::string line;
    do {
        line = probe.readLine();
    } while (line != "probe ready" && !line.empty());
    ASSERT_EQ(line, "probe ready");
    probe.signal(SIGABRT);
    std::string report;
    EXPECT_EQ(probe.finish(&report), 128 + SIGABRT);

    EXPECT_NE(report.find("*** SIGABRT during the test CrashReport.DISABLED_waitsToBeSentASignal, sent by process "), std::string::npos)
        << report;
    // Each section runs from its heading to the next: the main thread's, and each probe's
    // with the frame it waits in.
    std::vector<std::string> sections;
    for (std::size_t at = report.find("--- thread "); at != std::string::npos;) {
        const std::size_t next = report.find("--- thread ", at + 1);
        sections.push_back(report.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    EXPECT_GE(sections.size(), 3u) << report;
    for (const std::string name : {"(crash-probe-1)", "(crash-probe-2)"}) {
        SCOPED_TRACE(name);
        int found = 0;
        for (const std::string& section : sections) {
            if (section.find(name) == std::string::npos) continue;
            ++found;
            EXPECT_NE(section.find("waitInCrashReportProbeFrame"), std::string::npos) << section;
        }
        EXPECT_EQ(found, 1) << report;
    }
    bool mainThreadShown = false;
    for (const std::string& section : sections)
        mainThreadShown = mainThreadShown || section.find("DISABLED_waitsToBeSentASignal_Test8TestBody") != std::string::npos;
    EXPECT_TRUE(mainThreadShown) << report;
    EXPECT_NE(report.find("*** end of the call stacks"), std::string::npos);
}
