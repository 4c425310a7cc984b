#include "app/views/ProjectHistoryView.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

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
    for (const auto& row : rows) EXPECT_EQ(ProjectHistoryView::countLine(row.count), QString::fromUtf8(row.line));
}

TEST(ProjectHistoryView, listsTheModelsSnapshotsAsTheyChange) {
    Fixture fixture;
    fixture.model.setHistorySnapshots({snapshot("a.json", 1, 0), snapshot("b.json", 12, 7)});
    EXPECT_FALSE(fixture.sheet.findChild<QWidget*>(QStringLiteral("noEarlierVersions"))->isVisible());
    EXPECT_EQ(fixture.sheet.findChild<QLabel*>(QStringLiteral("countLine"))->text(), QStringLiteral("2 saved versions"));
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
}

TEST(ProjectHistoryView, returnPressesDone) {
    Fixture fixture;
    EXPECT_TRUE(fixture.sheet.findChild<QPushButton*>(QStringLiteral("Done"))->isDefault());
    QTest::keyClick(&fixture.sheet, Qt::Key_Return);
    EXPECT_FALSE(fixture.sheet.isVisible());
}

}  // namespace
}  // namespace loomwright
