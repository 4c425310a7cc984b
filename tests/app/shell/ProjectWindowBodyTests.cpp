#include "app/shell/ProjectWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/views/ProjectHistoryView.h"
#include "core/project/ProjectStore.h"
#include "support/FileSizeLimit.h"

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

// Save and Build, History, Restore and Undo as a person gives them, noting each version the
// project file is saved as.
struct RestoringHands : EntryHands {
    Fixture& fixture;
    fs::path project;
    std::vector<std::string> versions{projectFile(project)};

    void saveAndBuild() {
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return !model.isWorking(); }));
        ASSERT_FALSE(model.showingAlert()) << model.alertMessage();
        versions.push_back(projectFile(project));
    }
    // Opens the History sheet, restores the version of `row` (newest first) with its
    // "Restore…" button and closes the sheet with "Done".
    void restore(int row, std::size_t rows) {
        press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        ProjectHistoryView* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = window->findChild<ProjectHistoryView*>();
            return sheet && sheet->isVisible();
        }));
        QListView* list = sheet->list();
        // The versions are read on the worker and listed as they arrive.
        ASSERT_TRUE(waitUntil([&] { return !model.isLoadingHistory(); }));
        ASSERT_EQ(std::size_t(list->model()->rowCount()), rows);
        fixture.services.interaction->alertAnswers.push_back({.button = 0});
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 54, rect.center().y()));
        ASSERT_EQ(fixture.services.interaction->alerts.size(), 1u);
        // The version is written on the worker and shown once it is.
        ASSERT_TRUE(waitUntil([&] { return !model.isRestoringProject() && !model.isLoadingHistory(); }));
        ASSERT_EQ(projectFile(project), versions[rows - 1 - std::size_t(row)]);
        auto* done = sheet->findChild<QPushButton*>(QStringLiteral("Done"));
        ASSERT_NE(done, nullptr);
        QTest::mouseClick(done, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    }
    // Ctrl+Z in the body of `id`, then the autosave of whatever it changed; answers the
    // project file as saved then.
    std::string undoInTheBodyOf(const std::string& id) {
        select(id);
        clickAtTheEndOfTheBody();
        undo();
        const SiteEntry& entry = stored(id);
        EXPECT_EQ(editorView->textEditor()->text().toStdString(), entry.markdown.value_or(entry.html));
        fixture.services.scheduler->advance(10);
        EXPECT_TRUE(waitUntil([&] { return !model.isDirty() && !model.isAutosaving(); }));
        return projectFile(project);
    }
    bool isAVersion(const std::string& file) const { return std::ranges::find(versions, file) != versions.end(); }
};

// After an earlier version is restored, Ctrl+Z in the body never brings back part of the
// version it replaced: the project saved next is the version restored.
TEST(ProjectWindowBody, undoAfterARestoreLeavesTheProjectAsTheVersionRestored) {
    Fixture fixture;
    const fs::path project = alphaAndBravo(fixture);
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    RestoringHands hands{{window}, fixture, project};
    for (const auto& [id, typed] : {std::pair{"A", " one"}, {"B", " two"}, {"A", " three"}}) {
        hands.select(id);
        hands.clickAtTheEndOfTheBody();
        hands.type(typed);
        hands.saveAndBuild();
    }

    // The three earlier versions are listed newest first: the middle one is restored.
    hands.restore(1, 3);
    ASSERT_EQ(hands.model.selectedEntryID(), "A");
    EXPECT_EQ(hands.editorView->textEditor()->text(), QStringLiteral("Alpha body one"));
    const std::string saved = hands.undoInTheBodyOf("A");
    EXPECT_TRUE(hands.isAVersion(saved)) << "the project matches none of its versions";
    EXPECT_EQ(saved, hands.versions[1]) << "Ctrl+Z took back the restore";
}

