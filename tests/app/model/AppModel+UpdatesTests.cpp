/*
 * Checks how AppModel looks for, offers and installs updates, using a local HTTPS server for the
 * manifest and a scripted installer in place of a real installation. Creating a model may already
 * start a quiet check, so the environment has to be set up first. Checks and installations finish
 * later, and the tests wait for a flag or a counter before they look at results. The scripted
 * interaction records alerts and gives back queued answers, which therefore have to be queued
 * before the question is asked.
 */
#include "app/model/AppModel.h"

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "app/support/ScriptedServices.h"
#include "app/support/ScriptedUpdateInstaller.h"
#include "support/LocalWebServer.h"

namespace loomwright {
namespace {

using testing::ScriptedServices;
using testing::ScriptedUpdateInstaller;
using testing::waitUntil;

// The update server over HTTPS, with a certificate made for the test: a manifest offering
// `version`, or a failure. Its installer reads manifests trusting that certificate.
class UpdateServer {
public:
    // The status changes but the body stays a complete manifest, so with 500 it is the status
    // alone that makes the check fail. Version and notes go into the JSON unescaped and must not
    // contain quotes.
    explicit UpdateServer(std::string version, int status = 200, std::string notes = "Faster.")
        : certificate_(folder_.path()),
          server_(certificate_, [version, status, notes](httplib::Server& server) {
              // Copies the values into the handler, because requests are answered long after the
              // constructor's parameters are gone.
              server.Get("/latest.json", [=](const httplib::Request&, httplib::Response& response) {
                  response.status = status;
                  response.set_content(R"({"version": ")" + version +
                                           R"(", "url": "https://example.com/Loomwright.zip", "notes": ")" + notes +
                                           R"("})",
                                       "application/json");
              });
          }) {}

    std::string manifest() const { return server_.url("/latest.json"); }
    std::size_t requests() const { return server_.received().size(); }
    // Makes a new installer on every call. To see what a model did, keep the one that was given to
    // it, as UpdateServices does.
    std::shared_ptr<ScriptedUpdateInstaller> installer() const {
        return std::make_shared<ScriptedUpdateInstaller>(certificate_.authority);
    }

private:
    // The order of these members matters: the certificate is made from the folder's path and the
    // server from the certificate, and they are destroyed in reverse.
    testing::TemporaryFolder folder_;
    testing::TestCertificate certificate_;
    testing::LocalWebServer server_;
};

// Scripted services whose installer belongs to the server.
struct UpdateServices {
    // Starts with no environment variables, so the check at creation runs unless a test switches
    // it off. That has to happen before the model is built.
    explicit UpdateServices(const UpdateServer& server) : installer(server.installer()) {
        scripted.environment->variables.clear();
    }
    // Swaps in the installer through a shared pointer, so the model and the test hold the same
    // object and the test can read its counters.
    AppServices services() const {
        AppServices services = scripted.services();
        services.updates = installer;
        return services;
    }
    ScriptedServices scripted;
    std::shared_ptr<ScriptedUpdateInstaller> installer;
};

// Each variable is compared with exactly "1", without trimming: " 1", "1 ", "true" and the empty
// string all leave the check on. Either variable is enough, so "0" in the first does not outweigh
// "1" in the second.
TEST(AppModelCreation, OnlyTheValueOneSwitchesTheAutomaticUpdateCheckOff) {
    const struct {
        std::optional<std::string> brae;
        std::optional<std::string> plain;
        bool checks;
    } rows[] = {
        {std::nullopt, std::nullopt, true}, {"1", std::nullopt, false}, {std::nullopt, "1", false},
        {"0", "1", false},                  {"true", std::nullopt, true}, {std::nullopt, "yes", true},
        {" 1", std::nullopt, true},         {std::nullopt, "", true},     {"1 ", "0", true},
    };
    // One server serves all the rows, so its request count adds up and has to be compared with a
    // running total: 1 after the first row, still 1 after the three that switch the check off,
    // then 2 to 6.
    UpdateServer server("0.1.0");
    std::size_t expectedRequests = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.brae.value_or("-") + " / " + row.plain.value_or("-"));
        UpdateServices updates(server);
        if (row.brae) updates.scripted.environment->variables["BRAE_DISABLE_AUTO_UPDATE"] = *row.brae;
        if (row.plain) updates.scripted.environment->variables["DISABLE_AUTO_UPDATE"] = *row.plain;
        AppModel model(updates.services(), server.manifest());
        // Read straight after construction: the check has begun by the time the constructor
        // returns, which is why the flag can tell the two cases apart without waiting.
        EXPECT_EQ(model.isCheckingForUpdate(), row.checks);
        ASSERT_TRUE(waitUntil([&] { return !model.isCheckingForUpdate(); }));
        expectedRequests += row.checks ? 1 : 0;
        EXPECT_EQ(server.requests(), expectedRequests);
    }
}

