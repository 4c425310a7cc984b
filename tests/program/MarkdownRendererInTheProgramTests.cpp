#include "core/markdown/MarkdownRenderer.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CorpusProse.h"
#include "core/support/ParallelWork.h"
#include "support/BadgeTable.h"
#include "support/LibraryHTML.h"
#include "support/ProcessConditions.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using namespace testing;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t time = 0; time < times; ++time) text.append(piece);
    return text;
}

// Ordinary long entries, 20 to 250 KB of prose with the Markdown an author writes.
std::vector<std::string> ordinaryLongDocuments() {
    std::vector<std::string> documents;
    bench::CorpusRandom random(68);
    for (const int words : {3'500, 12'000, 40'000}) {
        bench::CorpusBodyOptions options;
        options.targetWords = words;
        options.linkRoutes = {"/posts/first/", "/posts/second/"};
        options.imagePath = "/assets/photo.jpg";
        options.imageAlt = "A photo";
        documents.push_back(bench::CorpusProse::markdownBody(random, options));
    }
    return documents;
}

// The library alone's page, and ours as the program gives it: the same, and not flagged.
void expectLibrarysPage(const std::string& markdown) {
    SCOPED_TRACE(markdown.size());
    const MarkdownRenderer::BoundedHTML rendered = MarkdownRenderer::boundedHTML(markdown);
    EXPECT_FALSE(rendered.passedBound);
    EXPECT_EQ(rendered.html, libraryHTML(markdown));
}

// Uses of a reference to a long address: the page repeats the address for each, so that the
// library holds over a thousand bytes for each byte of the document, far past what the
// renderer allows it, well within its time.
std::string costlyInMemory() {
    return "[a]: /" + std::string(10'000, 'x') + "\n\n" + repeated("[a] ", 3'500);
}

// With the program's allocator set up, long documents are the library's own page one after
// another on the program's main thread, and on the threads of a build.
TEST(MarkdownRendererInTheProgramTest, RendersOrdinaryLongDocumentsAsTheLibraryDoesOnEveryThread) {
    const std::string greeting = repeated("Hello *world*, this is a [link](http://example.com).\n\n", 260);
    for (int time = 0; time < 4; ++time) expectLibrarysPage(greeting);
    const std::vector<std::string> documents = ordinaryLongDocuments();
    for (int round = 0; round < 2; ++round) {
        for (const std::string& document : documents) expectLibrarysPage(document);
    }
    ParallelWork::forEachIndex(documents.size() * 4, 4, {}, [&](std::size_t index) {
        expectLibrarysPage(documents[index % documents.size()]);
        expectLibrarysPage(greeting);
    });
}

// A worker ended while idle, by the system's out-of-memory killer or a person, is no
// document's doing: the next document is the library's page.
TEST(MarkdownRendererInTheProgramTest, ADocumentAfterAWorkerEndedWhileIdleIsTheLibrarysPage) {
    const std::vector<std::string> documents = ordinaryLongDocuments();
    expectLibrarysPage(documents[0]);
    const std::vector<pid_t> workers = childrenOfThisThread();
    ASSERT_EQ(workers.size(), 1u);
    killAndWaitUntilEnded(workers[0]);
    expectLibrarysPage(documents[2]);
    EXPECT_EQ(childrenOfThisThread().size(), 1u);
}

// Runs `rendering` on a thread of its own; whether it came back within a minute. Should it
// not, the worker it `stopped` is let go on, so that the thread ends.
bool cameBackWithinAMinute(const std::function<void()>& rendering, const std::atomic<pid_t>& stopped) {
    std::packaged_task<void()> task(rendering);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool cameBack = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!cameBack && stopped != 0) ::kill(stopped, SIGCONT);
    thread.join();
    return cameBack;
}