// Nor does it take back a step of the window's history made before the restore: with
// nothing left to undo in the body, Ctrl+Z there would otherwise undo a conversion to
// Markdown that the version restored holds.
TEST(ProjectWindowBody, undoAfterARestoreTakesBackNoConversionOfTheVersionRestored) {
    Fixture fixture;
    const fs::path project = fixture.folder.path() / "Imported.loomwright";
    SiteEntry alpha = testing::entryNamed("A");
    alpha.markdown = "Alpha body";
    testing::writeProject(project, testing::siteWith("Imported", {alpha, testing::htmlOnlyEntry("H", "<p>An <b>old</b> post</p>")}));
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    RestoringHands hands{{window}, fixture, project};
    hands.select("A");
    hands.clickAtTheEndOfTheBody();
    hands.type(" one");
    hands.convertToMarkdown("H");
    hands.saveAndBuild();
    hands.select("A");
    hands.clickAtTheEndOfTheBody();
    hands.type(" two");
    hands.saveAndBuild();

    // The newest earlier version holds the conversion and " one".
    hands.restore(0, 2);
    ASSERT_TRUE(hands.stored("H").markdown.has_value());
    const std::string saved = hands.undoInTheBodyOf("A");
    EXPECT_TRUE(hands.stored("H").markdown.has_value()) << "Ctrl+Z undid the conversion";
    EXPECT_TRUE(hands.isAVersion(saved)) << "the project matches none of its versions";
    EXPECT_EQ(saved, hands.versions[1]);
}

// A restore the disk cannot complete restores nothing: what was typed in the body while its
// files were written stays there, after what was typed before, and the project file holds no
// version the writer did not write.
TEST(ProjectWindowBody, whatIsTypedWhileARestoreIsWrittenStaysWhenTheDiskCannotKeepIt) {
    Fixture fixture;
    const fs::path project = alphaAndBravo(fixture);
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    RestoringHands hands{{window}, fixture, project};
    hands.select("A");
    hands.clickAtTheEndOfTheBody();
    hands.type(" one");
    hands.saveAndBuild();
    hands.type(" two");

    hands.press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ProjectHistoryView* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = window->findChild<ProjectHistoryView*>();
        return sheet && sheet->isVisible();
    }));
    ASSERT_TRUE(waitUntil([&] { return !hands.model.isLoadingHistory(); }));
    QListView* list = sheet->list();
    ASSERT_EQ(list->model()->rowCount(), 1);
    // The worker is busy when the restore is confirmed.
    std::promise<void> release;
    hands.model.projectFileWorker().post([held = release.get_future().share()] { held.wait(); });
    fixture.services.interaction->alertAnswers.push_back({.button = 0});
    const QRect rect = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 54, rect.center().y()));
    ASSERT_TRUE(hands.model.isRestoringProject());
    auto* done = sheet->findChild<QPushButton*>(QStringLiteral("Done"));
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));

    // Typed meanwhile, and a long passage pasted: more than the disk has room for.
    hands.clickAtTheEndOfTheBody();
    hands.type(" three");
    std::string passage;
    while (passage.size() < 256 * 1024) passage += " Pasted at length.";
    QGuiApplication::clipboard()->setText(QString::fromStdString(passage));
    hands.press(Qt::Key_V, Qt::ControlModifier);
    const QString typed = QStringLiteral("Alpha body one two three") + QString::fromStdString(passage);
    ASSERT_EQ(hands.editorView->textEditor()->text(), typed);
    bool ended = false;
    {
        const testing::FileSizeLimit fullDisk(128 * 1024);
        release.set_value();
        ended = waitUntil([&] { return !hands.model.isRestoringProject(); });
    }
    ASSERT_TRUE(ended);

    EXPECT_EQ(hands.editorView->textEditor()->text(), typed);
    EXPECT_EQ(hands.stored("A").markdown, typed.toStdString());
    EXPECT_EQ(hands.model.alertTitle(), "Could not restore project");
    EXPECT_EQ(ProjectStore::load(project).entries.at(0).markdown, "Alpha body one two");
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
