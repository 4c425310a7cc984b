/*
 * Runs AppModel's save-and-build pipeline on a real project in a temporary folder and checks what
 * it leaves behind: the saved project, the Build and .Preview folders, the work status, the
 * unsaved and out-of-date marks, and the alert when a step fails. The tests of a build open a
 * project, call saveAndBuild and wait until the work is over before they look at the result. The
 * build works on the site as it stood at the call, so an edit made while it runs has to stay
 * marked as unsaved. The last tests cover the desktop commands with and without a build, and the
 * work status on its own.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/support/FolderRemoval.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::ScriptedServices;
using testing::siteWith;
using testing::waitUntil;

class AppModelBuilding : public ::testing::Test {
protected:
    // Opens a project of these entries and waits until it is adopted and its build inspected.
    fs::path openProject(std::vector<SiteEntry> entries) {
        const fs::path folder = temporary / "Harbour.loomwright";
        testing::writeProject(folder, siteWith("Harbour", std::move(entries)));
        testing::openAndSettle(*model, folder);
        return folder;
    }

    void settleWorker() { testing::settleWorker(*model); }

    // Every value the overlay's detail and progress took, in order.
    void recordStatus() {
        // Connect only after the project is open, or the values set while opening it could be
        // recorded too. The clearing at the end of the work counts as a value, so a finished run
        // ends with an empty detail and no progress.
        QObject::connect(model.get(), &AppModel::workDetailChanged, [this] { details.push_back(model->workDetail()); });
        QObject::connect(model.get(), &AppModel::workProgressChanged,
                         [this] { progress.push_back(model->workProgress()); });
    }

    // Holds after a success, a failure and finishWork alike: however the work ended, all five
    // values are back at rest.
    void expectIdleStatus() {
        EXPECT_FALSE(model->isWorking());
        EXPECT_EQ(model->workTitle(), "");
        EXPECT_EQ(model->workDetail(), "");
        EXPECT_EQ(model->workProgress(), std::nullopt);
        EXPECT_FALSE(model->canCancelWork());
    }

    // The order of these members matters: the model is built from the scripted services, and as
    // members are destroyed in reverse, it goes before the services and the folder it works on.
    testing::TemporaryFolder temporary;
    ScriptedServices scripted;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(scripted.services());
    std::vector<std::string> details;
    std::vector<std::optional<double>> progress;
};

TEST_F(AppModelBuilding, SaveAndBuildReportsItsStepsSavesBuildsAndRefreshesThePreview) {
    const fs::path folder = openProject({entryNamed("A"), entryNamed("B")});
    LoomwrightSite edited = *model->site();
    edited.entries[0].title = "Edited before the build";
    model->setSite(edited);
    // Set by hand, since the site was put in with setSite. Edits made through updateSite, as in
    // the next test, set the marks themselves.
    model->setIsDirty(true);
    // Leaves a preview waiting, so that the checks right after the call can show that the build
    // drops it when it starts. The build refreshes the preview itself as its last step.
    model->schedulePreview("A");
    const int previewRevision = model->previewRevision();
    const int generation = model->previewGeneration();
    recordStatus();

    int completions = 0;
    int secondCompletions = 0;
    model->saveAndBuild([&] { ++completions; });
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workTitle(), "Building site");
    EXPECT_FALSE(model->hasPendingPreviewChanges());
    EXPECT_FALSE(model->pendingPreviewScope());
    EXPECT_EQ(model->previewGeneration(), generation + 1);
    // A second request while the first runs does nothing, its completion included.
    model->saveAndBuild([&] { ++secondCompletions; });
    // An edit made meanwhile is not part of this build.
    LoomwrightSite later = edited;
    // This changes entry B while the build's own edit is to entry A, so comparing the saved
    // project with the first edit shows that the later one was left out.
    later.entries[1].title = "Edited during the build";
    model->setSite(later);

    // Waits for the end of the work and not for the completion, which does not run after a failure
    // and would leave the test waiting until it times out.
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    settleWorker();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(secondCompletions, 0);
    // Three steps and the final clearing, four values in all. The refused second request would
    // show here as repeated steps.
    EXPECT_EQ(details, (std::vector<std::string>{"Saving the latest content…", "Generating pages, feeds and site files…",
                                                 "Preparing the local preview…", ""}));
    EXPECT_EQ(progress, (std::vector<std::optional<double>>{0.05, 0.18, 0.92, std::nullopt}));
    expectIdleStatus();
    EXPECT_FALSE(model->showingAlert());
    // The edit made during the build is neither saved nor built.
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->buildNeedsUpdate());
    // One refresh in all: the preview scheduled before the build did not add a second.
    EXPECT_EQ(model->previewRevision(), previewRevision + 1);

    EXPECT_EQ(ProjectStore::load(folder), edited);
    // The file opened was different, so it was kept in History.
    ASSERT_EQ(ProjectHistoryStore::snapshots(folder).size(), 1u);
    ASSERT_TRUE(model->lastBuildReport());
    EXPECT_EQ(model->lastBuildReport()->outputDirectory, folder / "Build");
    EXPECT_NE(testing::readFile(folder / "Build" / "entry-A" / "index.html").find("Edited before the build"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(folder / ".Preview" / "index.html"));
}

// The build saves and generates the site it started with: an edit made while it runs keeps
// the unsaved mark and the build's "out of date", whatever the build did.
TEST_F(AppModelBuilding, ABuildClearsTheUnsavedMarkUnlessAnEditCameWhileItRan) {
    openProject({entryNamed("A")});
    // The round without an edit comes first and ends with both marks clear, so the second round
    // starts from a clean project and what it finds set comes from its own edits.
    for (const bool editDuringBuild : {false, true}) {
        SCOPED_TRACE(editDuringBuild);
        model->updateSite([](LoomwrightSite& site) { site.title += " again"; });
        bool completed = false;
        model->saveAndBuild([&] { completed = true; });
        // Made straight after the call, before the event loop has turned, so the build cannot have
        // finished yet.
        if (editDuringBuild) model->updateSite([](LoomwrightSite& site) { site.title = "During the build"; });
        ASSERT_TRUE(waitUntil([&] { return completed; }));
        EXPECT_EQ(model->isDirty(), editDuringBuild);
        EXPECT_EQ(model->buildNeedsUpdate(), editDuringBuild);
        settleWorker();
    }
}

TEST_F(AppModelBuilding, TheReplacedBuildAndPreviewAreTakenAwayAfterTheBuild) {
    const fs::path folder = openProject({entryNamed("A"), entryNamed("B")});
    // The first round has no earlier Build folder to replace; the second replaces what the first
    // one made.
    for (const std::string title : {"First build", "Second build"}) {
        LoomwrightSite edited = *model->site();
        edited.entries[0].title = title;
        model->setSite(edited);
        // What an earlier run killed midway would have left; the pipeline clears it too.
        testing::writeFile(folder / "..Preview.staging" / "entry-A" / "index.html", "left over");

        bool completed = false;
        model->saveAndBuild([&] { completed = true; });
        ASSERT_TRUE(waitUntil([&] { return completed; }));
        EXPECT_FALSE(model->showingAlert());
        // Replaced folders may still be being deleted after the completion has run. The names are
        // read only when the worker and then the removals are done, or a folder on its way out
        // would fail the check.
        settleWorker();
        FolderRemoval::waitUntilDone();
        for (const std::string& name : testing::namesIn(folder)) EXPECT_EQ(name.find(".staging"), std::string::npos) << name;
        for (const char* output : {"Build", ".Preview"})
            EXPECT_NE(testing::readFile(folder / output / "entry-A" / "index.html").find(title), std::string::npos)
                << output;
    }
}

TEST_F(AppModelBuilding, AFailedGenerationShowsItsErrorAndKeepsTheUnsavedMark) {
    SiteEntry twin = entryNamed("B");
    twin.slug = "entry-A";  // two entries at one address cannot be built
    const fs::path folder = openProject({entryNamed("A"), twin});
    model->setIsDirty(true);
    // Kept to compare with afterwards: a failed build must leave this mark as it was, whichever
    // value it had.
    const bool buildNeedsUpdate = model->buildNeedsUpdate();

    std::string expected;
    try {
        // The same site is built directly to learn the generator's own words for the refusal. It
        // goes to another folder, so that the check for a missing Build below speaks of the
        // model's build alone.
        StaticSiteGenerator::build(*model->site(), temporary / "Elsewhere", scripted.clock->now());
    } catch (const std::exception& error) {
        expected = error.what();
    }
    ASSERT_FALSE(expected.empty());

    int completions = 0;
    model->saveAndBuild([&] { ++completions; });
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    settleWorker();
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not build site");
    EXPECT_EQ(model->alertMessage(), expected);
    expectIdleStatus();
    EXPECT_TRUE(model->isDirty());
    EXPECT_EQ(model->buildNeedsUpdate(), buildNeedsUpdate);
    EXPECT_FALSE(fs::exists(folder / "Build"));

    // The pipeline is over: the next request runs again.
    model->setShowingAlert(false);
    model->saveAndBuild();
    EXPECT_TRUE(model->isWorking());
    // Lets this run end before the fixture takes the model and the folder away.
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
}

// A draft is previewed beside the built site, never in place of one of its pages or files:
// the preview after a build checks the draft's address as a whole preview does, and its
// refusal names the draft without making the finished build a failure.
TEST_F(AppModelBuilding, ThePreviewAfterABuildRefusesADraftsAddressAsAWholePreviewDoes) {
    SiteEntry about = entryNamed("about", "About us");
    about.kind = SiteEntryKind::page;
    about.slug = "about";
    SiteEntry draft = entryNamed("draft", "Unfinished draft");
    draft.status = SiteEntryStatus::draft;
    const fs::path folder = openProject({about, entryNamed("A"), draft});
    // At an address of its own the draft is previewed.
    bool built = false;
    model->saveAndBuild([&] { built = true; });
    ASSERT_TRUE(waitUntil([&] { return built; }));
    settleWorker();
    ASSERT_FALSE(model->showingAlert());
    ASSERT_TRUE(fs::exists(folder / ".Preview" / "entry-draft" / "index.html"));

    // The page of a published entry, a reserved folder, a file of the site, and a folder
    // inside a published page's own.
    for (const std::string slug : {"about", "topic/tools", "rss.xml", "about/index.html"}) {
        SCOPED_TRACE(slug);
        LoomwrightSite site = *model->site();
        // A new title in each round tells this round's built page from the one before. For the
        // first slug it is "Built beside about", which must be in Build while .Preview stays as it
        // was.
        site.entries[1].title = "Built beside " + slug;
        site.entries[2].slug = slug;
        model->setSite(site);
        // Both marks are set so that the finished build can be seen to clear them, although the
        // preview after it is refused.
        model->setIsDirty(true);
        model->setBuildNeedsUpdate(true);
        std::vector<std::string> refusal;
        try {
            StaticSiteGenerator::preview(site, temporary / "Elsewhere");
        } catch (const StaticSiteGenerator::SiteBuildValidationError& refused) {
            refusal = refused.problems();
        }
        // Without a problem to look for, the loop over the refusal below would check nothing and
        // pass.
        ASSERT_FALSE(refusal.empty());
        // Taken anew in each round, though a refused preview changes nothing: it is still the one
        // made by the first build, with the draft at its own address.
        const auto previewBefore = testing::folderState(folder / ".Preview");
        const int previewRevision = model->previewRevision();

        int completions = 0;
        model->saveAndBuild([&] { ++completions; });
        ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
        settleWorker();
        FolderRemoval::waitUntilDone();

        // The build went through...
        EXPECT_EQ(completions, 1);
        expectIdleStatus();
        EXPECT_FALSE(model->isDirty());
        EXPECT_FALSE(model->buildNeedsUpdate());
        EXPECT_NE(testing::readFile(folder / "Build" / "entry-A" / "index.html").find(site.entries[1].title),
                  std::string::npos);
        // ...and the preview, refused in the whole preview's words, kept its earlier pages.
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), "The preview was not refreshed");
        // The message has to name the draft's address in curly quotes, and each problem has to
        // follow a bullet.
        EXPECT_NE(model->alertMessage().find("\u201C" + slug + "\u201D"), std::string::npos) << model->alertMessage();
        for (const std::string& problem : refusal)
            EXPECT_NE(model->alertMessage().find("\u2022 " + problem), std::string::npos) << model->alertMessage();
        EXPECT_EQ(model->previewRevision(), previewRevision);
        EXPECT_EQ(testing::folderState(folder / ".Preview"), previewBefore);
        // Put away so that an alert found in the next round is that round's own.
        model->setShowingAlert(false);
    }
}

TEST_F(AppModelBuilding, AFailedSaveStopsTheBuildAndShowsTheSavesError) {
    const fs::path folder = openProject({entryNamed("A")});
    model->setIsDirty(true);
    // A folder with something in it now stands where the project file belongs, and a file cannot
    // be renamed over it, even by root.
    fs::remove(folder / "site.loomwright.json");
    fs::create_directories(folder / "site.loomwright.json" / "in the way");

    int completions = 0;
    model->saveAndBuild([&] { ++completions; });
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    settleWorker();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(model->alertTitle(), "Could not save site");
    EXPECT_NE(model->alertMessage().find("site.loomwright.json"), std::string::npos);
    EXPECT_TRUE(model->isDirty());
    // Saving comes before generating, so a failed save leaves no build to report.
    EXPECT_FALSE(model->lastBuildReport());
    expectIdleStatus();
}

TEST_F(AppModelBuilding, WithoutAProjectNothingRunsAndTheCommandsDoNothing) {
    recordStatus();
    model->saveAndBuild();
    EXPECT_TRUE(details.empty());
    EXPECT_FALSE(model->isWorking());

    // These two stay silent when there is nothing to show, while testing the built site below
    // tells the person to build first.
    model->revealBuild();
    model->openPreviewInBrowser();
    EXPECT_TRUE(scripted.workspace->revealed.empty());
    EXPECT_TRUE(scripted.workspace->openedURLs.empty());

    model->testBuiltSite();
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Build the site first");
    EXPECT_EQ(model->alertMessage(), "Choose Build, then test the finished site directly in your browser.");
}

TEST_F(AppModelBuilding, TheBuildAndPreviewAreHandedToTheDesktop) {
    const fs::path folder = openProject({entryNamed("A")});
    // An open project is not enough: until it has been built there is no finished site to test.
    model->testBuiltSite();
    EXPECT_EQ(model->alertTitle(), "Build the site first");
    EXPECT_TRUE(scripted.workspace->openedURLs.empty());

    model->saveAndBuild();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    // The alert from the first attempt is still up and would fail the check below.
    model->setShowingAlert(false);
    model->testBuiltSite();
    model->openPreviewInBrowser();
    model->revealBuild();
    EXPECT_FALSE(model->showingAlert());
    // The addresses stand in the order of the calls. The built site opens at its front page, the
    // preview at the page of entry A.
    EXPECT_EQ(scripted.workspace->openedURLs,
              (std::vector<std::string>{"file://" + (folder / "Build" / "index.html").string(),
                                        "file://" + (folder / ".Preview" / "entry-A" / "index.html").string()}));
    EXPECT_EQ(scripted.workspace->revealed, std::vector<fs::path>{folder / "Build"});
}

TEST_F(AppModelBuilding, FinishAndCancelWorkClearTheStatusOnlyWhenAllowed) {
    // The status is set by hand with no work behind it, so only the rules of cancelling and
    // finishing are tested.
    model->setIsWorking(true);
    model->setWorkTitle("Publishing");
    model->setWorkDetail("Uploading files…");
    model->setWorkProgress(0.5);
    model->cancelCurrentWork();  // publishing has not offered the stop button
    EXPECT_EQ(model->workDetail(), "Uploading files…");

    model->setCanCancelWork(true);
    // Cancelling is a request, not the end: it withdraws the stop button and changes the detail,
    // but the work counts as running until finishWork.
    model->cancelCurrentWork();
    EXPECT_FALSE(model->canCancelWork());
    EXPECT_EQ(model->workDetail(), "Stopping before Cloudflare creates the published version…");
    EXPECT_TRUE(model->isWorking());

    model->finishWork();
    expectIdleStatus();
}

}  // namespace
}  // namespace loomwright
