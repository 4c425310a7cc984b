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
#include "app/editor/PlainTextDifferential.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/support/StandInInputMethod.h"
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
        ASSERT_NO_FATAL_FAILURE(openHistory(rows));
        ASSERT_NO_FATAL_FAILURE(pressRestore(row));
        // The version is written on the worker and shown once it is.
        ASSERT_TRUE(waitUntil([&] { return !model.isRestoringProject() && !model.isLoadingHistory(); }));
        ASSERT_EQ(projectFile(project), versions[rows - 1 - std::size_t(row)]);
        ASSERT_NO_FATAL_FAILURE(closeHistory());
    }
    ProjectHistoryView* sheet = nullptr;
    void openHistory(std::size_t rows) {
        press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] {
            sheet = window->findChild<ProjectHistoryView*>();
            return sheet && sheet->isVisible();
        }));
        // The versions are read on the worker and listed as they arrive.
        ASSERT_TRUE(waitUntil([&] { return !model.isLoadingHistory(); }));
        ASSERT_EQ(std::size_t(sheet->list()->model()->rowCount()), rows);
    }
    // Clicks "Restore…" on the row and answers "Restore".
    void pressRestore(int row) {
        QListView* list = sheet->list();
        fixture.services.interaction->alertAnswers.push_back({.button = 0});
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 54, rect.center().y()));
        ASSERT_EQ(fixture.services.interaction->alerts.size(), 1u);
    }
    void closeHistory() {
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

// The body of `id` as the editor holds it and shows it, each what the model stores.
void expectShownAsStored(const EntryHands& hands, const std::string& id, const std::string& step) {
    SCOPED_TRACE(step);
    const std::string stored = hands.stored(id).markdown.value_or("");
    MarkdownTextEditor* body = hands.editorView->textEditor();
    EXPECT_EQ(body->text().toStdString(), stored);
    EXPECT_EQ(differential::documentText(body->document()).toStdString(), stored);
}

// Ctrl+Z through `steps` from the first (the body now) to the last, then Ctrl+Shift+Z back,
// each step shown as stored; one more Ctrl+Z at the last step changes nothing.
void expectUndoAndRedoThrough(const EntryHands& hands, const std::string& id, std::vector<std::string> steps) {
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    for (std::size_t step = 1; step <= steps.size(); ++step) {
        hands.undo();
        const std::string& expected = steps[std::min(step, steps.size() - 1)];
        EXPECT_EQ(hands.stored(id).markdown, expected) << "after Ctrl+Z number " << step;
        expectShownAsStored(hands, id, "Ctrl+Z number " + std::to_string(step));
    }
    for (std::size_t step = steps.size() - 1; step > 0; --step) {
        hands.redo();
        EXPECT_EQ(hands.stored(id).markdown, steps[step - 1]) << "after Ctrl+Shift+Z to step " << step - 1;
        expectShownAsStored(hands, id, "Ctrl+Shift+Z to step " + std::to_string(step - 1));
    }
}

// The autosave of what the window holds; answers the project as saved.
LoomwrightSite autosaved(Fixture& fixture, const EntryHands& hands, const fs::path& project) {
    fixture.services.scheduler->advance(10);
    EXPECT_TRUE(waitUntil([&] { return !hands.model.isDirty() && !hands.model.isAutosaving(); }));
    return ProjectStore::load(project);
}

std::string bodyOf(const LoomwrightSite& site, const std::string& id) {
    const auto entry = std::ranges::find(site.entries, id, &SiteEntry::id);
    return entry == site.entries.end() ? std::string() : entry->markdown.value_or(entry->html);
}

// A word an input method composes while a save of the outside editor comes in lands once, at
// the caret as the outside text moved it, whichever order the input method ends the
// composition in: the save is kept, the body shows what is stored with the caret after the
// word, and Undo and Redo go back over the word and then the save.
TEST(ProjectWindowBody, aSaveFromTheOutsideEditorDuringACompositionKeepsTheWordAtTheCaret) {
    const std::string body = "Alpha line one.\nAlpha line two.";
    const struct {
        const char* name;
        std::string outside;
    } saves[] = {
        {"a longer text, put before the caret", "Outside first.\n" + body},
        {"a text shorter than the caret's offset", "Alpha one."},
        {"an emoji across the caret's offset", "Alpha line one.\nAlpha line two\U0001F600"},
    };
    for (const auto& ending : testing::compositionEnds) {
        for (const auto& save : saves) {
            SCOPED_TRACE(std::string(save.name) + ", the composition " + ending.name);
            Fixture fixture;
            const fs::path project = fixture.folder.path() / "Harbour.loomwright";
            SiteEntry alpha = testing::entryNamed("A");
            alpha.markdown = body;
            SiteEntry bravo = testing::entryNamed("B");
            bravo.markdown = "Bravo body";
            testing::writeProject(project, testing::siteWith("Harbour", {alpha, bravo}));
            ProjectWindow* window = fixture.openActive(project);
            ASSERT_NE(window, nullptr);
            const EntryHands hands{window};
            hands.select("A");
            hands.model.openSelectedEntryInExternalEditor(false);
            const fs::path file = project / ".External Editing" / AppModel::externalEditingFileName(hands.stored("A"));
            ASSERT_TRUE(fs::exists(file));

            hands.clickAtTheEndOfTheBody();
            hands.press(Qt::Key_End, Qt::ControlModifier);
            const testing::StandInInputMethod inputMethod{hands.editorView->textEditor()};
            inputMethod.compose(QStringLiteral("kana"));
            testing::writeFile(file, save.outside);
            fixture.services.scheduler->advance(AppModel::externalEditingPollInterval);
            ASSERT_EQ(hands.stored("A").markdown, save.outside);

            inputMethod.end(ending.end, QStringLiteral("kana"));
            const std::string withWord =
                save.outside + testing::StandInInputMethod::committed(ending.end, QStringLiteral("kana")).toStdString();
            EXPECT_EQ(hands.stored("A").markdown, withWord);
            expectShownAsStored(hands, "A", "composition ended");
            EXPECT_EQ(hands.editorView->textEditor()->selection(),
                      (MarkdownTextEditor::Range{int(QString::fromStdString(withWord).size()), 0}));
            expectUndoAndRedoThrough(hands, "A", {withWord, save.outside, body});

            EXPECT_EQ(bodyOf(autosaved(fixture, hands, project), "A"), withWord);
            EXPECT_EQ(testing::readFile(file), save.outside) << "the outside file was changed";
            EXPECT_TRUE(fixture.services.interaction->alerts.empty());
        }
    }
}

// A word an input method composes while a version restored from History is written lands once
// in that version, at the caret as the version moved it, whichever order the input method ends
// the composition in: the restore is kept, and Undo never leads back across it.
TEST(ProjectWindowBody, aRestoreDuringACompositionKeepsTheVersionRestoredAndTheWord) {
    for (const auto& ending : testing::compositionEnds) {
        SCOPED_TRACE(std::string("the composition ") + ending.name);
        Fixture fixture;
        const fs::path project = alphaAndBravo(fixture);
        ProjectWindow* window = fixture.openActive(project);
        ASSERT_NE(window, nullptr);
        RestoringHands hands{{window}, fixture, project};
        for (const char* typed : {" one", " two"}) {
            hands.select("A");
            hands.clickAtTheEndOfTheBody();
            hands.type(typed);
            ASSERT_NO_FATAL_FAILURE(hands.saveAndBuild());
        }

        // The worker is held, so that the version restored is written, and shown, while the
        // word is composed.
        ASSERT_NO_FATAL_FAILURE(hands.openHistory(2));
        std::promise<void> release;
        hands.model.projectFileWorker().post([held = release.get_future().share()] { held.wait(); });
        ASSERT_NO_FATAL_FAILURE(hands.pressRestore(0));
        ASSERT_NO_FATAL_FAILURE(hands.closeHistory());
        ASSERT_TRUE(hands.model.isRestoringProject());
        hands.clickAtTheEndOfTheBody();
        const testing::StandInInputMethod inputMethod{hands.editorView->textEditor()};
        inputMethod.compose(QStringLiteral("kana"));
        release.set_value();
        ASSERT_TRUE(waitUntil([&] { return !hands.model.isRestoringProject(); }));
        ASSERT_EQ(hands.stored("A").markdown, "Alpha body one");
        ASSERT_EQ(projectFile(project), hands.versions[1]);

        inputMethod.end(ending.end, QStringLiteral("kana"));
        const std::string withWord =
            "Alpha body one" + testing::StandInInputMethod::committed(ending.end, QStringLiteral("kana")).toStdString();
        EXPECT_EQ(hands.stored("A").markdown, withWord);
        expectShownAsStored(hands, "A", "composition ended");
        expectUndoAndRedoThrough(hands, "A", {withWord, "Alpha body one"});
        const LoomwrightSite saved = autosaved(fixture, hands, project);
        EXPECT_EQ(bodyOf(saved, "A"), withWord);
        EXPECT_EQ(bodyOf(saved, "B"), "Bravo body");
    }
}

}  // namespace
}  // namespace loomwright
