#include <elf.h>
#include <link.h>
#include <sys/stat.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/BadgeTable.h"
#include "support/LibraryHTML.h"
#include "support/ProcessConditions.h"
#include "support/ProgramRuns.h"
#include "support/TestSupport.h"

// The command-line renderer as a person runs it: copied out of the build folder beside
// whatever lies there under the worker's name, or with a parser library of its own.
namespace loomwright {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const std::filesystem::path renderer = LOOMWRIGHT_RENDER_MARKDOWN;
const std::filesystem::path builtWorker = LOOMWRIGHT_MARKDOWN_WORKER;
const std::filesystem::path workerTestProgram = LOOMWRIGHT_WORKER_TEST_PROGRAM;

// What the renderer says on its standard error of a page that is not the library's.
constexpr std::string_view flagged = "passed its limits";

// What a document of `size` bytes may cost: 2 s of processor time for each megabyte, never
// less than half a second.
double boundSeconds(std::size_t size) {
    return std::max(0.5, 2.0 * static_cast<double>(size) / 1e6);
}

// The longest a worker may stand still, its processor time and its channel, before the
// renderer ends it: what a busy machine may keep a working process waiting.
constexpr auto longestStandstill = 20s;

std::string repeated(std::string_view piece, std::size_t size) {
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size) text.append(piece);
    return text;
}

std::string plainParagraphs(std::size_t size) {
    return repeated("Plain words of an ordinary paragraph, one after another.\n\n", size);
}

// What lies beside the copy under the worker's name.
enum class Beside { nothing, unstartable, script, worker, unexecutableWorker };

// The renderer copied into a folder of its own outside the build folder, with `beside` next
// to it under the worker's name, and the document it is asked to render.
class RendererCopy {
public:
    explicit RendererCopy(Beside beside, std::string_view script = {}) {
        std::filesystem::copy_file(renderer, program());
        const std::filesystem::path worker = folder_ / "loomwright-markdown-worker";
        switch (beside) {
            case Beside::nothing: return;
            case Beside::unstartable: writeFile(worker, "not a program\n"); break;
            case Beside::script: writeFile(worker, std::string("#!/bin/sh\n") + std::string(script) + "\n"); break;
            case Beside::worker:
            case Beside::unexecutableWorker: std::filesystem::copy_file(builtWorker, worker); break;
        }
        ::chmod(worker.c_str(), beside == Beside::unexecutableWorker ? 0644 : 0755);
    }

