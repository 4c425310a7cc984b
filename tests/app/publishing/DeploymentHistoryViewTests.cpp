/*
 * Drives the published versions sheet over a model on a scripted project and checks what its
 * widgets show and ask for. The tests change the model through its setters and read the sheet
 * straight afterwards, so they rely on the sheet following the model at once, without a reload.
 * Widgets are found by object name, rows are read through the roles of DeploymentHistoryList, and
 * clicks go to rectangles worked out by DeploymentRowDelegate. Alerts and opened addresses are
 * collected by the scripted services, where the tests count them.
 */
#include "app/publishing/DeploymentHistoryView.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/publishing/DeploymentHistoryList.h"
#include "app/support/ModelOnProject.h"
#include "core/support/ISO8601.h"

namespace loomwright {
namespace {

// A missing widget is recorded with ADD_FAILURE because the ASSERT macros only work in functions
// returning void. The test therefore carries on and the caller receives null.
template <typename W>
W* child(QWidget& root, const char* name) {
    W* found = root.findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

class DeploymentHistoryViewTest : public testing::ModelOnProject {
protected:
    // The last deployment address decides which row is the current one: a deployment whose url
    // equals it is titled "Current version" and cannot be restored.
    void SetUp() override {
        open({testing::entryNamed("A")});
        model->updateSite([](LoomwrightSite& site) {
            site.cloudflare.projectName = "harbour";
            site.cloudflare.lastDeploymentURL = "https://current.harbour.pages.dev";
        });
    }

    // What the sheet's content shows: the loading panel, the empty state or the list.
    static QString page(DeploymentHistoryView& sheet) {
        // The search gives no name, so it relies on the sheet's content stack being the first
        // stacked widget found. The answer is the object name of the page on top.
        return sheet.findChild<QStackedWidget*>()->currentWidget()->objectName();
    }

    static QListView* list(DeploymentHistoryView& sheet) { return child<QListView>(sheet, "deployments"); }
};

TEST_F(DeploymentHistoryViewTest, ShowsLoadingEmptyOrTheListWithItsStatusBar) {
    DeploymentHistoryView sheet(*model);
    sheet.show();
    EXPECT_EQ(child<QLabel>(sheet, "projectName")->text(), "harbour");

    model->setIsLoadingDeployments(true);
    model->setDeploymentActivity("Loading published versions…");
    EXPECT_EQ(page(sheet), "loadingPublishedVersions");
    EXPECT_EQ(child<QLabel>(sheet, "loadingActivity")->text(), "Loading published versions…");
    EXPECT_FALSE(child<QPushButton>(sheet, "Refresh")->isEnabled());

    // An empty list alone cannot tell "none published" from "never fetched". Until
    // hasLoadedDeployments is set the loading panel has to stay, and it keeps its text although
    // the activity is now empty.
    model->setIsLoadingDeployments(false);
    model->setDeploymentActivity("");
    EXPECT_EQ(page(sheet), "loadingPublishedVersions");  // nothing has been loaded yet
    EXPECT_EQ(child<QLabel>(sheet, "loadingActivity")->text(), "Loading published versions…");
    model->setHasLoadedDeployments(true);
    EXPECT_EQ(page(sheet), "noPublishedVersions");
    EXPECT_TRUE(child<QPushButton>(sheet, "Refresh")->isEnabled());

    // isVisible is true only when all ancestors are shown as well, so this also proves that the
    // stack has turned to the list's page.
    model->setDeployments({{.id = "d1", .url = "https://d1.harbour.pages.dev"}});
    EXPECT_TRUE(list(sheet)->isVisible());
    EXPECT_FALSE(child<QWidget>(sheet, "statusBar")->isVisible());
    // With rows already present, work is reported in the status bar and the list stays, unlike the
    // first load, which takes over the whole page.
    model->setIsLoadingDeployments(true);
    model->setDeploymentActivity("Restoring the selected version…");
    EXPECT_TRUE(list(sheet)->isVisible());
    EXPECT_TRUE(child<QWidget>(sheet, "statusBar")->isVisible());
    EXPECT_EQ(child<QLabel>(sheet, "statusActivity")->text(), "Restoring the selected version…");
}

TEST_F(DeploymentHistoryViewTest, RowsMarkTheCurrentVersionAndShowWhatTheyHave) {
    DeploymentHistoryView sheet(*model);
    sheet.show();
    model->setDeployments({
        {.id = "now", .url = "https://current.harbour.pages.dev", .environment = "production",
         .createdAt = ISO8601::parse("2025-03-01T08:30:00Z")},
        {.id = "old", .url = "https://old.harbour.pages.dev", .environment = "", .createdAt = std::nullopt},
        {.id = "odd", .url = "not an address", .environment = "preview BRANCH"},
    });
    QAbstractItemModel* rows = list(sheet)->model();
    // Each call asks the row model afresh, so the same lambda can be used again after the site
    // changes below. That also requires the sheet to update this model object in place instead of
    // replacing it.
    const auto data = [rows](int row, int role) { return rows->index(row, 0).data(role); };
    EXPECT_EQ(data(0, DeploymentHistoryList::titleRole).toString(), "Current version");
    EXPECT_FALSE(data(0, DeploymentHistoryList::canRestoreRole).toBool());
    EXPECT_EQ(data(0, DeploymentHistoryList::environmentRole).toString(), "Production");
    // Only its presence is checked, so the test does not depend on how a locale or time zone would
    // word the date.
    EXPECT_FALSE(data(0, DeploymentHistoryList::dateRole).toString().isEmpty());
    EXPECT_EQ(data(0, DeploymentHistoryList::linkRole).toString(), "current.harbour.pages.dev");

    EXPECT_EQ(data(1, DeploymentHistoryList::titleRole).toString(), "Published version");
    EXPECT_TRUE(data(1, DeploymentHistoryList::canRestoreRole).toBool());
    EXPECT_EQ(data(1, DeploymentHistoryList::environmentRole).toString(), "");
    EXPECT_EQ(data(1, DeploymentHistoryList::dateRole).toString(), "");

    // Each word is capitalised and the rest of it lowered, so "preview BRANCH" becomes "Preview
    // Branch".
    EXPECT_EQ(data(2, DeploymentHistoryList::environmentRole).toString(), "Preview Branch");
    // The link text is just the host of the url, and text that is no web address has none to show.
    EXPECT_EQ(data(2, DeploymentHistoryList::linkRole).toString(), "");

    // Without a last deployment address every row is an earlier one.
    model->updateSite([](LoomwrightSite& site) { site.cloudflare.lastDeploymentURL.reset(); });
    EXPECT_EQ(data(0, DeploymentHistoryList::titleRole).toString(), "Published version");
    EXPECT_TRUE(data(0, DeploymentHistoryList::canRestoreRole).toBool());
}

TEST_F(DeploymentHistoryViewTest, RestoreAsksThroughTheModelOnlyWhileNothingRuns) {
    DeploymentHistoryView sheet(*model);
    sheet.resize(680, 540);
    sheet.show();
    // The clicks below are aimed by visualRect, which needs rows that have been laid out, so the
    // sheet gets a fixed size and is on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    model->setDeployments({{.id = "now", .url = "https://current.harbour.pages.dev"},
                           {.id = "old", .url = "https://old.harbour.pages.dev"}});
    QListView* view = list(sheet);
    // The point is worked out from the row's rectangle alone, so it exists even for a row that
    // shows no button there.
    const auto restoreAt = [view](int row) {
        return DeploymentRowDelegate::restoreButtonRect(view->visualRect(view->model()->index(row, 0))).center();
    };

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, restoreAt(0));  // the current row has no button
    EXPECT_TRUE(scripted.interaction->alerts.empty());

