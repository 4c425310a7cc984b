// Generating a site: StaticSiteGenerator::build and the live preview on synthetic projects
// of 1,000 and 10,000 entries.
//   build/cold       a full build into an empty output folder (the first build of a project)
//   build/unchanged  the same build again with the previous "Build" in place, as after a
//                    save that changed nothing, by a caller that keeps a SiteBuildCache as a
//                    project window does: images must be reused, not encoded again;
//                    reencodedImages counts the scaled copies whose file is new, and
//                    ofCold is the time over the cold build's
//   build/rebuild    the same without a cache, as the first build after the program starts
//                    on a project that already has a "Build"
//   previewEntry     refreshing one entry's page inside an existing preview, the step that
//                    runs after every edit, reported as the median of its repetitions
// The cold 10,000-entry row carries scaleTo1000, its time over the 1,000-entry one: near
// 10 means the build grows linearly with the site.
// Each build takes seconds, so every row runs a handful of iterations, timed by hand so
// that clearing the output folder between them is not counted.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <vips/vips8>

#include "CorpusGenerator.h"
#include "ScratchFolder.h"
#include "core/content/SitePublishing.h"
#include "core/generator/SiteBuildCache.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/project/ProjectStore.h"
#include "core/support/ISO8601.h"
#include "core/support/ParallelWork.h"

namespace {

using namespace loomwright;

constexpr std::uint64_t corpusSeed = 1;
// Every build publishes as of one fixed moment, so that runs on different days build the
// same pages.
constexpr std::string_view buildMoment = "2026-01-01T00:00:00Z";
constexpr std::string_view buildFolderName = "Build";
constexpr std::string_view previewFolderName = ".Preview";

using bench::ScratchFolder;

struct Corpus {
    int entries = 0;
    std::filesystem::path folder;
    LoomwrightSite site;
    std::string previewedEntryID;  // a public post from the middle of the site
};

// The cold build times of each corpus, kept so that the larger corpus can report its
// growth over the smaller one.
using ColdBuildSeconds = std::map<int, std::vector<double>>;

std::string middlePublicPost(const LoomwrightSite& site, Date at) {
    const std::size_t middle = site.entries.size() / 2;
    for (std::size_t offset = 0; offset < site.entries.size(); ++offset) {
        const SiteEntry& entry = site.entries[(middle + offset) % site.entries.size()];
        if (entry.kind == SiteEntryKind::post && SitePublishing::isPublic(entry, at)) return entry.id;
    }
    return site.entries.empty() ? std::string() : site.entries[middle].id;
}

Date moment() { return *ISO8601::parse(buildMoment); }

std::unique_ptr<Corpus> writeCorpus(const ScratchFolder& scratch, int entries) {
    std::cerr << "Writing a corpus of " << entries << " entries…\n";
    auto corpus = std::make_unique<Corpus>();
    corpus->entries = entries;
    corpus->folder = scratch.path() / (std::to_string(entries) + ".loomwright");
    bench::writeCorpusProject(corpus->folder, entries, corpusSeed);
    corpus->site = ProjectStore::load(corpus->folder);
    corpus->previewedEntryID = middlePublicPost(corpus->site, moment());
    return corpus;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void reportBuild(benchmark::State& state, const StaticSiteGenerator::SiteBuildReport& report) {
    state.counters["filesWritten"] = static_cast<double>(report.filesWritten);
    state.counters["publishedEntries"] = static_cast<double>(report.publishedEntries);
}

void coldBuild(benchmark::State& state, const Corpus& corpus, ColdBuildSeconds& coldSeconds) {
    const std::filesystem::path output = corpus.folder / buildFolderName;
    StaticSiteGenerator::SiteBuildReport report;
    std::vector<double>& seconds = coldSeconds[corpus.entries];
    for (auto _ : state) {
        std::filesystem::remove_all(output);
        const auto start = std::chrono::steady_clock::now();
        report = StaticSiteGenerator::build(corpus.site, corpus.folder, moment());
        seconds.push_back(secondsSince(start));
        state.SetIterationTime(seconds.back());
    }
    reportBuild(state, report);
    // The smallest corpus is registered first, so its times are already in.
    const auto smallest = coldSeconds.begin();
    if (smallest->first != corpus.entries)
        state.counters["scaleTo" + std::to_string(smallest->first)] = median(seconds) / median(smallest->second);
}

// The modification times of the scaled image copies in an output folder. A reused copy
// keeps the time of the file it was copied from; an encoded one gets a new time.
std::map<std::string, std::filesystem::file_time_type> scaledCopyTimes(const std::filesystem::path& output) {
    std::map<std::string, std::filesystem::file_time_type> times;
    const std::filesystem::path assets = output / "assets";
    if (!std::filesystem::is_directory(assets)) return times;
    for (const auto& item : std::filesystem::directory_iterator(assets)) {
        if (!item.is_regular_file()) continue;
        const std::string name = item.path().filename().string();
        for (const int width : StaticSiteGenerator::variantWidths) {
            if (name.find("-" + std::to_string(width) + ".") == std::string::npos) continue;
            times[name] = item.last_write_time();
            break;
        }
    }
    return times;
}

int changedFiles(const std::map<std::string, std::filesystem::file_time_type>& before,
                 const std::map<std::string, std::filesystem::file_time_type>& after) {
    int changed = 0;
    for (const auto& [name, time] : after) {
        const auto previous = before.find(name);
        if (previous == before.end() || previous->second != time) ++changed;
    }
    return changed;
}

enum class Memory { cache, none };

void unchangedBuild(benchmark::State& state, const Corpus& corpus, Memory memory, const ColdBuildSeconds& coldSeconds) {
    const std::filesystem::path output = corpus.folder / buildFolderName;
    SiteBuildCache cache;
    const auto buildOnce = [&] {
        if (memory == Memory::none) return StaticSiteGenerator::build(corpus.site, corpus.folder, moment());
        return StaticSiteGenerator::build(corpus.site, corpus.folder, moment(), {}, {}, ParallelWork::allThreads(), cache);
    };
    // The build before the measured ones: the one whose output is found in place.
    buildOnce();
    StaticSiteGenerator::SiteBuildReport report;
    int reencoded = 0;
    std::size_t scaledCopies = 0;
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto before = scaledCopyTimes(output);
        const auto start = std::chrono::steady_clock::now();
        report = buildOnce();
        seconds.push_back(secondsSince(start));
        state.SetIterationTime(seconds.back());
        const auto after = scaledCopyTimes(output);
        reencoded += changedFiles(before, after);
        scaledCopies = after.size();
    }
    reportBuild(state, report);
    state.counters["scaledCopies"] = static_cast<double>(scaledCopies);
    state.counters["reencodedImages"] = benchmark::Counter(reencoded, benchmark::Counter::kAvgIterations);
    if (const auto cold = coldSeconds.find(corpus.entries); cold != coldSeconds.end())
        state.counters["ofCold"] = median(seconds) / median(cold->second);
}

void previewOneEntry(benchmark::State& state, const Corpus& corpus) {
    if (!std::filesystem::exists(corpus.folder / previewFolderName / "index.html"))
        StaticSiteGenerator::preview(corpus.site, corpus.folder);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(StaticSiteGenerator::previewEntry(corpus.previewedEntryID, corpus.site, corpus.folder));
        state.SetIterationTime(secondsSince(start));
    }
}

