// The window model's bulk edits on the 10,000-entry corpus, with 1,000 entries (every
// tenth) selected: each bulk edit of the selection bar, moving the selection out of the
// folder the list shows, and deleting a folder that holds the 1,000 entries (target: each
// under 50 ms). The times cover the whole operation: the edit in place, the change
// notifications, the list's refresh where the selection follows it, and the scheduling of
// the preview and the autosave.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Before any Qt header: glib, under libvips, names a member "signals", which Qt defines away.
#include <vips/vips8>

#include <QCoreApplication>
#include <QMap>
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "model/AppModel.h"
#include "model/KeychainBackend.h"
#include "model/Scheduler.h"
#include "model/SettingsStore.h"
#include "model/UserInteraction.h"
#include "model/Workspace.h"

namespace {

using namespace loomwright;

// Delays that never run: the benchmark times the operations, not the jobs they schedule.
class HeldScheduler : public Scheduler {
public:
    Handle schedule(double, std::function<void()>) override { return ++last_; }
    void cancel(Handle) override {}
    double now() const override { return 0; }

private:
    Handle last_ = 0;
};

// Answers every alert with its first button and the folder name "Bench".
class ConfirmingInteraction : public UserInteraction {
public:
    AlertResponse runAlert(const AlertRequest&) override { return {0, "Bench", false}; }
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

std::unique_ptr<AppModel> modelWith(const LoomwrightSite& site) {
    auto model = std::make_unique<AppModel>(AppServices{
        std::make_shared<ConfirmingInteraction>(), std::make_shared<HeldScheduler>(),
        std::make_shared<MemorySettings>(), std::make_shared<NoWorkspace>(), std::make_shared<SystemClock>(),
        std::make_shared<NoUpdateCheck>(), std::make_shared<EmptyKeychain>()});
    model->setSite(site);
    return model;
}

// Every tenth entry.
std::set<std::string> everyTenth(const LoomwrightSite& site) {
    std::set<std::string> ids;
    for (std::size_t index = 0; index < site.entries.size(); index += 10) ids.insert(site.entries[index].id);
    return ids;
}

// Runs `edit` on the selection, alternating between two values so that each run changes it.
void bulkEdit(benchmark::State& state, const LoomwrightSite* site,
              std::function<void(AppModel&, bool)> edit) {
    const std::unique_ptr<AppModel> model = modelWith(*site);
    const std::set<std::string> selection = everyTenth(*site);
    model->setEntrySelection(selection);
    bool flip = false;
    for (auto _ : state) {
        edit(*model, flip);
        flip = !flip;
    }
    state.counters["selected"] = static_cast<double>(model->selectedEntryIDs().size());
}

// The list shows a folder holding the selection; the selection moves out of it, so the
// list and the selection change with it.
void moveOutOfShownFolder(benchmark::State& state, const LoomwrightSite* site) {
    const std::unique_ptr<AppModel> model = modelWith(*site);
    const std::set<std::string> selection = everyTenth(*site);
    model->createContentFolder();
    const std::string shown = *model->contentFolderFilterID();
    for (auto _ : state) {
        state.PauseTiming();
        model->setEntrySelection(selection);
        model->moveSelectedEntries(shown);
        model->setEntrySelection(selection);
        state.ResumeTiming();
        model->moveSelectedEntries(std::nullopt);
    }
}

// Deleting a folder of 1,000 entries: they move to Unfiled, which the list shows next.
void deleteFolder(benchmark::State& state, const LoomwrightSite* site) {
    const std::unique_ptr<AppModel> model = modelWith(*site);
    const std::set<std::string> selection = everyTenth(*site);
    for (auto _ : state) {
        state.PauseTiming();
        model->createContentFolder();
        const std::string folder = *model->contentFolderFilterID();
        model->setContentFolderFilterID(std::nullopt);
        model->setEntrySelection(selection);
        model->moveSelectedEntries(folder);
        model->setContentFolderFilterID(folder);
        state.ResumeTiming();
        model->deleteCurrentContentFolder();
    }
    // What the list shows afterwards: the entries moved to Unfiled.
    state.counters["unfiled"] = static_cast<double>(model->filteredEntries().size());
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

    std::cerr << "Making a corpus of 10000 entries…\n";
    const LoomwrightSite site = bench::makeCorpusSite(10'000, 1);
    const std::string topic = site.resolvedTopics().front().id;
    const std::string author = site.authors.front().id;

    const auto bulk = [&](const char* name, std::function<void(AppModel&, bool)> edit) {
        benchmark::RegisterBenchmark(name, bulkEdit, &site, std::move(edit))->Unit(benchmark::kMillisecond);
    };
    bulk("AppModel/bulkSetStatus/1000of10000", [](AppModel& model, bool flip) {
        model.bulkSetStatus(flip ? SiteEntryStatus::draft : SiteEntryStatus::published);
    });
    bulk("AppModel/bulkSetVisibility/1000of10000",
         [](AppModel& model, bool flip) { model.bulkSetVisibility(flip ? "members" : "public"); });
    bulk("AppModel/bulkSetTopic/1000of10000", [topic](AppModel& model, bool flip) {
        model.bulkSetTopic(flip ? std::optional<std::string>(topic) : std::nullopt);
    });
    bulk("AppModel/bulkSetAuthor/1000of10000", [author](AppModel& model, bool flip) {
        model.bulkSetAuthor(flip ? std::optional<std::string>(author) : std::nullopt);
    });
    bulk("AppModel/moveSelectedEntries/allFolders/1000of10000", [](AppModel& model, bool flip) {
        model.moveSelectedEntries(flip ? std::optional<std::string>(SiteContentFolder::postsID) : std::nullopt);
    });
    benchmark::RegisterBenchmark("AppModel/moveSelectedEntries/outOfShownFolder/1000of10000",
                                 moveOutOfShownFolder, &site)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AppModel/deleteCurrentContentFolder/1000of10000", deleteFolder, &site)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
