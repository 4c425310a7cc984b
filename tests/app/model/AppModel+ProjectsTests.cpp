/*
 * Takes an AppModel through opening, refusing, reopening and closing project folders on disk, and
 * checks what the model, the folders and the settings hold afterwards. A load runs on the global
 * thread pool and the build inspection that follows it runs on the model's file worker; both
 * results come back through the Qt event loop. The tests therefore wait in two steps, first until
 * isLoadingProject() is false and then with settleWorker(). Where two pieces of work could
 * overtake one another, a test blocks the pool or the worker to fix the order. Clock, settings,
 * dialogs and timers are scripted, so no test waits for real time to pass or for a user.
 */
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/generator/StaticSiteGenerator.h"
#include "core/project/ProjectStore.h"
#include "core/support/ISO8601.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::ScriptedServices;
using testing::siteWith;
using testing::waitUntil;

// Real project folders in a temporary folder, and a model on scripted services.
class AppModelProjects : public ::testing::Test {
protected:
    // Writes the project without opening it. The name becomes both the folder's name and the
    // site's title, which is how later checks tell which project was adopted.
    fs::path project(const std::string& name, std::vector<SiteEntry> entries) {
        const fs::path folder = temporary / (name + ".loomwright");
        testing::writeProject(folder, siteWith(name, std::move(entries)));
        return folder;
    }

    // Opens a project and waits until it is adopted and its build inspected.
    void openAndSettle(const fs::path& folder) { testing::openAndSettle(*model, folder); }

    // Waits until the jobs already on the worker have run and their results came back.
    void settleWorker() { testing::settleWorker(*model); }

    // Members are destroyed in reverse order, so the model goes first, while the services it was
    // given and the folder it has open still exist. Keep the model last when adding members.
    testing::TemporaryFolder temporary;
    ScriptedServices scripted;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(scripted.services());
};

// Holds every thread of the global pool until released, so that a load waits its turn.
class PoolBlocker {
public:
    // Starts as many jobs as the pool has threads and returns once each has begun. With 8 threads,
    // 8 jobs count down once and then block, so the latch reaches zero when 8 different threads
    // are taken. A shared future is needed because a single release has to wake them all.
    PoolBlocker() : released_(release_.get_future().share()) {
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        // Owned jointly with the jobs: the last one may still be inside count_down() when the
        // constructor's wait returns, and a latch on this stack would be gone by then.
        auto started = std::make_shared<std::latch>(threads);
        for (int thread = 0; thread < threads; ++thread)
            QThreadPool::globalInstance()->start([released = released_, started] {
                // Counting comes before blocking. The other way round the constructor would wait
                // for jobs that are themselves waiting for a release that comes later.
                started->count_down();
                released.wait();
            });
        // All of them hold a thread: a load queued now cannot overtake one still waiting.
        started->wait();
    }
    // Leaving the scope frees the pool even when a failed assertion returns early. It does not
    // wait for the jobs to finish; they hold their own copies of the future and the latch, so they
    // may outlive this object.
    ~PoolBlocker() { release(); }
    void release() {
        // Setting a promise twice throws, so the flag turns a second call, such as the
        // destructor's after an explicit release, into no action.
        if (!releasedOnce_) release_.set_value();
        releasedOnce_ = true;
    }

private:
    // Must stay declared before released_, whose initialiser takes the future out of this promise.
    std::promise<void> release_;
    std::shared_future<void> released_;
    bool releasedOnce_ = false;
};

