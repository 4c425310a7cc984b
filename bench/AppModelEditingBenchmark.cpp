// The window model's edit path, on synthetic projects of 10 and 10,000 entries:
//   keystroke          one keystroke through updateSelectedContent (the funnel, the pending
//                      preview and autosave scheduling, the change notifications), timed
//                      one by one and alternating between the two sites; counters give the
//                      median and 99th percentile of each and their ratio (targets: median
//                      under 1 ms and p99 under 5 ms on 10,000 entries, ratio under 2)
//   startAutosave      what starting the autosave blocks the main thread for: reading the
//                      site and handing its value to the worker (target under 50 ms)
//   startPreview       the same for the render of one entry's preview page

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QCoreApplication>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "ScratchFolder.h"
#include "QuietServices.h"
#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void keystroke(benchmark::State& state, const std::filesystem::path& small, const std::filesystem::path& big) {
    quiet::OpenModel models[] = {quiet::OpenModel(small), quiet::OpenModel(big)};
    // The last entry, the farthest from the start of the list, and the same text on both.
    for (quiet::OpenModel& open : models) open.model->setSelectedEntryID(open.model->site()->entries.back().id);
    const std::string body = models[1].model->selectedEntry()->markdown.value_or("");
    std::string texts[] = {body, body};
    std::vector<double> times[2];
    for (auto _ : state) {
        // Side by side: the same keystroke on each site in turn.
        for (int site = 0; site < 2; ++site) {
            texts[site].push_back('a' + static_cast<char>(times[site].size() % 26));
            const auto start = Clock::now();
            models[site].model->updateSelectedContent(texts[site]);
            times[site].push_back(millisecondsSince(start));
        }
    }
    const double smallMedian = quiet::percentile(times[0], 0.5);
    const double bigMedian = quiet::percentile(times[1], 0.5);
    state.counters["median10_ms"] = smallMedian;
    state.counters["p99_10_ms"] = quiet::percentile(times[0], 0.99);
    state.counters["median10000_ms"] = bigMedian;
    state.counters["p99_10000_ms"] = quiet::percentile(times[1], 0.99);
    state.counters["medianRatio"] = bigMedian / smallMedian;
}

// Times the main thread's share of starting the job waiting `delay` after a keystroke.
void startJob(benchmark::State& state, const std::filesystem::path& folder, double delay) {
    quiet::OpenModel open(folder);
    std::string text = open.model->selectedEntry()->markdown.value_or("");
    for (auto _ : state) {
        state.PauseTiming();
        text.push_back('b');
        open.model->updateSelectedContent(text);
        std::function<void()> start = open.scheduler->take(delay);
        if (!start) throw std::runtime_error("nothing waits that long");
        state.ResumeTiming();
        start();
        state.PauseTiming();
        open.settle();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const bench::ScratchFolder scratch("app-model-editing");
    std::cerr << "Writing corpora of 10 and 10000 entries…\n";
    const std::filesystem::path small = scratch.path() / "small.loomwright";
    const std::filesystem::path big = scratch.path() / "big.loomwright";
    bench::writeCorpusProject(small, 10, 1);
    bench::writeCorpusProject(big, 10'000, 1);

    benchmark::RegisterBenchmark("AppModel/keystroke/10vs10000", keystroke, small, big)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(2000);
    // The autosave waits 3 s, the render of one entry 2 s (the default cadence).
    benchmark::RegisterBenchmark("AppModel/startAutosave/10000", startJob, big, 3.0)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("AppModel/startPreview/10000", startJob, big, 2.0)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
