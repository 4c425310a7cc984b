// The media library on the 10,000-entry corpus with its images, on the offscreen platform:
// the media scan on the worker, from the request to the lists published on the main thread
// (target under 1 s); the media library sheet made, shown and painted with 10,000 images
// (target under 300 ms); and scrolling its grid a page at a time with the thumbnails
// arriving, where no step may hold the main thread over 16 ms: "worstStepCpuMs" is the
// main thread's own time in the slowest step, "worstStepMs" the wall time, which on a busy
// machine also counts the time other programs had the processor.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "app/media/MediaLibraryView.h"
#include "app/model/AppModel.h"
#include "core/project/ProjectAssetStore.h"
#include "core/project/ProjectStore.h"

namespace {

using namespace loomwright;

double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

std::unique_ptr<AppModel> openModel(const std::filesystem::path& project) {
    auto model = std::make_unique<AppModel>(quiet::services(quiet::confirming()));
    model->setSite(ProjectStore::load(project));
    model->setProjectURL(project);
    return model;
}

void scan(benchmark::State& state, const std::filesystem::path* project) {
    auto model = openModel(*project);
    for (auto _ : state) {
        model->refreshMediaLibrary();
        while (model->isLoadingMediaLibrary()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    state.counters["images"] = double(model->mediaAssets().size());
    state.counters["unused"] = double(model->mediaReport().unusedLocalImages.size());
}

// The corpus's own images, and as many more records as make ten thousand, each pointing at
// one of the corpus's files so that every card has a picture to decode.
std::vector<MediaAssetRecord> tenThousandImages(AppModel& model) {
    model.refreshMediaLibrary();
    while (model.isLoadingMediaLibrary()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::vector<MediaAssetRecord> records = model.mediaAssets();
    const std::size_t own = records.size();
    for (std::size_t index = 0; own > 0 && records.size() < 10'000; ++index) {
        MediaAssetRecord copy = records[index % own];
        copy.sitePath = "/assets/" + std::to_string(index) + "-" + records[index % own].filename();
        records.push_back(copy);
    }
    return records;
}

void openLibrary(benchmark::State& state, const std::filesystem::path* project) {
    auto model = openModel(*project);
    model->setMediaAssets(tenThousandImages(*model));
    for (auto _ : state) {
        MediaLibraryView sheet(*model);
        sheet.show();
        sheet.repaint();
        sheet.grid()->viewport()->repaint();
        state.PauseTiming();
        sheet.close();
        state.ResumeTiming();
    }
    state.counters["images"] = double(model->mediaAssets().size());
}

void scrollLibrary(benchmark::State& state, const std::filesystem::path* project) {
    auto model = openModel(*project);
    // Files of their own for the added records, so that each card decodes its own picture.
    std::vector<MediaAssetRecord> records = tenThousandImages(*model);
    const std::size_t own = model->mediaAssets().size();
    for (std::size_t index = own; index < records.size(); ++index) {
        const auto from = *ProjectAssetStore::localURL(records[(index - own) % own].sitePath, *project);
        std::filesystem::copy_file(from, *ProjectAssetStore::localURL(records[index].sitePath, *project),
                                   std::filesystem::copy_options::skip_existing);
    }
    model->setMediaAssets(records);
    MediaLibraryView sheet(*model);
    sheet.show();
    QListView* grid = sheet.grid();
    QScrollBar* bar = grid->verticalScrollBar();
    // The sheet as a person first sees it: laid out, painted and its first cards' thumbnails
    // in (the opening is measured above); then the scrolling begins.
    const auto settleUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    } while (sheet.gridModel().pendingThumbnails() > 0 && std::chrono::steady_clock::now() < settleUntil);
    double worst = 0;
    double worstCpu = 0;
    int steps = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMilliseconds();
        bar->setValue(bar->value() + grid->viewport()->height() / 2 >= bar->maximum()
                          ? 0
                          : bar->value() + grid->viewport()->height() / 2);
        grid->viewport()->repaint();
        // What arrived from the decoders meanwhile is painted in the same turn, as a person sees it.
        QCoreApplication::processEvents();
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, milliseconds);
        worstCpu = std::max(worstCpu, threadCpuMilliseconds() - cpuStart);
        ++steps;
    }
    state.counters["worstStepMs"] = worst;
    state.counters["worstStepCpuMs"] = worstCpu;
    state.counters["steps"] = steps;
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    bench::ScratchFolder scratch("media");
    const std::filesystem::path project = scratch.path() / "Corpus.loomwright";
    std::cerr << "Writing a corpus of 10000 entries…\n";
    bench::writeCorpusProject(project, 10'000, 1);
    benchmark::RegisterBenchmark("AppModel/media/scan/10000", scan, &project)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AppModel/media/openLibrary/10000images", openLibrary, &project)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AppModel/media/scrollLibrary/10000images", scrollLibrary, &project)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
