/*
 * Drives AppModel through whole Ghost and WordPress imports and checks what reaches the window,
 * the project folder and the settings. A test writes an export into a temporary folder, queues
 * answers for the confirmation alert and the save panel, starts the import and waits, because
 * reading goes on after the call returns. The scripted services record the questions put to the
 * user, while failures appear in the model's own alert title and message. Answers must be queued
 * before the questions come, in the order in which they are asked.
 */
#include "app/model/AppModel.h"

#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/importers/AssetMigrator.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "support/LocalWebServer.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedServices;
using testing::waitUntil;

// Binary mode keeps the bytes of the export unchanged. A file that cannot be opened raises no
// error here: the result is an empty string, and the trouble shows only in the test that uses it.
std::string fixture(const std::string& name) {
    std::ifstream in(fs::path(LOOMWRIGHT_FIXTURES) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every web address of the export pointed at a port where nothing listens, so that copying
// images fails at once instead of reaching for the network.
std::string unreachable(std::string text) {
    for (const std::string scheme : {"https://", "http://"}) {
        for (auto at = text.find(scheme); at != std::string::npos; at = text.find(scheme, at + 20)) {
            if (text.compare(at, 20, "http://127.0.0.1:9/") == 0) continue;
            // Only the scheme is replaced, so the old host and path stay behind the new prefix and
            // images with different addresses still count as different ones.
            text.replace(at, scheme.size(), "http://127.0.0.1:9/");
        }
    }
    return text;
}

class AppModelImport : public ::testing::Test {
protected:
    // The stream is a temporary that is closed at the end of its statement, so the text is
    // completely on disk before the path is handed to an importer.
    fs::path exportFile(const std::string& name, const std::string& text) {
        const fs::path file = temporary.path() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Queues one answer for each of the two questions of a successful import. Button 0 is "Import
    // as New Site", and the checkbox decides whether web images are copied.
    void answerImport(bool copyImages, const fs::path& destination) {
        scripted.interaction->alertAnswers.push_back({.button = 0, .checkboxChecked = copyImages});
        scripted.interaction->savePanelAnswers.push_back(destination);
    }

    // True once the work has ended with either a site or an alert, so a failed import passes too
    // and callers must check which it was. A cancelled import gives neither and would run into the
    // timeout.
    bool waitForImport() {
        return waitUntil([&] { return !model->isWorking() && (model->site() || model->showingAlert()); });
    }

    // Members are destroyed in reverse order: the model goes first, while its services and the
    // folder it works in still exist.
    testing::TemporaryFolder temporary;
    ScriptedServices scripted;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(scripted.services());
};

TEST_F(AppModelImport, confirmationsSayTheCountsAndAskAboutWebImages) {
    // The Ghost counts all differ from one another, so a number printed in the wrong place changes
    // the expected text.
    GhostImportReport ghost{.posts = 12, .pages = 3, .drafts = 2, .scheduled = 1, .restricted = 0, .remoteImages = 7};
    WordPressImportReport wordPress{.posts = 5, .pages = 1, .drafts = 0, .scheduled = 2, .restricted = 4,
                                    .categories = 3, .tags = 8, .authors = 2, .remoteImages = 9, .commentsSkipped = 6};
    // The second answer cancels with the checkbox ticked, to show that the tick means nothing once
    // the import is declined.
    scripted.interaction->alertAnswers = {{.button = 0, .checkboxChecked = false}, {.button = 1, .checkboxChecked = true}};

    // The result has three states: nullopt for cancelled, otherwise the state of the checkbox.
    // Here false means "import, but leave the images on the web".
    EXPECT_EQ(model->confirmGhostImport(ghost), std::optional<bool>(false));
    EXPECT_EQ(model->confirmWordPressImport(wordPress), std::nullopt);

    const auto& alerts = scripted.interaction->alerts;
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].style, AlertRequest::Style::informational);
    EXPECT_EQ(alerts[0].message, "Import this Ghost site?");
    std::string ghostText =
        "12 posts · 3 pages\n2 drafts · 1 scheduled\n0 members-only or paid · 7 web images\n\n"
        "Restricted content remains excluded from Build and Publish.\n\nReview after import:";
    // The notes come from the report itself, so this test fixes how they are laid out, one bullet
    // to a line, and not their wording.
    for (const std::string& note : ghost.reviewNotes()) ghostText += "\n• " + note;
    // Without any notes the loop above would add nothing, and the bullet layout would go
    // unchecked.
    ASSERT_FALSE(ghost.reviewNotes().empty());
    EXPECT_EQ(alerts[0].informativeText.toStdString(), ghostText);
    EXPECT_EQ(alerts[0].buttons, QStringList({"Import as New Site", "Cancel"}));
    ASSERT_TRUE(alerts[0].checkbox);
    EXPECT_EQ(alerts[0].checkbox->title, "Copy referenced web images into the project");
    EXPECT_TRUE(alerts[0].checkbox->checked);

    EXPECT_EQ(alerts[1].style, AlertRequest::Style::warning);
    EXPECT_EQ(alerts[1].message, "Import this WordPress site?");
    std::string expected =
        "5 posts · 1 pages\n0 drafts · 2 scheduled\n4 restricted · 9 referenced web images\n"
        "3 categories · 8 tags · 2 authors\n\nWorth reviewing after import:";
    for (const std::string& note : wordPress.reviewNotes()) expected += "\n• " + note;
    ASSERT_FALSE(wordPress.reviewNotes().empty());
    EXPECT_EQ(alerts[1].informativeText.toStdString(), expected);
}

TEST_F(AppModelImport, ghostExportBecomesASavedBuiltProjectInTheWindow) {
    const fs::path file = exportFile("harbour.ghost.2024-05-01.json", fixture("ghost/ghost-5-export.json"));
    // The folder "Chosen" does not exist yet, so the import has to create the missing parent as
    // well as the project.
    const fs::path destination = temporary.path() / "Chosen" / "Harbour.loomwright";
    answerImport(false, destination);
    model->setAssetDownloadCount(4);  // left from an earlier copy in this window

    model->importGhostExport(file);
    // Reading has only begun when the call returns, which is why the title and detail of the work
    // can be checked before waiting.
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workTitle(), "Reading Ghost export");
    EXPECT_EQ(model->workDetail(), "Reading content, settings and relationships…");
    ASSERT_TRUE(waitForImport());

    ASSERT_EQ(scripted.interaction->savePanels.size(), 1u);
    EXPECT_EQ(scripted.interaction->savePanels[0].title, "Save Imported Site");
    EXPECT_EQ(scripted.interaction->savePanels[0].message,
              "The Ghost export becomes a separate local Loomwright project.");
    // The proposal comes from the name of the export: "harbour.ghost.2024-05-01.json" loses
    // ".ghost", and ".json" gives way to ".loomwright".
    EXPECT_EQ(scripted.interaction->savePanels[0].proposedName, "harbour.2024-05-01.loomwright");

    ASSERT_TRUE(model->site());
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(model->projectURL(), destination);
    // The project file holds the adopted site (times there are kept to the second).
    const LoomwrightSite saved = ProjectStore::load(destination);
    EXPECT_EQ(saved.entries, model->site()->entries);
    EXPECT_EQ(saved.title, model->site()->title);
    EXPECT_TRUE(fs::exists(destination / "Build" / "index.html"));
    EXPECT_TRUE(fs::exists(destination / ".Preview" / "index.html"));
    EXPECT_TRUE(model->lastBuildReport());
    EXPECT_TRUE(model->lastImportReport());
    EXPECT_TRUE(model->showingImportReport());
    // Saving and building are part of the import, so the adopted site starts with nothing left to
    // save or build.
    EXPECT_FALSE(model->isDirty());
    EXPECT_FALSE(model->buildNeedsUpdate());
    // The 4 set before the import is gone: no image was copied for this project, so its count is
    // 0.
    EXPECT_EQ(model->assetDownloadCount(), 0);
    EXPECT_EQ(model->workTitle(), "");
    EXPECT_EQ(scripted.settings->value("RecentProjectPath").toString().toStdString(), destination.string());

    // An import also selects an entry to show, here a published and public one, and the set of
    // selected identifiers must agree with that single selection.
    const SiteEntry* selected = model->selectedEntry();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->status, SiteEntryStatus::published);
    EXPECT_EQ(selected->visibility, "public");
    EXPECT_EQ(model->selectedEntryIDs(), std::set<std::string>{selected->id});
}

