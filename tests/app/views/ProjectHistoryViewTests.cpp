/*
 * Checks the history sheet at three levels: its wording and empty state, the list model that
 * formats saved versions, and a full restore done with the keyboard in a real project window. The
 * smaller tests put snapshots straight into the model and read the sheet or its list model. The
 * keyboard test records real versions on disk and follows the restore through the model, the
 * stored project and the focus. That last test depends on its order of steps, since loading, the
 * confirmation and the restore finish at different times.
 */
#include "app/views/ProjectHistoryView.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/shell/ProjectWindow.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/support/ScriptedServices.h"
#include "app/views/WebPreview.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

// Builds a version by hand, with no file behind it. The time is fixed, so versions made here share
// one date unless a test changes it.
ProjectSnapshot snapshot(const char* name, std::int64_t entries, std::int64_t published) {
    ProjectSnapshot value;
    value.fileURL = std::filesystem::path("History") / name;
    value.createdAt = Date(std::chrono::milliseconds(1'780'000'000'000));
    value.entryCount = entries;
    value.publishedCount = published;
    return value;
}

struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    ProjectHistoryView sheet{model};
    Fixture() { sheet.show(); }
};

TEST(ProjectHistoryView, saysSoWhenThereAreNoEarlierVersions) {
    Fixture fixture;
    EXPECT_EQ(fixture.sheet.size(), QSize(740, 580));
    auto* empty = fixture.sheet.findChild<QWidget*>(QStringLiteral("noEarlierVersions"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    QStringList texts;
    for (QLabel* label : empty->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No Earlier Versions")));
    EXPECT_TRUE(texts.contains(QStringLiteral("History appears after the project has been changed and autosaved.")));
}

TEST(ProjectHistoryView, countsVersionsInWords) {
    const struct {
        std::size_t count;
        const char* line;
    } rows[] = {{0, "0 saved versions"}, {1, "1 saved version"}, {2, "2 saved versions"}};
    // Only a count of one takes the singular; zero reads as a plural.
    for (const auto& row : rows) EXPECT_EQ(ProjectHistoryView::countLine(row.count), QString::fromUtf8(row.line));
}

TEST(ProjectHistoryView, listsTheModelsSnapshotsAsTheyChange) {
    Fixture fixture;
    fixture.model.setHistorySnapshots({snapshot("a.json", 1, 0), snapshot("b.json", 12, 7)});
    EXPECT_FALSE(fixture.sheet.findChild<QWidget*>(QStringLiteral("noEarlierVersions"))->isVisible());
    EXPECT_EQ(fixture.sheet.findChild<QLabel*>(QStringLiteral("countLine"))->text(), QStringLiteral("2 saved versions"));
    // The same pointer is used again after the snapshots are cleared, so the list has to keep its
    // model and refill it rather than replace it.
    QAbstractItemModel* rows = fixture.sheet.list()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data(ProjectSnapshotList::entriesRole).toString(), QStringLiteral("1 entries"));
    EXPECT_EQ(rows->index(0, 0).data(ProjectSnapshotList::publishedRole).toString(), QStringLiteral("0 published"));
    EXPECT_EQ(rows->index(1, 0).data(ProjectSnapshotList::entriesRole).toString(), QStringLiteral("12 entries"));
    EXPECT_FALSE(rows->index(0, 0).data(ProjectSnapshotList::dateRole).toString().isEmpty());

    // A restore hands the snapshot to the model and leaves the sheet open.
    fixture.sheet.restoreRow(1);
    EXPECT_TRUE(fixture.sheet.isVisible());

    fixture.model.setHistorySnapshots({});
    EXPECT_TRUE(fixture.sheet.findChild<QWidget*>(QStringLiteral("noEarlierVersions"))->isVisible());
    EXPECT_EQ(rows->rowCount(), 0);

    // While the first rows are read, the sheet does not say there are none.
    fixture.model.setIsLoadingHistory(true);
    // The list is still empty at this point, so it is the loading flag alone that swaps the empty
    // message for the reading one.
    EXPECT_FALSE(fixture.sheet.findChild<QWidget*>(QStringLiteral("noEarlierVersions"))->isVisible());
    EXPECT_TRUE(fixture.sheet.findChild<QWidget*>(QStringLiteral("readingHistory"))->isVisible());
    fixture.model.setHistorySnapshots({snapshot("a.json", 1, 0)});
    // Loading has not been marked as finished, so rows must be shown as soon as there are some,
    // without waiting for the flag to clear.
    EXPECT_TRUE(fixture.sheet.list()->isVisible());
}

TEST(ProjectHistoryView, versionsSavedWithinOneMinuteReadDifferently) {
    // Holds the default locale in force at the start, so that it can be put back at the end. The
    // test needs a known locale because it looks for ":14" in the formatted time.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The fixed time lies 40 seconds past a whole minute. Rounding down makes the offsets below
    // the very seconds shown; without it, 14 would read as 54.
    const Date minute = std::chrono::floor<std::chrono::minutes>(Date(std::chrono::milliseconds(1'780'000'000'000)));
    const auto at = [&](std::chrono::seconds offset) {
        ProjectSnapshot value = snapshot("a.json", 8, 7);
        value.createdAt = minute + offset;
        return value;
    };
    using std::chrono::seconds;
    ProjectSnapshotList rows;
    // The first two versions share a minute, at 14 and 10 seconds, while the third stands alone
    // two hours later.
    rows.setSnapshots({at(seconds(14)), at(seconds(10)), at(std::chrono::hours(2))});
    const auto date = [&](int row) { return rows.index(row, 0).data(ProjectSnapshotList::dateRole).toString(); };
    // The premise of the test: without seconds, the two texts are the same and a reader could not
    // tell the versions apart.
    ASSERT_EQ(ProjectSnapshotList::dateText(minute + seconds(14)), ProjectSnapshotList::dateText(minute + seconds(10)));
    EXPECT_NE(date(0), date(1));
    EXPECT_EQ(date(0), ProjectSnapshotList::dateText(minute + seconds(14), ProjectSnapshotList::TimeDetail::seconds));
    EXPECT_TRUE(date(0).contains(QStringLiteral(":14"))) << date(0).toStdString();
    // A version alone in its minute reads as before.
    EXPECT_EQ(date(2), ProjectSnapshotList::dateText(minute + std::chrono::hours(2)));
    QLocale::setDefault(before);
}

TEST(ProjectHistoryView, returnPressesDone) {
    Fixture fixture;
    EXPECT_TRUE(fixture.sheet.findChild<QPushButton*>(QStringLiteral("Done"))->isDefault());
    QTest::keyClick(&fixture.sheet, Qt::Key_Return);
    EXPECT_FALSE(fixture.sheet.isVisible());
}

// Keys as a person sends them: to the window that has the keyboard, whichever that is.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window takes the keys";
    QTest::keyClick(window, key, modifiers);
}

// In the History sheet opened by its shortcut, Down picks a version and Space presses its
// "Restore…"; Return accepts the confirmation. The version comes back, the sheet stays open
// with the keyboard on the same version, and Return then closes the sheet.
TEST(ProjectHistoryView, aVersionIsRestoredFromTheKeyboard) {
    testing::WindowsWithOwnAlerts windows;
    const auto project = windows.folder.path() / "Notes.loomwright";
    testing::writeProject(project, testing::siteWith("Now", {testing::entryNamed("A")}));
    // Recorded oldest first, while the list shows the newest first, so "Oldest" is expected at row
    // 1. The three titles differ so that the restored version can be told from the current one.
    ProjectHistoryStore::record(testing::siteWith("Oldest", {testing::entryNamed("B")}), project);
    ProjectHistoryStore::record(testing::siteWith("Newer", {testing::entryNamed("C")}), project);
    ProjectWindow* window = windows.controller.openWindow(ProjectWindowRequest::openingProject(project));
    ASSERT_TRUE(testing::waitUntil([&] { return !window->model().isLoadingProject() && window->model().site(); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    if (WebPreview::canUseBrowserEngine()) {
        // The window is made anew once the web preview's engine starts.
        ASSERT_TRUE(testing::waitUntil([&] { return window->findChild<QWidget*>(QStringLiteral("webView")); }));
        // Leaves time for the window to be made anew before it is activated a second time, since
        // keys go to whichever window has the focus.
        QTest::qWait(500);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    AppModel& model = window->model();

    press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ProjectHistoryView* sheet = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        sheet = qobject_cast<ProjectHistoryView*>(QApplication::activeModalWidget());
        // The sheet must be open, hold the keyboard and have finished reading its rows. A key sent
        // sooner could reach the project window or an empty list.
        return sheet && QGuiApplication::focusWindow() == sheet->windowHandle() && !model.isLoadingHistory();
    }));
    QListView* list = sheet->list();
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Allows up to three Tabs, so the exact tab order is not fixed, yet the loop still ends if the
    // list is never reached.
    for (int step = 0; step < 3 && QApplication::focusWidget() != list; ++step) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    ASSERT_EQ(model.historySnapshots().at(1).title, "Oldest");
    press(Qt::Key_Down);
    if (list->currentIndex().row() == 0) press(Qt::Key_Down);  // Down from no current row lands on the first
    ASSERT_EQ(list->currentIndex().row(), 1);

    bool confirmed = false;
    // Must be set up before Space is pressed: the confirmation is answered while that key press is
    // still being handled, so code placed after the press would run too late. The text is read
    // only if the wait found the box. Return is sent even when the text differs, so that an open
    // box is still answered.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        confirmed = testing::waitUntil([&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && QGuiApplication::focusWindow() == box->windowHandle();
        }) && box->text() == QStringLiteral("Restore this project version?");
        press(Qt::Key_Return);
    });
    press(Qt::Key_Space);
    ASSERT_TRUE(confirmed);
    // Waits for the list to be read again as well as for the restore, because the checks below use
    // the new rows.
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isRestoringProject() && !model.isLoadingHistory(); }));
    EXPECT_EQ(model.site()->title, "Oldest");
    // Loaded from disk as well, to show that the restored version was saved and not just put in
    // the model.
    EXPECT_EQ(ProjectStore::load(project).title, "Oldest");
    EXPECT_FALSE(model.showingAlert());

    // The sheet stays, and the keyboard with it, on the version just restored.
    ASSERT_EQ(model.historySnapshots().size(), 3u);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == list; }));
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_EQ(model.historySnapshots().at(std::size_t(list->currentIndex().row())).title, "Oldest");

    // With the confirmation gone, Return reaches the sheet's default button, Done. The project
    // window must then get the keyboard back.
    press(Qt::Key_Return);
    EXPECT_TRUE(testing::waitUntil([&] { return !model.showingHistory(); }));
    EXPECT_TRUE(testing::waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
}

}  // namespace
}  // namespace loomwright
