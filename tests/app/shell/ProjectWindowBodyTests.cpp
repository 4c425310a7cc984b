#include "app/shell/ProjectWindow.h"

#include <QApplication>
#include <QListView>
#include <QPointer>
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

// A save taken in from the outside editor changes its own entry's text alone: the body the
// writer types in stays, with the keyboard, the caret and the undo. When the save is of that
// very entry, its text is one step of the body's undo.
TEST(ProjectWindowBody, aSaveFromTheOutsideEditorLeavesTheKeysAndTheUndoOfTheBodyBeingTyped) {
    const struct {
        const char* name;
        const char* handedOut;
        const char* outside;
        const char* afterTyping;
        std::vector<const char*> undone;
    } rows[] = {
        {"a save of another entry", "A", "Alpha from outside", "Bravo body abc def ghi jkl", {"Bravo body"}},
        {"a save of the entry being typed in", "B", "Bravo from outside", "Bravo from outside def ghi jkl",
         {"Bravo from outside", "Bravo body abc", "Bravo body"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture fixture;
        const fs::path project = alphaAndBravo(fixture);
        ProjectWindow* window = fixture.openActive(project);
        ASSERT_NE(window, nullptr);
        const EntryHands hands{window};
        hands.select(row.handedOut);
        hands.model.openSelectedEntryInExternalEditor(false);
        const fs::path file =
            project / ".External Editing" / AppModel::externalEditingFileName(hands.stored(row.handedOut));
        ASSERT_TRUE(fs::exists(file));

        hands.select("B");
        hands.clickAtTheEndOfTheBody();
        const QPointer<MarkdownTextEditor> body = hands.editorView->textEditor();
        hands.type(" abc");
        // Both sides changed: the writer keeps the outside version when asked.
        const bool sameEntry = std::string(row.handedOut) == "B";
        if (sameEntry) fixture.services.interaction->alertAnswers.push_back({.button = 0});
        testing::writeFile(file, row.outside);
        fixture.services.scheduler->advance(AppModel::externalEditingPollInterval);
        ASSERT_EQ(hands.stored(row.handedOut).markdown, row.outside);
        hands.type(" def ghi jkl");

        ASSERT_EQ(hands.editorView->textEditor(), body.get()) << "the body was made anew";
        EXPECT_EQ(QApplication::focusWidget(), body.get());
        EXPECT_EQ(hands.stored("B").markdown, row.afterTyping);
        EXPECT_EQ(body->text().toStdString(), row.afterTyping);
        for (const char* undone : row.undone) {
            hands.undo();
            EXPECT_EQ(hands.stored("B").markdown, undone);
            EXPECT_EQ(body->text().toStdString(), undone);
        }
        EXPECT_EQ(fixture.services.interaction->alerts.size(), sameEntry ? 1u : 0u);
        EXPECT_EQ(hands.stored("A").markdown, sameEntry ? "Alpha body" : row.outside);
    }
}

}  // namespace
}  // namespace loomwright
