/*
 * Imports a CSV of analytics rows into the open site through AppModel and checks where the rows
 * end up. A scripted open panel supplies the file, the model reads it away from the main thread,
 * and the rows then replace the site's own and are saved to the project. Because the rows arrive
 * later, the tests wait for a result, or drain the thread pool, before they look. The model's site
 * and the project reloaded from disk are checked separately.
 */
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::writeFile;

class AppModelAnalytics : public testing::ModelOnProject {};

TEST_F(AppModelAnalytics, rowsReplaceTheSitesAndAreSavedAtOnceOutsideTheEditingFunnel) {
    open({entryNamed("a")}, "a");
    model->updateSite([](LoomwrightSite& site) { site.analytics = {{.postID = "old", .title = "Old"}}; });
    advance(3);  // the edit's preview and autosave have run
    ASSERT_FALSE(model->isDirty());
    // Cleared by hand so that the check after the import shows the import does not set it.
    model->setBuildNeedsUpdate(false);
    const int previewRevision = model->previewRevision();
    const std::size_t snapshotsBefore = ProjectHistoryStore::snapshots(folder).size();
    const std::size_t pendingBefore = scripted.scheduler->pendingCount();

    const fs::path file = temporary.path() / "analytics.csv";
    // The quoted title keeps its comma, and its doubled quotes become single ones. The empty
    // clicks cell is read as no value, not 0, and the row without an id is dropped.
    writeFile(file, "id,title,url,opens,clicks\np1,\"Tides, \"\"spring\"\"\",https://x.example/p1,12,\n,skipped,,,\n");
    scripted.interaction->openPanelAnswers = {{file}};
    model->attachAnalytics();

    ASSERT_EQ(scripted.interaction->openPanels.size(), 1u);
    EXPECT_EQ(scripted.interaction->openPanels[0].title, "Import Ghost Analytics");
    EXPECT_FALSE(scripted.interaction->openPanels[0].multiple);
    // The file is read off the main thread: its rows arrive later.
    EXPECT_EQ(model->site()->analytics.size(), 1u);
    EXPECT_EQ(model->site()->analytics.at(0).postID, "old");
    const std::vector<SiteAnalytics> expected{
        {.postID = "p1", .title = "Tides, \"spring\"", .url = "https://x.example/p1", .opens = 12, .clicks = {}}};
    ASSERT_TRUE(testing::waitUntil([&] { return model->site()->analytics == expected; }));
    EXPECT_EQ(ProjectStore::load(folder).analytics, expected);
    EXPECT_EQ(ProjectHistoryStore::snapshots(folder).size(), snapshotsBefore + 1);
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(model->buildNeedsUpdate());
    EXPECT_EQ(scripted.scheduler->pendingCount(), pendingBefore);  // no preview, no autosave
    // Gives a preview that was wrongly started time to finish before the revision is compared.
    settle();
    EXPECT_EQ(model->previewRevision(), previewRevision);
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelAnalytics, anUnreadableFileOrAFailedSaveIsTold) {
    open({entryNamed("a")}, "a");
    const LoomwrightSite before = *model->site();
    const fs::path file = temporary.path() / "latin1.csv";
    // The byte E9 is an accented e in Latin-1, but followed by a line break it is not valid UTF-8.
    writeFile(file, "id,title\np1,caf\xE9\n");
    // One answer for each panel opened: the first picks the file, the empty second stands for a
    // cancelled panel.
    scripted.interaction->openPanelAnswers = {{file}, {}};
    model->attachAnalytics();
    ASSERT_TRUE(testing::waitUntil([&] { return model->showingAlert(); }));
    EXPECT_EQ(model->alertTitle(), "Analytics import failed");
    EXPECT_FALSE(model->alertMessage().empty());
    EXPECT_EQ(model->site(), before);

    // Cancelled: nothing happens.
    model->setShowingAlert(false);
    model->attachAnalytics();
    EXPECT_FALSE(model->showingAlert());

    // The project file cannot be written: the rows stay in the open site, unsaved.
    writeFile(file, "id,title\np1,Tides\n");
    model->setIsDirty(true);
    // With a plain file in the folder's place no path below it can be written, not even by root.
    fs::remove_all(folder);
    writeFile(folder, "a file where the project folder was");
    scripted.interaction->openPanelAnswers = {{file}};
    model->attachAnalytics();
    ASSERT_TRUE(testing::waitUntil([&] { return model->showingAlert(); }));
    EXPECT_EQ(model->alertTitle(), "Analytics import failed");
    ASSERT_EQ(model->site()->analytics.size(), 1u);
    EXPECT_TRUE(model->isDirty());
}

// A file read for a site the window has left is dropped.
TEST_F(AppModelAnalytics, rowsReadForASiteNoLongerOpenAreDropped) {
    open({entryNamed("a")}, "a");
    const fs::path file = temporary.path() / "analytics.csv";
    writeFile(file, "id,title\np1,Tides\n");
    scripted.interaction->openPanelAnswers = {{file}};
    model->attachAnalytics();
    model->setSite(std::nullopt);  // the window closed its site before the rows came back
    // The order matters: the reading must finish first, so that turning the event loop then
    // delivers its result. The other way round, the test could pass without the rows ever coming
    // back.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->showingAlert());
    EXPECT_TRUE(ProjectStore::load(folder).analytics.empty());
}

}  // namespace
}  // namespace loomwright