// Nothing calls checkForUpdates here; the check at creation finds the version. It is only
// recorded: no question, no alert and no installation follow.
TEST(AppModelUpdates, TheQuietCheckRecordsANewerVersionAndShowsNothing) {
    UpdateServer server("9.0.0");
    UpdateServices updates(server);
    AppModel model(updates.services(), server.manifest());
    ASSERT_TRUE(waitUntil([&] { return !model.isCheckingForUpdate(); }));
    ASSERT_TRUE(model.availableUpdate());
    EXPECT_EQ(model.availableUpdate()->version, "9.0.0");
    EXPECT_EQ(model.availableUpdate()->notes, "Faster.");
    EXPECT_TRUE(updates.scripted.interaction->alerts.empty());
    EXPECT_FALSE(model.showingAlert());
    EXPECT_TRUE(updates.installer->installed().empty());
}

TEST(AppModelUpdates, AManualCheckSaysWhenNothingIsNewer) {
    UpdateServer server("0.5.88");
    UpdateServices updates(server);
    // Without this, the check at creation would add a request, and the manual check could be
    // refused because one is already running.
    updates.scripted.environment->variables["BRAE_DISABLE_AUTO_UPDATE"] = "1";
    AppModel model(updates.services(), server.manifest());
    // An update recorded earlier has to disappear once a successful check finds nothing newer.
    model.setAvailableUpdate(UpdateInfo{.version = "0.5.87", .downloadURL = "https://example.com/old.zip"});
    model.checkForUpdates(true);
    model.checkForUpdates(true);  // refused while the first runs
    ASSERT_TRUE(waitUntil([&] { return !model.isCheckingForUpdate(); }));
    EXPECT_FALSE(model.availableUpdate());
    ASSERT_EQ(updates.scripted.interaction->alerts.size(), 1u);
    EXPECT_EQ(updates.scripted.interaction->alerts[0].message, "You’re up to date");
    EXPECT_EQ(updates.scripted.interaction->alerts[0].informativeText,
              "Brae Loomwright CMS 0.5.88 is the latest version.");
    // A second accepted call would have made this 2.
    EXPECT_EQ(server.requests(), 1u);
}

// Both kinds of check fail in the same way and keep the update recorded earlier. They differ only
// in that the manual one raises the alert.
TEST(AppModelUpdates, AFailedCheckIsShownOnlyWhenAskedFor) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual);
        UpdateServer server("9.0.0", 500);
        UpdateServices updates(server);
        updates.scripted.environment->variables["BRAE_DISABLE_AUTO_UPDATE"] = "1";
        AppModel model(updates.services(), server.manifest());
        const UpdateInfo earlier{.version = "0.6.0", .downloadURL = "https://example.com/0.6.0.zip"};
        model.setAvailableUpdate(earlier);
        model.checkForUpdates(manual);
        ASSERT_TRUE(waitUntil([&] { return !model.isCheckingForUpdate(); }));
        EXPECT_EQ(model.availableUpdate(), earlier);
        EXPECT_EQ(model.showingAlert(), manual);
        if (!manual) continue;
        EXPECT_EQ(model.alertTitle(), "Couldn’t check for updates");
        EXPECT_TRUE(model.alertMessage().starts_with("Check your internet connection and try again.\n\n"));
        // Being longer than the fixed opening shows that a reason follows it. The reason's wording
        // is left open.
        EXPECT_GT(model.alertMessage().size(), std::string("Check your internet connection and try again.\n\n").size());
    }
}

