/*
 * Runs the model's project operations against real folders: creating, saving, duplicating, listing
 * history and restoring. Panels, alerts and the autosave clock are scripted, so a test queues its
 * answers first, calls the model, and moves the clock when an autosave should run. Much of the
 * file work happens on the model's project worker, in the order it was posted; tests therefore
 * settle the worker or wait for the model to stop working before they look at the disk, and some
 * post a job of their own to hold the worker up. Failure tests compare the folder's files, the
 * site in the window and the unsaved mark with what they were before.
 */
#include <algorithm>
#include <chrono>
#include <future>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/services/PortableServiceCredentialStore.h"
#include "core/support/Cancellation.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::ScriptedServices;
using testing::siteWith;
using testing::waitUntil;

// The files and links under `folder` with their contents or targets: what a failed
// operation must leave exactly as it was (folder times aside).
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    // By default this iterator does not enter linked folders, so a link back to its own folder
    // cannot make the walk endless.
    for (auto item = fs::recursive_directory_iterator(folder); item != fs::recursive_directory_iterator(); ++item) {
        const std::string name = item->path().lexically_relative(folder).string();
        // Links are tested first because is_regular_file follows them: a link to a file would
        // otherwise be recorded as that file's contents. Folders are not recorded, so an empty one
        // that was left behind does not show up in a comparison.
        if (item->is_symlink())
            found[name] = "link to " + fs::read_symlink(item->path()).string();
        else if (item->is_regular_file())
            found[name] = testing::readFile(item->path());
    }
    return found;
}

class AppModelSaving : public ::testing::Test {
protected:
    // Writes a project to "<name>.loomwright" and opens it in the fixture's one model, in place of
    // the project open before. Loops call it with a new name per round to start from an untouched
    // folder.
    fs::path openProject(const std::string& name, std::vector<SiteEntry> entries) {
        const fs::path folder = temporary / (name + ".loomwright");
        testing::writeProject(folder, siteWith(name, std::move(entries)));
        testing::openAndSettle(*model, folder);
        return folder;
    }

    void settleWorker() { testing::settleWorker(*model); }

    // Changes the first entry's title, not the site's, so snapshots made after it still carry the
    // site's title. It needs a site with at least one entry, and it sets the unsaved mark itself.
    void edit(const std::string& title) {
        LoomwrightSite site = *model->site();
        site.entries[0].title = title;
        model->setSite(std::move(site));
        model->setIsDirty(true);
    }

    // The order of these members matters. The model is built from the scripted services and so
    // comes after them; destruction runs the other way, ending the model first and removing the
    // folder last.
    testing::TemporaryFolder temporary;
    ScriptedServices scripted;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(scripted.services());
};

// ---- New site -------------------------------------------------------------------------

TEST_F(AppModelSaving, ANewSiteNeedsANameAndProposesAFolderNamedAfterIt) {
    // A no-break space counts as white space here, so this name is empty once trimmed. The name is
    // checked before the panel opens, as the empty list of panels shows.
    EXPECT_FALSE(model->createNewSite(" \n\u00A0", "", "", "en", SiteTheme::alto));
    EXPECT_EQ(model->alertTitle(), "Give the site a name");
    EXPECT_EQ(model->alertMessage(), "The site name is used in its header, browser title and project file.");
    EXPECT_TRUE(scripted.interaction->savePanels.empty());

    model->setShowingAlert(false);
    EXPECT_FALSE(model->createNewSite("  Notes: 2026/27 ", "", "", "en", SiteTheme::alto));  // cancelled
    EXPECT_FALSE(model->showingAlert());
    ASSERT_EQ(scripted.interaction->savePanels.size(), 1u);
    const SavePanelRequest& panel = scripted.interaction->savePanels[0];
    EXPECT_EQ(panel.title, "Create Site Project");
    EXPECT_EQ(panel.message, "Choose where the local site project and its generated Build folder should live.");
    // The name is trimmed, then ":" and "/" each become "-": "Notes: 2026/27" gives "Notes-
    // 2026-27", and the extension follows.
    EXPECT_EQ(panel.proposedName, "Notes- 2026-27.loomwright");
    EXPECT_FALSE(model->site());
}