TEST_F(AppModelProjects, OpeningAdoptsTheProjectAndRemembersIt) {
    const fs::path folder = project("Harbour", {entryNamed("first"), entryNamed("second")});
    // Leftovers of an earlier state, planted so that the checks below can tell whether adoption
    // clears the dirty flag and the media list.
    model->setIsDirty(true);
    model->setMediaAssets({MediaAssetRecord{.sitePath = "/assets/old.png"}});
    model->openProject(folder, "Loading site…");
    // Checked before the event loop has run again: the loading flag, its title and the new preview
    // generation are set by openProject itself, not by the load's result.
    EXPECT_TRUE(model->isLoadingProject());
    EXPECT_EQ(model->loadingProjectTitle(), "Loading site…");
    EXPECT_EQ(model->previewGeneration(), 1);

    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingProject(); }));
    // Compared with a fresh load instead of the site the test wrote, so whatever writing and
    // reading do to a site applies to both sides.
    EXPECT_EQ(model->site(), ProjectStore::load(folder));
    EXPECT_EQ(model->projectURL(), folder);
    EXPECT_EQ(model->selectedEntryID(), "first");
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{"first"});
    EXPECT_FALSE(model->isDirty());
    EXPECT_TRUE(model->buildNeedsUpdate());
    EXPECT_TRUE(model->mediaAssets().empty());
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(scripted.settings->value("RecentProjectPath").toString().toStdString(), folder.string());
    // No preview on disk yet: the whole site is to be rendered.
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
    EXPECT_TRUE(model->hasPendingPreviewChanges());
    EXPECT_EQ(model->previewRevision(), 0);

    // So far just the load has been awaited. The inspection may still be on the worker, and a
    // missing report would prove nothing until it has come back.
    settleWorker();
    EXPECT_FALSE(model->lastBuildReport());  // no build found
    EXPECT_TRUE(model->buildNeedsUpdate());
}

// Opening normally selects the first entry. Without one, both the single selection and the set
// stay empty instead of naming an entry that does not exist.
TEST_F(AppModelProjects, AnEmptySiteLeavesTheSelectionEmpty) {
    openAndSettle(project("Empty", {}));
    ASSERT_TRUE(model->site());
    EXPECT_EQ(model->selectedEntryID(), std::nullopt);
    EXPECT_TRUE(model->selectedEntryIDs().empty());
}

TEST_F(AppModelProjects, APreviewOnDiskIsShownInsteadOfRenderedAgain) {
    const fs::path folder = project("Previewed", {entryNamed("A")});
    fs::create_directories(folder / ".Preview");
    openAndSettle(folder);  // a preview folder without a home page counts as none
    EXPECT_TRUE(model->hasPendingPreviewChanges());
    EXPECT_EQ(model->previewRevision(), 0);

    // The same model opens the same folder a second time, now with a home page in the preview.
    // Nothing is left to render, and the preview revision goes from 0 to 1, which it did not do
    // for the bare folder.
    testing::writeFile(folder / ".Preview" / "index.html", "<html></html>");
    EXPECT_TRUE(AppModel::hasExistingPreview(folder));
    openAndSettle(folder);
    EXPECT_FALSE(model->hasPendingPreviewChanges());
    EXPECT_FALSE(model->pendingPreviewScope());
    EXPECT_EQ(model->previewRevision(), 1);
}

TEST_F(AppModelProjects, ACurrentBuildOnDiskIsReportedAfterTheInspection) {
    const fs::path folder = project("Built", {entryNamed("A"), entryNamed("B")});
    // Built from the stored project and at the scripted clock's time, the one the model also runs
    // on, so that the inspection finds a build matching the site.
    StaticSiteGenerator::build(ProjectStore::load(folder), folder, scripted.clock->now());
    openAndSettle(folder);
    ASSERT_TRUE(model->lastBuildReport());
    EXPECT_EQ(model->lastBuildReport()->outputDirectory, folder / "Build");
    EXPECT_GT(model->lastBuildReport()->filesWritten, 0);
    // Adoption sets this flag to true, as the first test shows, so false here can come from
    // nothing but the inspection's result.
    EXPECT_FALSE(model->buildNeedsUpdate());
}

TEST_F(AppModelProjects, AnUnreadableBuildCountsAsNoBuildAndIsNotReported) {
    const fs::path folder = project("Looped", {entryNamed("A")});
    fs::create_directories(folder / "Build");
    // Following a link that points to itself ends in an error, not in "no such file", so the
    // inspection meets a build it cannot read instead of a missing one.
    fs::create_symlink("index.html", folder / "Build" / "index.html");  // a link to itself
    const auto before = testing::folderState(folder);
    openAndSettle(folder);
    EXPECT_EQ(model->projectURL(), folder);
    EXPECT_FALSE(model->lastBuildReport());
    EXPECT_TRUE(model->buildNeedsUpdate());
    EXPECT_FALSE(model->showingAlert());
    // Nothing written but the window's claim on the project.
    auto after = testing::folderState(folder);
    // erase() returns how many entries it took out, so this line also proves that the claim file
    // exists while the project is open. What remains must equal the state from before the opening.
    EXPECT_EQ(after.erase(".loomwright.lock"), 1u);
    EXPECT_EQ(after, before);
}