    model->setIsLoadingDeployments(true);
    // Row 1 can be restored, so the loading flag is the only thing left to hold this click back.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, restoreAt(1));
    EXPECT_TRUE(scripted.interaction->alerts.empty());

    model->setIsLoadingDeployments(false);
    // The answer is queued before the click so that it is ready when the alert comes up.
    scripted.interaction->alertAnswers.push_back({.button = 1});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, restoreAt(1));
    ASSERT_EQ(scripted.interaction->alerts.size(), 1u);
    EXPECT_EQ(scripted.interaction->alerts.front().message, "Restore this published version?");

    const QModelIndex old = view->model()->index(1, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      DeploymentRowDelegate::linkRect(view->visualRect(old), old).center());
    ASSERT_EQ(scripted.workspace->openedURLs.size(), 1u);
    EXPECT_EQ(scripted.workspace->openedURLs.front(), "https://old.harbour.pages.dev");
}

TEST_F(DeploymentHistoryViewTest, EscapeClosesTheSheetAndNoSiteNamesTheService) {
    // The site goes before the sheet is built, so this covers the sheet's first fill and not a
    // later update.
    model->setSite(std::nullopt);
    DeploymentHistoryView sheet(*model);
    sheet.show();
    EXPECT_EQ(child<QLabel>(sheet, "projectName")->text(), "Cloudflare Pages");
    QSignalSpy finished(&sheet, &QDialog::finished);
    // QDialog turns Escape into reject(), which emits finished, so the spy has to be listening
    // before the key is pressed.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
}

}  // namespace
}  // namespace loomwright