TEST_F(AppModelImport, cancellingTheConfirmationOrThePanelLeavesTheWindowAsItWas) {
    const fs::path file = exportFile("blog.xml", fixture("wordpress/export.xml"));
    const fs::path destination = temporary.path() / "Blog.loomwright";
    // Cancelling at the confirmation has to come first: the recorded panels pile up over both
    // rounds, and the check below expects none in that round.
    for (const bool cancelAtConfirmation : {true, false}) {
        SCOPED_TRACE(cancelAtConfirmation);
        // Assigning replaces whatever is queued. The first round never reaches the panel, so its
        // panel answer would otherwise be left over for the second.
        scripted.interaction->alertAnswers = {{.button = cancelAtConfirmation ? 1 : 0, .checkboxChecked = true}};
        scripted.interaction->savePanelAnswers = {std::nullopt};

        model->importWordPressExport(file);
        // waitForImport() does not fit here, since a cancelled import leaves neither a site nor an
        // alert to wait for.
        ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));

        EXPECT_EQ(scripted.interaction->savePanels.empty(), cancelAtConfirmation);
        if (!cancelAtConfirmation) {
            EXPECT_EQ(scripted.interaction->savePanels.back().proposedName, "blog.loomwright");
        }
        EXPECT_FALSE(model->site());
        EXPECT_FALSE(model->showingAlert());
        EXPECT_EQ(model->workTitle(), "");
        EXPECT_FALSE(fs::exists(destination));
    }
}

