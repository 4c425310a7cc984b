// Save and build of a synthetic project of 10,000 entries, through the window model and
// by the core alone, side by side:
//   saveAndBuild/10000   each iteration edits one entry, then times the core's build of
//                        that site into one project folder (counter coreMs) and the model's
//                        whole pipeline (save with history, build, preview from the build)
//                        into another (the iteration's time, counter modelMs); counter
//                        ratio = modelMs / coreMs, target under 1.2; saveMs, restOfBuildMs
//                        and previewMs split the pipeline at its progress steps; removalMs
//                        is the untimed removal of the replaced trees that follows it
//   saveAndBuild/unchanged/10000  the pipeline again with nothing changed since the last
//                        build: the model's build cache stands for the build

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QCoreApplication>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "core/generator/StaticSiteGenerator.h"
#include "core/project/ProjectStore.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;

constexpr int corpusEntries = 10'000;
constexpr std::uint64_t corpusSeed = 1;

// Opens the project and waits for its build inspection.
void open(AppModel& model, const std::filesystem::path& folder) {
    model.openProject(folder, "Loading site…");
    quiet::waitUntil([&] { return !model.isLoadingProject(); });
    if (!model.site()) throw std::runtime_error("the project was not adopted");
    quiet::settle(model);
}

// Seconds from the start of the pipeline to each change of its progress: the save done,
// the build done, the preview done.
struct Steps {
    double saved = 0;
    double built = 0;
    double total = 0;
};

Steps runPipeline(AppModel& model) {
    Steps steps;
    const auto start = Clock::now();
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    const QMetaObject::Connection watch = QObject::connect(&model, &AppModel::workProgressChanged, [&] {
        if (model.workProgress() == 0.18) steps.saved = since();
        if (model.workProgress() == 0.92) steps.built = since();
    });
    model.saveAndBuild();
    quiet::waitUntil([&] { return !model.isWorking(); });
    steps.total = since();
    QObject::disconnect(watch);
    if (model.showingAlert()) throw std::runtime_error("the build failed: " + model.alertMessage());
    return steps;
}

struct Projects {
    std::filesystem::path core;
    std::filesystem::path model;
};

void saveAndBuild(benchmark::State& state, const Projects& projects) {
    AppModel model(quiet::services());
    open(model, projects.model);
    double coreSeconds = 0;
    double modelSeconds = 0;
    double removalSeconds = 0;
    Steps sum;
    int edit = 0;
    for (auto _ : state) {
        // The model's removal of the trees its last pipeline replaced runs after that
        // pipeline has reported; it is let finish untimed, so that it neither slows the
        // core's build nor waits in front of the next pipeline.
        const auto removalStart = Clock::now();
        quiet::settle(model);
        removalSeconds += std::chrono::duration<double>(Clock::now() - removalStart).count();
        // The same edit for both, so that neither build can stand on the last one.
        LoomwrightSite site = *model.site();
        site.entries[0].title = "Edited " + std::to_string(++edit);
        model.setSite(site);

        const auto start = Clock::now();
        StaticSiteGenerator::build(site, projects.core, currentDate());
        const double core = std::chrono::duration<double>(Clock::now() - start).count();
        const Steps pipeline = runPipeline(model);
        state.SetIterationTime(pipeline.total);
        coreSeconds += core;
        modelSeconds += pipeline.total;
        sum.saved += pipeline.saved;
        sum.built += pipeline.built - pipeline.saved;
        sum.total += pipeline.total - pipeline.built;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["saveMs"] = sum.saved * 1000 / iterations;
    state.counters["restOfBuildMs"] = sum.built * 1000 / iterations;
    state.counters["previewMs"] = sum.total * 1000 / iterations;
    state.counters["coreMs"] = coreSeconds * 1000 / iterations;
    state.counters["modelMs"] = modelSeconds * 1000 / iterations;
    state.counters["ratio"] = modelSeconds / coreSeconds;
    // The last pipeline's removal is waited for here, so that every iteration counts one.
    const auto removalStart = Clock::now();
    quiet::settle(model);
    removalSeconds += std::chrono::duration<double>(Clock::now() - removalStart).count();
    state.counters["removalMs"] = removalSeconds * 1000 / iterations;
}

void unchanged(benchmark::State& state, const Projects& projects) {
    AppModel model(quiet::services());
    open(model, projects.model);
    runPipeline(model);
    for (auto _ : state) {
        quiet::settle(model);
        state.SetIterationTime(runPipeline(model).total);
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

    const bench::ScratchFolder scratch("save-and-build");
    std::cerr << "Writing two corpora of " << corpusEntries << " entries…\n";
    const Projects projects{scratch.path() / "core.loomwright", scratch.path() / "model.loomwright"};
    bench::writeCorpusProject(projects.core, corpusEntries, corpusSeed);
    bench::writeCorpusProject(projects.model, corpusEntries, corpusSeed);

    benchmark::RegisterBenchmark("AppModel/saveAndBuild/10000", saveAndBuild, projects)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("AppModel/saveAndBuild/unchanged/10000", unchanged, projects)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QThreadPool::globalInstance()->waitForDone();
    vips_shutdown();
    return 0;
}