TEST_F(AppModelSaving, ANewSiteIsWrittenBuiltAndOpened) {
    // "Deep" does not exist yet, so creating the site has to make the parent folder too.
    const fs::path folder = temporary / "Deep" / "Notes.loomwright";
    scripted.interaction->savePanelAnswers.push_back(folder);
    // Name, description and address are trimmed. The locale is not: three spaces count as no
    // locale and fall back to "en", while " fr " further down is stored with its spaces.
    ASSERT_TRUE(model->createNewSite(" Notes ", " About things\n", " https://notes.example ", "   ",
                                     SiteTheme::alto));
    EXPECT_FALSE(model->showingAlert());

    ASSERT_TRUE(model->site());
    EXPECT_EQ(model->site()->title, "Notes");
    EXPECT_EQ(model->site()->description, "About things");
    EXPECT_EQ(model->site()->baseURL, "https://notes.example");
    EXPECT_EQ(model->site()->locale, "en");
    // Compares bytes, so the file must be exactly what ProjectStore::data gives for the site in
    // the window. Nothing is settled before this: the project is written, built and open when
    // createNewSite returns true.
    EXPECT_EQ(testing::readFile(folder / "site.loomwright.json"), ProjectStore::data(*model->site()));
    EXPECT_EQ(model->projectURL(), folder);
    EXPECT_EQ(model->selectedEntryID(), std::nullopt);
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(model->buildNeedsUpdate());
    ASSERT_TRUE(model->lastBuildReport());
    EXPECT_EQ(model->lastBuildReport()->outputDirectory, folder / "Build");
    EXPECT_EQ(scripted.settings->value("RecentProjectPath").toString().toStdString(), folder.string());
    // Only whole files: no scratch file or staging folder is left beside them.
    std::set<std::string> items;
    for (const auto& item : fs::directory_iterator(folder)) items.insert(item.path().filename().string());
    // The window's claim on the project stays while the project is open.
    EXPECT_EQ(items, (std::set<std::string>{".Preview", ".loomwright.lock", "Build", "site.loomwright.json"}));
    EXPECT_TRUE(fs::exists(folder / "Build" / "index.html"));
    EXPECT_TRUE(fs::exists(folder / ".Preview" / "index.html"));

    // A locale with spaces around it is kept as given.
    scripted.interaction->savePanelAnswers.push_back(temporary / "Spaced.loomwright");
    ASSERT_TRUE(model->createNewSite("Spaced", "", "", " fr ", SiteTheme::alto));
    EXPECT_EQ(model->site()->locale, " fr ");
}

TEST_F(AppModelSaving, ANewSiteThatCannotBeWrittenLeavesTheOpenProject) {
    const fs::path open = openProject("Open", {entryNamed("A")});
    const LoomwrightSite site = *model->site();
    testing::writeFile(temporary / "plain-file", "not a folder");
    // The parent of the chosen folder is a regular file, so the folder cannot be made whatever
    // permissions the test runs with.
    scripted.interaction->savePanelAnswers.push_back(temporary / "plain-file" / "New.loomwright");
    EXPECT_FALSE(model->createNewSite("New", "", "", "en", SiteTheme::alto));
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not create site");
    EXPECT_FALSE(model->alertMessage().empty());
    // The window must move to the new project only after it has been written; had it moved
    // earlier, this failure would leave it without the site that was open.
    EXPECT_EQ(model->site(), site);
    EXPECT_EQ(model->projectURL(), open);
}

// ---- Save -----------------------------------------------------------------------------

TEST_F(AppModelSaving, SavingWritesTheSiteAndKeepsThePreviousFileInHistory) {
    const fs::path folder = openProject("Saved", {entryNamed("A")});
    edit("Changed");
    model->saveProject();
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(model->isAutosaving());
    EXPECT_EQ(ProjectStore::load(folder), model->site());
    // The snapshot holds the file that this save replaced. Its title is "Saved" in either version,
    // because edit() leaves the site's title alone.
    ASSERT_EQ(ProjectHistoryStore::snapshots(folder).size(), 1u);
    EXPECT_EQ(ProjectHistoryStore::snapshots(folder)[0].title, "Saved");
}

TEST_F(AppModelSaving, TheExplicitSaveLandsAfterAWriteAlreadyOnTheWorker) {
    const fs::path folder = openProject("Raced", {entryNamed("A")});
    // Copied before the edit, so the job below writes the old title whatever the window holds by
    // then.
    const LoomwrightSite older = *model->site();
    edit("Newest");
    // An autosave of the older site still under way when the person saves.
    model->projectFileWorker().post([older, folder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ProjectStore::save(older, folder);
    });
    // The save has to take its place behind the sleeping job. If it wrote at once, that job would
    // wake 200 ms later and put the older site over the newest one.
    model->saveProject();
    EXPECT_EQ(ProjectStore::load(folder).entries[0].title, "Newest");
}

TEST_F(AppModelSaving, AFailedSaveKeepsTheUnsavedMarkAndSaysSo) {
    const fs::path folder = openProject("Blocked", {entryNamed("A")});
    edit("Unsaved");
    fs::remove(folder / "site.loomwright.json");
    // A file cannot be renamed over a folder, and one with something in it cannot simply be
    // removed to make room either, so the save must fail.
    fs::create_directories(folder / "site.loomwright.json" / "in the way");
    model->saveProject();
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not save site");
    EXPECT_FALSE(model->alertMessage().empty());
}