TEST_F(AppModelProjects, BadProjectsShowTheirErrorAndLeaveTheOpenSiteUntouched) {
    const fs::path open = project("Open", {entryNamed("A"), entryNamed("B")});
    openAndSettle(open);
    // Opening selects the first entry, "A". Choosing "B" makes the later selection check
    // meaningful: a site adopted anew would come back with "A".
    model->setEntrySelection({"B"});
    const LoomwrightSite openSite = *model->site();
    const fs::path newer = project("Newer", {entryNamed("N")});
    std::string text = testing::readFile(newer / "site.loomwright.json");
    // The searched text is 20 characters long, hence the count. If the stored schema number
    // changes, find() returns npos and replace() throws, so the test stops here instead of running
    // on with an unaltered file.
    text.replace(text.find("\"schemaVersion\" : 16"), 20, "\"schemaVersion\" : 17");
    testing::writeFile(newer / "site.loomwright.json", text);
    fs::create_directories(temporary / "Bare.loomwright");
    testing::writeFile(temporary / "Damaged.loomwright" / "site.loomwright.json", "{\"title\": \"Half a fi");

    const struct {
        const char* name;
        fs::path folder;
    } rows[] = {
        {"no project file", temporary / "Bare.loomwright"},
        {"damaged project file", temporary / "Damaged.loomwright"},
        {"newer schema", newer},
        {"no folder at all", temporary / "Missing.loomwright"},
    };
    // The rows share one model, so each also shows that the refusals before it left the open site
    // usable.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string expected;
        // The expected text is taken from the store itself: the test checks that the alert passes
        // the store's message on, whatever its wording. The assertion after it stops a row whose
        // folder would load after all.
        try {
            ProjectStore::load(row.folder);
        } catch (const ProjectStoreError& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());
        // Covers the whole temporary folder, not just the row's, so a write to the project that is
        // still open would show up as well.
        const auto before = testing::folderState(temporary.path());
        // Both lines prepare the row: an alert seen later must be its own, and there has to be a
        // pending preview for the opening to drop.
        model->setShowingAlert(false);
        model->schedulePreview("A");

        model->openProject(row.folder, "Loading site…");
        ASSERT_TRUE(waitUntil([&] { return !model->isLoadingProject(); }));
        settleWorker();
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), "Could not open project");
        EXPECT_EQ(model->alertMessage(), expected);
        EXPECT_EQ(model->site(), openSite);
        EXPECT_EQ(model->projectURL(), open);
        EXPECT_EQ(model->selectedEntryID(), "B");
        EXPECT_FALSE(model->hasPendingPreviewChanges());  // dropped when the opening began
        EXPECT_EQ(testing::folderState(temporary.path()), before);
        EXPECT_EQ(scripted.settings->value("RecentProjectPath").toString().toStdString(), open.string());
    }
}

TEST_F(AppModelProjects, AFolderThatDisappearsWhileLoadingIsReported) {
    const fs::path folder = project("Vanishing", {entryNamed("A")});
    {
        // With the pool full, the load stays queued while the folder is deleted and starts when
        // this scope ends. Without the blocker it might finish before remove_all() and the opening
        // would succeed.
        PoolBlocker blocker;
        model->openProject(folder, "Loading site…");
        fs::remove_all(folder);
    }
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingProject(); }));
    EXPECT_EQ(model->alertTitle(), "Could not open project");
    EXPECT_TRUE(model->alertMessage().starts_with("The project file could not be opened"));
    EXPECT_FALSE(model->site());
    EXPECT_FALSE(model->projectURL());
    // Taking a claim writes a file into the project folder, so this makes sure that the failed
    // opening did not bring the folder back.
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(AppModelProjects, OnlyTheNewestOpeningAdopts) {
    std::vector<SiteEntry> many;
    // Three thousand entries make the first load slow enough that the second, with one entry,
    // normally overtakes it.
    for (int index = 0; index < 3000; ++index) many.push_back(entryNamed("big-" + std::to_string(index)));
    const fs::path big = project("Big", many);
    const fs::path small = project("Small", {entryNamed("S")});

    // The older load usually finishes last here; either order must adopt only the newer.
    model->openProject(big, "Loading site…");
    model->openProject(small, "Loading site…");
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingProject(); }));
    // The wait above ends with the newer load, while the older may still be reading. These steps
    // let it finish, deliver its result and run whatever that queued on the worker; a wrong
    // adoption would be visible only after them.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    settleWorker();
    EXPECT_EQ(model->projectURL(), small);
    EXPECT_EQ(model->site()->title, "Small");
    EXPECT_EQ(model->selectedEntryID(), "S");
}