// The manifest is well formed and offers a newer version, so only its plain HTTP address can cause
// the failure. The empty list of requests shows that the address is turned down before anything is
// sent.
TEST(AppModelUpdates, AManifestInTheClearIsNeverRead) {
    testing::LocalWebServer plain([](httplib::Server& server) {
        server.Get("/latest.json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"version": "9.0.0", "url": "https://example.com/a.zip"})", "application/json");
        });
    });
    ScriptedServices scripted;
    AppModel model(scripted.services(), plain.url("/latest.json"));
    model.checkForUpdates(true);
    ASSERT_TRUE(waitUntil([&] { return !model.isCheckingForUpdate(); }));
    EXPECT_FALSE(model.availableUpdate());
    EXPECT_EQ(model.alertTitle(), "Couldn’t check for updates");
    EXPECT_TRUE(plain.received().empty());
}

// The model goes away while its request is under way. A result delivered to the destroyed model
// would do its harm in the last steps, so reaching the end is the whole test.
TEST(AppModelUpdates, AWindowClosedDuringTheCheckIsLeftAlone) {
    UpdateServer server("9.0.0");
    UpdateServices updates(server);
    updates.scripted.environment->variables["BRAE_DISABLE_AUTO_UPDATE"] = "1";
    auto model = std::make_unique<AppModel>(updates.services(), server.manifest());
    model->checkForUpdates(false);
    model.reset();
    ASSERT_TRUE(waitUntil([&] { return server.requests() == 1; }));
    // The order counts: first let the pool's work finish, so that whatever it posts is in the
    // queue, then process the queue.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    SUCCEED();
}

// A model with an update recorded, and an installer that plays the installation.
class AppModelInstalling : public ::testing::Test {
protected:
    // The variable has to be set before the model is created, or the creation itself would start a
    // check and disturb the counts.
    AppModelInstalling() {
        updates.scripted.environment->variables["BRAE_DISABLE_AUTO_UPDATE"] = "1";
        model = std::make_unique<AppModel>(updates.services(), server.manifest());
    }

    // Answers the update question with the button at `button`.
    void answer(int button) { updates.scripted.interaction->alertAnswers.push_back({.button = button}); }

    // The empty notes make the question fall back to its standard text.
    UpdateServer server{"0.5.89", 200, ""};
    // Declared after the server because it takes its installer from it, and before the model,
    // which is destroyed first.
    UpdateServices updates{server};
    std::unique_ptr<AppModel> model;
    // Has to equal what the model reads from the server's manifest; empty notes there compare
    // equal to none given here.
    const UpdateInfo offered{.version = "0.5.89", .downloadURL = "https://example.com/Loomwright.zip"};
};

// A manual check that finds an update asks by itself, without a call to promptForUpdate. Button 1
// is Later: nothing is installed, but the update stays recorded and can be offered again.
TEST_F(AppModelInstalling, AManualCheckAsksAtOnceAndLaterKeepsTheUpdate) {
    answer(1);
    model->checkForUpdates(true);
    ASSERT_TRUE(waitUntil([&] { return !model->isCheckingForUpdate(); }));
    ASSERT_EQ(updates.scripted.interaction->alerts.size(), 1u);
    const AlertRequest& question = updates.scripted.interaction->alerts[0];
    EXPECT_EQ(question.message, "Brae Loomwright CMS 0.5.89 is available");
    EXPECT_EQ(question.informativeText, "The app can download the signed update, install it and reopen.");
    EXPECT_EQ(question.buttons, QStringList({"Update Now", "Later"}));
    EXPECT_EQ(model->availableUpdate(), offered);
    EXPECT_FALSE(model->isUpdating());
    EXPECT_TRUE(updates.installer->installed().empty());

    // The notes, when there are some, are the question's text.
    model->setAvailableUpdate(UpdateInfo{.version = "0.5.90", .downloadURL = "https://example.com/a.zip",
                                         .notes = "Faster builds."});
    model->promptForUpdate();
    ASSERT_EQ(updates.scripted.interaction->alerts.size(), 2u);
    EXPECT_EQ(updates.scripted.interaction->alerts[1].informativeText, "Faster builds.");
}

