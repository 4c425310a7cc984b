#include "app/shell/ProjectWindow.h"

#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/views/ProjectHistoryView.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::EntryHands;
using testing::waitUntil;
using Fixture = testing::WindowFixture;

// A project of two entries, "A" and "B", with the bodies "Alpha body" and "Bravo body".
fs::path alphaAndBravo(Fixture& fixture) {
    const fs::path project = fixture.folder.path() / "Harbour.loomwright";
    std::vector<SiteEntry> entries;
    for (const auto& [id, body] : {std::pair{"A", "Alpha body"}, {"B", "Bravo body"}}) {
        entries.push_back(testing::entryNamed(id));
        entries.back().markdown = body;
    }
    testing::writeProject(project, testing::siteWith("Harbour", entries));
    return project;
}

std::string projectFile(const fs::path& project) {
    return testing::readFile(project / ProjectStore::projectFilename);
}

// After an earlier version is restored, Ctrl+Z in the body never brings back part of the
// version it replaced: the project saved next is one of the versions it was saved as.
TEST(ProjectWindowBody, undoAfterARestoreLeavesTheProjectAsTheVersionRestored) {
    Fixture fixture;
    const fs::path project = alphaAndBravo(fixture);
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    AppModel& model = hands.model;

    std::vector<std::string> versions{projectFile(project)};
    for (const auto& [id, typed] : {std::pair{"A", " one"}, {"B", " two"}, {"A", " three"}}) {
        hands.select(id);
        hands.clickAtTheEndOfTheBody();
        hands.type(typed);
        hands.press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return !model.isWorking(); }));
        ASSERT_FALSE(model.showingAlert()) << model.alertMessage();
        versions.push_back(projectFile(project));
    }

    // The History sheet lists the three earlier versions, newest first; the middle one is
    // restored with its row's "Restore…" button and the sheet closed with "Done".
    hands.press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ProjectHistoryView* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = window->findChild<ProjectHistoryView*>();
        return sheet && sheet->isVisible();
    }));
    QListView* list = sheet->list();
    ASSERT_EQ(list->model()->rowCount(), 3);
    fixture.services.interaction->alertAnswers.push_back({.button = 0});
    const QRect middle = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(middle.right() - 54, middle.center().y()));
    ASSERT_EQ(fixture.services.interaction->alerts.size(), 1u);
    ASSERT_EQ(projectFile(project), versions[1]);
    auto* done = sheet->findChild<QPushButton*>(QStringLiteral("Done"));
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));

    ASSERT_EQ(model.selectedEntryID(), "A");
    MarkdownTextEditor* body = hands.editorView->textEditor();
    EXPECT_EQ(body->text(), QStringLiteral("Alpha body one"));
    hands.clickAtTheEndOfTheBody();
    hands.undo();
    EXPECT_EQ(body->text().toStdString(), hands.stored("A").markdown.value_or(""));
    // Whatever the keys changed is autosaved.
    fixture.services.scheduler->advance(10);
    ASSERT_TRUE(waitUntil([&] { return !model.isDirty() && !model.isAutosaving(); }));

    const std::string saved = projectFile(project);
    EXPECT_TRUE(std::ranges::find(versions, saved) != versions.end()) << "the project matches none of its versions";
    EXPECT_EQ(saved, versions[1]) << "Ctrl+Z took back the restore";
}

}  // namespace
}  // namespace loomwright
