#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "support/TestSupport.h"

namespace loomwright::testing {

// Waits until the jobs already on the model's worker have run and their results came back,
// then the jobs those results queued in turn (a whole preview follows its first pages).
inline void settleWorker(AppModel& model) {
    for (int round = 0; round < 2; ++round) {
        bool done = false;
        model.projectFileWorker().run<int>([] { return 0; }, &model, [&](JobOutcome<int>) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
}

// Opens the project folder and waits until it is adopted and the worker has gone quiet.
inline void openAndSettle(AppModel& model, const std::filesystem::path& folder) {
    model.openProject(folder, "Loading site…");
    ASSERT_TRUE(waitUntil([&] { return !model.isLoadingProject(); }));
    settleWorker(model);
}

// A model on scripted services with a real project folder open, its preview already on
// disk, so that the first change is the first thing scheduled. Time moves only when the
// test advances the scheduler; `settle` lets the worker's jobs finish and report back.
class ModelOnProject : public ::testing::Test {
protected:
    // Writes and opens a project of `entries`, selecting `selected`.
    void open(std::vector<SiteEntry> entries, const std::string& selected = "") {
        folder = temporary.path() / "Site.loomwright";
        const LoomwrightSite site = writeProject(folder, siteWith("Site", std::move(entries)));
        StaticSiteGenerator::preview(site, folder);
        openAndSettle(*model, folder);
        ASSERT_EQ(scripted.scheduler->pendingCount(), 0u);
        if (!selected.empty()) select(selected);
    }

    void select(const std::string& id) {
        model->setSelectedEntryID(id);
        model->setSelectedEntryIDs({id});
    }

    // Waits until the jobs already on the worker have run and their results came back.
    void settle() { settleWorker(*model); }

    // Advances virtual time, then lets whatever that started on the worker finish.
    void advance(double seconds) {
        scripted.scheduler->advance(seconds);
        settle();
    }

    const SiteEntry& stored(const std::string& id) const {
        for (const SiteEntry& entry : model->site()->entries)
            if (entry.id == id) return entry;
        throw std::runtime_error("no entry " + id);
    }

    TemporaryFolder temporary;
    ScriptedServices scripted;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(scripted.services());
    std::filesystem::path folder;
};

}  // namespace loomwright::testing