TEST_F(AppModelProjects, AnOlderLoadThatArrivesFirstIsDropped) {
    const fs::path first = project("First", {entryNamed("F")});
    const fs::path second = project("Second", {entryNamed("S")});
    model->openProject(first, "Loading site…");
    // Waiting for the pool does not run the event loop, so the first load is finished but
    // undelivered when the second opening starts. This forces the order that the test above leaves
    // to chance.
    QThreadPool::globalInstance()->waitForDone();  // its result now waits in the queue
    model->openProject(second, "Loading last project…");
    // Waits for a site, not for the end of loading: if the first result were adopted by mistake,
    // the wait would end with "First" open and the next check would fail.
    ASSERT_TRUE(waitUntil([&] { return model->site().has_value(); }));
    EXPECT_EQ(model->projectURL(), second);
    EXPECT_FALSE(model->isLoadingProject());
    EXPECT_EQ(model->contentRevision(), 1);  // the first never reached the site
}

TEST_F(AppModelProjects, AnInspectionOfAProjectNoLongerOpenIsDropped) {
    const fs::path built = project("Built", {entryNamed("A")});
    StaticSiteGenerator::build(ProjectStore::load(built), built, scripted.clock->now());
    const fs::path plain = project("Plain", {entryNamed("B")});

    std::promise<void> release;
    // Blocks the worker so that both inspections queue up behind this job. share() keeps the
    // lambda copyable, which a plain future would not.
    model->projectFileWorker().post([released = release.get_future().share()] { released.wait(); });
    model->openProject(built, "Loading site…");
    // Waits for the address alone. settleWorker() would wait for the job that is blocked until the
    // release further down.
    ASSERT_TRUE(waitUntil([&] { return model->projectURL() == built; }));
    model->openProject(plain, "Loading site…");
    ASSERT_TRUE(waitUntil([&] { return model->projectURL() == plain; }));
    // Now both inspections run, with "Plain" open. "Built" has a current build and "Plain" has
    // none, so a report here could come only from the project that was left.
    release.set_value();
    settleWorker();
    EXPECT_FALSE(model->lastBuildReport());  // the report of "Built" was not adopted
    EXPECT_TRUE(model->buildNeedsUpdate());
}

// A project is open in one window of one process at a time: a window's claim refuses
// another process and another window, and goes with the project.
TEST_F(AppModelProjects, AProjectHeldElsewhereIsRefusedAndLeftAsItIs) {
    const fs::path open = project("Open", {entryNamed("A")});
    const fs::path held = project("Held", {entryNamed("H")});
    openAndSettle(open);
    const std::string refusal =
        "This project is open in another Loomwright window or process. Close it there first.";
    // Starts a helper process that tries to claim the folder and reads the one line it prints:
    // "held", or the refusal. Moving the holder inside the call is sound because std::move is just
    // a cast; the pair takes the pointer over after readLine() has returned.
    const auto holdInAnotherProcess = [](const fs::path& folder) {
        auto holder = std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{LOOMWRIGHT_HOLD_PROJECT_LOCK, folder.string()});
        return std::pair(holder->readLine(), std::move(holder));
    };

    {
        // The binding keeps the helper alive for the whole block. The later calls use just
        // `.first`, so their helper is dropped at the end of the expression, and its claim has to
        // be gone by then: the window opens that very project soon after.
        auto [said, holder] = holdInAnotherProcess(held);
        ASSERT_EQ(said, "held");
        // Taken while the other process holds the project, so its claim file is part of the state
        // that the refused opening must leave unchanged.
        const auto before = testing::folderState(held);
        model->openProject(held, "Loading site…");
        ASSERT_TRUE(waitUntil([&] { return !model->isLoadingProject(); }));
        settleWorker();
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), "Could not open project");
        EXPECT_EQ(model->alertMessage(), refusal);
        EXPECT_EQ(model->projectURL(), open);
        EXPECT_EQ(model->site()->title, "Open");
        EXPECT_EQ(testing::folderState(held), before);
        // The holder dies, as a crashed program would.
        holder->kill();
    }

    model->setShowingAlert(false);
    openAndSettle(held);
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(model->projectURL(), held);
    // Opened again in the same window, it stays this window's.
    openAndSettle(held);
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(holdInAnotherProcess(held).first, refusal);
    ScriptedServices otherServices;
    AppModel otherWindow(otherServices.services());
    testing::openAndSettle(otherWindow, held);
    EXPECT_EQ(otherWindow.alertMessage(), refusal);
    EXPECT_FALSE(otherWindow.projectURL());
    // The previous project was let go when this one was taken up, and this one goes with
    // the next.
    EXPECT_EQ(holdInAnotherProcess(open).first, "held");
    openAndSettle(open);
    EXPECT_EQ(holdInAnotherProcess(held).first, "held");
}

