/*
 * Publishes a project on disk to a local fake of the hosting service and follows the run through
 * its stages: site check, save and build, comparison with the last publication, confirmation,
 * upload, deployment and record. The fixture collects the progress texts, which show the order of
 * the stages, while the fake counts the requests, files and deployments that reached it. Most
 * tests end or disturb the run at one stage and then check that the later stages left no trace in
 * the open site, the project file or the publication record. The rest cover the wording of the
 * progress texts and the site check run by itself.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QObject>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/publishing/CloudflarePagesClient.h"
#include "core/publishing/PublicationManifestStore.h"
#include "support/FakeCloudflarePages.h"
#include "core/support/FolderRemoval.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::entryNamed;
using testing::waitUntil;
using Stage = CloudflarePublishProgress::Stage;

constexpr const char* projectName = "harbour";

// Files of a build as the host sees them: every visible file but the root's hosting files.
std::int64_t publishedFileCount(const fs::path& build) {
    // Tests the path relative to the build, so a hidden folder above the build has no effect. A
    // leading "." hides an item at the root and "/." one further down, as in "a/.b/c". "_headers"
    // is left out at the root, but "sub/_headers" counts.
    std::int64_t count = 0;
    for (const auto& item : fs::recursive_directory_iterator(build)) {
        const std::string relative = item.path().lexically_relative(build).generic_string();
        if (!item.is_regular_file() || relative.starts_with(".") || relative.find("/.") != std::string::npos) continue;
        count += relative != "_headers" && relative != "_redirects";
    }
    return count;
}

// A project connected to the local stand-in of the hosting service through the
// environment variable the program reads, with a token in the keyring.
class AppModelPublishing : public ::testing::Test {
protected:
    void SetUp() override {
        fake.addProject(projectName);
        // The model already exists as a member at this point, so the address has to be in place
        // before its first request, not before its construction.
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = fake.baseURL();
        model->setCloudflareAPIToken(fake.apiToken());
    }

    // `adjust` runs last before the project is written, so a test can override anything set here,
    // including the hosting settings.
    fs::path open(std::vector<SiteEntry> entries, const std::function<void(LoomwrightSite&)>& adjust = {}) {
        folder = temporary.path() / "Harbour.loomwright";
        LoomwrightSite site = testing::siteWith("Harbour", std::move(entries));
        site.cloudflare.accountID = fake.accountID();
        site.cloudflare.projectName = projectName;
        if (adjust) adjust(site);
        testing::writeProject(folder, site);
        testing::openAndSettle(*model, folder);
        // Connected after the opening has settled, so that `details` starts with the work the test
        // itself begins.
        QObject::connect(model.get(), &AppModel::workDetailChanged,
                         [this] { details.push_back(model->workDetail()); });
        return folder;
    }

    // Publishes, answering the confirmation with `button` (0 publishes), and waits until
    // the window is idle again.
    void publish(int button = 0) {
        // The answer is queued before the run starts, because the confirmation takes it without
        // stopping for the test. A failed ASSERT below leaves this helper but not the test that
        // called it, so callers check the outcome themselves.
        scripted.interaction->alertAnswers.push_back({.button = button});
        model->publish();
        ASSERT_TRUE(model->isWorking());
        ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
        // The window can be idle while jobs queued at the end of the publication are still on the
        // worker. Tests that read the project folder afterwards depend on this wait.
        testing::settleWorker(*model);
        ASSERT_FALSE(model->isWorking());
    }

    // Call this after a confirmation has appeared; back() on an empty list is undefined.
    const AlertRequest& lastConfirmation() const { return scripted.interaction->alerts.back(); }

    // The details shown from the upload's first one on.
    std::vector<std::string> uploadDetails(const std::string& first = "Connecting to Cloudflare…") const {
        // Searches from the end, so after several publications just the latest upload is returned.
        // base() points one past the element found, hence the minus one: for {x, first, y} it
        // points at y, and one step back gives {first, y}. Empty if the text was not shown.
        const auto start = std::find(details.rbegin(), details.rend(), first);
        if (start == details.rend()) return {};
        return {start.base() - 1, details.end()};
    }

    // Checks the four places a deployment would show in: the open site, the project file, the
    // publication record and the result sheet. It expects no record file at all, so it suits
    // projects that have not been published before.
    void expectNothingRecorded(const LoomwrightSite& before) {
        EXPECT_EQ(model->site()->cloudflare, before.cloudflare);
        EXPECT_EQ(ProjectStore::load(folder).cloudflare, before.cloudflare);
        EXPECT_FALSE(fs::exists(folder / PublicationManifestStore::directoryName / PublicationManifestStore::filename));
        EXPECT_FALSE(model->showingPublishResult());
    }

    // Declared before the model and so destroyed after it: the service and the folder outlast the
    // object that uses them.
    testing::FakeCloudflarePages fake;
    testing::TemporaryFolder temporary;
    testing::ScriptedServices scripted;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(scripted.services());
    fs::path folder;
    std::vector<std::string> details;
};

TEST_F(AppModelPublishing, AFirstPublicationChecksBuildsConfirmsUploadsAndRecordsTheDeployment) {
    // The draft is there to be left out: three entries are in the site, and the confirmation must
    // speak of 2.
    SiteEntry draft = entryNamed("D");
    draft.status = SiteEntryStatus::draft;
    open({entryNamed("A"), entryNamed("B"), draft});

    publish();
    ASSERT_FALSE(model->showingAlert()) << model->alertMessage();
    ASSERT_FALSE(model->showingSiteCheck());
    ASSERT_TRUE(model->lastBuildReport());
    const fs::path build = model->lastBuildReport()->outputDirectory;
    // Counted on disk, without the hosting files. `visible` further down is the model's own count
    // from the comparison; the test keeps the two apart and does not expect them to be equal.
    const std::int64_t files = publishedFileCount(build);

    // The check, the build and the comparison come first, in this order.
    ASSERT_GE(details.size(), 3u);
    EXPECT_EQ(details[0], "Checking content, links, media and publishing settings…");
    EXPECT_NE(std::find(details.begin(), details.end(), "Saving the latest content…"), details.end());
    EXPECT_NE(std::find(details.begin(), details.end(), "Comparing the website with the last publication…"),
              details.end());

    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    const AlertRequest& confirmation = lastConfirmation();
    EXPECT_EQ(confirmation.style, AlertRequest::Style::informational);
    EXPECT_EQ(confirmation.message, "Publish this site?");
    const std::int64_t visible = model->publicationChanges().added;
    EXPECT_EQ(confirmation.informativeText.toStdString(),
              std::to_string(visible) +
                  " new, 0 changed and 0 removed website files. Loomwright will upload 2 public entries to harbour. "
                  "Drafts remain local.");
    EXPECT_EQ(confirmation.buttons, (QStringList{"Publish", "Cancel"}));
    // Fields not named in the initialiser are at their defaults, so this also requires that a
    // first publication finds nothing changed, removed or unchanged.
    EXPECT_EQ(model->publicationChanges(), (PublicationChanges{.added = visible}));

    // The upload's texts, in order.
    const std::vector<std::string> upload = uploadDetails();
    // The number of "Uploading" texts is not fixed here, so the opening texts are read from the
    // front and the closing ones from the back. The very last is empty: the detail is cleared when
    // the work ends.
    ASSERT_GE(upload.size(), 7u);
    EXPECT_EQ(upload[1], "Connecting to Cloudflare and preparing the project…");
    EXPECT_EQ(upload[2], "Inspecting the finished website…");
    EXPECT_EQ(upload[3], "Checking which of the " + std::to_string(files) + " files need uploading…");
    EXPECT_EQ(upload[upload.size() - 4], "Uploading " + std::to_string(files) + " of " + std::to_string(files) +
                                             " changed files…");
    EXPECT_EQ(upload[upload.size() - 3], "Finalizing uploaded files…");
    EXPECT_EQ(upload[upload.size() - 2], "Creating the published version…");
    EXPECT_EQ(upload.back(), "");

    // The deployment, in memory, in the project file and in the publication record.
    const std::vector<testing::FakeCloudflarePages::Deployment> deployments = fake.deployments();
    ASSERT_EQ(deployments.size(), 1u);
    EXPECT_EQ(deployments[0].branch, "main");
    EXPECT_EQ(deployments[0].commitMessage, "Published from Brae Loomwright CMS");
    EXPECT_EQ(static_cast<std::int64_t>(deployments[0].files.size()), files);
    const CloudflareConfiguration& cloudflare = model->site()->cloudflare;
    EXPECT_EQ(cloudflare.lastDeploymentURL, "https://deployment-1.example.pages.dev");
    EXPECT_EQ(cloudflare.lastPublishedAt, scripted.clock->now());
    // The address and time must have reached the project file as well as the open site; together
    // with the clean dirty flag below this shows that they were saved.
    EXPECT_EQ(ProjectStore::load(folder).cloudflare, cloudflare);
    // Compares the same build again, now against the record just written: what counted as added
    // before has to count as unchanged.
    EXPECT_EQ(PublicationManifestStore::changes(build, folder), (PublicationChanges{.unchanged = visible}));
    EXPECT_TRUE(model->showingPublishResult());
    EXPECT_FALSE(model->isDirty());
}

TEST_F(AppModelPublishing, ASecondPublicationUploadsOnlyWhatChangedAndAnIdenticalBuildSaysSo) {
    open({entryNamed("A"), entryNamed("B")});
    publish();
    ASSERT_TRUE(model->showingPublishResult());
    model->setShowingPublishResult(false);
    const std::size_t uploadedFirst = fake.uploadedFileCount();
    const std::size_t requestsFirst = fake.requests().size();

    // The single selection and the set are separate properties. Both are set so that they agree on
    // the entry that the edit is meant for.
    model->setSelectedEntryID("B");
    model->setSelectedEntryIDs({"B"});
    model->updateSelectedContent("A new paragraph for the second publication.");
    publish();
    ASSERT_TRUE(model->showingPublishResult()) << model->alertMessage();
    EXPECT_EQ(lastConfirmation().message, "Publish these changes?");
    const PublicationChanges second = model->publicationChanges();
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.removed, 0);
    EXPECT_GT(second.changed, 0);
    EXPECT_TRUE(lastConfirmation().informativeText.startsWith(
        QStringLiteral("0 new, %1 changed and 0 removed website files.").arg(second.changed)));
    const std::size_t uploadedSecond = fake.uploadedFileCount() - uploadedFirst;
    EXPECT_GT(uploadedSecond, 0u);
    // An upper bound, not an equality: the run must not send more than the comparison found
    // changed, which rules out a full upload.
    EXPECT_LE(static_cast<std::int64_t>(uploadedSecond), second.changed);
    EXPECT_GT(fake.requests().size(), requestsFirst);

    // Nothing edited: the same bytes, nothing uploaded, and the host still makes a version.
    model->setShowingPublishResult(false);
    const std::size_t uploadedBefore = fake.uploadedFileCount();
    publish();
    ASSERT_TRUE(model->showingPublishResult());
    EXPECT_TRUE(lastConfirmation().informativeText.startsWith(
        "No website files have changed since the last successful publication. Loomwright will upload 2 public "
        "entries to harbour."));
    EXPECT_EQ(fake.uploadedFileCount(), uploadedBefore);
    // Counted from the end, the last three texts are this one, "Creating the published version…"
    // and the empty one. It takes the place of the finalizing text when there was nothing to send.
    EXPECT_EQ(uploadDetails().end()[-3], "All website files are already uploaded. Finalizing…");
    // The unchanged publication made a version too, so three runs give three deployments and the
    // address moves on to the third.
    EXPECT_EQ(fake.deployments().size(), 3u);
    EXPECT_EQ(model->site()->cloudflare.lastDeploymentURL, "https://deployment-3.example.pages.dev");
}

// A publication removes the preview it replaced only after queuing its record, and whichever
// way it ends: published, cancelled at the confirmation, or refused by the host. The replaced
// build stays hidden for the next build to write over.
TEST_F(AppModelPublishing, TheOutputsAPublicationReplacedAreRemovedHoweverItEnds) {
    open({entryNamed("A"), entryNamed("B")});
    model->setSelectedEntryID("B");
    model->setSelectedEntryIDs({"B"});
    // The endings follow one another on a single project, so the last row also shows that
    // publishing works again after a cancelled and a refused run.
    const struct {
        const char* ending;
        int button;
        bool refused;
    } rows[] = {{"published", 0, false}, {"cancelled", 1, false}, {"refused", 0, true}, {"published again", 0, false}};
    int edit = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ending);
        // A scripted answer stays in force for its request, so the other rows script a successful
        // one, which in the last row also replaces the refusal before it.
        if (row.refused)
            fake.script("GET", "accounts/account-1/pages/projects/harbour/upload-token",
                        {.status = 500, .body = R"({"success":false,"errors":[{"code":8000000,"message":"Resting."}]})"});
        else
            fake.script("GET", "accounts/account-1/pages/projects/harbour/upload-token",
                        {.body = R"({"success":true,"errors":[],"result":{"jwt":"upload-jwt-1"}})"});
        // The counter gives each row a text of its own, so the build found on disk below can be
        // matched to this run and not to an earlier one.
        model->updateSelectedContent("Edited before publication " + std::to_string(++edit) + ".");
        model->setShowingPublishResult(false);
        model->setShowingAlert(false);
        publish(row.button);
        // Just a confirmed run that the host accepted shows the result, and just the refused one
        // shows an alert. Cancelling ends with neither.
        EXPECT_EQ(model->showingPublishResult(), row.button == 0 && !row.refused);
        EXPECT_EQ(model->showingAlert(), row.refused) << model->alertMessage();
        // Replaced folders are removed in the background. Listing the project before that has
        // finished could still find a staging folder.
        FolderRemoval::waitUntilDone();
        for (const std::string& name : testing::namesIn(folder)) EXPECT_EQ(name.find(".staging"), std::string::npos) << name;
        // The build takes place before the confirmation, so the newest edit is in it even when the
        // run was cancelled or refused.
        EXPECT_NE(testing::readFile(folder / "Build" / "entry-B" / "index.html")
                      .find("Edited before publication " + std::to_string(edit)),
                  std::string::npos);
    }
}

// "A" is public and "S" is scheduled but already due by the scripted clock, which makes 2. "R" is
// for members and "L" is due later, so neither counts.
TEST_F(AppModelPublishing, TheConfirmationNamesTheCustomDomainAndCountsOnlyPublicEntries) {
    SiteEntry restricted = entryNamed("R");
    restricted.visibility = "members";
    SiteEntry due = entryNamed("S");
    due.status = SiteEntryStatus::scheduled;
    due.publishedAt = "2026-01-01T00:00:00Z";
    SiteEntry later = entryNamed("L");
    later.status = SiteEntryStatus::scheduled;
    later.publishedAt = "2030-01-01T00:00:00Z";
    open({entryNamed("A"), restricted, due, later}, [](LoomwrightSite& site) {
        site.cloudflare.customDomain = "www.harbour.example";
        // Nothing has been published in this test: a time of last publication in the site is
        // enough to change the question from "Publish this site?" to "Publish these changes?".
        site.cloudflare.lastPublishedAt = Date(std::chrono::milliseconds(1'700'000'000'000));
    });

    publish(1);
    EXPECT_EQ(lastConfirmation().message, "Publish these changes?");
    EXPECT_TRUE(lastConfirmation().informativeText.endsWith(
        "Loomwright will upload 2 public entries to www.harbour.example. Drafts remain local."));
}

TEST_F(AppModelPublishing, CancellingTheConfirmationSendsNothingAndKeepsTheCounts) {
    open({entryNamed("A")});
    const LoomwrightSite before = *model->site();
    publish(1);
    // One entry takes the singular, where the other tests have "2 public entries".
    EXPECT_TRUE(lastConfirmation().informativeText.contains("upload 1 public entry to harbour."));
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_GT(model->publicationChanges().added, 0);
    // Cancelling gives up the upload, not the work done before it: the build stays on disk and the
    // counts of the comparison stay in the model.
    EXPECT_TRUE(fs::exists(folder / "Build" / "index.html"));
    expectNothingRecorded(before);
    EXPECT_FALSE(model->showingAlert());
}

// Errors found by the check end the run before the build. The queued answer is not asked for, as
// no confirmation appears, and the check sheet takes the place of an alert.
TEST_F(AppModelPublishing, ACheckWithErrorsOpensTheCheckSheetAndBuildsNothing) {
    open({entryNamed("A")}, [](LoomwrightSite& site) { site.baseURL = ""; });
    publish();
    EXPECT_TRUE(model->showingSiteCheck());
    EXPECT_FALSE(model->siteCheckReport().isReady());
    EXPECT_FALSE(fs::exists(folder / "Build"));
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelPublishing, PublishDoesNothingWhileOtherWorkRuns) {
    open({entryNamed("A")});
    model->saveAndBuild();
    ASSERT_TRUE(model->isWorking());
    // Called directly while the build runs. Had it started a publication or kept one for later, a
    // confirmation or the check sheet would have appeared by the time the worker has settled.
    model->publish();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    testing::settleWorker(*model);
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    EXPECT_FALSE(model->showingSiteCheck());
}

TEST_F(AppModelPublishing, AFailedBuildEndsWithItsAlertAndNoConfirmation) {
    open({entryNamed("A")});
    fs::remove(folder / "site.loomwright.json");
    // A folder with something in it stands where the project file belongs, so no file can be put
    // in its place. Saving precedes building, and so the alert is the one for saving.
    fs::create_directories(folder / "site.loomwright.json" / "in the way");
    publish();
    EXPECT_EQ(model->alertTitle(), "Could not save site");
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    EXPECT_TRUE(fake.requests().empty());
}

// A build folder gone between the build and the comparison is not an empty site to publish:
// publishing it would empty the website.
TEST_F(AppModelPublishing, ABuildThatVanishesBeforeTheComparisonEndsWithItsAlertAndSendsNothing) {
    open({entryNamed("A")});
    const LoomwrightSite before = *model->site();
    // The slot runs as soon as the text changes. By then the build has been reported, which gives
    // the folder to delete, and the comparison has not yet read it.
    QObject::connect(model.get(), &AppModel::workDetailChanged, [this] {
        if (model->workDetail() == "Comparing the website with the last publication…")
            fs::remove_all(model->lastBuildReport()->outputDirectory);
    });
    publish();
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Could not compare the website");
    EXPECT_NE(model->alertMessage().find("Build"), std::string::npos) << model->alertMessage();
    EXPECT_TRUE(scripted.interaction->alerts.empty());
    EXPECT_TRUE(fake.requests().empty());
    expectNothingRecorded(before);
}

TEST_F(AppModelPublishing, AnUploadErrorShowsTheClientsDescriptionAndRecordsNothing) {
    open({entryNamed("A")});
    const LoomwrightSite before = *model->site();
    // Fails the request for the upload token, which comes before any file is sent. The service's
    // own message has to reach the alert, but the test leaves the words around it open.
    fake.script("GET", "accounts/account-1/pages/projects/harbour/upload-token",
                {.status = 500,
                 .body = R"({"success":false,"errors":[{"code":8000000,"message":"The upload service is resting."}]})"});
    publish();
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Publishing failed");
    EXPECT_NE(model->alertMessage().find("The upload service is resting."), std::string::npos) << model->alertMessage();
    EXPECT_TRUE(fake.deployments().empty());
    expectNothingRecorded(before);
}

// The host answers the upload with "success" but takes none of the files, twice: the window
// says so, and the last publication stays on record as it was (address, time, record of its
// files, project history), since the website still shows it.
TEST_F(AppModelPublishing, FilesTheHostRefusesEndTheUploadWithItsAlertAndKeepTheLastPublicationOnRecord) {
    open({entryNamed("A"), entryNamed("B")});
    publish();
    ASSERT_TRUE(model->showingPublishResult()) << model->alertMessage();
    model->setShowingPublishResult(false);
    model->setSelectedEntryID("B");
    model->setSelectedEntryIDs({"B"});
    model->updateSelectedContent("A paragraph the host will not take.");
    // Saves and builds the edit before the state is noted. The refused publication then has no
    // edit of its own to save, so any difference in the record or the number of snapshots would
    // come from the publication itself.
    model->saveAndBuild();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    testing::settleWorker(*model);
    const LoomwrightSite before = *model->site();
    const fs::path manifest = folder / PublicationManifestStore::directoryName / PublicationManifestStore::filename;
    const std::string manifestBefore = testing::readFile(manifest);
    const std::size_t snapshotsBefore = ProjectHistoryStore::snapshots(folder).size();
    const std::size_t uploadedBefore = fake.uploadedFileCount();

    fake.refuseUploads(testing::FakeCloudflarePages::Refusal::always);
    publish();

    EXPECT_FALSE(model->showingPublishResult());
    EXPECT_EQ(fake.deployments().size(), 1u);
    EXPECT_EQ(model->site()->cloudflare, before.cloudflare);
    EXPECT_EQ(model->site()->cloudflare.lastDeploymentURL, "https://deployment-1.example.pages.dev");
    EXPECT_EQ(ProjectStore::load(folder).cloudflare, before.cloudflare);
    EXPECT_EQ(testing::readFile(manifest), manifestBefore);
    EXPECT_EQ(ProjectHistoryStore::snapshots(folder).size(), snapshotsBefore);

    // Each changed file was sent twice and refused twice.
    const std::size_t sent = fake.uploadedFileCount() - uploadedBefore;
    EXPECT_GT(sent, 0u);
    // Files sent twice make an even count, and half of it is the number the alert must name: 4
    // sent means "2 files", 2 sent means "1 file".
    EXPECT_EQ(sent % 2, 0u);
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "Publishing failed");
    EXPECT_EQ(model->alertMessage(), "Cloudflare refused " + std::to_string(sent / 2) +
                                         (sent == 2 ? " file" : " files") +
                                         " of this publication. Nothing was published, and the website stays as "
                                         "it was.");
}

TEST_F(AppModelPublishing, ARecordThatCannotBeWrittenAfterTheDeploymentFailsButKeepsTheAddress) {
    open({entryNamed("A")});
    // With a plain file in the way the record's folder cannot be created. That shows after the
    // host has made the version, so the run is reported as failed, yet the site keeps the address
    // at which the version can be found.
    testing::writeFile(folder / ".Publication", "a file where the record's folder belongs");
    publish();
    ASSERT_EQ(fake.deployments().size(), 1u);
    EXPECT_EQ(model->alertTitle(), "Publishing failed");
    EXPECT_TRUE(model->showingAlert());
    EXPECT_FALSE(model->showingPublishResult());
    EXPECT_EQ(model->site()->cloudflare.lastDeploymentURL, "https://deployment-1.example.pages.dev");
}

TEST_F(AppModelPublishing, StoppingBeforeTheDeploymentCreatesAndRecordsNothing) {
    open({entryNamed("A")});
    const LoomwrightSite before = *model->site();
    // The fake keeps this request waiting until release(), so the stop falls during the upload
    // however fast the machine is. Waiting for heldCount() makes sure that the request has
    // arrived.
    fake.hold("POST", "pages/assets/upload");
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->publish();
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() > 0; }));
    ASSERT_TRUE(model->canCancelWork());

    model->cancelCurrentWork();
    // A stop can be asked for once, and it takes effect when the request in progress returns.
    // Until then the model goes on working and shows that it is stopping.
    EXPECT_FALSE(model->canCancelWork());
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workDetail(), "Stopping before Cloudflare creates the published version…");
    fake.release();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    testing::settleWorker(*model);

    // Stopping is the user's wish, not a failure, so it ends without an alert and with the detail
    // cleared.
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(model->workDetail(), "");
    EXPECT_TRUE(fake.deployments().empty());
    expectNothingRecorded(before);
}

TEST_F(AppModelPublishing, StoppingAfterTheDeploymentWasRequestedStillRecordsIt) {
    open({entryNamed("A")});
    // Held one request later than in the test above: the host has already been asked for the
    // deployment and goes on to make it. A version that exists must be recorded, so the stop comes
    // too late and the run ends like a normal publication.
    fake.hold("POST", "accounts/account-1/pages/projects/harbour/deployments");
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->publish();
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() > 0; }));
    model->cancelCurrentWork();
    EXPECT_EQ(model->workDetail(), "Stopping before Cloudflare creates the published version…");
    fake.release();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    testing::settleWorker(*model);

    EXPECT_FALSE(model->showingAlert());
    EXPECT_TRUE(model->showingPublishResult());
    EXPECT_EQ(model->site()->cloudflare.lastDeploymentURL, "https://deployment-1.example.pages.dev");
    EXPECT_EQ(ProjectStore::load(folder).cloudflare.lastDeploymentURL, "https://deployment-1.example.pages.dev");
    EXPECT_TRUE(fs::exists(folder / PublicationManifestStore::directoryName / PublicationManifestStore::filename));
}

// A change the working overlay does not cover (the settings window stays usable) made
// while the files upload: the publication adds its address and time to the site as it
// stands, and neither the open site nor the project file loses the change.
TEST_F(AppModelPublishing, AnEditMadeDuringTheUploadIsKeptInTheSiteAndOnDisk) {
    open({entryNamed("A")});
    fake.hold("POST", "pages/assets/upload");
    scripted.interaction->alertAnswers.push_back({.button = 0});
    model->publish();
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() > 0; }));
    // The upload works on a build made before this change. Writing back the site as it was at the
    // start would undo the new title, so address and time have to be added to the current one.
    model->editSiteText(&LoomwrightSite::title, "Harbour Lights");
    fake.release();
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    testing::settleWorker(*model);

    ASSERT_TRUE(model->showingPublishResult()) << model->alertMessage();
    const std::string address = "https://deployment-1.example.pages.dev";
    EXPECT_EQ(model->site()->title, "Harbour Lights");
    EXPECT_EQ(model->site()->cloudflare.lastDeploymentURL, address);
    const LoomwrightSite saved = ProjectStore::load(folder);
    EXPECT_EQ(saved.title, "Harbour Lights");
    EXPECT_EQ(saved.cloudflare.lastDeploymentURL, address);
    EXPECT_EQ(saved.cloudflare.lastPublishedAt, model->site()->cloudflare.lastPublishedAt);
    EXPECT_FALSE(model->isDirty());
}

// Two assets over the host's limit (sparse files: nothing is read before the size check).
TEST_F(AppModelPublishing, FilesTooLargeAreOfferedToBeSkippedAndTheSkipsAddUpUntilTheNextConfirmation) {
    open({entryNamed("A")});
    for (const char* name : {"film.mp4", "talk.mp4"}) {
        testing::writeFile(folder / "Assets" / name, "");
        // One byte over the limit is enough to be refused. That byte disappears in rounding, which
        // is why the message below gives 26.2 MB both for the file and for the limit.
        fs::resize_file(folder / "Assets" / name, CloudflarePagesClient::maximumFileSize + 1);
    }
    const LoomwrightSite before = *model->site();

    publish();
    ASSERT_TRUE(model->showingOversizedPublishFile()) << model->alertMessage();
    EXPECT_FALSE(model->showingAlert());
    EXPECT_EQ(model->oversizedPublishFileName(), "assets/film.mp4");
    EXPECT_EQ(model->oversizedPublishFileMessage(),
              "assets/film.mp4 is 26.2 MB. Cloudflare Pages accepts files up to 26.2 MB.\n\nYou can locate the "
              "original file in the project, or publish without it. Skipping it leaves any link to that file "
              "unavailable on the published site.");
    expectNothingRecorded(before);

    // The website's path "assets/film.mp4" leads back to the original in the project's "Assets"
    // folder, not to the copy in the build, since the original is what a user would replace.
    model->revealOversizedPublishFile();
    EXPECT_EQ(scripted.workspace->revealed, (std::vector<fs::path>{folder / "Assets" / "film.mp4"}));

    // Cleared by hand, so that the flag being true again belongs to the second file. No answer is
    // queued for this run or the next: they go on from the publication already confirmed.
    model->setShowingOversizedPublishFile(false);
    model->publishWithoutOversizedFile();
    EXPECT_EQ(model->workDetail(), "Preparing the site without 1 skipped file…");
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    testing::settleWorker(*model);
    ASSERT_TRUE(model->showingOversizedPublishFile());
    EXPECT_EQ(model->oversizedPublishFileName(), "assets/talk.mp4");

    model->setShowingOversizedPublishFile(false);
    model->publishWithoutOversizedFile();
    // The count of 2 shows that the first skip was kept. Had it been replaced by the second, the
    // text would say 1 and the first film would be refused again.
    EXPECT_EQ(model->workDetail(), "Preparing the site without 2 skipped files…");
    ASSERT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    testing::settleWorker(*model);
    ASSERT_TRUE(model->showingPublishResult()) << model->alertMessage();
    ASSERT_EQ(fake.deployments().size(), 1u);
    EXPECT_FALSE(fake.deployments()[0].files.contains("/assets/film.mp4"));
    EXPECT_FALSE(fake.deployments()[0].files.contains("/assets/talk.mp4"));
    // The record lists the skipped files, so the next comparison counts them as unchanged.
    EXPECT_EQ(PublicationManifestStore::changes(folder / "Build", folder).added, 0);

    // A new confirmed publication starts without exclusions.
    model->setShowingPublishResult(false);
    // Being asked about the first film again shows that the skips were forgotten, not just that
    // their list reads empty.
    publish();
    EXPECT_TRUE(model->publishExclusions().empty());
    EXPECT_TRUE(model->showingOversizedPublishFile());
    EXPECT_EQ(model->oversizedPublishFileName(), "assets/film.mp4");
}

TEST_F(AppModelPublishing, ARefusedFileNotInAssetsIsShownInTheBuild) {
    open({entryNamed("A")});
    // Cancelled on purpose: the build is made and reported before the question, which is what
    // revealing a file needs, and nothing is uploaded.
    publish(1);  // a build on record
    // The path does not begin with the assets folder, so there is no original to point to and the
    // file in the last build is revealed.
    model->setOversizedPublishFileName("entry-A/index.html");
    model->revealOversizedPublishFile();
    EXPECT_EQ(scripted.workspace->revealed, (std::vector<fs::path>{folder / "Build" / "entry-A" / "index.html"}));
}

TEST(AppModelPublishProgress, EachStageReadsItsTextWithNumbersGroupedAsTheLocaleGroupsThem) {
    // A default-constructed QLocale copies the current default. That default holds for the whole
    // process, so it is put back at the end for the tests that follow.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German groups thousands with a dot, so 11913 reads "11.913" and 1240 reads "1.240".
    // Finalizing has two texts: a total of 0 means that no file had to be sent.
    const struct {
        CloudflarePublishProgress progress;
        std::string expected;
    } rows[] = {
        {{.stage = Stage::preparing}, "Connecting to Cloudflare and preparing the project…"},
        {{.stage = Stage::inspectingFiles}, "Inspecting the finished website…"},
        {{.stage = Stage::checkingUploads, .totalFiles = 11913}, "Checking which of the 11.913 files need uploading…"},
        {{.stage = Stage::uploading, .completedFiles = 1240, .totalFiles = 11913},
         "Uploading 1.240 of 11.913 changed files…"},
        {{.stage = Stage::finalizingAssets, .totalFiles = 3}, "Finalizing uploaded files…"},
        {{.stage = Stage::finalizingAssets, .totalFiles = 0}, "All website files are already uploaded. Finalizing…"},
        {{.stage = Stage::creatingDeployment}, "Creating the published version…"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(AppModel::publishProgressDetail(row.progress), row.expected);
    }
    // Reached even when a row fails, because EXPECT_EQ records the failure and carries on; an
    // ASSERT in the loop would skip it.
    QLocale::setDefault(previous);
}

class AppModelSiteCheck : public testing::ModelOnProject {};

TEST_F(AppModelSiteCheck, TheReportOfTheCheckedCopyIsShownEvenAfterAnEditDuringTheCheck) {
    open({entryNamed("A")}, "A");
    model->runSiteCheck();
    EXPECT_TRUE(model->isWorking());
    EXPECT_EQ(model->workTitle(), "Checking site");
    EXPECT_EQ(model->workDetail(), "Checking content, links, media and publishing settings…");
    EXPECT_FALSE(model->canCancelWork());
    // An edit that would add a blocking finding does not change the report of this check.
    model->updateEntry([](SiteEntry& entry) { entry.title = ""; });
    settle();
    EXPECT_FALSE(model->isWorking());
    EXPECT_TRUE(model->showingSiteCheck());
    EXPECT_TRUE(model->siteCheckReport().isReady());

    model->setShowingSiteCheck(false);
    // The second run sees the edit and finds the site not ready. This proves that the edit does
    // block, so the first report was good because it was made from the earlier copy.
    model->runSiteCheck();
    settle();
    EXPECT_TRUE(model->showingSiteCheck());
    EXPECT_FALSE(model->siteCheckReport().isReady());
}

TEST_F(AppModelSiteCheck, NothingRunsWhileOtherWorkRunsOrWithoutASite) {
    AppModel empty(scripted.services());
    empty.runSiteCheck();
    EXPECT_FALSE(empty.isWorking());

    open({entryNamed("A")});
    // Set by hand in place of real work. The report must still equal a default one, which shows
    // that the check did not run at all, not merely that its sheet stayed closed.
    model->setIsWorking(true);
    model->runSiteCheck();
    settle();
    EXPECT_FALSE(model->showingSiteCheck());
    EXPECT_EQ(model->siteCheckReport(), SiteCheckReport{});
}

}  // namespace
}  // namespace loomwright
