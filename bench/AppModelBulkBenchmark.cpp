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
#include <benchmark/benchmark.h>

#include "CorpusGenerator.h"
#include "QuietServices.h"
#include "app/model/AppModel.h"

namespace {

using namespace loomwright;

std::unique_ptr<AppModel> modelWith(const LoomwrightSite& site) {
    auto model = std::make_unique<AppModel>(quiet::services(quiet::confirming()));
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
