// The window model's design commands on a synthetic project of 10,000 entries: each timed
// one by one on the main thread (the funnel, the appearance copied into the active custom
// theme, the change notifications and the scheduling of the preview and the autosave);
// counters give the median and 99th percentile (target: under 5 ms).
//   accentColor        the accent colour field's commit
//   bodyFontSize       a size slider's step, with a custom theme active
//   themeText          a keystroke in a wording field
//   accentToPreview    an accent colour committed, from the whole-site preview render's
//                      start (the cadence delay over) to the preview revision that shows
//                      the new colour (target: under 500 ms); whole_ms is the time until
//                      the whole site's preview has followed

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "app/model/AppModel.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;

void command(benchmark::State& state, const std::filesystem::path& folder,
             const std::function<void(AppModel&, int)>& run, bool withCustomTheme) {
    quiet::OpenModel open(folder);
    if (withCustomTheme) {
        LoomwrightSite site = *open.model->site();
        SiteCustomTheme theme;
        theme.id = "bench";
        theme.name = "Bench";
        site.customThemes = std::vector<SiteCustomTheme>{theme};
        site.activeCustomThemeID = "bench";
        open.model->setSite(std::move(site));
    }
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        run(*open.model, step++);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["median_ms"] = quiet::percentile(times, 0.5);
    state.counters["p99_ms"] = quiet::percentile(times, 0.99);
}

void accentToPreview(benchmark::State& state, const std::filesystem::path& folder) {
    quiet::OpenModel open(folder);
    AppModel& model = *open.model;
    quiet::waitUntil([&] { return !model.pendingPreviewScope(); });
    const char* accents[] = {"#A23B3B", "#18794E", "#6750A4", "#C45A17", "#1473E6"};
    std::vector<double> shown;
    std::vector<double> whole;
    int step = 0;
    for (auto _ : state) {
        model.applyAccentColor(accents[step++ % 5]);
        const std::function<void()> render = open.scheduler->take(5.0);
        if (!render) {
            state.SkipWithError("no whole-site render was scheduled");
            return;
        }
        const int revision = model.previewRevision();
        const auto start = Clock::now();
        render();
        quiet::waitUntil([&] { return model.previewRevision() > revision; });
        const auto seen = Clock::now();
        quiet::waitUntil([&] { return !model.pendingPreviewScope(); });
        const auto end = Clock::now();
        shown.push_back(std::chrono::duration<double, std::milli>(seen - start).count());
        whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        state.SetIterationTime(shown.back() / 1000);
    }
    state.counters["median_ms"] = quiet::percentile(shown, 0.5);
    state.counters["worst_ms"] = quiet::percentile(shown, 1.0);
    state.counters["whole_ms"] = quiet::percentile(whole, 0.5);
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

    const bench::ScratchFolder scratch("app-model-design");
    std::cerr << "Writing a corpus of 10000 entries…\n";
    const std::filesystem::path big = scratch.path() / "big.loomwright";
    bench::writeCorpusProject(big, 10'000, 1);

    const char* accents[] = {"#1473E6", "#6750A4", "#A23B3B"};
    benchmark::RegisterBenchmark(
        "AppModel/design/accentColor/10000", command, big,
        [&](AppModel& model, int step) { model.applyAccentColor(accents[step % 3]); }, false)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(500);
    benchmark::RegisterBenchmark(
        "AppModel/design/bodyFontSize/10000", command, big,
        [](AppModel& model, int step) { model.applyBodyFontSize(13 + step % 12); }, true)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(500);
    benchmark::RegisterBenchmark(
        "AppModel/design/themeText/10000", command, big,
        [](AppModel& model, int step) { model.updateThemeText("latest", std::string(std::size_t(step % 40), 'a')); },
        false)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(500);
    benchmark::RegisterBenchmark("AppModel/design/accentToPreview/10000", accentToPreview, big)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