// A project file made read-only (or one in a read-only folder) is not replaced by any way of
// saving: each says so once under its own title, the file keeps its bytes and its mode, the
// history gains nothing, and the edit stays in the window, unsaved.
TEST_F(AppModelSaving, AReadOnlyProjectIsNotReplacedAndEachWayOfSavingSaysSoOnce) {
    enum class Way { autosave, save, saveAndBuild };
    const struct {
        const char* name;
        Way way;
        const char* title;
    } ways[] = {
        {"autosave", Way::autosave, "Could not autosave site"},
        {"save", Way::save, "Could not save site"},
        {"save and build", Way::saveAndBuild, "Could not save site"},
    };
    // The two cases fail for different reasons. Replacing a file by renaming another over it needs
    // write permission on the folder only, so a 0444 file in a 0755 folder would be replaced
    // without complaint unless its own mode is looked at. In a 0555 folder the file itself could
    // still be written, but no new file can be made beside it.
    const struct {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
    } protections[] = {
        {"read-only file", 0444, 0755},
        {"read-only folder", 0644, 0555},
    };
    int project = 0;
    for (const auto& way : ways) {
        for (const auto& protection : protections) {
            SCOPED_TRACE(std::string(way.name) + ", " + protection.name);
            // The number gives each of the six rounds, three ways by two protections, a project of
            // its own, so no mode or history carries over.
            const fs::path folder = openProject("Protected " + std::to_string(++project), {entryNamed("A")});
            const fs::path projectFile = folder / ProjectStore::projectFilename;
            const std::string before = testing::readFile(projectFile);
            ASSERT_EQ(::chmod(projectFile.c_str(), protection.fileMode), 0);
            ASSERT_EQ(::chmod(folder.c_str(), protection.folderMode), 0);
            // Made after the project is opened, so it counts only the alerts of the edit and the
            // save.
            QSignalSpy alerts(model.get(), &AppModel::showingAlertChanged);

            // updateSite also arranges the autosave that the first way waits for. The other two
            // ways never move the clock, so the alert they raise comes from the explicit save.
            model->updateSite([](LoomwrightSite& site) { site.description = "Typed into a protected project"; });
            switch (way.way) {
                case Way::autosave: scripted.scheduler->advance(3); break;
                case Way::save: model->saveProject(); break;
                case Way::saveAndBuild: model->saveAndBuild(); break;
            }
            ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
            settleWorker();
            // The folder must be writable again or its contents could not be deleted at the end of
            // the test. The file's own mode stays as it is, because it is checked below.
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);

            // The signal fires when the alert goes up, so a count of 2 would mean that it was
            // raised, put away and raised again, or changed in some other way, for one failed
            // save.
            EXPECT_EQ(alerts.count(), 1);
            EXPECT_TRUE(model->showingAlert());
            EXPECT_EQ(model->alertTitle(), way.title);
            EXPECT_NE(model->alertMessage().find("read-only"), std::string::npos) << model->alertMessage();
            EXPECT_EQ(testing::readFile(projectFile), before);
            struct stat status {};
            ASSERT_EQ(::stat(projectFile.c_str(), &status), 0);
            // The mask drops the bits for the kind of file and leaves the permission bits.
            EXPECT_EQ(status.st_mode & 07777, protection.fileMode);
            // The history folder must not even be created: recording the old version before
            // finding out that the file is protected would leave a snapshot for a save that never
            // happened.
            EXPECT_FALSE(fs::exists(folder / ProjectHistoryStore::historyDirectoryName));
            EXPECT_FALSE(fs::exists(folder / ProjectStore::temporaryProjectFilename));
            EXPECT_TRUE(model->isDirty());
            EXPECT_EQ(model->site()->description, "Typed into a protected project");
            // Takes the alert down so that the next round's alert is a change and its spy sees it.
            model->setShowingAlert(false);
        }
    }
}