TEST_F(AppModelProjects, AModelReleasedWhileItsWorkRunsIsLeftAlone) {
    const fs::path folder = project("Closed", {entryNamed("A")});
    StaticSiteGenerator::build(ProjectStore::load(folder), folder, scripted.clock->now());

    // During the load.
    model->openProject(folder, "Loading site…");
    // Destroys the model while its load may still be running, then finishes the load and delivers
    // what it queued. There is nothing to compare: the test passes if the late result does not
    // touch the destroyed model.
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    // During the build inspection on the worker.
    model = std::make_unique<AppModel>(scripted.services());
    std::promise<void> release;
    model->projectFileWorker().post([released = release.get_future().share()] { released.wait(); });
    model->openProject(folder, "Loading site…");
    // The address being set means that the load was adopted, while its inspection still waits
    // behind the blocked job.
    ASSERT_TRUE(waitUntil([&] { return model->projectURL() == folder; }));
    // Released before the reset, so that a destruction which waits for the worker would not wait
    // for ever.
    release.set_value();
    model.reset();
    QCoreApplication::processEvents();
    // The first preview's wait comes due and ends without effect; nothing new is armed.
    scripted.scheduler->advance(10);
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
}

// None of these paths exists, so the routing shown here goes by the text of the path: upper and
// lower case count the same, a trailing slash marks a folder, and "Some folder" without one is
// ignored. The project file opens its project although it also ends in ".json".
TEST_F(AppModelProjects, HandedOverFilesAreRoutedByTheirExtension) {
    const struct {
        const char* item;
        std::string workTitle;
        bool opens;
    } rows[] = {
        {"export.json", "Reading Ghost export", false},
        {"EXPORT.JSON", "Reading Ghost export", false},
        {"blog.xml", "Reading WordPress export", false},
        {"BLOG.XML", "Reading WordPress export", false},
        {"Site.loomwright", "", true},
        {"Site.loomwright/site.loomwright.json", "", true},
        {"Site.LOOMWRIGHT", "", true},
        {"Some folder/", "", true},
        {"notes.txt", "", false},
        {"Some folder", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        AppModel fresh(scripted.services());
        fresh.handleOpen(temporary / row.item);
        EXPECT_EQ(fresh.workTitle(), row.workTitle);
        EXPECT_EQ(fresh.isLoadingProject(), row.opens);
        if (row.opens) {
            EXPECT_EQ(fresh.loadingProjectTitle(), "Loading site…");
        }
        // The missing projects fail to load. Waiting for that keeps the row's model from being
        // destroyed in the middle of its load.
        ASSERT_TRUE(waitUntil([&] { return !fresh.isLoadingProject(); }));
    }
}

TEST_F(AppModelProjects, TheOpenPanelOpensTheChosenFolderOrTheFolderOfTheChosenFile) {
    const fs::path folder = project("Chosen", {entryNamed("A")});
    // Two answers, used in order: the first panel is cancelled with an empty choice, the second
    // returns the project file, whose parent folder is then opened.
    scripted.interaction->openPanelAnswers = {{}, {folder / "site.loomwright.json"}};
    model->chooseExistingProject();
    EXPECT_FALSE(model->isLoadingProject());
    ASSERT_EQ(scripted.interaction->openPanels.size(), 1u);
    // Refers into the list of recorded requests, which the next panel may extend and move, so it
    // is read before chooseExistingProject() is called again.
    const OpenPanelRequest& panel = scripted.interaction->openPanels[0];
    EXPECT_EQ(panel.title, "Open a Site Project");
    EXPECT_TRUE(panel.chooseFiles);
    EXPECT_TRUE(panel.chooseFolders);
    EXPECT_FALSE(panel.multiple);
    EXPECT_TRUE(panel.nameFilters.isEmpty());

    model->chooseExistingProject();
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingProject(); }));
    EXPECT_EQ(model->projectURL(), folder);

    // Paths compare element by element, and a trailing slash adds an empty last element, so "x/"
    // and "x" differ. The check below therefore expects the address exactly as the panel gave it.
    const fs::path asFolder = folder.string() + "/";
    scripted.interaction->openPanelAnswers = {{asFolder}};
    model->chooseExistingProject();
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingProject(); }));
    EXPECT_EQ(model->projectURL(), asFolder);
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelProjects, TheRecentProjectReopensWhileItsProjectFileExists) {
    model->selectRecentProject();  // nothing remembered
    EXPECT_FALSE(model->isLoadingProject());

    const fs::path folder = project("Recent", {entryNamed("A")});
    openAndSettle(folder);
    model.reset();  // its window closes, letting the project go
    AppModel next(scripted.services());
    next.selectRecentProject();
    EXPECT_TRUE(next.isLoadingProject());
    EXPECT_EQ(next.loadingProjectTitle(), "Loading last project…");
    ASSERT_TRUE(waitUntil([&] { return !next.isLoadingProject(); }));
    EXPECT_EQ(next.projectURL(), folder);

    // The folder stays and just its project file goes. Nothing is opened and no alert appears, yet
    // the remembered path is kept in the settings.
    fs::remove(folder / "site.loomwright.json");
    AppModel after(scripted.services());
    after.selectRecentProject();
    EXPECT_FALSE(after.isLoadingProject());
    EXPECT_FALSE(after.showingAlert());
    EXPECT_EQ(scripted.settings->value("RecentProjectPath").toString().toStdString(), folder.string());
}

