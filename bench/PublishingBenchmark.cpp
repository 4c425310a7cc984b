// Publishing a generated site to the local stand-in of the Cloudflare Pages API on
// 127.0.0.1, on a synthetic project of 10,000 entries (or --entries=N).
//   Publishing/hashAndCheckMissing  a publication of a build the host already holds, timed
//                                   from its start until the host has answered which files
//                                   it lacks: hashing every file of the build, the project
//                                   check, the upload token and the missing-hash request.
//                                   Stopped there, so nothing else is counted.
//   PublicationManifest/changes     comparing the build with the record of the last
//                                   publication (every file hashed again)
// The corpus is written and built once, and published once in full before timing, so the
// host already holds every file.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <vips/vips8>

#include "CorpusGenerator.h"
#include "EntriesArgument.h"
#include "ScratchFolder.h"
#include "support/FakeCloudflarePages.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectStore.h"
#include "core/publishing/CloudflarePagesClient.h"
#include "core/publishing/PublicationManifestStore.h"
#include "core/support/Cancellation.h"
#include "core/support/ISO8601.h"

namespace {

using namespace loomwright;
using Stage = CloudflarePublishProgress::Stage;

constexpr std::uint64_t corpusSeed = 1;
constexpr std::string_view buildMoment = "2026-01-01T00:00:00Z";

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Published {
    std::filesystem::path project;
    std::filesystem::path build;
    std::set<std::string> oversized;  // left out, as the user would when the host refuses them
    std::int64_t files = 0;
};

// The files of a build the host would refuse for their size.
std::set<std::string> oversizedFiles(const std::filesystem::path& build) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::recursive_directory_iterator(build)) {
        if (item.is_regular_file() && static_cast<std::int64_t>(item.file_size()) > CloudflarePagesClient::maximumFileSize)
            names.insert(item.path().lexically_relative(build).generic_string());
    }
    return names;
}

CloudflarePagesClient clientFor(const testing::FakeCloudflarePages& fake) {
    return CloudflarePagesClient(fake.accountID(), "corpus", fake.apiToken(), HttpClient(), fake.baseURL());
}

Published prepare(const bench::ScratchFolder& scratch, int entries, const testing::FakeCloudflarePages& fake) {
    Published published;
    published.project = scratch.path() / (std::to_string(entries) + ".loomwright");
    std::cerr << "Writing a corpus of " << entries << " entries…\n";
    bench::writeCorpusProject(published.project, entries, corpusSeed);
    std::cerr << "Building it…\n";
    const LoomwrightSite site = ProjectStore::load(published.project);
    published.build = StaticSiteGenerator::build(site, published.project, *ISO8601::parse(buildMoment)).outputDirectory;

    published.oversized = oversizedFiles(published.build);
    for (const std::string& name : published.oversized) std::cerr << "  left out for its size: " << name << "\n";
    std::cerr << "Publishing it once in full…\n";
    const auto start = std::chrono::steady_clock::now();
    clientFor(fake).publish(published.build, "main", "Published from Brae Loomwright CMS", published.oversized,
                            [&published](const CloudflarePublishProgress& progress) {
                                if (progress.stage == Stage::checkingUploads) published.files = progress.totalFiles;
                            });
    std::cerr << "  " << published.files << " files, first publication " << secondsSince(start) << " s\n";
    PublicationManifestStore::record(published.build, published.project);
    return published;
}

void hashAndCheckMissing(benchmark::State& state, const Published& published,
                         const testing::FakeCloudflarePages& fake) {
    const CloudflarePagesClient client = clientFor(fake);
    std::int64_t missing = -1;
    for (auto _ : state) {
        std::stop_source stop;
        std::optional<double> seconds;
        const auto start = std::chrono::steady_clock::now();
        try {
            client.publish(published.build, "main", "Published from Brae Loomwright CMS", published.oversized,
                           [&](const CloudflarePublishProgress& progress) {
                               // The first report after the missing-hash answer.
                               if (progress.stage != Stage::uploading && progress.stage != Stage::finalizingAssets) return;
                               seconds = secondsSince(start);
                               missing = progress.totalFiles;
                               stop.request_stop();
                           },
                           stop.get_token());
        } catch (const CancellationError&) {
        }
        state.SetIterationTime(seconds.value_or(secondsSince(start)));
    }
    state.counters["files"] = static_cast<double>(published.files);
    state.counters["missing"] = static_cast<double>(missing);
}

void manifestChanges(benchmark::State& state, const Published& published) {
    PublicationChanges changes;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        changes = PublicationManifestStore::changes(published.build, published.project);
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["unchanged"] = static_cast<double>(changes.unchanged);
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    const int entries = bench::entriesFromArguments(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const bench::ScratchFolder scratch("publishing");
    const testing::FakeCloudflarePages fake;
    const Published published = prepare(scratch, entries, fake);
    const std::string size = std::to_string(entries);
    benchmark::RegisterBenchmark(("Publishing/hashAndCheckMissing/" + size).c_str(),
                                 [&](benchmark::State& state) { hashAndCheckMissing(state, published, fake); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark(("PublicationManifest/changes/" + size).c_str(),
                                 [&](benchmark::State& state) { manifestChanges(state, published); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