// A project file kept elsewhere through a symbolic link (in a synced folder): what is typed
// reaches the file the link names, by the autosave and by the save, and the link stays. A copy
// of the project gets a project file of its own, which its edits cannot carry to the original.
TEST_F(AppModelSaving, AProjectFileThatIsALinkIsSavedWhereItLeadsAndCopiedAsAFile) {
    const fs::path synced = temporary / "Synced";
    testing::writeProject(synced, siteWith("Linked", {entryNamed("A")}));
    const fs::path folder = temporary / "Linked.loomwright";
    const fs::path link = folder / "site.loomwright.json";
    const fs::path linked = synced / "site.loomwright.json";
    fs::create_directories(folder);
    // A relative target is resolved from the folder that holds the link, so ".." here is the
    // temporary folder.
    fs::create_symlink("../Synced/site.loomwright.json", link);
    testing::openAndSettle(*model, folder);
    ASSERT_TRUE(model->site());
    EXPECT_EQ(model->site()->title, "Linked");

    model->updateSelectedContent("Typed in the window");
    scripted.scheduler->advance(3);
    settleWorker();
    EXPECT_FALSE(model->isDirty());
    // Renaming a new file over the link's own path would replace the link and leave the synced
    // file as it was. The save has to find the target first and write there.
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../Synced/site.loomwright.json");
    EXPECT_EQ(ProjectStore::siteInFile(linked).entries[0].markdown, "Typed in the window");

    edit("Saved by hand");
    model->saveProject();
    EXPECT_FALSE(model->isDirty());
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testing::readFile(linked), ProjectStore::data(*model->site()));
    // The snapshot goes into the opened project's folder, though the file it came from lies
    // elsewhere; the check on the synced folder shows that neither history nor a scratch file ends
    // up there.
    ASSERT_EQ(ProjectHistoryStore::snapshots(folder).size(), 1u);
    EXPECT_EQ(ProjectHistoryStore::snapshots(folder)[0].title, "Linked");
    EXPECT_EQ(testing::namesIn(synced), std::set<std::string>{"site.loomwright.json"});

    const fs::path copy = temporary / "Linked Copy.loomwright";
    scripted.interaction->savePanelAnswers.push_back(copy);
    model->duplicateProject();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    EXPECT_EQ(model->alertTitle(), "Site copy created");
    // The copy sits beside the original, so "../Synced/site.loomwright.json" copied as a link
    // would lead to the same file, and edits to the copy would change the original.
    EXPECT_FALSE(fs::is_symlink(copy / "site.loomwright.json"));
    EXPECT_EQ(testing::readFile(copy / "site.loomwright.json"), testing::readFile(linked));
}

// ---- Duplicate ------------------------------------------------------------------------

TEST_F(AppModelSaving, DuplicatingSavesFirstAndCopiesTheWholeProjectWithoutCredentials) {
    const fs::path folder = openProject("Original", {entryNamed("A")});
    testing::writeFile(folder / "assets" / "photo.jpg", "pixels");
    testing::writeFile(temporary / "Outside" / "shared.txt", "shared");
    // A link out of the project must be copied as a link; following it would pull "shared.txt"
    // into the copy.
    fs::create_symlink(temporary / "Outside", folder / "outside-link");
    fs::create_symlink(".", folder / "loop");  // followed, it would never end
    PortableServiceCredentialStore::write({"token", "", ""}, "secret", folder, 1);
    // The spare output the next build writes over, and one a crash left: scratch, not the site.
    testing::writeFile(folder / ".Build.staging" / "index.html", "spare");
    testing::writeFile(folder / "..Preview.staging-1a2b" / "index.html", "left by a crash");
    // Scratch folders are left out only at the top of the project. The same name deeper down
    // belongs to the site and is copied.
    testing::writeFile(folder / "assets" / ".Build.staging" / "kept.txt", "an author's own folder");
    edit("Saved before the copy");

    const fs::path copy = temporary / "Copies" / "Original Copy.loomwright";
    fs::create_directories(copy.parent_path());
    scripted.interaction->savePanelAnswers.push_back(copy);
    model->duplicateProject();
    // Already false before any waiting: the save is finished when duplicateProject returns, while
    // the copying goes on behind the progress shown below.
    EXPECT_FALSE(model->isDirty());
    ASSERT_EQ(scripted.interaction->savePanels.size(), 1u);
    EXPECT_EQ(scripted.interaction->savePanels[0].title, "Duplicate Site Project");
    EXPECT_EQ(scripted.interaction->savePanels[0].message,
              "Create a copy with content, images, themes, site settings, history and the current Build. Service "
              "credentials are not included.");
    EXPECT_EQ(scripted.interaction->savePanels[0].proposedName, "Original Copy.loomwright");
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workTitle(), "Creating site copy");
    EXPECT_EQ(model->workDetail(), "Copying project files…");
    EXPECT_EQ(model->workProgress(), std::nullopt);

    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    EXPECT_EQ(model->workTitle(), "");
    EXPECT_EQ(model->workDetail(), "");
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Site copy created");
    EXPECT_EQ(model->alertMessage(),
              "The project copy is ready. Service credentials remain protected in this computer’s keyring.\n\n" +
                  copy.string());

    // The original as it is now, with the fresh save, its history and its Build, less what a copy
    // must not carry: the credentials, the window's claim and the scratch output.
    auto expected = contents(folder);
    expected.erase(".service-credentials.loomwright");
    expected.erase(".loomwright.lock");  // the claim of the window that has the original open
    expected.erase(".Build.staging/index.html");
    expected.erase("..Preview.staging-1a2b/index.html");
    EXPECT_EQ(contents(copy), expected);
    // Needed beside the comparison above, which would not notice an empty folder.
    EXPECT_FALSE(fs::exists(copy / ".Build.staging"));
    EXPECT_EQ(ProjectStore::load(copy).entries[0].title, "Saved before the copy");
    EXPECT_TRUE(fs::is_symlink(copy / "outside-link"));
    EXPECT_EQ(fs::read_symlink(copy / "outside-link"), temporary / "Outside");
    EXPECT_EQ(fs::read_symlink(copy / "loop"), ".");
    // The copy is the only item in its parent, so no partly written folder was left next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(copy.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(AppModelSaving, DuplicatingOntoSomethingThatExistsOrIntoTheProjectCopiesNothing) {
    const fs::path folder = openProject("Original", {entryNamed("A")});
    testing::writeFile(temporary / "taken.txt", "taken");
    fs::create_directories(temporary / "Taken.loomwright");
    // The link's target does not exist, and fs::exists follows links, so it would report this name
    // as free. The link itself has to be seen as something in the way.
    fs::create_symlink(temporary / "nowhere", temporary / "dangling");
    const std::string exists = "The file couldn\u2019t be saved because a file with the same name already exists.";
    const std::string inside = "The copy couldn\u2019t be saved inside the project it copies.";
    model->saveProject();  // each duplicate saves first; after this one nothing changes

    // The second row names the open project through ".." and a trailing slash, so comparing the
    // paths as text would miss it. The last two rows name places that are still free but lie
    // within the project, where the copy would become part of what is being copied; they get a
    // message of their own.
    const struct {
        const char* name;
        fs::path destination;
        std::string message;
    } rows[] = {
        {"the project itself", folder, exists},
        {"the project, spelt otherwise", temporary / "Taken.loomwright" / ".." / "Original.loomwright" / "", exists},
        {"an existing folder", temporary / "Taken.loomwright", exists},
        {"an existing file", temporary / "taken.txt", exists},
        {"a dangling link", temporary / "dangling", exists},
        {"inside the project", folder / "Nested Copy.loomwright", inside},
        {"deeper inside the project", folder / "Build" / "Copy.loomwright", inside},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Covers the whole temporary folder, not just the project, so files of an abandoned copy
        // would be noticed beside the destination as well.
        const auto before = contents(temporary.path());
        model->setShowingAlert(false);
        scripted.interaction->savePanelAnswers.push_back(row.destination);
        model->duplicateProject();
        ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), "Could not create copy");
        EXPECT_EQ(model->alertMessage(), row.message);
        EXPECT_EQ(contents(temporary.path()), before);
    }
}

