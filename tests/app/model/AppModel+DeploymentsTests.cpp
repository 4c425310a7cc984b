#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/publishing/CloudflarePagesClient.h"
#include "core/publishing/PublicationManifestStore.h"
#include "core/support/AtomicFile.h"
#include "support/FakeCloudflarePages.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;

constexpr const char* projectName = "harbour";
// The account in this path has to agree with fake.accountID(), which open() writes into the site.
// Otherwise scripted answers would not meet the model's requests and requestsTo() would count
// none.
const std::string projectPath = std::string("accounts/account-1/pages/projects/") + projectName;

std::string pagesAddress(const std::string& id) { return "https://" + id + ".example.pages.dev"; }

// A project connected to the local stand-in of the hosting service, which holds three
// deployments (listed newest first), with a token in the model.
class AppModelDeployments : public ::testing::Test {
protected:
    void SetUp() override {
        fake.addProject(projectName);
        for (const char* id : {"d1", "d2", "d3"}) fake.addDeployment(id);
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = fake.baseURL();
        model->setCloudflareAPIToken(fake.apiToken());
    }

    void open() {
        folder = temporary.path() / "Harbour.loomwright";
        LoomwrightSite site = testing::siteWith("Harbour", {testing::entryNamed("A")});
        site.cloudflare.accountID = fake.accountID();
        site.cloudflare.projectName = projectName;
        // Records the newest deployment, so that restoring d1 visibly changes the address.
        site.cloudflare.lastDeploymentURL = pagesAddress("d3");
        testing::writeProject(folder, site);
        testing::openAndSettle(*model, folder);
    }

    fs::path manifest() const {
        return folder / PublicationManifestStore::directoryName / PublicationManifestStore::filename;
    }
    void writeManifest() const {
        fs::create_directories(manifest().parent_path());
        // The content does not matter, as the tests look only at whether the file is still there.
        AtomicFile::write(manifest(), "{}");
    }

    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        // Kept in one local so that begin() and end() belong to the same sequence.
        const auto sent = fake.requests();
        return std::count_if(sent.begin(), sent.end(), [&](const auto& request) {
            return request.method == method && request.path == path;
        });
    }

    // The text the client gives for a refusal of the stand-in scripted with `message`.
    static std::string refusal(const std::string& message) {
        // The message is inserted without escaping, so it must not contain quotes or backslashes,
        // or the body would no longer be valid JSON.
        return R"({"success":false,"errors":[{"code":8000000,"message":")" + message + R"("}],"result":null})";
    }

    // Restores `id`, answering the confirmation with "Restore Version", and waits until the
    // list is idle again.
    void restore(const std::string& id) {
        // Queued first, because rollback() asks for the confirmation before it returns.
        scripted.interaction->alertAnswers.push_back({.button = 0});
        model->rollback({.id = id, .url = pagesAddress(id), .environment = "production"});
        // A failed ASSERT leaves this helper only; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(model->isLoadingDeployments());
        EXPECT_EQ(model->deploymentActivity(), "Restoring the selected version…");
        ASSERT_TRUE(waitUntil([&] { return !model->isLoadingDeployments(); }));
    }

    testing::FakeCloudflarePages fake;
    testing::TemporaryFolder temporary;
    testing::ScriptedServices scripted;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(scripted.services());
    fs::path folder;
};

TEST_F(AppModelDeployments, WithoutAConnectionOpeningOnlyAlertsAndRefreshingDoesNothing) {
    open();
    // The account and project are still set, so one missing part is enough to count as not
    // configured.
    model->setCloudflareAPIToken("");
    model->openDeployments();
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Cloudflare is not configured");
    EXPECT_EQ(model->alertMessage(), "Add the Cloudflare project and API token in Settings first.");
    EXPECT_FALSE(model->showingDeployments());

    model->setShowingAlert(false);
    // Opening tells the user what is missing, while a refresh in the same state stays silent.
    model->refreshDeployments();
    EXPECT_FALSE(model->isLoadingDeployments());
    EXPECT_FALSE(model->showingAlert());
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(AppModelDeployments, OpeningShowsTheSheetAtOnceAndThenTheListInCloudflaresOrder) {
    open();
    const std::vector<CloudflareDeployment> earlier{{.id = "old", .url = pagesAddress("old")}};
    model->setDeployments(earlier);
    model->openDeployments();
    EXPECT_TRUE(model->showingDeployments());
    EXPECT_TRUE(model->isLoadingDeployments());
    EXPECT_FALSE(model->hasLoadedDeployments());
    EXPECT_EQ(model->deploymentActivity(), "Loading published versions…");
    EXPECT_EQ(model->deployments(), earlier);  // kept until the new list arrives

    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingDeployments(); }));
    std::vector<std::string> ids;
    for (const CloudflareDeployment& deployment : model->deployments()) ids.push_back(deployment.id);
    // The deployments were added as d1, d2, d3, and the list keeps the order in which the service
    // sends them.
    EXPECT_EQ(ids, (std::vector<std::string>{"d3", "d2", "d1"}));
    EXPECT_EQ(model->deployments().front().url, pagesAddress("d3"));
    EXPECT_EQ(model->deployments().front().environment, "production");
    EXPECT_TRUE(model->hasLoadedDeployments());
    EXPECT_EQ(model->deploymentActivity(), "");
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelDeployments, AFailedListEmptiesItAndTellsWhy) {
    open();
    fake.script("GET", projectPath + "/deployments", {.status = 500, .body = refusal("Pages is resting")});
    std::string expected;
    try {
        // Asks the real client for its error text under the same scripted answer, so the test does
        // not repeat the client's wording.
        CloudflarePagesClient(fake.accountID(), projectName, fake.apiToken(), HttpClient(), fake.baseURL())
            .listDeployments();
    } catch (const std::exception& error) {
        expected = error.what();
    }
    // Had the client not thrown, the expected text would be empty and the comparison below would
    // mean little.
    ASSERT_FALSE(expected.empty());

    model->setDeployments({{.id = "old"}});
    model->openDeployments();
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingDeployments(); }));
    EXPECT_TRUE(model->deployments().empty());
    EXPECT_TRUE(model->hasLoadedDeployments());
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not load deployments");
    EXPECT_EQ(model->alertMessage(), expected);
    // The alert is shown on screen, so the token that went with the request must not turn up in
    // its text.
    EXPECT_EQ(model->alertMessage().find(fake.apiToken()), std::string::npos);
}

