// The project history of the window model on a synthetic project of 10,000 entries with a
// full history (50 snapshots of the project file):
//   history/open/first/10000   Project History… on a window that has not listed the history
//                              yet: from the command until every row is shown; counters
//                              firstRowsMs (until the first rows show) and maxStallMs
//   history/open/again/10000   the same command once more, snapshots already read
//   history/restore/10000      a confirmed restore of the oldest snapshot until the restored
//                              site is adopted and the history shows the version it replaced;
//                              counter maxStallMs
// maxStallMs is the longest the main thread went without serving its event loop: the window
// must keep answering, target under 100 ms.
// `--entries=N` picks another corpus size.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QCoreApplication>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "EntriesArgument.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "StallMeter.h"
#include "app/model/AppModel.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::uint64_t corpusSeed = 1;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Fills the history with snapshots of the project file as it stands. They are links to one
// copy of it (so they share one date and list by name): the disk holds the corpus twice, not
// fifty times, and each is read in full all the same.
void fillHistory(const fs::path& project) {
    const fs::path history = project / ProjectHistoryStore::historyDirectoryName;
    fs::create_directories(history);
    const fs::path first = history / "snapshot-1000000000000-00000000-0000-0000-0000-000000000000.json";
    fs::copy_file(project / ProjectStore::projectFilename, first);
    for (std::size_t index = 1; index < ProjectHistoryStore::maximumSnapshots; ++index) {
        const fs::path snapshot = history / ("snapshot-" + std::to_string(1'000'000'000'000 + index * 1000) +
                                             "-00000000-0000-0000-0000-" + std::to_string(100'000'000'000 + index) +
                                             ".json");
        fs::create_hard_link(first, snapshot);
    }
}

std::unique_ptr<AppModel> openWindow(const fs::path& project) {
    auto model = std::make_unique<AppModel>(quiet::services(quiet::confirming()));
    model->openProject(project, "Loading site…");
    quiet::waitUntil([&] { return !model->isLoadingProject(); });
    if (!model->selectedEntry()) throw std::runtime_error("the project was not adopted");
    quiet::settle(*model);
    return model;
}

// What the "Project History…" command does, until all the rows are shown.
void openHistory(AppModel& model, double& firstRows) {
    const auto start = Clock::now();
    model.refreshHistory();
    model.setShowingHistory(true);
    quiet::waitUntil([&] { return !model.historySnapshots().empty(); });
    firstRows = millisecondsSince(start);
    quiet::waitUntil([&] { return model.historySnapshots().size() == ProjectHistoryStore::maximumSnapshots; });
    model.setShowingHistory(false);
}

void openFirst(benchmark::State& state, const fs::path& project) {
    double maxStall = 0;
    double firstRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<AppModel> model = openWindow(project);
        bench::StallMeter meter([] { return std::string(); });
        meter.start();
        state.ResumeTiming();
        openHistory(*model, firstRows);
        state.PauseTiming();
        maxStall = std::max(maxStall, meter.stop());
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["firstRowsMs"] = firstRows;
    state.counters["maxStallMs"] = maxStall;
}

void openAgain(benchmark::State& state, const fs::path& project) {
    std::unique_ptr<AppModel> model = openWindow(project);
    double firstRows = 0;
    openHistory(*model, firstRows);
    double maxStall = 0;
    for (auto _ : state) {
        bench::StallMeter meter([] { return std::string(); });
        meter.start();
        openHistory(*model, firstRows);
        maxStall = std::max(maxStall, meter.stop());
    }
    state.counters["maxStallMs"] = maxStall;
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
}

void restore(benchmark::State& state, const fs::path& project) {
    std::unique_ptr<AppModel> model = openWindow(project);
    double firstRows = 0;
    openHistory(*model, firstRows);
    double maxStall = 0;
    for (auto _ : state) {
        const ProjectSnapshot oldest = model->historySnapshots().back();
        const std::string replaced = model->historySnapshots().front().id();
        const int revision = model->contentRevision();
        bench::StallMeter meter([&] { return std::to_string(model->contentRevision() - revision); });
        meter.start();
        const auto start = Clock::now();
        model->restore(oldest);
        quiet::waitUntil([&] { return model->contentRevision() != revision; });
        state.SetIterationTime(millisecondsSince(start) / 1000);
        // The list then shows the version the restore kept, read on the way.
        quiet::waitUntil([&] {
            return model->historySnapshots().size() == ProjectHistoryStore::maximumSnapshots &&
                   model->historySnapshots().front().id() != replaced;
        });
        quiet::settle(*model);
        maxStall = std::max(maxStall, meter.stop());
        if (model->showingAlert()) throw std::runtime_error("the restore failed: " + model->alertMessage());
    }
    state.counters["maxStallMs"] = maxStall;
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    const int entries = bench::entriesFromArguments(argc, argv);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const bench::ScratchFolder scratch("app-model-history");
    const fs::path project = scratch.path() / "corpus.loomwright";
    std::cerr << "Writing a corpus of " << entries << " entries…\n";
    bench::writeCorpusProject(project, entries, corpusSeed);
    fillHistory(project);

    const std::string size = std::to_string(entries);
    benchmark::RegisterBenchmark(("AppModel/history/open/first/" + size).c_str(), openFirst, project)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark(("AppModel/history/open/again/" + size).c_str(), openAgain, project)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("AppModel/history/restore/" + size).c_str(), restore, project)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QThreadPool::globalInstance()->waitForDone();
    vips_shutdown();
    return 0;
}