TEST_F(AppModelSaving, ACopyThatFailsAfterCopyingLeavesNothingBehind) {
    const fs::path folder = openProject("Original", {entryNamed("A")});
    // copyProject is called here on the test's own thread, without the model, so its exceptions
    // can be caught directly.
    fs::create_directories(temporary / "Copies");
    // An empty password is refused once the files are copied.
    EXPECT_THROW(ProjectFileWorker::copyProject(folder, temporary / "Copies" / "Copy.loomwright",
                                                PortableServiceCredentials{"token", "", ""}, std::string()),
                 PortableServiceCredentialsError);
    EXPECT_TRUE(fs::is_empty(temporary / "Copies"));

    std::stop_source stopped;
    // The stop is requested before the copy begins, so the outcome does not depend on how fast the
    // copying goes.
    stopped.request_stop();
    EXPECT_THROW(ProjectFileWorker::copyProject(folder, temporary / "Copies" / "Copy.loomwright", std::nullopt,
                                                std::nullopt, stopped.get_token()),
                 CancellationError);
    EXPECT_TRUE(fs::is_empty(temporary / "Copies"));

    // With credentials and a password, the copy carries them sealed.
    ProjectFileWorker::copyProject(folder, temporary / "Copies" / "Copy.loomwright",
                                   PortableServiceCredentials{"token", "", ""}, std::string("secret"));
    EXPECT_EQ(PortableServiceCredentialStore::read(temporary / "Copies" / "Copy.loomwright", "secret"),
              (PortableServiceCredentials{"token", "", ""}));
}

// ---- History and restore --------------------------------------------------------------