// The host's list names each deployment's address: only a web address on https reaches
// the desktop's opener, never a file, a script or a program.
TEST_F(AppModelDeployments, OnlyHTTPSAddressesOfTheListAreOpened) {
    open();
    fake.script("GET", projectPath + "/deployments", {.body = R"json({"success":true,"result":[
        {"id":"d9","url":"https://d9.example.pages.dev/?a=1"},
        {"id":"d8","url":"file:///etc/passwd"},
        {"id":"d7","url":"javascript:alert(document.cookie)"},
        {"id":"d6","url":"/usr/bin/xterm"},
        {"id":"d5","url":"http://d5.example.pages.dev"},
        {"id":"d4","url":"HTTPS://D4.example.pages.dev"},
        {"id":"d3","url":"https:///no-host"},
        {"id":"d2","url":"https://d2.example.pages.dev/a b"}]})json"});
    model->openDeployments();
    ASSERT_TRUE(waitUntil([&] { return !model->isLoadingDeployments(); }));
    // All eight entries stay in the list; the choice is made when an address is opened.
    ASSERT_EQ(model->deployments().size(), 8u);
    for (const CloudflareDeployment& deployment : model->deployments()) model->openDeploymentAddress(deployment.url);
    // The scheme is compared without regard to case, and the address is passed on as it was
    // spelled. An https address without a host or with a space in it is refused, as are the other
    // schemes and the bare path.
    EXPECT_EQ(scripted.workspace->openedURLs,
              (std::vector<std::string>{"https://d9.example.pages.dev/?a=1", "HTTPS://D4.example.pages.dev"}));
}

