// The window model's content operations on a synthetic project of 10,000 entries:
//   slugLinkSearch     a slug change from the moment its field loses focus to the redirect
//                      offer: the main thread's share (handing the site to the worker) and
//                      the whole way through the link search on the worker and back
//                      (target: whole under 50 ms); each change starts with the worker idle,
//                      as a person's next slug edit does
//   addEntry, duplicateSelectedEntry, deleteSelectedEntry, createTranslation
//                      what each single-entry operation blocks the main thread for; none
//                      copies the site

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
using SteadyClock = std::chrono::steady_clock;

struct OpenModel {
    std::shared_ptr<quiet::AnsweringInteraction> interaction = [] {
        auto answering = std::make_shared<quiet::AnsweringInteraction>();
        answering->button = 0;
        return answering;
    }();
    std::unique_ptr<AppModel> model;

    explicit OpenModel(const std::filesystem::path& folder) {
        model = std::make_unique<AppModel>(quiet::services(interaction));
        model->openProject(folder, "Loading site…");
        quiet::waitUntil([&] { return !model->isLoadingProject(); });
        if (!model->selectedEntry()) throw std::runtime_error("the project was not adopted");
        settle();
    }

    void settle() { quiet::settle(*model); }

    void select(const std::string& id) {
        model->setSelectedEntryID(id);
        model->setSelectedEntryIDs({id});
    }
};

double millisecondsBetween(SteadyClock::time_point start, SteadyClock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void slugLinkSearch(benchmark::State& state, const std::filesystem::path& folder) {
    OpenModel open(folder);
    // An entry near the end, so that the search reads the whole site for links to it.
    const std::string id = open.model->site()->entries[open.model->site()->entries.size() - 10].id;
    open.select(id);
    const std::string slug = open.model->selectedEntry()->slug;
    SteadyClock::time_point offered;
    QObject::connect(open.model.get(), &AppModel::slugChangeOffersChanged, [&] {
        if (open.model->selectedSlugChangeOffer()) offered = SteadyClock::now();
    });
    double mainThread = 0;
    double whole = 0;
    int changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open.settle();  // the previous search's copy of the site is gone
        state.ResumeTiming();
        open.model->beginSlugEditing();
        open.model->updateEntry([&](SiteEntry& entry) { entry.slug = changes % 2 == 0 ? slug + "-new" : slug; });
        const auto start = SteadyClock::now();
        open.model->finishSlugEditing();
        const auto handedOver = SteadyClock::now();
        quiet::waitUntil([&] { return open.model->selectedSlugChangeOffer() != nullptr; });
        mainThread += millisecondsBetween(start, handedOver);
        whole += millisecondsBetween(start, offered);
        ++changes;
        state.SetIterationTime(millisecondsBetween(start, offered) / 1000);
        state.PauseTiming();
        open.model->answerSlugChange(AppModel::SlugChangeAnswer::changeWithoutRedirect);
        state.ResumeTiming();
    }
    state.counters["mainThread_ms"] = mainThread / changes;
    state.counters["whole_ms"] = whole / changes;
}

// Times `operation` on the main thread; `reset` runs untimed before each.
void singleEntry(benchmark::State& state, const std::filesystem::path& folder,
                 const std::function<void(OpenModel&)>& reset, const std::function<void(OpenModel&)>& operation) {
    OpenModel open(folder);
    for (auto _ : state) {
        state.PauseTiming();
        reset(open);
        state.ResumeTiming();
        operation(open);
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

    const bench::ScratchFolder scratch("app-model-content");
    std::cerr << "Writing a corpus of 10000 entries…\n";
    const std::filesystem::path big = scratch.path() / "big.loomwright";
    bench::writeCorpusProject(big, 10'000, 1);

    benchmark::RegisterBenchmark("AppModel/slugLinkSearch/10000", slugLinkSearch, big)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);

    const auto selectMiddle = [](OpenModel& open) {
        open.select(open.model->site()->entries[open.model->site()->entries.size() / 2].id);
    };
    const std::pair<const char*, std::function<void(OpenModel&)>> operations[] = {
        {"AppModel/addEntry/10000", [](OpenModel& open) { open.model->addEntry(SiteEntryKind::post); }},
        {"AppModel/duplicateSelectedEntry/10000", [](OpenModel& open) { open.model->duplicateSelectedEntry(); }},
        {"AppModel/deleteSelectedEntry/10000", [](OpenModel& open) { open.model->deleteSelectedEntries(); }},
        {"AppModel/createTranslation/10000",
         [](OpenModel& open) {
             const SiteEntry source = *open.model->selectedEntry();
             open.model->createTranslation(source, "x" + std::to_string(open.model->contentRevision()));
         }},
    };
    for (const auto& [name, operation] : operations) {
        benchmark::RegisterBenchmark(name, singleEntry, big, selectMiddle, operation)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(50);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
