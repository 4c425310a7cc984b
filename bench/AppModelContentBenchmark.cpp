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
#include <QEventLoop>
#include <QMap>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "ScratchFolder.h"
#include "model/AppModel.h"
#include "model/KeychainBackend.h"
#include "model/ProjectFileWorker.h"
#include "model/Scheduler.h"
#include "model/SettingsStore.h"
#include "model/UserInteraction.h"
#include "model/Workspace.h"

namespace {

using namespace loomwright;
using SteadyClock = std::chrono::steady_clock;

// Delays that never run: the benchmark times the operations, not what they schedule.
class HeldScheduler : public Scheduler {
public:
    Handle schedule(double, std::function<void()>) override { return ++last_; }
    void cancel(Handle) override {}
    double now() const override { return 0; }

private:
    Handle last_ = 0;
};

// Answers every alert with one button and notes when the last one came.
class AnsweringInteraction : public UserInteraction {
public:
    int button = 0;
    SteadyClock::time_point lastAlert;
    int alerts = 0;

    AlertResponse runAlert(const AlertRequest&) override {
        lastAlert = SteadyClock::now();
        ++alerts;
        return {.button = button};
    }
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest&) override { return {}; }
    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest&) override { return std::nullopt; }
};

class MemorySettings : public SettingsStore {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override { values_[key] = value; }
    void remove(const QString& key) override { values_.remove(key); }

private:
    QMap<QString, QVariant> values_;
};

class NoWorkspace : public Workspace {
public:
    bool openURL(const std::string&) override { return false; }
    void revealInFileManager(const std::filesystem::path&) override {}
    bool moveToTrash(const std::filesystem::path&) override { return false; }
    std::optional<std::filesystem::path> applicationForDesktopID(const std::string&) override { return std::nullopt; }
    bool openFiles(const std::vector<std::filesystem::path>&, const std::filesystem::path&) override { return false; }
};

class SystemClock : public loomwright::Clock {
public:
    Date now() const override { return currentDate(); }
};

class NoUpdateCheck : public Environment {
public:
    std::optional<std::string> value(const std::string& name) const override {
        if (name == "BRAE_DISABLE_AUTO_UPDATE") return "1";
        return std::nullopt;
    }
};

class EmptyKeychain : public KeychainBackend {
public:
    std::optional<std::string> load(const std::string&, bool) override { return std::nullopt; }
    void remove(const std::string&) override {}
    void insert(const std::string&, const std::string&, bool) override {}
};

void waitUntil(const std::function<bool()>& condition) {
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct OpenModel {
    std::shared_ptr<AnsweringInteraction> interaction = std::make_shared<AnsweringInteraction>();
    std::unique_ptr<AppModel> model;

    explicit OpenModel(const std::filesystem::path& folder) {
        model = std::make_unique<AppModel>(AppServices{
            interaction, std::make_shared<HeldScheduler>(), std::make_shared<MemorySettings>(),
            std::make_shared<NoWorkspace>(), std::make_shared<SystemClock>(), std::make_shared<NoUpdateCheck>(),
            std::make_shared<EmptyKeychain>()});
        model->openProject(folder, "Loading site…");
        waitUntil([&] { return !model->isLoadingProject(); });
        if (!model->selectedEntry()) throw std::runtime_error("the project was not adopted");
        settle();
    }

    void settle() {
        bool done = false;
        model->projectFileWorker().run<int>([] { return 0; }, model.get(), [&](JobOutcome<int>) { done = true; });
        waitUntil([&] { return done; });
        QThreadPool::globalInstance()->waitForDone();
    }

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
    open.interaction->button = 1;  // "Change Without Redirect"
    // An entry near the end, so that the search reads the whole site for links to it.
    open.select(open.model->site()->entries[open.model->site()->entries.size() - 10].id);
    const std::string slug = open.model->selectedEntry()->slug;
    double mainThread = 0;
    double whole = 0;
    int changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open.settle();  // the previous search's copy of the site is gone
        const int alerts = open.interaction->alerts;
        state.ResumeTiming();
        open.model->beginSlugEditing();
        open.model->updateEntry([&](SiteEntry& entry) { entry.slug = changes % 2 == 0 ? slug + "-new" : slug; });
        const auto start = SteadyClock::now();
        open.model->finishSlugEditing();
        const auto handedOver = SteadyClock::now();
        waitUntil([&] { return open.interaction->alerts > alerts; });
        mainThread += millisecondsBetween(start, handedOver);
        whole += millisecondsBetween(start, open.interaction->lastAlert);
        ++changes;
        state.SetIterationTime(millisecondsBetween(start, open.interaction->lastAlert) / 1000);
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
