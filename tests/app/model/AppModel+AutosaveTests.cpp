#include <filesystem>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::folderState;

class AppModelAutosave : public testing::ModelOnProject {
protected:
    std::optional<std::string> savedMarkdown(const std::string& id) const {
        for (const SiteEntry& entry : ProjectStore::load(folder).entries)
            if (entry.id == id) return entry.markdown;
        return std::nullopt;
    }

    // A site of 100 entries, E0 being edited, whose copies for jobs take seven slices of 16
    // entries, each on a turn of its own.
    void openSiteCopiedInSevenSlices() {
        std::vector<SiteEntry> entries;
        for (int index = 0; index < 100; ++index) entries.push_back(entryNamed("E" + std::to_string(index)));
        open(std::move(entries), "E0");
        model->setSiteCopySlice(std::chrono::nanoseconds(0));
    }
};

TEST_F(AppModelAutosave, TenEditsASecondApartGiveOneWriteThreeSecondsAfterTheLast) {
    open({entryNamed("A"), entryNamed("B")}, "A");
    QSignalSpy autosaving(model.get(), &AppModel::isAutosavingChanged);
    for (int edit = 1; edit <= 10; ++edit) {
        model->updateSelectedContent("Draft " + std::to_string(edit));
        if (edit < 10) advance(1);
    }
    advance(2.99);
    EXPECT_EQ(autosaving.count(), 0);
    EXPECT_EQ(savedMarkdown("A"), std::nullopt);
    EXPECT_TRUE(model->isDirty());

    advance(0.01);
    EXPECT_EQ(autosaving.count(), 2);  // on, then off: one write
    EXPECT_EQ(savedMarkdown("A"), "Draft 10");
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(model->isAutosaving());
    advance(60);
    EXPECT_EQ(autosaving.count(), 2);
}

TEST_F(AppModelAutosave, AnEditDuringTheWriteKeepsTheProjectUnsavedUntilItsOwnWrite) {
    open({entryNamed("A")}, "A");
    model->updateSelectedContent("First");
    scripted.scheduler->advance(3);  // the write is handed to the worker
    EXPECT_TRUE(model->isAutosaving());
    model->updateSelectedContent("Second");
    settle();
    EXPECT_FALSE(model->isAutosaving());
    EXPECT_TRUE(model->isDirty());
    EXPECT_EQ(savedMarkdown("A"), "First");

    advance(3);
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(savedMarkdown("A"), "Second");
}

// A big site is copied for the write a slice at a time between turns of the event loop.
// Edits made meanwhile (the body and a field of the edited entry, a setting) are taken into
// the copy as they come instead of beginning it again, and all of them are written.
TEST_F(AppModelAutosave, TheCopyForTheWriteIsMadeInSlicesAndFollowsEditsMadeMeanwhile) {
    openSiteCopiedInSevenSlices();
    model->updateSelectedContent("First");
    advance(2.5);  // the entry's preview, whose copy is let go once rendered
    scripted.scheduler->advance(0.49);
    ASSERT_TRUE(scripted.scheduler->runNext());  // the autosave: its first slice
    EXPECT_TRUE(model->isAutosaving());

    model->updateSelectedContent("Typed meanwhile");
    model->updateEntry([](SiteEntry& entry) { entry.title = "Retitled meanwhile"; });
    model->editSiteText(&LoomwrightSite::title, "Renamed meanwhile");
    // The six slices left, not a copy begun again: then the write, and nothing else.
    const double writeTime = scripted.scheduler->now();
    for (int slice = 0; slice < 6; ++slice) {
        ASSERT_EQ(scripted.scheduler->nextDelay(), 0.0) << "slice " << slice;
        ASSERT_TRUE(scripted.scheduler->runNext());
    }
    EXPECT_EQ(scripted.scheduler->now(), writeTime);
    EXPECT_GT(scripted.scheduler->nextDelay().value_or(0), 0.0);
    settle();
    const LoomwrightSite saved = ProjectStore::load(folder);
    EXPECT_EQ(saved.title, "Renamed meanwhile");
    EXPECT_EQ(saved.entries[0].markdown, "Typed meanwhile");
    EXPECT_EQ(saved.entries[0].title, "Retitled meanwhile");
    EXPECT_EQ(saved.entries, model->site()->entries);
    // The edits asked for a write of their own, which finds nothing new.
    EXPECT_TRUE(model->isDirty());
    advance(3);
    EXPECT_FALSE(model->isDirty());
}

// A copy that its job gave up (the preview of a body typed on since) is kept and follows the
// edits: the next job goes on from where it stopped and gets the site as it now stands.
TEST_F(AppModelAutosave, ACopyGivenUpIsKeptForTheNextJobAndFollowsTheEditsMeanwhile) {
    openSiteCopiedInSevenSlices();
    model->updateSelectedContent("First");
    while (scripted.scheduler->nextDelay().value_or(1) != 0.0) ASSERT_TRUE(scripted.scheduler->runNext());
    ASSERT_TRUE(scripted.scheduler->runNext());  // the preview's copy: its second slice

    model->updateSelectedContent("Typed meanwhile");
    ASSERT_TRUE(scripted.scheduler->runNext());  // the third finds nobody waiting
    EXPECT_GT(scripted.scheduler->nextDelay().value_or(1), 0.0);
    model->updateEntry([](SiteEntry& entry) { entry.title = "Retitled meanwhile"; });

    // The next job's copy: the four slices left, not seven from the start.
    while (scripted.scheduler->nextDelay().value_or(1) != 0.0) ASSERT_TRUE(scripted.scheduler->runNext());
    int slices = 0;
    while (scripted.scheduler->nextDelay() == 0.0) {
        ASSERT_TRUE(scripted.scheduler->runNext());
        ++slices;
    }
    EXPECT_EQ(slices, 4);
    advance(3);
    const LoomwrightSite saved = ProjectStore::load(folder);
    EXPECT_EQ(saved.entries[0].markdown, "Typed meanwhile");
    EXPECT_EQ(saved.entries[0].title, "Retitled meanwhile");
    EXPECT_EQ(saved.entries, model->site()->entries);
    EXPECT_FALSE(model->isDirty());
}

