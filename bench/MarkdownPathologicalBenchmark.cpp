// The inputs that make Markdown parsers slow or greedy, each at 12 KiB (the longest rendered
// in the program itself), 100 KB, 1 MB and 3 MB, rendered by MarkdownRenderer::html on one
// thread, once, in a process started for that rendering alone: a rendering repeated, or one after others, in memory already at hand would
// hide the cost of taking that memory, which grows with the input. The time is the processor
// time of the rendering thread and of the worker processes that rendered for it, ended
// attempts included; each figure is the median of three such runs.
// Counters:
//   peakMiB    the most memory the process held above what it held before the rendering,
//              and the most its worker processes held
//   outputMiB  the size of the HTML
//   fallback   1 where the library's own rendering passed its limits and a fallback gave
//              the page
// Targets: within 2 s and 300 MB for each megabyte of input (0.5 s and 64 MB for anything
// shorter than a quarter of a megabyte); at 12 KiB, within 0.25 s and 32 MB.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ProcessFigures.h"
#include "core/markdown/MarkdownRenderer.h"

namespace {

using namespace loomwright;

// `unit` repeated while the text stays within `size` bytes, between `before` and `after`.
std::string repeated(std::string_view before, std::string_view unit, std::string_view after, std::size_t size) {
    std::string text(before);
    const std::size_t room = size - std::min(size, before.size() + after.size());
    text.reserve(size);
    for (std::size_t used = 0; used + unit.size() <= room; used += unit.size()) text.append(unit);
    text.append(after);
    return text;
}

// `opening` n times, `middle`, `closing` n times, within `size` bytes.
std::string nested(std::string_view opening, std::string_view middle, std::string_view closing, std::size_t size) {
    const std::size_t depth = (size - middle.size()) / (opening.size() + closing.size());
    std::string text;
    text.reserve(size);
    for (std::size_t level = 0; level < depth; ++level) text.append(opening);
    text.append(middle);
    for (std::size_t level = 0; level < depth; ++level) text.append(closing);
    return text;
}

// Each item indented one step further than the one before: depth grows with the square
// root of the size.
std::string indentedList(std::size_t size) {
    std::string text;
    text.reserve(size);
    for (std::size_t level = 0;; ++level) {
        const std::string line = std::string(2 * level, ' ') + "* a\n";
        if (text.size() + line.size() > size) return text;
        text += line;
    }
}

// Code spans opened by runs of one, two, three… backticks, none closed.
std::string backtickRuns(std::size_t size) {
    std::string text;
    text.reserve(size);
    for (std::size_t run = 1; text.size() + run + 1 <= size; ++run) {
        text += 'e';
        text.append(run, '`');
    }
    return text;
}

// Link reference definitions, each used once, the definitions first.
std::string referenceDefinitions(std::size_t size) {
    std::string definitions, uses;
    for (std::size_t index = 0;; ++index) {
        const std::string label = "[label" + std::to_string(index) + "]";
        if (definitions.size() + uses.size() + 2 * label.size() + 24 > size) break;
        definitions += label + ": https://example.com/" + std::to_string(index % 10) + "\n";
        uses += label + " ";
    }
    return definitions + "\n" + uses;
}

// A table header of a column for every 4,000 bytes of the input, then rows of one short
// cell, each of which the table fills out to the header's width.
std::string wideTable(std::size_t size) {
    const std::size_t columns = size / 4000;
    std::string header = "|", delimiter = "|";
    for (std::size_t column = 0; column < columns; ++column) {
        header += "a|";
        delimiter += "-|";
    }
    return repeated(header + "\n" + delimiter + "\n", "a\n", "", size);
}

// Lines made by `line(index)` for as long as they fit in `size` bytes after `before` and
// before `after`.
std::string numberedLines(std::string_view before, const std::function<std::string(std::size_t)>& line,
                          std::string_view after, std::size_t size) {
    std::string text(before);
    text.reserve(size);
    for (std::size_t index = 0;; ++index) {
        const std::string next = line(index);
        if (text.size() + next.size() + after.size() > size) break;
        text += next;
    }
    return text.append(after);
}

// Uses of references, each in a paragraph of its own, then their definitions, whose titles
// hold an apostrophe.
std::string referencesWithTitles(std::size_t size) {
    std::string uses, definitions;
    for (std::size_t index = 0;; ++index) {
        const std::string number = std::to_string(index);
        std::string use = "See [item " + number + "][ref" + number + "].\n\n";
        std::string definition = "[ref" + number + "]: https://example.com/" + number + " \"Author's page\"\n";
        if (uses.size() + definitions.size() + use.size() + definition.size() > size) break;
        uses += use;
        definitions += definition;
    }
    return uses + definitions;
}

// A definition whose address takes a tenth of the input, used over and over, after another
// definition of its label in `decoy`.
std::string referenceAfterDecoy(std::string_view decoy, std::size_t size) {
    return repeated(std::string(decoy) + "\n\n[x]: /" + std::string(size / 10, 'a') + "\n\n", "[x] ", "", size);
}

// A table of badges, eight to a row, whose four definitions follow it.
std::string badgesInStatusTable(std::size_t size) {
    static constexpr std::string_view badges[] = {"passing", "failing", "unknown", "beta"};
    std::string definitions = "\n";
    for (const std::string_view badge : badges) {
        definitions += "[" + std::string(badge) + "]: https://img.example.com/" + std::string(badge) + "/" +
                       std::string(80 - badge.size(), 'b') + " \"" + std::string(80, 't') + "\"\n";
    }
    std::string header = "| package |";
    for (int cell = 0; cell < 8; ++cell) header += " status |";
    header += "\n|";
    for (int cell = 0; cell < 9; ++cell) header += " --- |";
    header += "\n";
    return numberedLines(header, [](std::size_t index) {
        std::string row = "| pkg-" + std::to_string(index) + " |";
        for (std::size_t cell = 0; cell < 8; ++cell) {
            const std::string badge(badges[(index * 8 + cell) % 4]);
            row += " ![" + badge + "][" + badge + "] |";
        }
        return row + "\n";
    }, definitions, size);
}

// A table of ten marks to a row, each a reference to one of two definitions after it.
std::string marksInSupportTable(std::size_t size) {
    const std::string definitions = "\n[y]: https://example.com/" + std::string(50, 'y') + " \"" + std::string(90, 'Y') +
                                    "\"\n[n]: https://example.com/" + std::string(50, 'n') + " \"" +
                                    std::string(90, 'N') + "\"\n";
    return numberedLines("| tool | v | v | v | v | v | v | v | v | v | v |\n|-|-|-|-|-|-|-|-|-|-|-|\n",
                         [](std::size_t index) {
                             std::string row = "| tool-" + std::to_string(index) + " |";
                             for (std::size_t cell = 0; cell < 10; ++cell)
                                 row += (index + cell) % 3 == 0 ? " [\xE2\x9C\x97][n] |" : " [\xE2\x9C\x93][y] |";
                             return row + "\n";
                         },
                         definitions, size);
}

// Three definitions as footnotes are often written, one with a long address.
std::string footnoteDefinitions() {
    return "[^1]: https://example.com/" + std::string(280, 'f') + "\n[^2]: /two\n[^3]: /three \"Three\"\n\n";
}

struct PathologicalInput {
    std::string_view name;
    std::function<std::string(std::size_t)> make;
};

const std::vector<PathologicalInput>& inputs() {
    static const std::vector<PathologicalInput> all = {
        {"nestedQuotes", [](std::size_t size) { return repeated("", "> ", "a\n", size); }},
        {"nestedLists/indented", indentedList},
        {"nestedLists/oneLine", [](std::size_t size) { return repeated("", "1. ", "a\n", size); }},
        {"nestedEmphasis", [](std::size_t size) { return nested("*a **a ", "b", " a** a*", size); }},
        {"nestedEmphasis/runs", [](std::size_t size) { return nested("*", "a", "*", size); }},
        {"nestedLinks", [](std::size_t size) { return nested("[", "a", "](b)", size); }},
        {"nestedBrackets", [](std::size_t size) { return nested("[", "a", "]", size); }},
        {"nestedHTML", [](std::size_t size) { return nested("<span>", "a", "</span>", size); }},
        {"unclosedBrackets/openers", [](std::size_t size) { return repeated("", "[a", "", size); }},
        {"unclosedBrackets/closers", [](std::size_t size) { return repeated("", "a]", "", size); }},
        {"unclosedBrackets/parenthesis", [](std::size_t size) { return repeated("", "[ (](", "", size); }},
        {"unclosedBrackets/angleAddress", [](std::size_t size) { return repeated("", "[a](<b", "", size); }},
        {"unclosedBrackets/address", [](std::size_t size) { return repeated("", "[a](b", "", size); }},
        {"unclosedBrackets/imageOpeners", [](std::size_t size) { return repeated("", "![[]()", "", size); }},
        {"unclosedBrackets/emphasisClosers", [](std::size_t size) { return repeated("", "[ a_", "", size); }},
        {"unclosedEmphasis/openers", [](std::size_t size) { return repeated("", "_a ", "", size); }},
        {"unclosedEmphasis/closers", [](std::size_t size) { return repeated("", "a_ ", "", size); }},
        {"unclosedEmphasis/mismatched", [](std::size_t size) { return repeated("", "*a_ ", "", size); }},
        {"unclosedEmphasis/multipleOfThree", [](std::size_t size) { return repeated("a**b", "c* ", "", size); }},
        {"unclosedEmphasis/strikethrough", [](std::size_t size) { return repeated("", "~~a ", "", size); }},
        {"unclosedBackticks", backtickRuns},
        {"emailAutolinks/unfinished", [](std::size_t size) { return repeated("", "a@", "", size); }},
        {"emailAutolinks/addresses", [](std::size_t size) { return repeated("", "a@a.a ", "", size); }},
        {"unclosedHTMLComments", [](std::size_t size) { return repeated("</", "<!--", "", size); }},
        {"referenceDefinitions", referenceDefinitions},
        {"referenceDefinitions/longAddressUsedOften",
         [](std::size_t size) { return repeated("[a]: /" + std::string(size / 2, 'x') + "\n\n", "[a]", "", size); }},
        {"tables/alternatingRows", [](std::size_t size) { return repeated("a|b|c\n", "|-|-|\n|-|-|-|\n", "", size); }},
        {"tables/wideShortRows", wideTable},
        {"writers/referencesWithTitles", referencesWithTitles},
        {"writers/definitionAboveList",
         [](std::size_t size) {
             return numberedLines("[the docs]: https://example.com/docs\n", [](std::size_t index) {
                 return "- item " + std::to_string(index) + (index % 28 == 0 ? " see [the docs]\n" : "\n");
             }, "", size);
         }},
        {"writers/imagesInTable",
         [](std::size_t size) {
             return numberedLines("| logo | name |\n| --- | --- |\n", [](std::size_t index) {
                 const std::string number = std::to_string(index);
                 return "| ![logo" + number + "](img/" + number + ".png) | [name" + number + "](https://example.com/" +
                        number + ") |\n";
             }, "", size);
         }},
        {"writers/imagesInList",
         [](std::size_t size) {
             return numberedLines("", [](std::size_t index) {
                 const std::string number = std::to_string(index);
                 return "- ![badge](https://img.shields.io/b/" + number + ".svg) [project " + number +
                        "](https://example.com/" + number + ") - a tool.\n";
             }, "", size);
         }},
        {"referenceDefinitions/manyLabelsNoneDefined",
         [](std::size_t size) {
             return numberedLines("[defined]: /a\n\n", [](std::size_t index) {
                 return "[label " + std::to_string(index) + "] ";
             }, "", size);
         }},
        {"referenceDefinitions/decoyInQuote", [](std::size_t size) { return referenceAfterDecoy("> [x]: decoy", size); }},
        {"referenceDefinitions/decoyInCode",
         [](std::size_t size) { return referenceAfterDecoy("```\n[x]: decoy\n```", size); }},
        {"writers/badgesInStatusTable", badgesInStatusTable},
        {"writers/marksInSupportTable", marksInSupportTable},
        {"unclosedBrackets/imageOpenersThenLinks",
         [](std::size_t size) {
             const std::size_t count = (size - 20) / 6;
             std::string text;
             text.reserve(size);
             for (std::size_t index = 0; index < count; ++index) text += "![";
             for (std::size_t index = 0; index < count; ++index) text += "x[i]";
             return text + " ![real](/r.png)";
         }},
        {"writers/footnoteReferences",
         [](std::size_t size) { return repeated(footnoteDefinitions(), "Text[^1] and[^2] more[^3].\n\n", "", size); }},
        {"writers/footnoteReferencesInOneParagraph",
         [](std::size_t size) { return repeated(footnoteDefinitions(), "Text[^1] and[^2] more[^3].\n", "", size); }},
        {"referenceDefinitions/labelsACaseFoldingMerges",
         [](std::size_t size) {
             return repeated("[\xE1\xB2\x90]: /" + std::string(size / 20, 'a') + "\n\n[\xE1\x83\x90]\n\n",
                             "[\xE1\xB2\x90] ", "", size);
         }},
        {"emphasisAroundLinks/asterisk", [](std::size_t size) { return repeated("", "*[a](b)* ", "", size); }},
        {"emphasisAroundLinks/underscore", [](std::size_t size) { return repeated("", "_[a](b)_ ", "", size); }},
        {"emphasisAroundLinks/strong", [](std::size_t size) { return repeated("", "**[a](b)** ", "", size); }},
        {"emphasisAroundLinks/references", [](std::size_t size) { return repeated("[a]: /b\n\n", "*[a]* ", "", size); }},
        {"emphasisAroundLinks/images", [](std::size_t size) { return repeated("", "*![a](b)* ", "", size); }},
    };
    return all;
}

// The longest document rendered in the program itself rather than in a worker process:
// every input at this size must stay within the least any document may cost (0.25 s, 32 MB).
constexpr std::size_t largestInProcessSize = 12 * 1024;
constexpr std::size_t smallSize = 100'000;
constexpr std::size_t largeSize = 1'000'000;
constexpr std::size_t largestSize = 3'000'000;

// The processor time of this thread: a busy machine stretches the wall-clock time of a run,
// but not this.
double threadSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double seconds(const timeval& time) {
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

struct Measurement {
    double seconds = 0;
    long peakKiB = 0;
    std::size_t outputBytes = 0;
    std::size_t inputBytes = 0;
    int passedBound = 0;
};

constexpr std::string_view measureOneOption = "--measure-one";

// Renders one input in this process, which has just started for it: a process that has
// rendered other inputs holds memory freed by them (the allocator's, the memory a thread
// keeps between documents), which a document reuses without it counting in the peak. The
// rendering runs on a thread of its own, whose end ends its worker process, so that the
// worker's time and peak are the system's figures for ended processes. Writes the figures to
// standard output.
int measureOne(std::string_view name, std::size_t size) {
    const auto input = std::find_if(inputs().begin(), inputs().end(),
                                    [&](const PathologicalInput& candidate) { return candidate.name == name; });
    if (input == inputs().end()) return 1;
    const std::string markdown = input->make(size);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = ProcessFigures::statusKiB("VmRSS");
    double threadTime = 0;
    MarkdownRenderer::BoundedHTML rendered;
    std::thread([&] {
        const double start = threadSeconds();
        rendered = MarkdownRenderer::boundedHTML(markdown);
        threadTime = threadSeconds() - start;
    }).join();
    benchmark::DoNotOptimize(rendered.html.data());
    rusage workers{};
    ::getrusage(RUSAGE_CHILDREN, &workers);
    const double workerTime = seconds(workers.ru_utime) + seconds(workers.ru_stime);
    // The workers are programs of their own, sharing none of this process's memory.
    const long workerPeak = std::max(0L, workers.ru_maxrss);
    std::printf("%.9f %ld %zu %zu %d\n", threadTime + workerTime,
                ProcessFigures::statusKiB("VmHWM") - before + workerPeak, rendered.html.size(), markdown.size(),
                rendered.passedBound ? 1 : 0);
    return 0;
}

std::optional<Measurement> measureInNewProcess(std::string_view name, std::size_t size) {
    const std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' " +
                                std::string(measureOneOption) + " '" + std::string(name) + "' " +
                                std::to_string(size);
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return std::nullopt;
    Measurement measurement;
    const int read = std::fscanf(child, "%lf %ld %zu %zu %d", &measurement.seconds, &measurement.peakKiB,
                                 &measurement.outputBytes, &measurement.inputBytes, &measurement.passedBound);
    if (::pclose(child) != 0 || read != 5) return std::nullopt;
    return measurement;
}

void render(benchmark::State& state, const PathologicalInput& input) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::optional<Measurement> measurement;
    for (auto _ : state) {
        measurement = measureInNewProcess(input.name, size);
        if (!measurement) {
            state.SkipWithError("the rendering process failed");
            return;
        }
        state.SetIterationTime(measurement->seconds);
    }
    state.counters["peakMiB"] = double(measurement->peakKiB) / 1024;
    state.counters["outputMiB"] = double(measurement->outputBytes) / (1024 * 1024);
    state.counters["fallback"] = measurement->passedBound;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * measurement->inputBytes));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && argv[1] == measureOneOption) return measureOne(argv[2], std::stoul(argv[3]));
    for (const PathologicalInput& input : inputs()) {
        benchmark::RegisterBenchmark(std::string(input.name).c_str(),
                                     [&input](benchmark::State& state) { render(state, input); })
            ->Arg(largestInProcessSize)
            ->Arg(smallSize)
            ->Arg(largeSize)
            ->Arg(largestSize)
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