TEST_F(AppModelSaving, HistoryListsTheSnapshotsOfTheOpenProject) {
    model->setShowingAlert(false);
    // A made-up snapshot with no project open: refreshing must clear it, and must not treat the
    // missing project as an error.
    model->setHistorySnapshots({ProjectSnapshot{}});
    model->refreshHistory();
    EXPECT_TRUE(model->historySnapshots().empty());
    EXPECT_FALSE(model->isLoadingHistory());
    EXPECT_FALSE(model->showingAlert());

    const fs::path folder = openProject("Kept", {entryNamed("A")});
    edit("Second");
    model->saveProject();
    // Read on the worker: the list arrives once the worker has read it.
    model->refreshHistory();
    // Holds right after the call because the list is delivered later; settling the worker is what
    // brings it in and ends the loading state.
    EXPECT_TRUE(model->isLoadingHistory());
    settleWorker();
    EXPECT_FALSE(model->isLoadingHistory());
    EXPECT_EQ(model->historySnapshots(), ProjectHistoryStore::snapshots(folder));
    EXPECT_EQ(model->historySnapshots().size(), 1u);

    // A snapshot read once is not read again, and one added since is.
    edit("Third");
    model->saveProject();
    model->refreshHistory();
    settleWorker();
    EXPECT_EQ(model->historySnapshots(), ProjectHistoryStore::snapshots(folder));
    EXPECT_EQ(model->historySnapshots().size(), 2u);

    fs::remove_all(folder / ".History");
    // A regular file with the folder's name cannot be listed. That is an error with an alert,
    // unlike a project that has no history yet, and the old list is cleared rather than left on
    // show.
    testing::writeFile(folder / ".History", "a file where the folder belongs");
    model->refreshHistory();
    settleWorker();
    EXPECT_TRUE(model->historySnapshots().empty());
    EXPECT_EQ(model->alertTitle(), "Could not read project history");
}

TEST_F(AppModelSaving, RestoringAsksThenBringsBackTheSnapshotAndKeepsTheCurrentSite) {
    const fs::path folder = openProject("Restored", {entryNamed("A"), entryNamed("B")});
    // Recorded straight into the folder without the model's knowledge, so the list has to be
    // refreshed before the snapshots can be restored.
    ProjectHistoryStore::record(siteWith("Earlier", {entryNamed("C"), entryNamed("A")}), folder);
    ProjectHistoryStore::record(siteWith("Empty", {}), folder);
    model->refreshHistory();
    settleWorker();
    ASSERT_EQ(model->historySnapshots().size(), 2u);
    // Recorded within one millisecond, the two may list in either order.
    const auto titled = [&](const std::string& title) {
        for (const ProjectSnapshot& snapshot : model->historySnapshots())
            if (snapshot.title == title) return snapshot;
        return ProjectSnapshot{};
    };
    const ProjectSnapshot empty = titled("Empty");
    const ProjectSnapshot earlier = titled("Earlier");
    // "B" is in the current site but not in "Earlier", which holds "C" and then "A". Restoring
    // therefore has to choose another selection, and the first entry is "C".
    model->setEntrySelection({"B"});
    edit("Current");
    const LoomwrightSite current = *model->site();

    // Anything but "Restore" changes nothing.
    model->restore(earlier);
    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    const AlertRequest& alert = scripted.interaction->alerts[0];
    EXPECT_EQ(alert.style, AlertRequest::Style::warning);
    EXPECT_EQ(alert.message, "Restore this project version?");
    EXPECT_EQ(alert.informativeText,
              "The current project is saved to History first. The generated Build and local images are not replaced.");
    EXPECT_EQ(alert.buttons, (QStringList{"Restore", "Cancel"}));
    EXPECT_EQ(ProjectHistoryStore::snapshots(folder).size(), 2u);
    EXPECT_EQ(model->site(), current);

    // The selected entry is not in the snapshot: its first entry is selected.
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->restore(earlier);
    EXPECT_TRUE(model->isRestoringProject());
    settleWorker();
    EXPECT_FALSE(model->isRestoringProject());
    EXPECT_EQ(model->site()->title, "Earlier");
    EXPECT_EQ(ProjectStore::load(folder), model->site());
    EXPECT_EQ(model->selectedEntryID(), "C");
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{"C"});
    EXPECT_FALSE(model->isDirty());
    // A restore replaces the site but not the generated Build, so the Build is now out of date and
    // the preview has to be made again for the full site.
    EXPECT_TRUE(model->buildNeedsUpdate());
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
    // The two recorded versions and the one just replaced. The model renews its list by itself; no
    // refresh was asked for.
    ASSERT_EQ(model->historySnapshots().size(), 3u);
    const ProjectSnapshot kept = titled("Restored");
    ASSERT_FALSE(kept.fileURL.empty());
    // The unsaved title is in the kept version, so it was taken from the window and not from the
    // project file, which never held "Current".
    EXPECT_EQ(ProjectHistoryStore::site(kept.fileURL).entries[0].title, "Current");

    // Still present entries keep the selection; a snapshot without entries selects nothing.
    model->setEntrySelection({"A"});
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->restore(earlier);
    settleWorker();
    EXPECT_EQ(model->selectedEntryID(), "A");
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->restore(empty);
    settleWorker();
    EXPECT_EQ(model->site()->title, "Empty");
    EXPECT_EQ(model->selectedEntryID(), std::nullopt);
    EXPECT_TRUE(model->selectedEntryIDs().empty());
}