TEST_F(AppModelAutosave, WithoutAProjectFolderNothingIsWritten) {
    model->setSite(testing::siteWith("Loose", {entryNamed("A")}));
    select("A");
    model->updateSelectedContent("Text");
    advance(10);
    EXPECT_TRUE(model->isDirty());
    EXPECT_FALSE(model->showingAlert());
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

TEST_F(AppModelAutosave, AClosedWindowWritesNothing) {
    open({entryNamed("A")}, "A");
    model->updateSelectedContent("Text");
    auto before = folderState(folder);
    // The window's claim on the project goes with it; nothing else changes.
    EXPECT_EQ(before.erase(".loomwright.lock"), 1u);
    model.reset();
    scripted.scheduler->advance(10);
    EXPECT_EQ(folderState(folder), before);
}

// The project file's place is taken by a folder with something in it, which no rename can
// replace, for root too.
void blockProjectFile(const fs::path& folder) {
    fs::remove(folder / ProjectStore::projectFilename);
    fs::create_directories(folder / ProjectStore::projectFilename / "blocker");
}

TEST_F(AppModelAutosave, AFailedWriteIsShownOnceKeepsTheEditsAndTriesAgainOnTheNextChange) {
    open({entryNamed("A")}, "A");
    blockProjectFile(folder);
    QSignalSpy alerts(model.get(), &AppModel::showingAlertChanged);
    model->updateSelectedContent("Kept");
    advance(3);
    EXPECT_EQ(alerts.count(), 1);
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not autosave site");
    EXPECT_FALSE(model->alertMessage().empty());
    EXPECT_TRUE(model->isDirty());
    EXPECT_FALSE(model->isAutosaving());
    EXPECT_EQ(stored("A").markdown, "Kept");
    advance(30);  // nothing is retried by itself
    EXPECT_EQ(alerts.count(), 1);

    // The person dismisses the alert and frees the place; the next change writes.
    model->setShowingAlert(false);
    fs::remove_all(folder / ProjectStore::projectFilename);
    model->updateSelectedContent("Kept, then saved");
    advance(3);
    EXPECT_FALSE(model->showingAlert());
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(savedMarkdown("A"), "Kept, then saved");
}

// An autosave that keeps failing for the same reason is told once, as an alert that comes up
// unasked, not at every pause in typing; the explicit save says it again, as an alert asked
// for. Once the project is saved, a new failure is news again, and so is another reason.
TEST_F(AppModelAutosave, AFailureForTheSameReasonIsToldOnceUntilTheProjectIsSaved) {
    open({entryNamed("A")}, "A");
    blockProjectFile(folder);
    std::vector<std::pair<std::string, bool>> told;
    QObject::connect(model.get(), &AppModel::showingAlertChanged, [&] {
        if (model->showingAlert()) told.emplace_back(model->alertTitle(), model->alertArrivesUnasked());
    });
    const auto typeAndPause = [&](const std::string& text) {
        model->updateSelectedContent(text);
        advance(3);
        settle();
    };
    typeAndPause("one");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::pair(std::string("Could not autosave site"), true));
    model->setShowingAlert(false);
    EXPECT_FALSE(model->alertArrivesUnasked());
    typeAndPause("one two");
    typeAndPause("one two three");
    EXPECT_EQ(told.size(), 1u);
    EXPECT_TRUE(model->isDirty());

    model->saveProject();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], std::pair(std::string("Could not save site"), false));
    model->setShowingAlert(false);
    typeAndPause("one two three four");
    EXPECT_EQ(told.size(), 2u);

    // Another reason is told.
    const fs::path projectFile = folder / ProjectStore::projectFilename;
    fs::remove_all(projectFile);
    testing::writeFile(projectFile, "{}");
    fs::permissions(projectFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    typeAndPause("five");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2], std::pair(std::string("Could not autosave site"), true));
    model->setShowingAlert(false);

    // Saved at last: the next failure is told again.
    fs::remove(projectFile);
    typeAndPause("six");
    EXPECT_FALSE(model->isDirty());
    blockProjectFile(folder);
    typeAndPause("seven");
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[3], std::pair(std::string("Could not autosave site"), true));
}

TEST_F(AppModelAutosave, AFailureOfACancelledWriteIsNotShown) {
    open({entryNamed("A")}, "A");
    blockProjectFile(folder);
    model->updateSelectedContent("One");
    scripted.scheduler->advance(3);
    model->updateSelectedContent("Two");  // cancels the running write's bookkeeping
    settle();
    EXPECT_FALSE(model->showingAlert());
    EXPECT_TRUE(model->isDirty());
    EXPECT_FALSE(model->isAutosaving());
}

}  // namespace
}  // namespace loomwright
