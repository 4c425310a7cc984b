// Long Markdown documents as the program renders them: with its allocator set up, in the
// worker processes, beside the parser library alone in this process.
//   longDocuments/oneAfterAnother  five ordinary documents of 20-250 KB, each rendered five
//                       times one after another on one thread, then the same through the
//                       library alone; the counter `overLibrary` is ours over the library's
//                       time (target: at most 1.25)
//   longDocuments/firstOnAThread/GiBtenths:N  the first long document (100 KB) on a new thread of
//                       a program holding N/10 GiB it has written: `extraMilliseconds` is its
//                       time over the library alone's (target: at most 60), `workerMiB` what
//                       the thread's worker holds resident after the program rewrote all its
//                       memory

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>

#include "CorpusProse.h"
#include "core/markdown/MarkdownRenderer.h"
#include "core/support/HeapPages.h"
#include "support/LibraryHTML.h"
#include "support/ProcessConditions.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;

std::string ordinaryDocument(int words, std::uint64_t seed) {
    bench::CorpusRandom random(seed);
    bench::CorpusBodyOptions options;
    options.targetWords = words;
    options.linkRoutes = {"/posts/first/", "/posts/second/"};
    options.imagePath = "/assets/photo.jpg";
    options.imageAlt = "A photo";
    return bench::CorpusProse::markdownBody(random, options);
}

// Five documents of about 20, 60, 110, 170 and 250 KB.
const std::vector<std::string>& ordinaryDocuments() {
    static const std::vector<std::string> documents = [] {
        std::vector<std::string> made;
        std::uint64_t seed = 1;
        for (const int words : {3'000, 9'000, 17'000, 26'000, 38'000}) made.push_back(ordinaryDocument(words, seed++));
        return made;
    }();
    return documents;
}

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void oneAfterAnother(benchmark::State& state) {
    const auto& documents = ordinaryDocuments();
    // The thread's worker is started before, as it is once per thread.
    benchmark::DoNotOptimize(MarkdownRenderer::html(documents[0]));
    Clock::duration ours{}, library{};
    for (auto _ : state) {
        auto start = Clock::now();
        for (const auto& document : documents)
            for (int time = 0; time < 5; ++time) benchmark::DoNotOptimize(testing::libraryHTML(document));
        library += Clock::now() - start;
        start = Clock::now();
        for (const auto& document : documents)
            for (int time = 0; time < 5; ++time) benchmark::DoNotOptimize(MarkdownRenderer::html(document));
        ours += Clock::now() - start;
    }
    state.counters["overLibrary"] = seconds(ours) / seconds(library);
    state.counters["oursMilliseconds"] = seconds(ours) * 1e3 / double(state.iterations());
    state.counters["libraryMilliseconds"] = seconds(library) * 1e3 / double(state.iterations());
}

void firstOnAThread(benchmark::State& state) {
    // Memory the program holds and has written, as a large site's would be.
    const std::size_t held = std::size_t(state.range(0)) * (std::size_t{1} << 30) / 10;
    std::vector<char> memory(held, 'a');
    const std::string document = ordinaryDocument(15'000, 7);
    Clock::duration first{}, library{};
    double workerKiB = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(testing::libraryHTML(document));
        library += Clock::now() - start;
        std::thread([&] {
            const auto begun = Clock::now();
            benchmark::DoNotOptimize(MarkdownRenderer::html(document));
            first += Clock::now() - begun;
            std::memset(memory.data(), 'b', memory.size());
            const std::vector<pid_t> workers = testing::childrenOfThisThread();
            if (!workers.empty()) workerKiB += double(testing::statusKilobytes(workers[0], "VmRSS"));
        }).join();
    }
    const double iterations = double(state.iterations());
    state.counters["extraMilliseconds"] = (seconds(first) - seconds(library)) * 1e3 / iterations;
    state.counters["firstMilliseconds"] = seconds(first) * 1e3 / iterations;
    state.counters["workerMiB"] = workerKiB / 1024 / iterations;
}

BENCHMARK(oneAfterAnother)->Name("longDocuments/oneAfterAnother")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(firstOnAThread)
    ->Name("longDocuments/firstOnAThread")
    ->ArgName("GiBtenths")
    ->Arg(1)
    ->Arg(10)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // As the program's main does.
    HeapPages::configureAllocator();
    cmark_gfm_core_extensions_ensure_registered();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