void registerBenchmarks(const std::vector<std::unique_ptr<Corpus>>& corpora, ColdBuildSeconds& coldSeconds) {
    for (const auto& corpus : corpora) {
        const std::string size = std::to_string(corpus->entries);
        benchmark::RegisterBenchmark(("Build/cold/" + size).c_str(),
                                     [&corpus = *corpus, &coldSeconds](benchmark::State& state) {
                                         coldBuild(state, corpus, coldSeconds);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("Build/unchanged/" + size).c_str(),
                                     [&corpus = *corpus, &coldSeconds](benchmark::State& state) {
                                         unchangedBuild(state, corpus, Memory::cache, coldSeconds);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("Build/rebuild/" + size).c_str(),
                                     [&corpus = *corpus, &coldSeconds](benchmark::State& state) {
                                         unchangedBuild(state, corpus, Memory::none, coldSeconds);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2);
    }
    const Corpus& largest = *corpora.back();
    benchmark::RegisterBenchmark(("Build/previewEntry/" + std::to_string(largest.entries)).c_str(),
                                 [&largest](benchmark::State& state) { previewOneEntry(state, largest); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const ScratchFolder scratch("build");
    std::vector<std::unique_ptr<Corpus>> corpora;
    corpora.push_back(writeCorpus(scratch, 1'000));
    corpora.push_back(writeCorpus(scratch, 10'000));
    ColdBuildSeconds coldSeconds;
    registerBenchmarks(corpora, coldSeconds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
