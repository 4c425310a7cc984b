// The publish workflow of the window model on a synthetic project of 10,000 entries, against
// the local stand-in of the hosting API (tests/support/FakeCloudflarePages.h):
//   siteCheck/10000          runSiteCheck until its sheet opens (the check on the worker);
//                            target under 2 s
//   publish/first/10000      the first publication: check, save and build, comparison,
//                            confirmation, upload of every file, recording, result sheet;
//                            counters confirmationToResultMs, uploadedFiles, maxStallMs
//   publish/oneEntryChanged/10000  one entry's body changed, then Publish; the iteration's
//                            time runs from the confirmation to the result sheet, target
//                            under 3 s; counters uploadedFiles (only what changed) and
//                            maxStallMs, the longest the main thread went without serving its
//                            event loop during the whole publication, target under 50 ms
// `--entries=N` picks another corpus size.

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "EntriesArgument.h"
#include "QuietServices.h"
#include "ScratchFolder.h"
#include "StallMeter.h"
#include "app/model/AppModel.h"
#include "core/project/ProjectStore.h"
#include "support/FakeCloudflarePages.h"

namespace {

using namespace loomwright;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t corpusSeed = 1;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The stand-in's address through the variable the program reads; the update check stays off.
class StandInEnvironment : public Environment {
public:
    explicit StandInEnvironment(std::string baseURL) : baseURL_(std::move(baseURL)) {}
    std::optional<std::string> value(const std::string& name) const override {
        if (name == "BRAE_DISABLE_AUTO_UPDATE") return "1";
        if (name == AppModel::cloudflareAPIURLVariable) return baseURL_;
        return std::nullopt;
    }

private:
    std::string baseURL_;
};

struct Window {
    std::unique_ptr<testing::FakeCloudflarePages> fake;
    std::shared_ptr<quiet::AnsweringInteraction> interaction;
    std::unique_ptr<AppModel> model;
};

// Runs one publication to its result sheet; the seconds from the confirmation to the sheet.
double publishOnce(Window& window, double& maxStall) {
    AppModel& model = *window.model;
    bench::StallMeter meter([&model] { return model.workTitle() + ": " + model.workDetail(); });
    meter.start();
    model.setShowingPublishResult(false);
    const int alerts = window.interaction->alerts;
    // When each text of the overlay first showed, from the start, to tell where time goes.
    std::vector<std::pair<double, std::string>> steps;
    const auto start = Clock::now();
    const QMetaObject::Connection watch = QObject::connect(&model, &AppModel::workDetailChanged, [&] {
        if (steps.empty() || steps.back().second.substr(0, 12) != model.workDetail().substr(0, 12))
            steps.emplace_back(secondsSince(start), model.workDetail());
    });
    model.publish();
    quiet::waitUntil([&] { return !model.isWorking() && (model.showingPublishResult() || model.showingAlert() ||
                                                          model.showingSiteCheck() || model.showingOversizedPublishFile()); });
    QObject::disconnect(watch);
    for (const auto& [seconds, detail] : steps) std::cerr << "    " << seconds << " s  " << detail << "\n";
    std::cerr << "    confirmed at "
              << std::chrono::duration<double>(window.interaction->lastAlert - start).count() << " s\n";
    const double stall = meter.stop();
    std::cerr << "  longest stall " << stall << " ms, ending at \"" << meter.where() << "\"\n";
    maxStall = std::max(maxStall, stall);
    if (!model.showingPublishResult())
        throw std::runtime_error("the publication did not succeed: " + model.alertMessage() + model.oversizedPublishFileMessage());
    if (window.interaction->alerts != alerts + 1) throw std::runtime_error("no confirmation was asked");
    return std::chrono::duration<double>(Clock::now() - window.interaction->lastAlert).count();
}

void siteCheck(benchmark::State& state, Window& window) {
    AppModel& model = *window.model;
    for (auto _ : state) {
        model.setShowingSiteCheck(false);
        const auto start = Clock::now();
        model.runSiteCheck();
        quiet::waitUntil([&] { return model.showingSiteCheck(); });
        state.SetIterationTime(secondsSince(start));
    }
    model.setShowingSiteCheck(false);
}

void firstPublish(benchmark::State& state, Window& window) {
    double maxStall = 0;
    double toResult = 0;
    std::size_t uploaded = 0;
    for (auto _ : state) {
        const std::size_t before = window.fake->uploadedFileCount();
        const auto start = Clock::now();
        toResult = publishOnce(window, maxStall);
        state.SetIterationTime(secondsSince(start));
        uploaded = window.fake->uploadedFileCount() - before;
    }
    state.counters["confirmationToResultMs"] = toResult * 1000;
    state.counters["uploadedFiles"] = static_cast<double>(uploaded);
    state.counters["maxStallMs"] = maxStall;
}

void oneEntryChanged(benchmark::State& state, Window& window) {
    AppModel& model = *window.model;
    double maxStall = 0;
    std::size_t uploaded = 0;
    int edit = 0;
    for (auto _ : state) {
        model.updateSelectedContent("An edited paragraph, number " + std::to_string(++edit) + ", for the benchmark.");
        const std::size_t before = window.fake->uploadedFileCount();
        state.SetIterationTime(publishOnce(window, maxStall));
        uploaded = window.fake->uploadedFileCount() - before;
        quiet::settle(model);
    }
    state.counters["uploadedFiles"] = static_cast<double>(uploaded);
    state.counters["maxStallMs"] = maxStall;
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

    const bench::ScratchFolder scratch("app-model-publishing");
    const std::filesystem::path project = scratch.path() / "corpus.loomwright";
    std::cerr << "Writing a corpus of " << entries << " entries…\n";
    bench::writeCorpusProject(project, entries, corpusSeed);

    Window window;
    window.fake = std::make_unique<testing::FakeCloudflarePages>();
    window.fake->addProject("corpus");
    LoomwrightSite site = ProjectStore::load(project);
    site.cloudflare.accountID = window.fake->accountID();
    site.cloudflare.projectName = "corpus";
    ProjectStore::save(site, project);

    window.interaction = quiet::confirming();
    AppServices services = quiet::services(window.interaction);
    services.environment = std::make_shared<StandInEnvironment>(window.fake->baseURL());
    window.model = std::make_unique<AppModel>(services);
    window.model->openProject(project, "Loading site…");
    quiet::waitUntil([&] { return !window.model->isLoadingProject(); });
    if (!window.model->selectedEntry()) throw std::runtime_error("the project was not adopted");
    quiet::settle(*window.model);
    window.model->setCloudflareAPIToken(window.fake->apiToken());

    const std::string size = std::to_string(entries);
    benchmark::RegisterBenchmark(("AppModel/siteCheck/" + size).c_str(), siteCheck, std::ref(window))
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    benchmark::RegisterBenchmark(("AppModel/publish/first/" + size).c_str(), firstPublish, std::ref(window))
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark(("AppModel/publish/oneEntryChanged/" + size).c_str(), oneEntryChanged,
                                 std::ref(window))
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.model.reset();
    QThreadPool::globalInstance()->waitForDone();
    window.fake.reset();
    vips_shutdown();
    return 0;
}
