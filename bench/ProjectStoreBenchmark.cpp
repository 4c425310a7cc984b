// Opening and saving a project: ProjectStore::load and ProjectStore::save on synthetic
// projects of 1,000 and 10,000 entries. The steps of each are timed on their own, so that
// a slow total points at its cause:
//   load = load/read (the file into memory) + load/decode (text straight to site value)
//   save = save/encode (site value straight to text) + save/writeFile (atomic write with
//          flush to disk); ProjectStore::save streams the two together
//   load/parseTree shows, for comparison, what a general JSON tree would cost
// loadInFreshProcess repeats the load in a new process that has done nothing else: its
// time includes every first touch of fresh memory, and its counters give the peak memory
// of the load and the memory the loaded site keeps, relative to the file's size.
// Targets for 10,000 entries: load and save under 400 ms each, peak memory of a load
// under three times the project file's size.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <vips/vips8>

#include "CorpusGenerator.h"
#include "ScratchFolder.h"
#include "ProcessFigures.h"
#include "core/model/ModelJSON.h"
#include "core/project/ProjectStore.h"
#include "core/support/AtomicFile.h"
#include "core/support/JSONCoding.h"

namespace {

using namespace loomwright;

constexpr std::string_view freshLoadOption = "--measure-fresh-load";
constexpr std::uint64_t corpusSeed = 1;

using bench::ScratchFolder;

struct Corpus {
    int entries = 0;
    std::filesystem::path folder;      // the project, as make-corpus writes it
    std::filesystem::path saveFolder;  // where the save benchmarks write
    double fileBytes = 0;
};

Corpus writeCorpus(const ScratchFolder& scratch, int entries) {
    std::cerr << "Writing a corpus of " << entries << " entries…\n";
    Corpus corpus{
        .entries = entries,
        .folder = scratch.path() / (std::to_string(entries) + ".loomwright"),
        .saveFolder = scratch.path() / (std::to_string(entries) + "-saved.loomwright"),
    };
    bench::writeCorpusProject(corpus.folder, entries, corpusSeed);
    corpus.fileBytes =
        static_cast<double>(std::filesystem::file_size(corpus.folder / ProjectStore::projectFilename));
    return corpus;
}

std::string projectText(const Corpus& corpus) {
    return AtomicFile::read(corpus.folder / ProjectStore::projectFilename);
}

std::int64_t minorPageFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults are counted because first touches of fresh memory can cost as much as the
// work itself on some machines (virtual machines above all).
void report(benchmark::State& state, const Corpus& corpus, std::int64_t faultsBefore) {
    state.counters["fileBytes"] = benchmark::Counter(corpus.fileBytes, benchmark::Counter::kDefaults,
                                                     benchmark::Counter::kIs1024);
    state.counters["pageFaults"] = benchmark::Counter(static_cast<double>(minorPageFaults() - faultsBefore),
                                                      benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.fileBytes));
}

// The rows below run warm: one untimed pass first, so that the heap already holds the
// room the work needs and the figures are the work itself. loadInFreshProcess gives the
// cold figure. Freeing a site is not part of opening one, so values are dropped outside
// the timing.
void loadProject(benchmark::State& state, const Corpus& corpus) {
    benchmark::DoNotOptimize(ProjectStore::load(corpus.folder));
    const std::int64_t faults = minorPageFaults();
    for (auto _ : state) {
        std::optional<LoomwrightSite> site = ProjectStore::load(corpus.folder);
        benchmark::DoNotOptimize(site);
        state.PauseTiming();
        site.reset();
        state.ResumeTiming();
    }
    report(state, corpus, faults);
}

void readProjectFile(benchmark::State& state, const Corpus& corpus) {
    const std::int64_t faults = minorPageFaults();
    for (auto _ : state) {
        std::string text = projectText(corpus);
        benchmark::DoNotOptimize(text);
    }
    report(state, corpus, faults);
}