// The window answers while a restore writes its files: what is typed meanwhile is kept in
// History, and an autosave of the replaced site that lands after the restore does not undo it.
TEST_F(AppModelSaving, EditsAndAutosavesMadeWhileARestoreIsWrittenAreKeptWithoutUndoingIt) {
    const fs::path folder = openProject("Current", {entryNamed("A")});
    ProjectHistoryStore::record(siteWith("Earlier", {entryNamed("B")}), folder);
    model->refreshHistory();
    settleWorker();
    const ProjectSnapshot earlier = model->historySnapshots().at(0);

    // The worker is still busy when the restore is confirmed.
    std::promise<void> release;
    // Holds the worker until the promise is fulfilled. The queue is then this job, the restore and
    // the autosave, in that order, whatever the speed of the machine.
    model->projectFileWorker().post([held = release.get_future().share()] { held.wait(); });
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->restore(earlier);
    // A second restore waits for the first to end: it asks nothing.
    model->restore(earlier);
    EXPECT_EQ(scripted.interaction->alerts.size(), 1u);
    // Typed after the restore was confirmed but before it has written anything. The version kept
    // in History must be this one, not the site as it was at the confirmation.
    model->updateEntry([](SiteEntry& entry) { entry.title = "Typed meanwhile"; });
    scripted.scheduler->advance(3);  // the autosave of the edited site, queued behind the restore
    release.set_value();
    settleWorker();
    settleWorker();

    EXPECT_FALSE(model->isRestoringProject());
    EXPECT_FALSE(model->showingAlert()) << model->alertMessage();
    // The autosave carried the edited site and came after the restore in the queue. Had it written
    // its site, the project file would hold the replaced version again.
    EXPECT_EQ(model->site()->title, "Earlier");
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(ProjectStore::load(folder), model->site());
    // The version the restore replaced is kept once, as it stood when it was replaced.
    std::vector<std::string> kept;
    for (const ProjectSnapshot& snapshot : ProjectHistoryStore::snapshots(folder))
        kept.push_back(ProjectHistoryStore::site(snapshot.fileURL).entries.at(0).title);
    // "Earlier" itself and the replaced version. A third would mean that the replaced site was
    // kept twice, once as confirmed and once as typed.
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_NE(std::find(kept.begin(), kept.end(), "Typed meanwhile"), kept.end());
    // Nothing written since the restore undoes it.
    scripted.scheduler->advance(10);
    settleWorker();
    EXPECT_EQ(ProjectStore::load(folder).title, "Earlier");
}

