// The window model on a synthetic project of 10,000 entries:
//   open/untilAdopted   from openProject until the project is adopted, its first entry
//                       selected and the entry list ready (target under 1 s)
//   filteredEntries/... the entry list filtered by a search text and sorted, memo missed on
//                       every call (target under 5 ms)
//   memory              what a model holding the open project keeps on the heap, relative
//                       to the project file's size (counter memoryPerFileByte, target under 2.5)

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <malloc.h>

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
#include "core/project/ProjectStore.h"

namespace {

using namespace loomwright;

constexpr int corpusEntries = 10'000;
constexpr std::uint64_t corpusSeed = 1;

AppServices quietServices() {
    return quiet::services();
}

struct Corpus {
    std::filesystem::path folder;
    double fileBytes = 0;
};

// Opens the project and returns once it is adopted and the entry list is ready.
void openUntilAdopted(AppModel& model, const Corpus& corpus) {
    model.openProject(corpus.folder, "Loading site…");
    quiet::waitUntil([&] { return !model.isLoadingProject(); });
    if (!model.site() || !model.selectedEntryID()) throw std::runtime_error("the project was not adopted");
    benchmark::DoNotOptimize(model.filteredEntries().size());
}

void openProject(benchmark::State& state, const Corpus& corpus) {
    for (auto _ : state) {
        auto model = std::make_unique<AppModel>(quietServices());
        openUntilAdopted(*model, corpus);
        state.PauseTiming();
        quiet::settle(*model);
        model.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = corpusEntries;
}

void filteredEntries(benchmark::State& state, const Corpus& corpus, std::string query, std::string capitalized) {
    AppModel model(quietServices());
    openUntilAdopted(model, corpus);
    quiet::settle(model);
    // Two spellings of the query that differ only in case, so that every call misses the memo
    // and filters again with the same result.
    const std::string spellings[] = {query, capitalized};
    std::size_t found = 0;
    std::size_t call = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.setSearchText(spellings[call++ % 2]);
        state.ResumeTiming();
        found = model.filteredEntries().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

void memory(benchmark::State& state, const Corpus& corpus) {
    double kept = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        const auto before = mallinfo2().uordblks;
        auto model = std::make_unique<AppModel>(quietServices());
        openUntilAdopted(*model, corpus);
        quiet::settle(*model);
        benchmark::DoNotOptimize(model->filteredEntries().size());
        kept = static_cast<double>(mallinfo2().uordblks - before);
        model.reset();
    }
    state.counters["modelBytes"] = benchmark::Counter(kept, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["fileBytes"] =
        benchmark::Counter(corpus.fileBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["memoryPerFileByte"] = kept / corpus.fileBytes;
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

    const bench::ScratchFolder scratch("app-model");
    std::cerr << "Writing a corpus of " << corpusEntries << " entries…\n";
    Corpus corpus{.folder = scratch.path() / "corpus.loomwright"};
    bench::writeCorpusProject(corpus.folder, corpusEntries, corpusSeed);
    corpus.fileBytes = static_cast<double>(std::filesystem::file_size(corpus.folder / ProjectStore::projectFilename));

    benchmark::RegisterBenchmark("AppModel/open/untilAdopted/10000", openProject, corpus)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("AppModel/filteredEntries/search/10000", filteredEntries, corpus, "notes", "Notes")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AppModel/filteredEntries/searchAccented/10000", filteredEntries, corpus, "über", "Über")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AppModel/memory/10000", memory, corpus)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