// A worker stopped while idle, by a person or a debugger, takes the next document no
// further than a worker that stands still: the document comes back within a minute, the
// library's page or flagged.
TEST(MarkdownRendererInTheProgramTest, ADocumentAfterAWorkerWasStoppedWhileIdleComesBack) {
    const std::string paragraphs = repeated("Plain words of an ordinary paragraph, one after another.\n\n", 210'000);
    std::atomic<pid_t> stopped = 0;
    std::optional<MarkdownRenderer::BoundedHTML> rendered;
    const bool cameBack = cameBackWithinAMinute(
        [&] {
            expectLibrarysPage(ordinaryLongDocuments()[0]);
            const std::vector<pid_t> workers = childrenOfThisThread();
            if (workers.size() != 1) return;
            ::kill(workers[0], SIGSTOP);
            stopped = workers[0];
            rendered = MarkdownRenderer::boundedHTML(paragraphs);
        },
        stopped);
    EXPECT_TRUE(cameBack);
    ASSERT_NE(stopped, 0);
    ASSERT_TRUE(rendered.has_value());
    EXPECT_TRUE(rendered->passedBound || rendered->html == libraryHTML(paragraphs));
}

// A worker stopped while idle, found so before the next document is sent, is no document's
// doing: whatever that document's size, even one whose request the channel holds at once,
// it is the library's page, within a few seconds.
TEST(MarkdownRendererInTheProgramTest, ADocumentAfterAWorkerFoundStoppedWhileIdleIsTheLibrarysPage) {
    const struct {
        std::string_view name;
        std::string markdown;
    } rows[] = {
        {"the badge table, which the channel holds at once", badgesInStatusTable()},
        {"12 MB of paragraphs", repeated("Plain words of an ordinary paragraph, one after another.\n\n", 210'000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<pid_t> stopped = 0;
        std::optional<MarkdownRenderer::BoundedHTML> rendered;
        std::chrono::steady_clock::duration took{};
        const bool cameBack = cameBackWithinAMinute(
            [&] {
                expectLibrarysPage(ordinaryLongDocuments()[0]);
                const std::vector<pid_t> workers = childrenOfThisThread();
                if (workers.size() != 1) return;
                stopped = workers[0];
                if (!stopAndWaitUntilStopped(workers[0])) return;
                const auto start = std::chrono::steady_clock::now();
                rendered = MarkdownRenderer::boundedHTML(row.markdown);
                took = std::chrono::steady_clock::now() - start;
            },
            stopped);
        EXPECT_TRUE(cameBack);
        ASSERT_NE(stopped, 0);
        ASSERT_TRUE(rendered.has_value());
        EXPECT_FALSE(rendered->passedBound);
        EXPECT_TRUE(rendered->html == libraryHTML(row.markdown));
        EXPECT_LT(took, std::chrono::seconds(10));
    }
}

// A program holding gigabytes starts a worker that holds none of them.
TEST(MarkdownRendererInTheProgramTest, AWorkerHoldsNoneOfALargeProgramsMemory) {
    // Written pages of its own, made by the system in one go.
    constexpr std::size_t heldSize = std::size_t{2} << 30;
    void* held = ::mmap(nullptr, heldSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    ASSERT_NE(held, MAP_FAILED);
    const std::string document = ordinaryLongDocuments()[1];
    std::thread([&document] {
        expectLibrarysPage(document);
        const std::vector<pid_t> workers = childrenOfThisThread();
        ASSERT_EQ(workers.size(), 1u);
        const long resident = statusKilobytes(workers[0], "VmRSS");
        EXPECT_GT(resident, 0);
        EXPECT_LT(resident, 96 * 1024);
    }).join();
    ::munmap(held, heldSize);
}

// Under a hard limit on data that the program cannot raise, a document that costs the
// library more memory than the renderer allows is still stopped there, and flagged.
TEST(MarkdownRendererInTheProgramTest, AHardLimitOnDataKeepsTheMemoryBound) {
    const int status = inChildProcess([] {
        if (!limitDataHard(rlim_t{6} << 30)) return 10;
        return MarkdownRenderer::boundedHTML(costlyInMemory()).passedBound ? 0 : 20;
    });
    EXPECT_EQ(status, 0) << "10: the hard limit could not be set; 20: the document was rendered past its bound";
}

// With core dumps on, a worker ended by its limits leaves no core file in the folder the
// program works in.
TEST(MarkdownRendererInTheProgramTest, AWorkerEndedByItsLimitsLeavesNoCoreFile) {
    TemporaryFolder folder;
    const int status = inChildProcess([&folder] {
        if (!turnCoreDumpsOn() || ::chdir(folder.path().c_str()) != 0) return 10;
        return MarkdownRenderer::boundedHTML(costlyInMemory()).passedBound ? 0 : 20;
    });
    EXPECT_EQ(status, 0) << "10: core dumps could not be turned on; 20: the document was not flagged";
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

}  // namespace
}  // namespace loomwright
