// Ours against the parser library alone: small Markdown must come out of MarkdownRenderer as
// the library renders it on its own, byte for byte, and its text must be what the HTML
// parser reads from the library's markup.
//
// Only inputs inside the renderer's designed limits are compared; the others are skipped:
// - longer than 1 KB. Up to that size the library's cost stays far below the bound the
//   renderer keeps every document within, so the guard against pathological inputs must
//   leave them alone, and no table reaches the empty cells the table extension stops
//   filling in (MarkdownTableExtension::fillableCells: a table of C columns and R rows takes
//   at least 4C + 2R bytes, which at 1 KB is never 65,536 cells);
// - holding a backslash before "(" or "[" (MathMarkup::mayHoldExpressions): the renderer
//   turns \( … \) and \[ … \] into spans of mathematics, which the library does not know.
//
// With LOOMWRIGHT_FUZZ_REPEATED=1 in the environment the target checks long documents
// instead: the input's first two bytes choose a length from 100 KB to 1 MB, and the rest is
// a snippet repeated to that length. The bound is the oracle for cost: the whole rendering,
// worker processes and ended attempts included, takes at most 2 s of processor time and
// 300 MB for each megabyte (the memory measured as the most the rendering process and its
// workers held above what the process held when it started). The library alone, rendering
// in a process of its own, is the oracle for the page: wherever it kept well within half of
// the bound (a quarter, so that the two measurements of one cost never disagree), ours must
// be its page byte for byte. The sanitizers slow the program's own code and its forks about
// twice over, but not the library, which is built without them: ours gets twice the time
// where they are on, still far too little for any shape whose cost grows faster than its
// length. Run it with a timeout to match:
//   LOOMWRIGHT_FUZZ_REPEATED=1 build-fuzz/fuzz-MarkdownAgainstLibrary -timeout=60 -rss_limit_mb=4096 ...
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <thread>

#include "core/markdown/MarkdownRenderer.h"
#include "core/markdown/MathMarkup.h"
#include "core/support/HTMLDocument.h"
#include "support/LibraryHTML.h"

using namespace loomwright;

namespace {

constexpr std::size_t largestCompared = 1024;

#ifndef __has_feature
#define __has_feature(feature) 0
#endif
#if __has_feature(address_sanitizer) || defined(__SANITIZE_ADDRESS__)
constexpr double sanitizerSlowdown = 2;
#else
constexpr double sanitizerSlowdown = 1;
#endif

// A process measured here may pass its limits and die of it, which is its result; the
// fuzzer's handlers, inherited with the fork, would report that as a finding of their own.
void dieQuietly() {
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGXCPU}) ::signal(signal, SIG_DFL);
#if __has_feature(address_sanitizer) || defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr);
#endif
}

void abortUnlessEqual(const char* what, std::string_view ours, std::string_view library) {
    if (ours == library) return;
    std::size_t offset = 0;
    while (offset < ours.size() && offset < library.size() && ours[offset] == library[offset]) ++offset;
    std::fprintf(stderr, "%s differs from the library's at byte %zu\n--- ours:\n%.*s\n--- the library's:\n%.*s\n",
                 what, offset, static_cast<int>(ours.size()), ours.data(), static_cast<int>(library.size()),
                 library.data());
    std::abort();
}

// ---- Long documents -------------------------------------------------------------------------

struct Cost {
    double seconds = 0;
    double bytes = 0;
    bool finished = false;
};

// The pages this process has mapped and holds resident, from /proc/self/statm.
std::pair<std::size_t, std::size_t> pagesInUse() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    unsigned long mapped = 0, resident = 0;
    if (file != nullptr) {
        if (std::fscanf(file, "%lu %lu", &mapped, &resident) != 2) mapped = resident = 0;
        std::fclose(file);
    }
    return {mapped, resident};
}

long residentKiB() {
    return static_cast<long>(pagesInUse().second * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024);
}