// A folder whose name is not UTF-8 is remembered by its bytes and reopens as itself, never
// as the folder whose name reads the same; the text that versions without the bytes read
// then names no project. Text such a version wrote later is its choice, and is followed.
TEST_F(AppModelProjects, TheRecentProjectIsRememberedByTheBytesOfItsName) {
    // The byte E9 on its own is not valid UTF-8. Read as text it turns into the replacement
    // character, whose UTF-8 bytes EF BF BD form the name of the second project. A path remembered
    // as text would thus reopen that one.
    const fs::path latin1 = temporary / "caf\xE9.loomwright";
    testing::writeProject(latin1, siteWith("Latin-1", {entryNamed("A")}));
    project("caf\xEF\xBF\xBD", {entryNamed("A")});  // reads as the name above
    const fs::path other = project("Other", {entryNamed("A")});
    openAndSettle(latin1);
    EXPECT_EQ(scripted.settings->value("RecentProjectPath").toString(), QString());
    model.reset();  // its window closes, letting the project go

    // Reopens the remembered project in a window of its own and returns the folder adopted, or
    // nothing if no load starts or the wait runs out. The model ends with the call, letting its
    // claim go, so the lambda can be used repeatedly.
    const auto reopened = [&]() -> std::optional<fs::path> {
        AppModel next(scripted.services());
        next.selectRecentProject();
        if (!next.isLoadingProject()) return std::nullopt;
        if (!waitUntil([&] { return !next.isLoadingProject(); })) return std::nullopt;
        return next.projectURL();
    };
    EXPECT_EQ(reopened(), latin1);
    // Plays a version that writes the text alone: the bytes of the earlier name are still stored,
    // and the text has to win over them.
    scripted.settings->setValue("RecentProjectPath", QString::fromStdString(other.string()));
    EXPECT_EQ(reopened(), other);
    model = std::make_unique<AppModel>(scripted.services());
    openAndSettle(other);
    EXPECT_EQ(scripted.settings->value("RecentProjectPath").toString().toStdString(), other.string());
    model.reset();
    EXPECT_EQ(reopened(), other);
}