TEST_F(AppModelImport, failuresShowImportFailedAndAdoptNothing) {
    const struct {
        std::string name, text;
        bool ghost;
    } rows[] = {
        {"broken.json", "{\"db\": [", true},   // not a whole export
        {"empty.xml", "", false},             // nothing to read
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the alert of the row before, which could otherwise pass for the failure of this
        // one.
        model->setShowingAlert(false);
        const fs::path file = exportFile(row.name, row.text);
        row.ghost ? model->importGhostExport(file) : model->importWordPressExport(file);
        ASSERT_TRUE(waitForImport());
        EXPECT_EQ(model->alertTitle(), "Import failed");
        EXPECT_FALSE(model->alertMessage().empty());
        EXPECT_FALSE(model->site());
        EXPECT_FALSE(model->isWorking());
        // The failure comes before the confirmation, so the user is asked nothing. This list holds
        // the questions asked through the interaction service, not the model's own alert checked
        // above.
        EXPECT_TRUE(scripted.interaction->alerts.empty());
    }
}

TEST_F(AppModelImport, imagesThatCannotBeCopiedAreNotedOrReported) {
    // Ghost: a note in the new site's import record, no alert.
    const fs::path ghostProject = temporary.path() / "Harbour.loomwright";
    answerImport(true, ghostProject);
    model->importGhostExport(exportFile("harbour.json", unreachable(fixture("ghost/ghost-5-export.json"))));
    ASSERT_TRUE(waitForImport());
    ASSERT_TRUE(model->site());
    EXPECT_FALSE(model->showingAlert());
    const auto failures = model->assetFailures().size();
    ASSERT_GT(failures, 0u);
    ASSERT_TRUE(model->site()->importReport);
    EXPECT_EQ(model->site()->importReport->notes.back(),
              std::to_string(failures) + " images could not be copied and still use their web addresses.");
    // The note is in the project file as well, so it is not lost when the project is opened again.
    EXPECT_EQ(ProjectStore::load(ghostProject).importReport->notes, model->site()->importReport->notes);

    // WordPress: the alert with both counts, after the project was adopted.
    auto second = std::make_unique<AppModel>(scripted.services());
    scripted.interaction->alertAnswers = {{.button = 0, .checkboxChecked = true}};
    scripted.interaction->savePanelAnswers = {temporary.path() / "Cafe.loomwright"};
    second->importWordPressExport(exportFile("cafe.xml", unreachable(fixture("wordpress/export.xml"))));
    // waitForImport() watches the fixture's model, so the second window needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return !second->isWorking() && second->site(); }));
    EXPECT_TRUE(second->showingImportReport());
    // The import report is shown although lastImportReport() is empty: after a WordPress import it
    // is not filled, unlike after the Ghost import above.
    EXPECT_FALSE(second->lastImportReport());
    EXPECT_TRUE(fs::exists(temporary.path() / "Cafe.loomwright" / "Build" / "index.html"));
    ASSERT_TRUE(second->showingAlert());
    EXPECT_EQ(second->alertTitle(), "Site imported with missing assets");
    // The first count is 0 because every address was turned to the closed port; the second is the
    // number of recorded failures.
    EXPECT_EQ(second->alertMessage(), "0 assets were copied into the project. " +
                                          std::to_string(second->assetFailures().size()) +
                                          " could not be downloaded and still use their original web addresses.");
}