void parseText(benchmark::State& state, const Corpus& corpus) {
    const std::string text = projectText(corpus);
    const std::int64_t faults = minorPageFaults();
    for (auto _ : state) {
        std::optional<nlohmann::json> document = parseJSON(text);
        benchmark::DoNotOptimize(document);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    report(state, corpus, faults);
}

void decodeText(benchmark::State& state, const Corpus& corpus) {
    const std::string text = projectText(corpus);
    const std::int64_t faults = minorPageFaults();
    for (auto _ : state) {
        std::optional<LoomwrightSite> site = decodeJSON<LoomwrightSite>(text);
        benchmark::DoNotOptimize(site);
        state.PauseTiming();
        site.reset();
        state.ResumeTiming();
    }
    report(state, corpus, faults);
}

void saveProject(benchmark::State& state, const Corpus& corpus) {
    const LoomwrightSite site = ProjectStore::load(corpus.folder);
    ProjectStore::save(site, corpus.saveFolder);
    const std::int64_t faults = minorPageFaults();
    for (auto _ : state) ProjectStore::save(site, corpus.saveFolder);
    report(state, corpus, faults);
}

void encodeText(benchmark::State& state, const Corpus& corpus) {
    const LoomwrightSite site = ProjectStore::load(corpus.folder);
    benchmark::DoNotOptimize(ProjectStore::data(site));
    const std::int64_t faults = minorPageFaults();
    for (auto _ : state) {
        std::string text = ProjectStore::data(site);
        benchmark::DoNotOptimize(text);
    }
    report(state, corpus, faults);
}

void writeProjectFile(benchmark::State& state, const Corpus& corpus) {
    const std::string text = projectText(corpus);
    std::filesystem::create_directories(corpus.saveFolder);
    const std::int64_t faults = minorPageFaults();
    for (auto _ : state) AtomicFile::write(corpus.saveFolder / "written.json", text);
    report(state, corpus, faults);
}

// What one load costs a process that has done nothing else.
struct FreshLoad {
    double seconds = 0;
    double pageFaults = 0;
    double peakGrowthBytes = 0;  // highest resident size during the load, above the start
    double keptBytes = 0;        // resident size afterwards, above the start, with freed memory returned
};

// The child's side of the measurement: load once, then report a FreshLoad as text.
int measureFreshLoad(const std::filesystem::path& folder) {
    const std::int64_t before = ProcessFigures::statusKiB("VmRSS");
    const std::int64_t faultsBefore = minorPageFaults();
    const auto start = std::chrono::steady_clock::now();
    const LoomwrightSite site = ProjectStore::load(folder);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const std::int64_t faults = minorPageFaults() - faultsBefore;
    const std::int64_t peak = ProcessFigures::statusKiB("VmHWM");
    ::malloc_trim(0);
    const std::int64_t kept = ProcessFigures::statusKiB("VmRSS");
    benchmark::DoNotOptimize(site);
    std::cout << elapsed.count() << ' ' << faults << ' ' << (peak - before) * 1024 << ' ' << (kept - before) * 1024
              << '\n';
    return 0;
}

// Runs the load in a fresh copy of this program, so that nothing this process has
// allocated (the corpora, earlier benchmarks) hides or inflates the load's own memory.
std::optional<FreshLoad> runFreshLoad(const Corpus& corpus) {
    int output[2];
    if (::pipe(output) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        const std::string option(freshLoadOption);
        ::execl("/proc/self/exe", "ProjectStoreBenchmark", option.c_str(), corpus.folder.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(output[1]);
    std::string text;
    char buffer[256];
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;

    std::istringstream figures(text);
    FreshLoad load;
    if (!(figures >> load.seconds >> load.pageFaults >> load.peakGrowthBytes >> load.keptBytes)) return std::nullopt;
    return load;
}

// Timed by hand: the time shown is the load inside the child, not the child's start.
void loadInFreshProcess(benchmark::State& state, const Corpus& corpus) {
    std::optional<FreshLoad> load;
    for (auto _ : state) {
        load = runFreshLoad(corpus);
        if (!load) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        state.SetIterationTime(load->seconds);
    }
    state.counters["fileBytes"] = benchmark::Counter(corpus.fileBytes, benchmark::Counter::kDefaults,
                                                     benchmark::Counter::kIs1024);
    state.counters["pageFaults"] = load->pageFaults;
    state.counters["peakBytes"] = benchmark::Counter(load->peakGrowthBytes, benchmark::Counter::kDefaults,
                                                     benchmark::Counter::kIs1024);
    state.counters["peakPerFileByte"] = load->peakGrowthBytes / corpus.fileBytes;
    state.counters["keptPerFileByte"] = load->keptBytes / corpus.fileBytes;
}

using BenchmarkFunction = void (*)(benchmark::State&, const Corpus&);

void registerBenchmarks(const std::vector<Corpus>& corpora) {
    const std::pair<std::string_view, BenchmarkFunction> timed[] = {
        {"load", loadProject},
        {"load/read", readProjectFile},
        {"load/decode", decodeText},
        {"load/parseTree", parseText},
        {"save", saveProject},
        {"save/encode", encodeText},
        {"save/writeFile", writeProjectFile},
    };
    for (const auto& corpus : corpora) {
        for (const auto& [name, function] : timed) {
            const std::string title = "ProjectStore/" + std::string(name) + "/" + std::to_string(corpus.entries);
            benchmark::RegisterBenchmark(title.c_str(), function, corpus)->Unit(benchmark::kMillisecond);
        }
        const std::string title = "ProjectStore/loadInFreshProcess/" + std::to_string(corpus.entries);
        benchmark::RegisterBenchmark(title.c_str(), loadInFreshProcess, corpus)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && argv[1] == freshLoadOption) return measureFreshLoad(argv[2]);
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const ScratchFolder scratch("project-store");
    const std::vector<Corpus> corpora{writeCorpus(scratch, 1'000), writeCorpus(scratch, 10'000)};
    registerBenchmarks(corpora);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