TEST_F(AppModelInstalling, UpdateNowInstallsThenClosesTheWindowsAndQuits) {
    model->setAvailableUpdate(offered);
    answer(0);
    model->promptForUpdate();
    // The flag is up as soon as promptForUpdate returns, before the installation has ended. That
    // is what the two refused calls below rely on.
    EXPECT_TRUE(model->isUpdating());
    model->checkForUpdates(true);  // refused while installing
    model->promptForUpdate();      // asks nothing while installing
    EXPECT_FALSE(model->isCheckingForUpdate());
    EXPECT_EQ(updates.scripted.interaction->alerts.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return updates.installer->quitRequests == 1; }));
    // Exactly one installation, of the recorded update. The flag stays up after it, unlike after a
    // failure, because a quit has been requested and was not turned down.
    EXPECT_EQ(updates.installer->installed(), std::vector<UpdateInfo>{offered});
    EXPECT_TRUE(model->isUpdating());  // the program is quitting
    EXPECT_EQ(updates.installer->abandoned, 0);
    EXPECT_FALSE(model->showingAlert());
}

// A failed installation lowers the flag, shows the installer's text unchanged and keeps the
// update, so the same question can be asked again. No quit is requested.
TEST_F(AppModelInstalling, AFailedInstallationIsShownAndCanBeTriedAgain) {
    model->setAvailableUpdate(offered);
    updates.installer->failure = "Move Loomwright CMS to the program’s folder before updating.";
    answer(0);
    model->promptForUpdate();
    ASSERT_TRUE(waitUntil([&] { return !model->isUpdating(); }));
    EXPECT_TRUE(model->showingAlert());
    EXPECT_EQ(model->alertTitle(), "The update could not be installed");
    EXPECT_EQ(model->alertMessage(), "Move Loomwright CMS to the program’s folder before updating.");
    EXPECT_EQ(model->availableUpdate(), offered);
    EXPECT_EQ(updates.installer->quitRequests, 0);

    updates.installer->failure.reset();
    answer(0);
    model->promptForUpdate();
    ASSERT_TRUE(waitUntil([&] { return updates.installer->quitRequests == 1; }));
    // The failed attempt is counted too, so two attempts stand against a single quit request.
    EXPECT_EQ(updates.installer->installed().size(), 2u);
}

// The installation succeeds and the quit is requested, but the windows stay open. The model then
// tells the installer to give up once, lowers the flag and keeps the update for another try.
TEST_F(AppModelInstalling, AWindowThatCannotSaveKeepsTheProgramOpenAndTheInstallationIsGivenUp) {
    model->setAvailableUpdate(offered);
    updates.installer->windowsClose = false;
    answer(0);
    model->promptForUpdate();
    // Waits for the flag, not for the quit request: the request comes first, and the giving up
    // checked below follows it.
    ASSERT_TRUE(waitUntil([&] { return !model->isUpdating(); }));
    EXPECT_EQ(updates.installer->quitRequests, 1);
    EXPECT_EQ(updates.installer->abandoned, 1);
    EXPECT_EQ(model->availableUpdate(), offered);
    // The window that could not save shows why; this model adds nothing.
    EXPECT_FALSE(model->showingAlert());
}

// The installation must not depend on the model that started it: with the model destroyed halfway,
// the quit is still requested.
TEST_F(AppModelInstalling, AnInstallationGoesOnWhenItsWindowHasClosed) {
    model->setAvailableUpdate(offered);
    answer(0);
    model->promptForUpdate();
    model.reset();
    ASSERT_TRUE(waitUntil([&] { return updates.installer->quitRequests == 1; }));
}

TEST_F(AppModelInstalling, WithoutAnInstallerNothingIsInstalled) {
    // Separate services, without the installer that UpdateServices plugs in. The answer is queued
    // on them directly, because answer() would reach the fixture's interaction instead.
    testing::ScriptedServices scripted;
    AppModel plain(scripted.services(), server.manifest());
    plain.setAvailableUpdate(offered);
    scripted.interaction->alertAnswers.push_back({.button = 0});
    plain.promptForUpdate();
    ASSERT_TRUE(waitUntil([&] { return !plain.isUpdating(); }));
    EXPECT_EQ(plain.alertTitle(), "The update could not be installed");
}

TEST(AppModelAbout, LinksOpenInTheBrowser) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    // Both addresses reach the workspace unchanged and in the order of the calls.
    model.openWebAddress(AppModel::feedbackURL);
    model.openWebAddress(AppModel::websiteURL);
    EXPECT_EQ(scripted.workspace->openedURLs,
              (std::vector<std::string>{"https://feedback.loomwright.app/?app=loomwright-cms",
                                        "https://www.loomwright.app/loomwright-cms/"}));
}

}  // namespace
}  // namespace loomwright