TEST_F(AppModelProjects, EncryptedCredentialsAreOfferedOncePerFolderWhenNoKeyIsSet) {
    const fs::path folder = project("Portable", {entryNamed("A")});
    // An empty JSON object is enough to bring up the offer, so the offer does not depend on
    // credentials that can be read.
    testing::writeFile(folder / ".service-credentials.loomwright", "{}");
    openAndSettle(folder);
    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    const AlertRequest& offer = scripted.interaction->alerts[0];
    EXPECT_EQ(offer.message, "Set up services on this computer?");
    EXPECT_EQ(offer.informativeText,
              "This site copy contains password-encrypted Cloudflare and photo-service credentials. Import them "
              "into this computer’s keyring to continue without setting up each service again.");
    EXPECT_EQ(offer.buttons, (QStringList{"Import Credentials…", "Not Now"}));
    EXPECT_EQ(model->credentialImportPromptedProjectURL(), folder);

    // The folder was noted as prompted by the first opening, so a second opening of it adds no
    // alert.
    openAndSettle(folder);
    EXPECT_EQ(scripted.interaction->alerts.size(), 1u);

    // A new model has prompted for no folder yet, so the key alone holds the offer back. The
    // folder is not noted as prompted either.
    AppModel withKey(scripted.services());
    withKey.setUnsplashAccessKey("key");
    withKey.offerCredentialImportIfNeeded(folder);
    EXPECT_EQ(scripted.interaction->alerts.size(), 1u);
    EXPECT_FALSE(withKey.credentialImportPromptedProjectURL());
}

TEST_F(AppModelProjects, TheBuildIsMarkedOutOfDateWhenTheNextScheduledEntryComesDue) {
    const Date now = scripted.clock->now();
    // Makes an entry whose publication time lies `from` after the scripted now, or before it when
    // negative, written as the text form in which entries keep it.
    auto dueIn = [&](std::string id, std::chrono::minutes from, std::string visibility, SiteEntryStatus status) {
        SiteEntry entry = entryNamed(std::move(id));
        entry.status = status;
        entry.visibility = std::move(visibility);
        entry.publishedAt = ISO8601::format(now + from);
        return entry;
    };
    using enum SiteEntryStatus;
    const struct {
        const char* name;
        std::vector<SiteEntry> entries;
        std::optional<double> wait;
    } rows[] = {
        {"two due: the earlier", {dueIn("B", std::chrono::minutes(20), "public", scheduled),
                                  dueIn("A", std::chrono::minutes(10), "public", scheduled)}, 600.0},
        {"members only", {dueIn("M", std::chrono::minutes(10), "members", scheduled)}, std::nullopt},
        {"a draft", {dueIn("D", std::chrono::minutes(10), "public", draft)}, std::nullopt},
        {"already past", {dueIn("P", std::chrono::minutes(-10), "public", scheduled)}, std::nullopt},
        {"no entries", {}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServices services;
        AppModel fresh(services.services());
        fresh.setSite(siteWith("Scheduled", row.entries));
        fresh.setBuildNeedsUpdate(false);
        fresh.scheduleNextPublication();
        EXPECT_EQ(services.scheduler->nextDelay(), row.wait);
        // An hour passes both times of the first row, 600 and 1200 seconds. The flag turns true
        // just where a wait was armed, and no second wait for "B" is left, as the build is out of
        // date by then anyway.
        services.scheduler->advance(3600);
        EXPECT_EQ(fresh.buildNeedsUpdate(), row.wait.has_value());
        EXPECT_EQ(services.scheduler->pendingCount(), 0u);
    }

    ScriptedServices services;
    AppModel fresh(services.services());
    fresh.setSite(siteWith("Scheduled", {dueIn("A", std::chrono::minutes(10), "public", scheduled)}));
    fresh.setBuildNeedsUpdate(true);
    fresh.scheduleNextPublication();  // the build is out of date already
    EXPECT_EQ(services.scheduler->pendingCount(), 0u);
    fresh.setBuildNeedsUpdate(false);
    fresh.scheduleNextPublication();
    EXPECT_EQ(services.scheduler->pendingCount(), 1u);
    fresh.setBuildNeedsUpdate(true);
    fresh.scheduleNextPublication();  // cancels the armed wait
    EXPECT_EQ(services.scheduler->pendingCount(), 0u);
}

}  // namespace
}  // namespace loomwright
