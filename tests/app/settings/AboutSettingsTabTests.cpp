/*
 * Checks the About tab of the settings against the model's update state. The first test sets that
 * state by hand, one combination per row, and reads the headline, detail and two buttons that
 * follow from it. The second goes the other way, from buttons and links to the model, and reads
 * the result from the scripted alerts and opened addresses. The tab is never shown, so visibility
 * is asked relative to it.
 */
#include "app/settings/AboutSettingsTab.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

using testing::ScriptedServices;

template <typename Widget>
Widget* child(QWidget& root, const char* name) {
    auto* found = root.findChild<Widget*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

// The tab over a model whose update state the test sets; nothing is ever fetched (the
// manifest address is a closed port).
class AboutSettingsTabTest : public ::testing::Test {
protected:
    // The order matters: the model is made from the scripted services and the tab from the model,
    // and they are destroyed the other way round.
    ScriptedServices scripted;
    AppModel model{scripted.services(), "https://127.0.0.1:9/latest.json"};
    AboutSettingsTab tab{model, nullptr};
};

TEST_F(AboutSettingsTabTest, FollowsTheUpdateState) {
    const UpdateInfo offered{.version = "0.5.89", .downloadURL = "https://example.com/a.zip"};
    // The offer decides the headline, the detail and whether the install button shows. Checking
    // renames and disables the check button; installing renames and disables the install button
    // but disables the check button without renaming it. The install button's text and state are
    // compared even while it is hidden.
    const struct {
        std::string name;
        std::optional<UpdateInfo> update;
        bool checking, updating;
        QString headline, detail;
        bool installShown;
        QString install;
        bool installEnabled;
        QString check;
        bool checkEnabled;
    } rows[] = {
        {"up to date", std::nullopt, false, false, "Keep Loomwright CMS up to date",
         "The app checks quietly when it opens. You can also check now.", false, "Install Update…", true,
         "Check for Updates…", true},
        {"checking", std::nullopt, true, false, "Keep Loomwright CMS up to date",
         "The app checks quietly when it opens. You can also check now.", false, "Install Update…", true,
         "Checking…", false},
        {"update available", offered, false, false, "Version 0.5.89 is available",
         "The update is signed and will be verified before installation.", true, "Install Update…", true,
         "Check for Updates…", true},
        {"installing", offered, false, true, "Version 0.5.89 is available",
         "The update is signed and will be verified before installation.", true, "Installing…", false,
         "Check for Updates…", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets the whole update state, so nothing carries over from the row before.
        model.setAvailableUpdate(row.update);
        model.setIsCheckingForUpdate(row.checking);
        model.setIsUpdating(row.updating);
        EXPECT_EQ(child<QLabel>(tab, "updateHeadline")->text(), row.headline);
        EXPECT_EQ(child<QLabel>(tab, "updateDetail")->text(), row.detail);
        auto* install = child<QPushButton>(tab, "installUpdate");
        // isVisible would be false here whatever the button's own state, because the tab has no
        // window on screen. isVisibleTo tells whether the button would show if the tab did.
        EXPECT_EQ(install->isVisibleTo(&tab), row.installShown);
        EXPECT_EQ(install->text(), row.install);
        EXPECT_EQ(install->isEnabled(), row.installEnabled);
        auto* check = child<QPushButton>(tab, "checkForUpdates");
        EXPECT_EQ(check->text(), row.check);
        EXPECT_EQ(check->isEnabled(), row.checkEnabled);
    }
    EXPECT_EQ(child<QLabel>(tab, "programName")->text(), "Brae Loomwright CMS");
    EXPECT_EQ(child<QLabel>(tab, "programVersion")->text(), "Version 0.5.88");
}

TEST_F(AboutSettingsTabTest, ButtonsAndLinksCallTheModel) {
    model.setAvailableUpdate(UpdateInfo{.version = "0.5.89", .downloadURL = "https://example.com/a.zip"});
    // The answer is queued before the click, because the question is asked during it. This choice
    // leaves no update running.
    scripted.interaction->alertAnswers.push_back({.button = 1});
    child<QPushButton>(tab, "installUpdate")->click();
    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    EXPECT_EQ(scripted.interaction->alerts[0].message, "Brae Loomwright CMS 0.5.89 is available");
    EXPECT_FALSE(model.isUpdating());

    child<QPushButton>(tab, "checkForUpdates")->click();
    // Checking is already on when the click returns. The fetch then fails at the closed port, so
    // the wait below also proves that a failed check gives the button back.
    EXPECT_TRUE(model.isCheckingForUpdate());
    EXPECT_EQ(child<QPushButton>(tab, "checkForUpdates")->text(), "Checking…");
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isCheckingForUpdate(); }));
    EXPECT_EQ(child<QPushButton>(tab, "checkForUpdates")->text(), "Check for Updates…");

    // The link passes just "#"; the address opened comes from the model's constants.
    emit child<QLabel>(tab, "sendFeedback")->linkActivated("#");
    emit child<QLabel>(tab, "website")->linkActivated("#");
    // The exact list also shows that neither button above opened an address.
    EXPECT_EQ(scripted.workspace->openedURLs,
              (std::vector<std::string>{std::string(AppModel::feedbackURL), std::string(AppModel::websiteURL)}));
}

}  // namespace
}  // namespace loomwright