// Runs `render` in a process of its own, which writes what it renders into `output`, and
// measures what the process and the processes it waited for cost. `limits` (processor
// seconds, address space) are set in the process when given.
template <typename Render>
Cost measured(Render render, int output, std::optional<std::pair<double, std::size_t>> limits = std::nullopt) {
    const long before = residentKiB();
    const pid_t process = ::fork();
    if (process == 0) {
        dieQuietly();
        if (limits) {
            const rlim_t seconds = static_cast<rlim_t>(std::ceil(limits->first));
            const rlimit processor{seconds, seconds + 1};
            ::setrlimit(RLIMIT_CPU, &processor);
            const auto space =
                static_cast<rlim_t>(pagesInUse().first * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + limits->second);
            const rlimit addressSpace{space, RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &addressSpace);
        }
        const std::string html = render();
        const char* bytes = html.data();
        for (std::size_t left = html.size(); left > 0;) {
            const ssize_t written = ::write(output, bytes, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) ::_exit(1);
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    if (process < 0) {
        std::perror("fork");
        std::abort();
    }
    int status = 0;
    rusage usage{};
    // libFuzzer's timer for -timeout interrupts the wait every second or so.
    while (::wait4(process, &status, 0, &usage) != process) {
        if (errno == EINTR) continue;
        std::perror("wait4");
        std::abort();
    }
    Cost cost;
    cost.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.bytes = double(std::max(0L, usage.ru_maxrss - before)) * 1024;
    cost.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

std::string contents(int file) {
    std::string text;
    char buffer[1 << 16];
    ::lseek(file, 0, SEEK_SET);
    for (ssize_t read; (read = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(read));
    return text;
}

int checkRepeated(std::string_view input) {
    if (input.size() < 3) return 0;
    const auto choice = static_cast<std::size_t>(static_cast<unsigned char>(input[0]) << 8 |
                                                 static_cast<unsigned char>(input[1]));
    const std::string_view snippet = input.substr(2, largestCompared);
    const std::size_t length = 100'000 + choice * 900'000 / 65'535;
    std::string markdown;
    markdown.reserve(length + snippet.size());
    while (markdown.size() < length) markdown.append(snippet);
    markdown.resize(length);
    if (MathMarkup::mayHoldExpressions(markdown)) return 0;

    const double megabytes = double(length) / 1e6;
    const double boundSeconds = std::max(0.5, 2 * megabytes), boundBytes = std::max(64e6, 300e6 * megabytes);
    const int oursFile = ::memfd_create("ours", 0), libraryFile = ::memfd_create("library", 0);
    // On a thread of its own, whose end ends and waits for its worker process.
    const Cost ours = measured(
        [&] {
            std::string html;
            std::thread([&] { html = MarkdownRenderer::html(markdown); }).join();
            return html;
        },
        oursFile);
    if (!ours.finished || ours.seconds > boundSeconds * sanitizerSlowdown || ours.bytes > boundBytes) {
        std::fprintf(stderr, "%zu bytes: ours %s after %.2f s and %.0f MB, past the bound of %.2f s and %.0f MB\n",
                     length, ours.finished ? "finished" : "failed", ours.seconds, ours.bytes / 1e6,
                     boundSeconds * sanitizerSlowdown, boundBytes / 1e6);
        std::abort();
    }
    const Cost library = measured([&] { return testing::libraryHTML(markdown); }, libraryFile,
                                  std::pair{boundSeconds / 2, static_cast<std::size_t>(boundBytes / 2)});
    if (library.finished && library.seconds <= boundSeconds / 4 && library.bytes <= boundBytes / 4)
        abortUnlessEqual("The HTML of a long document", contents(oursFile), contents(libraryFile));
    ::close(oursFile);
    ::close(libraryFile);
    return 0;
}

bool checksRepeated() {
    static const bool repeated = [] {
        const char* mode = std::getenv("LOOMWRIGHT_FUZZ_REPEATED");
        return mode != nullptr && std::string_view(mode) == "1";
    }();
    return repeated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markdown(reinterpret_cast<const char*>(data), size);
    if (checksRepeated()) return checkRepeated(markdown);
    if (size > largestCompared || MathMarkup::mayHoldExpressions(markdown)) return 0;
    const std::string library = testing::libraryHTML(markdown);
    abortUnlessEqual("The HTML", MarkdownRenderer::html(markdown), library);
    abortUnlessEqual("The text", MarkdownRenderer::text(markdown), HTMLDocument::parseFragment(library).textContent());
    return 0;
}