TEST_F(AppModelDeployments, CancellingTheRestoreSendsNothingAndChangesNothing) {
    open();
    // A copy and not a reference, so that it can be compared with the site after the call.
    const LoomwrightSite before = *model->site();
    scripted.interaction->alertAnswers.push_back({.button = 1});
    model->rollback({.id = "d1", .url = pagesAddress("d1")});

    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    const AlertRequest& confirmation = scripted.interaction->alerts.front();
    EXPECT_EQ(confirmation.style, AlertRequest::Style::warning);
    EXPECT_EQ(confirmation.message, "Restore this published version?");
    EXPECT_EQ(confirmation.informativeText, "Cloudflare will make the selected deployment live again. Your local "
                                            "project and its current build will not be changed.");
    EXPECT_EQ(confirmation.buttons, (QStringList{"Restore Version", "Cancel"}));
    EXPECT_FALSE(model->isLoadingDeployments());
    EXPECT_EQ(*model->site(), before);
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(AppModelDeployments, ARestoreRecordsTheAddressCloudflareGaveSavesForgetsThePublicationAndReloads) {
    open();
    writeManifest();
    // An unsaved edit, a build out of date and a preview: the restore leaves all three alone.
    model->updateSite([](LoomwrightSite& site) { site.description = "Edited"; });
    ASSERT_TRUE(model->isDirty());
    // Read after the edit, so the comparison at the end shows the effect of the restore alone.
    const bool buildNeedsUpdate = model->buildNeedsUpdate();
    const int previewRevision = model->previewRevision();
    // The answer names another address than the one passed to rollback(), which shows which of the
    // two is recorded.
    fake.script("POST", projectPath + "/deployments/d1/rollback",
                {.body = R"({"success":true,"errors":[],"result":{"id":"d4","url":"https://restored.example.pages.dev",)"
                         R"("environment":"production","created_on":"2025-03-02T08:30:00Z"}})"});
    model->setDeployments({{.id = "stale"}});

    restore("d1");
    ASSERT_FALSE(model->showingAlert()) << model->alertMessage();
    const CloudflareConfiguration& recorded = model->site()->cloudflare;
    EXPECT_EQ(recorded.lastDeploymentURL, "https://restored.example.pages.dev");
    EXPECT_EQ(recorded.lastPublishedAt, scripted.clock->now());
    EXPECT_EQ(model->site()->description, "Edited");
    const LoomwrightSite saved = ProjectStore::load(folder);
    EXPECT_EQ(saved.cloudflare.lastDeploymentURL, recorded.lastDeploymentURL);
    EXPECT_EQ(saved.cloudflare.lastPublishedAt, recorded.lastPublishedAt);
    EXPECT_EQ(ProjectHistoryStore::snapshots(folder).size(), 1u);
    EXPECT_FALSE(fs::exists(manifest()));

    // The list was not opened in this test, so the single request is the reload after the restore.
    EXPECT_EQ(requestsTo("GET", projectPath + "/deployments"), 1u);
    EXPECT_EQ(model->deployments().size(), 3u);
    EXPECT_TRUE(model->hasLoadedDeployments());
    EXPECT_EQ(model->deploymentActivity(), "");
    // Writing the restore into the project does not count as saving the user's edit, so the site
    // stays dirty.
    EXPECT_TRUE(model->isDirty());
    EXPECT_EQ(model->buildNeedsUpdate(), buildNeedsUpdate);
    EXPECT_EQ(model->previewRevision(), previewRevision);
}

TEST_F(AppModelDeployments, ARefusedRestoreChangesNothingAndKeepsTheList) {
    open();
    writeManifest();
    const LoomwrightSite before = *model->site();
    const std::vector<CloudflareDeployment> shown{{.id = "d1"}, {.id = "d9"}};
    model->setDeployments(shown);

    restore("d9");  // unknown to Cloudflare
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not restore deployment");
    EXPECT_EQ(model->alertMessage(), "The deployment ID you have specified does not exist. (8000009)");
    EXPECT_EQ(model->deployments(), shown);
    EXPECT_TRUE(model->hasLoadedDeployments());
    EXPECT_EQ(model->deploymentActivity(), "");
    EXPECT_EQ(model->site()->cloudflare, before.cloudflare);
    EXPECT_EQ(ProjectStore::load(folder).cloudflare, before.cloudflare);
    EXPECT_TRUE(fs::exists(manifest()));
}

TEST_F(AppModelDeployments, AListThatFailsAfterTheRestoreKeepsTheRecordedRestore) {
    open();
    writeManifest();
    fake.script("GET", projectPath + "/deployments", {.status = 500, .body = refusal("Pages is resting")});
    const std::vector<CloudflareDeployment> shown{{.id = "d1"}};
    model->setDeployments(shown);

    restore("d1");
    EXPECT_EQ(model->alertTitle(), "Could not restore deployment");
    EXPECT_NE(model->alertMessage().find("Pages is resting"), std::string::npos) << model->alertMessage();
    // When opening the sheet fails the list is emptied, but a failed reload after a restore keeps
    // what was shown.
    EXPECT_EQ(model->deployments(), shown);
    EXPECT_EQ(model->site()->cloudflare.lastDeploymentURL, pagesAddress("d1"));
    // The record and the removal of the manifest come before the reload, so a failure there cannot
    // undo them.
    EXPECT_EQ(ProjectStore::load(folder).cloudflare.lastDeploymentURL, pagesAddress("d1"));
    EXPECT_FALSE(fs::exists(manifest()));
}

TEST_F(AppModelDeployments, AProjectFileThatCannotBeWrittenEndsTheRestoreWithItsAlert) {
    open();
    // The project folder turns into a file: nothing can be written into it any more.
    fs::remove_all(folder);
    AtomicFile::write(folder, "not a folder");

    restore("d1");
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not restore deployment");
    EXPECT_FALSE(model->alertMessage().empty());
    // The address is put into the open site before the save is tried, so it survives a save that
    // fails.
    EXPECT_EQ(model->site()->cloudflare.lastDeploymentURL, pagesAddress("d1"));  // the open site holds it
    // The failed save ends the chain, and the list is not asked for again.
    EXPECT_EQ(requestsTo("GET", projectPath + "/deployments"), 0u);
    EXPECT_FALSE(model->isLoadingDeployments());
}

TEST_F(AppModelDeployments, ARestoreWhoseWindowClosedStillRecordsItInTheProject) {
    open();
    // Holds the answer back so that the model can be destroyed while the request is under way.
    fake.hold("POST", projectPath + "/deployments/d1/rollback");
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->rollback({.id = "d1", .url = pagesAddress("d1")});
    // Without this wait the window could close before the request had reached the service.
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    model.reset();
    fake.release();
    // No model is left to ask, so the project file is read until the address appears. The work
    // that records it must not depend on the model being alive.
    ASSERT_TRUE(waitUntil([&] { return ProjectStore::load(folder).cloudflare.lastDeploymentURL == pagesAddress("d1"); }));
}

}  // namespace
}  // namespace loomwright