// A restore replaces nothing until the window's site, as it stands when the restore lands, is
// kept in History. When the disk cannot take that version, or the restored file, nothing is
// restored: the window keeps what was typed, before the restore or while it was written, the
// alert says the project was not restored, and History keeps every version it held (the one
// being restored too, the oldest of a full history).
TEST_F(AppModelSaving, ARestoreTheDiskCannotTakeRestoresNothingAndKeepsWhatWasTyped) {
    std::string longBody;
    while (longBody.size() < 256 * 1024) longBody += "Written at length and not saved yet. ";
    // Room for the short versions' files, not for a long one's.
    constexpr rlim_t roomForAFile = 128 * 1024;
    // Each row puts the long text, at least 256 KiB against a limit of 128 KiB, into a different
    // version, so a different write fails. In the first the current site cannot be kept, in the
    // second the restored file cannot be written. In the third both of those fit, and only the
    // later typing cannot be kept, so a restore that has already reached the disk must be undone.
    const struct {
        const char* name;
        std::string typedBefore;
        std::string typedWhileWritten;
        std::string restoredBody;
    } rows[] = {
        {"the version typed before the restore", longBody, "", "Short"},
        {"the version restored", "Short", "", longBody},
        {"the version typed while the restore is written", "Short", longBody, "Short"},
    };
    int project = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = openProject("Full " + std::to_string(++project), {entryNamed("A")});
        SiteEntry earlierEntry = entryNamed("A", "Earlier");
        earlierEntry.markdown = row.restoredBody;
        // A full history whose oldest version is the one restored.
        const fs::path history = folder / ProjectHistoryStore::historyDirectoryName;
        fs::create_directories(history);
        const auto oldest = fs::file_time_type::clock::now() - std::chrono::hours(1);
        // The files are dated one second apart, starting an hour ago with index 0, so that
        // "Earlier" is plainly the oldest. With the history full, one more snapshot would push out
        // the very version being restored, and a failed restore must not lose it.
        for (std::size_t index = 0; index < ProjectHistoryStore::maximumSnapshots; ++index) {
            const fs::path file = history / ("snapshot-" + std::to_string(1000 + index) + ".json");
            const LoomwrightSite version =
                index == 0 ? siteWith("Earlier", {earlierEntry}) : siteWith("Between", {entryNamed("A")});
            testing::writeFile(file, ProjectStore::data(version));
            fs::last_write_time(file, oldest + std::chrono::seconds(index));
        }
        model->refreshHistory();
        settleWorker();
        ASSERT_EQ(model->historySnapshots().size(), ProjectHistoryStore::maximumSnapshots);
        // The list runs from newest to oldest, so the last one is index 0.
        const ProjectSnapshot earlier = model->historySnapshots().back();
        ASSERT_EQ(earlier.title, "Earlier");

        model->updateEntry([&](SiteEntry& entry) { entry.markdown = row.typedBefore; });
        // The site as the restore is confirmed. In the third row this is what the project file
        // must hold at the end, while the window keeps the longer text in "typed".
        const LoomwrightSite confirmed = *model->site();
        auto expectedFiles = contents(folder);
        std::promise<void> release;
        model->projectFileWorker().post([held = release.get_future().share()] { held.wait(); });
        model->setShowingAlert(false);
        scripted.interaction->alertAnswers.push_back({.button = 0});
        model->restore(earlier);
        // Appending needs the entry to have text already, which the update before the restore gave
        // it.
        if (!row.typedWhileWritten.empty())
            model->updateEntry([&](SiteEntry& entry) { *entry.markdown += row.typedWhileWritten; });
        const LoomwrightSite typed = *model->site();
        bool ended = false;
        {
            // The limit holds only inside this block. The project and its history were written
            // before it, and it is lifted again before the files are compared and the next round
            // writes its own.
            const testing::FileSizeLimit fullDisk(roomForAFile);
            // Only now does the worker reach the restore, with the limit in force and the later
            // typing already in the window.
            release.set_value();
            ended = waitUntil([&] { return !model->isRestoringProject(); });
        }
        ASSERT_TRUE(ended);
        settleWorker();

        EXPECT_EQ(model->site(), typed);
        EXPECT_TRUE(model->isDirty());
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), "Could not restore project");
        // The system's text for a write beyond the file size limit, which shows that the restore
        // failed for the intended reason.
        EXPECT_NE(model->alertMessage().find("File too large"), std::string::npos) << model->alertMessage();
        // What was typed while the restore was written took the project file's place in the
        // moment it was restored: the version before it is there again.
        if (!row.typedWhileWritten.empty())
            expectedFiles[std::string(ProjectStore::projectFilename)] = ProjectStore::data(confirmed);
        // Covers the history files too: no version was dropped, and no snapshot of the attempt was
        // left among them.
        EXPECT_EQ(contents(folder), expectedFiles);
        EXPECT_EQ(model->historySnapshots().size(), ProjectHistoryStore::maximumSnapshots);
    }
}

TEST_F(AppModelSaving, AFailedRestoreLeavesTheProjectAndItsFilesAsTheyWere) {
    const fs::path folder = openProject("Kept", {entryNamed("A")});
    ProjectHistoryStore::record(siteWith("Earlier", {entryNamed("B")}), folder);
    model->refreshHistory();
    settleWorker();
    const ProjectSnapshot earlier = model->historySnapshots().at(0);
    edit("Current");
    const LoomwrightSite current = *model->site();

    // The project file cannot be replaced: a folder holding something stands in its place.
    fs::remove(folder / "site.loomwright.json");
    fs::create_directories(folder / "site.loomwright.json" / "in the way");
    // The same snapshot pointing at a file that is not there, so this restore has nothing to read,
    // while the other can be read but not put in place.
    ProjectSnapshot missing = earlier;
    missing.fileURL = folder / ".History" / "gone.json";
    for (const ProjectSnapshot& snapshot : {earlier, missing}) {
        // Taken anew for each snapshot. As the comparison below includes History, a current
        // version recorded before the failure has to be removed again.
        const auto before = contents(folder);
        model->setShowingAlert(false);
        scripted.interaction->alertAnswers.push_back({.button = 0});
        model->restore(snapshot);
        settleWorker();
        EXPECT_TRUE(model->showingAlert());
        EXPECT_EQ(model->alertTitle(), "Could not restore project");
        EXPECT_FALSE(model->alertMessage().empty());
        EXPECT_EQ(model->site(), current);
        EXPECT_TRUE(model->isDirty());
        EXPECT_EQ(contents(folder), before);
    }
}

}  // namespace
}  // namespace loomwright