    std::filesystem::path program() const { return folder_ / "render-markdown"; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    ProgramRun render(const std::string& markdown, std::chrono::seconds timeout, Tracing tracing = Tracing::none) {
        const std::filesystem::path document = folder_ / "document.md";
        writeFile(document, markdown);
        return runProgram({program().string(), document.string()}, timeout, {}, tracing);
    }

private:
    TemporaryFolder folder_;
};

// Where no worker can run, a document that would stall the library for minutes keeps within
// its bound of 2 s of processor time for each megabyte, and a page that is not the library's
// is flagged.
TEST(MarkdownRendererOutsideTheBuildTest, WithoutAWorkerKeepsTheBoundAndFlagsWhatIsNotTheLibrarysPage) {
    const std::string stalling = repeated("*[a](b)* ", 1'000'000);
    const std::string badges = badgesInStatusTable();
    const std::string badgesPage = libraryHTML(badges);
    const struct {
        std::string_view name;
        Beside beside;
    } rows[] = {
        {"nothing beside the program", Beside::nothing},
        {"a worker that cannot be started", Beside::unstartable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RendererCopy copy(row.beside);
        const ProgramRun stalled = copy.render(stalling, 30s);
        EXPECT_EQ(stalled.status, 0);
        EXPECT_LT(stalled.processorSeconds, 2.0 * static_cast<double>(stalling.size()) / 1e6);
        EXPECT_NE(stalled.errors.find(flagged), std::string::npos);
        EXPECT_NE(stalled.output.find("*[a](b)* *[a](b)*"), std::string::npos);

        const ProgramRun table = copy.render(badges, 30s);
        EXPECT_EQ(table.status, 0);
        EXPECT_TRUE(table.errors.find(flagged) != std::string::npos || table.output == badgesPage) << table.errors;
    }
}

// A program under the worker's name that never reads its request holds no document for
// longer than a worker that stands still would: it comes back within a minute.
TEST(MarkdownRendererOutsideTheBuildTest, AWorkerThatNeverReadsHoldsNoDocument) {
    RendererCopy copy(Beside::script, "exec sleep 120");
    const std::string paragraphs = plainParagraphs(12'000'000);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = copy.render(paragraphs, 90s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.errors.find(flagged) != std::string::npos || run.output == libraryHTML(paragraphs));
}

// The processes a stand-in of the worker listed in `file`, one a line.
std::vector<pid_t> processesListedIn(const std::filesystem::path& file) {
    std::istringstream listed(std::filesystem::exists(file) ? readFile(file) : std::string());
    std::vector<pid_t> processes;
    for (pid_t process = 0; listed >> process;) processes.push_back(process);
    return processes;
}

// Whatever runs under the worker's name, a document comes back within its bound and one
// stand-still of a worker, flagged: one that keeps the processor busy and never answers, and
// the real worker whose answer comes one byte every half second.
TEST(MarkdownRendererOutsideTheBuildTest, AWorkerThatNeverFinishesAnAnswerHoldsNoDocumentPastItsBound) {
    const std::string document = plainParagraphs(56'000);
    const auto allowed = std::chrono::duration<double>(boundSeconds(document.size())) + longestStandstill +
                         10s;  // starting and ending the program on a busy machine
    // Each worker names itself, so that one the renderer failed to end is ended here and
    // keeps no processor busy for the tests after this one.
    const std::string namesItself = "echo $$ >> \"$(dirname \"$0\")/workers\"; ";
    const struct {
        std::string_view name;
        std::string script;
    } rows[] = {
        {"a worker that keeps the processor busy", namesItself + "while :; do :; done"},
        {"the worker, answering a byte at a time",
         namesItself + "exec '" + workerTestProgram.string() + "' trickle '" + builtWorker.string() + "' \"$@\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RendererCopy copy(Beside::script, row.script);
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = copy.render(document, 45s);
        EXPECT_LT(std::chrono::steady_clock::now() - start, allowed);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.errors.find(flagged), std::string::npos);
        for (const pid_t worker : processesListedIn(copy.folder() / "workers")) {
            const std::optional<ProcessState> left = processState(worker);
            if (left && left->command == "loomwright-mark") ::kill(worker, SIGKILL);
        }
    }
}

// Whatever a worker starts ends with it: when the renderer ends a worker for its answer, and
// when the program ends its thread's worker on its way out.
TEST(MarkdownRendererOutsideTheBuildTest, NothingAWorkerStartedOutlivesIt) {
    const std::string startsAChild = "sleep 300 & echo $! >> \"$(dirname \"$0\")/children\"; ";
    const struct {
        std::string_view name;
        std::string script;
    } rows[] = {
        {"a worker that echoes its input", startsAChild + "exec cat <&3 >&3"},
        {"the worker", startsAChild + "exec '" + builtWorker.string() + "' \"$@\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RendererCopy copy(Beside::script, row.script);
        const ProgramRun run = copy.render(plainParagraphs(100'000), 60s);
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::vector<pid_t> started = processesListedIn(copy.folder() / "children");
        EXPECT_FALSE(started.empty());
        for (const pid_t child : started) {
            const bool ended = waitUntil(child, [](const std::optional<ProcessState>& found) {
                return !found || found->state == 'Z' || found->command != "sleep";
            });
            EXPECT_TRUE(ended) << child;
            if (!ended) ::kill(child, SIGKILL);
        }
    }
}

// A worker that exits by itself or answers in another protocol before it is given a document
// counts as missing: started once, said once, and the document is the page the program gives without a
// worker, not flagged.
TEST(MarkdownRendererOutsideTheBuildTest, AWorkerThatCannotServeCountsAsMissing) {
    const std::string document = plainParagraphs(100'000) + "Some *emphasis*, a [link](/a/) and `code`.\n";
    const ProgramRun withoutWorker = RendererCopy(Beside::nothing).render(document, 60s);
    ASSERT_EQ(withoutWorker.status, 0);
    const std::string namesItself = "echo $$ >> \"$(dirname \"$0\")/workers\"; ";
    const struct {
        std::string_view name;
        std::string script;
    } rows[] = {
        {"a program that ends at once", namesItself + "exec /bin/true"},
        {"a worker of an earlier protocol",
         namesItself + "exec '" + workerTestProgram.string() + "' earlier-protocol \"$@\""},
        {"a program that sends back what it reads", namesItself + "exec cat <&3 >&3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RendererCopy copy(Beside::script, row.script);
        const ProgramRun run = copy.render(document, 60s);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(firstDifference(run.output, withoutWorker.output), std::nullopt);
        EXPECT_EQ(run.errors.find(flagged), std::string::npos) << run.errors;
        EXPECT_EQ(occurrences(run.errors, "no Markdown worker process"), 1u) << run.errors;
        EXPECT_EQ(processesListedIn(copy.folder() / "workers").size(), 1u);
    }
}

// A worker stopped upon reading its request, as a person or a debugger would stop it, is
// replaced at once rather than waited for: the document is the library's page.
TEST(MarkdownRendererOutsideTheBuildTest, AWorkerStoppedUponItsRequestIsReplaced) {
    RendererCopy copy(Beside::script, "if mkdir \"$(dirname \"$0\")/stopped\" 2>/dev/null; then exec '" +
                                          workerTestProgram.string() + "' stop-on-request \"$@\"; fi; exec '" +
                                          builtWorker.string() + "' \"$@\"");
    const std::string document = plainParagraphs(100'000);
    const ProgramRun run = copy.render(document, 60s);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(firstDifference(run.output, libraryHTML(document)), std::nullopt);
    EXPECT_EQ(run.errors.find(flagged), std::string::npos) << run.errors;
}

// A worker killed while greeted, by the system's out-of-memory killer or a person, is no
// fault of the worker program's: it is replaced, and long documents are the library's page,
// unflagged, the badge table among them, with nothing said of a missing worker.
TEST(MarkdownRendererOutsideTheBuildTest, AWorkerKilledWhileGreetedIsReplaced) {
    const std::string script = "echo $$ >> \"$(dirname \"$0\")/workers\"; if mkdir \"$(dirname \"$0\")/killed\" "
                               "2>/dev/null; then exec '" +
                               workerTestProgram.string() + "' killed-when-greeted \"$@\"; fi; exec '" +
                               builtWorker.string() + "' \"$@\"";
    const struct {
        std::string_view name;
        std::string markdown;
    } rows[] = {
        {"the badge table", badgesInStatusTable()},
        {"ordinary paragraphs", plainParagraphs(100'000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RendererCopy copy(Beside::script, script);
        const ProgramRun run = copy.render(row.markdown, 60s);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(firstDifference(run.output, libraryHTML(row.markdown)), std::nullopt);
        EXPECT_EQ(run.errors.find(flagged), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("no Markdown worker process"), std::string::npos) << run.errors;
        EXPECT_EQ(processesListedIn(copy.folder() / "workers").size(), 2u);
    }
}

// Without a worker, tables whose cells cost the library most keep the whole rendering within
// the bound, not only the reading of their cells' inline content: the rows as short as they
// can be written, with emphasis and lone carriage returns, with a reference, and 10,000 to a
// row with a reference each.
TEST(MarkdownRendererOutsideTheBuildTest, WithoutAWorkerKeepsTheWholeRenderingOfLongTablesWithinTheBound) {
    constexpr std::size_t size = 1'000'000;
    std::string wide = "[x]: /u\n\n|" + repeated("a|", 20'000) + "\n|" + repeated("-|", 20'000) + "\n";
    wide = repeated("|" + repeated("[x]|", 10'000) + "\n", size - wide.size()).insert(0, wide);
    const struct {
        std::string_view name;
        std::string markdown;
    } rows[] = {
        {"emphasis, lone carriage returns", "|a|b|\r|-|-|\r" + repeated("|x|*y*|\r", size)},
        {"a reference", "[r]: /url\n\n|a|b|\n|-|-|\n" + repeated("|[r]|x|\n", size)},
        {"10,000 references a row", wide},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RendererCopy copy(Beside::nothing);
        const ProgramRun run = copy.render(row.markdown, 60s);
        EXPECT_EQ(run.status, 0);
        EXPECT_LT(run.processorSeconds, boundSeconds(row.markdown.size()));
        EXPECT_TRUE(run.errors.find(flagged) != std::string::npos || run.output == libraryHTML(row.markdown));
    }
}

// A page whose tables were left without the empty cells the library fills in is flagged,
// with a worker and without one: a header of 2,000 cells over 1 MB of rows of one.
TEST(MarkdownRendererOutsideTheBuildTest, FlagsAPageWhoseTablesLackCellsTheLibraryFillsIn) {
    const std::string markdown =
        "|" + repeated("x|", 4'000) + "\n|" + repeated("-|", 4'000) + "\n" + repeated("|x|\n", 1'000'000);
    const struct {
        std::string_view name;
        Beside beside;
    } rows[] = {
        {"a worker beside the program", Beside::worker},
        {"nothing beside the program", Beside::nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RendererCopy copy(row.beside);
        const ProgramRun run = copy.render(markdown, 60s);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.errors.find(flagged), std::string::npos);
    }
}

// A program outside its build folder runs the worker beside it, and no other: without one
// that it can run, none.
TEST(MarkdownRendererOutsideTheBuildTest, RunsNothingButTheWorkerBesideIt) {
    const std::string document = plainParagraphs(100'000);
    const std::string page = libraryHTML(document);
    const struct {
        std::string_view name;
        Beside beside;
        bool runsWorker;
    } rows[] = {
        {"a worker beside it", Beside::worker, true},
        {"a worker it cannot run beside it", Beside::unexecutableWorker, false},
        {"nothing beside it", Beside::nothing, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RendererCopy copy(row.beside);
        const ProgramRun run = copy.render(document, 60s, Tracing::executions);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, page);
        std::vector<std::filesystem::path> expected{copy.program()};
        if (row.runsWorker) expected.push_back(copy.program().parent_path() / "loomwright-markdown-worker");
        EXPECT_EQ(run.executed, expected);
    }
}

// A copy of the parser library bound to itself, as it is linked on some systems: its own
// calls never reach the program's definitions of its functions.
std::filesystem::path selfBoundLibrary(const std::filesystem::path& folder) {
    std::filesystem::path library;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            if (std::strstr(info->dlpi_name, "/libcmark-gfm.so") == nullptr) return 0;
            *static_cast<std::filesystem::path*>(found) = std::filesystem::canonical(info->dlpi_name);
            return 1;
        },
        &library);
    if (library.empty()) return {};
    std::string bytes = readFile(library);
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (int index = 0; index < header.e_phnum; ++index) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + index * header.e_phentsize, sizeof segment);
        if (segment.p_type != PT_DYNAMIC) continue;
        for (std::size_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            if (entry.d_tag != DT_FLAGS) continue;
            entry.d_un.d_val |= DF_SYMBOLIC;
            std::memcpy(bytes.data() + at, &entry, sizeof entry);
            writeFile(folder / library.filename(), bytes);
            return folder / library.filename();
        }
    }
    return {};
}

// With a library bound to itself the program says, once, that it parses documents one at a
// time and holds none within bounds, whether its first document is short or long.
TEST(MarkdownRendererOutsideTheBuildTest, SaysALibraryBoundToItselfWhicheverDocumentComesFirst) {
    TemporaryFolder libraries;
    ASSERT_FALSE(selfBoundLibrary(libraries.path()).empty());
    const struct {
        std::string_view name;
        std::string markdown;
    } rows[] = {
        {"a short document", "A few words.\n"},
        {"a long document", repeated("words ", 13'500)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        writeFile(folder / "document.md", row.markdown);
        const ProgramRun run = runProgram({renderer.string(), (folder / "document.md").string()}, 60s,
                                          {"LD_LIBRARY_PATH=" + libraries.path().string()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, libraryHTML(row.markdown));
        EXPECT_NE(run.errors.find("does not call the program's own parsing functions"), std::string::npos)
            << run.errors;
    }
}

}  // namespace
}  // namespace loomwright