TEST_F(AppModelImport, webImagesAreCopiedAndTheMediaLibraryListsThem) {
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "an image";
    testing::LocalWebServer images([&](httplib::Server& routes) {
        // Any path ending in .png or .jpg gets the same bytes, whatever folders the export names.
        // The handler holds the bytes by reference, so they are declared before the server and
        // outlive it.
        routes.Get(R"(/.*\.(png|jpg))", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(png, "image/png");
        });
    });
    // Every web address of the export now points at the local server.
    std::string text = fixture("ghost/ghost-5-export.json");
    for (const std::string host : {"https://harbour.example/", "https://mara.example"}) {
        // Searching again from the same position comes to an end because the local address that
        // was put in does not contain the host being looked for.
        for (auto at = text.find(host); at != std::string::npos; at = text.find(host, at))
            text.replace(at, host.size(), images.url("/"));
    }
    const fs::path destination = temporary.path() / "Harbour.loomwright";
    answerImport(true, destination);
    model->importGhostExport(exportFile("harbour.json", text));
    ASSERT_TRUE(waitForImport());
    ASSERT_TRUE(model->site()) << model->alertMessage();

    EXPECT_GT(model->assetDownloadCount(), 0);
    EXPECT_TRUE(model->assetFailures().empty());
    EXPECT_FALSE(model->showingAlert());
    // Collects the image addresses still to be copied from the finished site; an empty set means
    // that each reference was rewritten, not just that files were downloaded.
    const std::set<std::string> remaining = AssetMigrator::mediaAssetURLs(*model->site());
    EXPECT_TRUE(remaining.empty());
    EXPECT_GT(model->lastImportReport()->remoteImages, 0);  // as the importer found them
    // The media library is read for the new project.
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingMediaLibrary() && !model->mediaAssets().empty(); }));
    // The project is new, so its library can hold only the copied images, and the two counts must
    // match.
    EXPECT_EQ(static_cast<int>(model->mediaAssets().size()), model->assetDownloadCount());
    EXPECT_TRUE(fs::exists(destination / "Build" / "index.html"));
}

TEST_F(AppModelImport, aFolderOfOtherFilesIsRefusedAndAProjectReplacedOnlyWhenAgreed) {
    const fs::path file = exportFile("blog.xml", fixture("wordpress/export.xml"));
    // This folder has a "Build" subfolder like a project but no project file, so "Build" alone
    // must not make it count as a project that may be replaced.
    const fs::path home = temporary.path() / "Home";
    testing::writeFile(home / "Build" / "mine.txt", "not a site");
    testing::writeFile(home / "notes.txt", "mine");
    const fs::path project = temporary.path() / "Old.loomwright";
    testing::writeProject(project, testing::siteWith("Old", {}));

    // The folder of other files is refused, the existing project is declined, and the
    // panel is cancelled: nothing is written anywhere.
    scripted.interaction->alertAnswers = {{.button = 0, .checkboxChecked = false}, {.button = 0}, {.button = 1}};
    // Each refusal leads back to the save panel: "Home" brings the "not empty" alert, the old
    // project brings the question about replacing it, and the third panel is cancelled.
    scripted.interaction->savePanelAnswers = {home, project, std::nullopt};
    const auto homeBefore = testing::folderState(home);
    const auto projectBefore = testing::folderState(project);
    model->importWordPressExport(file);
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking() && scripted.interaction->savePanels.size() == 3; }));
    // The first of the three alerts is the import confirmation, so the two about the destination
    // are at positions 1 and 2.
    ASSERT_EQ(scripted.interaction->alerts.size(), 3u);
    EXPECT_EQ(scripted.interaction->alerts[1].message, "“Home” is not empty");
    EXPECT_EQ(scripted.interaction->alerts[1].buttons, QStringList({"OK"}));
    EXPECT_EQ(scripted.interaction->alerts[2].message, "Replace the site project “Old.loomwright”?");
    EXPECT_EQ(scripted.interaction->alerts[2].buttons, QStringList({"Replace", "Cancel"}));
    EXPECT_FALSE(model->site());
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(testing::folderState(home), homeBefore);
    EXPECT_EQ(testing::folderState(project), projectBefore);

    // Agreed: the project is replaced, its old file kept in History.
    scripted.interaction->alertAnswers = {{.button = 0, .checkboxChecked = false}, {.button = 0}};
    scripted.interaction->savePanelAnswers = {project};
    model->importWordPressExport(file);
    ASSERT_TRUE(waitForImport());
    ASSERT_TRUE(model->site()) << model->alertMessage();
    EXPECT_EQ(model->projectURL(), project);
    EXPECT_NE(ProjectStore::load(project).title, "Old");
    const std::vector<ProjectSnapshot> history = ProjectHistoryStore::snapshots(project);
    // Exactly one snapshot: replacing the project keeps its previous state once, and the first
    // round, which was declined, added none.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(fs::exists(project / "Build" / "index.html"));
}

TEST_F(AppModelImport, notesAreAddedOnce) {
    LoomwrightSite site = testing::siteWith("Site", {});
    AppModel::appendUniqueImportNote("a", site);
    EXPECT_FALSE(site.importReport);  // no import record, nothing to add to
    site.importReport.emplace();
    AppModel::appendUniqueImportNote("a", site);
    AppModel::appendUniqueImportNote("b", site);
    // Repeating "a" after "b" neither adds it again nor moves it to the end, so the order stays
    // that of the first additions.
    AppModel::appendUniqueImportNote("a", site);
    EXPECT_EQ(site.importReport->notes, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace loomwright
