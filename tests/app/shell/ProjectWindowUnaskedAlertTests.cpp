#include "app/shell/ProjectWindow.h"

#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/platform/UnaskedAlertKeys.h"
#include "app/support/PacedPerson.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/window/ContentView.h"
#include "app/window/TopBar.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::EntryHands;
using testing::PacedPerson;
using testing::waitUntil;

// Long enough for the person to have stopped typing, as the alerts count it.
constexpr milliseconds stopped = UnaskedAlertKeys::typingPause + milliseconds(200);

// A project of one entry, "A", whose body is "Alpha body".
fs::path alphaProject(const fs::path& folder) {
    const fs::path project = folder / "Harbour.loomwright";
    SiteEntry alpha = testing::entryNamed("A");
    alpha.markdown = "Alpha body";
    testing::writeProject(project, testing::siteWith("Harbour", {alpha}));
    return project;
}

// Opens the project in a window of its own, made the active one; null when it failed.
ProjectWindow* openActive(AppController& controller, const fs::path& project) {
    ProjectWindow* window = controller.openWindow(ProjectWindowRequest::openingProject(project));
    if (!waitUntil([&] { return !window->model().isLoadingProject() && window->model().site(); })) return nullptr;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

// Entry "A" of the project, handed to the outside editor, with the caret at the end of its body.
struct HandedOut {
    EntryHands hands;
    fs::path file;
    QPointer<MarkdownTextEditor> body;
};

std::optional<HandedOut> handOutAlpha(testing::WindowsWithOwnAlerts& fixture) {
    const fs::path project = alphaProject(fixture.folder.path());
    ProjectWindow* window = openActive(fixture.controller, project);
    if (!window) return std::nullopt;
    const EntryHands hands{window};
    hands.select("A");
    hands.model.openSelectedEntryInExternalEditor(false);
    const fs::path file = project / ".External Editing" / AppModel::externalEditingFileName(hands.stored("A"));
    hands.clickAtTheEndOfTheBody();
    return HandedOut{hands, file, hands.editorView->textEditor()};
}

// Typed with pauses into a project whose file is read-only (the steps, with Space and
// Return in the stream and at a pause's end): every word lands in the body, the autosave's
// failure is told once, by an alert that takes none of the keys, Return once the typing has
// stopped closes it, and the explicit save says it again.
TEST(ProjectWindowUnaskedAlerts, aFailingAutosaveIsToldOnceAndTakesNoKeyTypedWithPauses) {
    testing::WindowFixture fixture;
    const fs::path project = alphaProject(fixture.folder.path());
    ProjectWindow* window = openActive(fixture.controller, project);
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    AppModel& model = hands.model;
    auto* view = window->findChild<ContentView*>();
    hands.select("A");
    hands.clickAtTheEndOfTheBody();
    const QPointer<MarkdownTextEditor> body = hands.editorView->textEditor();
    const fs::path projectFile = project / ProjectStore::projectFilename;
    const std::string saved = testing::readFile(projectFile);
    ASSERT_EQ(::chmod(projectFile.c_str(), 0444), 0);

    std::vector<std::string> shown;
    QObject::connect(&model, &AppModel::showingAlertChanged, window, [&] {
        if (model.showingAlert()) shown.push_back(model.alertTitle());
    });
    // Three seconds after the last key, as the person pauses.
    const auto autosave = [&] {
        fixture.services.scheduler->advance(3);
        ASSERT_TRUE(waitUntil([&] { return !model.isAutosaving(); }));
    };
    const auto alertInFront = [&] {
        ASSERT_TRUE(waitUntil([&] { return view->alert() && QApplication::activeModalWidget() == view->alert(); }));
    };

    PacedPerson person;
    person.type("one")
        .then(autosave)
        .then(alertInFront)
        .pause(stopped)
        .type(" two three")
        .then(autosave)
        .pause(stopped)
        .type("five\nsix")
        .pause(stopped)
        .press(Qt::Key_Return)  // turned to: the alert goes
        .type(" seven eight")
        .then(autosave)
        .press(Qt::Key_S, Qt::ControlModifier)
        .then(alertInFront)
        .press(Qt::Key_Return)  // asked for: it answers at once
        .type(" nine");
    person.start();
    ASSERT_TRUE(waitUntil([&] { return person.done(); }));
    ASSERT_TRUE(waitUntil([&] { return !model.showingAlert() && !model.isWorking(); }));

    const std::string typed = "Alpha bodyone two threefive\nsix seven eight nine";
    EXPECT_EQ(body->text().toStdString(), typed);
    EXPECT_EQ(hands.stored("A").markdown, typed);
    EXPECT_EQ(shown, (std::vector<std::string>{"Could not autosave site", "Could not save site"}));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == body.get(); }));
    EXPECT_TRUE(model.isDirty());
    EXPECT_EQ(view->topBar()->workspaceStatus(), QStringLiteral("Edited"));
    EXPECT_EQ(testing::readFile(projectFile), saved);
}

// A sentence typed while the outside editor's save comes in: the question comes up mid-word
// and takes none of the keys (Space and Return among them), however long the typing goes on
// after it. Then it is answered on purpose, and the answer given, and only that, is applied.
TEST(ProjectWindowUnaskedAlerts, aSentenceTypedAsAnOutsideSaveArrivesIsKeptAndTheAnswerGivenApplied) {
    const char* sentence = " Heute haben\nwir den Standplatzbau.";
    const std::string typed = std::string("Alpha body") + sentence;
    const std::string outside = "Alpha body, as saved outside.";
    const struct {
        const char* name;
        std::function<void(PacedPerson&)> answer;
        std::string body;
        std::string file;
    } rows[] = {
        {"a click on Keep Loomwright Version",
         [](PacedPerson& person) { person.click(QStringLiteral("Keep Loomwright Version")); }, typed, typed},
        {"Return once stopped: Use External Version",
         [](PacedPerson& person) { person.pause(stopped).press(Qt::Key_Return); }, outside, outside},
        {"Tab once stopped, then Space on Keep Loomwright Version",
         [](PacedPerson& person) { person.pause(stopped).press(Qt::Key_Tab).press(Qt::Key_Space); }, typed, typed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::WindowsWithOwnAlerts fixture;
        const auto handedOut = handOutAlpha(fixture);
        ASSERT_TRUE(handedOut);
        const auto& [hands, file, body] = *handedOut;

        PacedPerson person;
        person.type(" Heute h")
            .meanwhile([&] {
                // Saved outside mid-word; the next poll finds it and asks.
                testing::writeFile(file, outside);
                fixture.services.scheduler->advance(AppModel::externalEditingPollInterval);
            })
            .type("aben\nwir den Standplatzbau.", milliseconds(90));
        row.answer(person);
        person.start();
        ASSERT_TRUE(waitUntil([&] { return person.done() && !QApplication::activeModalWidget(); }));

        EXPECT_EQ(body->text().toStdString(), row.body);
        EXPECT_EQ(hands.stored("A").markdown, row.body);
        EXPECT_EQ(testing::readFile(file), row.file);
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == body.get(); }));
    }
}

// Closed by Escape, unanswered, the question applies nothing and does not come back at the
// next polls under the words typed after it; the outside editor's next save asks again.
TEST(ProjectWindowUnaskedAlerts, aConflictClosedUnansweredWaitsForTheNextOutsideSave) {
    testing::WindowsWithOwnAlerts fixture;
    const auto handedOut = handOutAlpha(fixture);
    ASSERT_TRUE(handedOut);
    const auto& [hands, file, body] = *handedOut;
    int asked = 0;
    const auto saveOutside = [&](const char* text) {
        return [&, text] {
            testing::writeFile(file, text);
            fixture.services.scheduler->advance(AppModel::externalEditingPollInterval);
        };
    };
    const auto poll = [&] {
        fixture.services.scheduler->advance(AppModel::externalEditingPollInterval);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "asked again at a poll";
    };
    const auto count = [&] {
        ASSERT_NE(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), nullptr);
        ++asked;
    };

    PacedPerson person;
    person.type(" one")
        .meanwhile(saveOutside("Outside first."))
        .then(count)
        .type(" two")
        .pause(stopped)
        .press(Qt::Key_Escape)
        .type(" three")
        .then(poll)
        .type(" four")
        .then(poll)
        .then(poll)
        .meanwhile(saveOutside("Outside second."))
        .then(count)
        .type(" five")
        .click(QStringLiteral("Keep Loomwright Version"));
    person.start();
    ASSERT_TRUE(waitUntil([&] { return person.done() && !QApplication::activeModalWidget(); }));

    const std::string typed = "Alpha body one two three four five";
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(body->text().toStdString(), typed);
    EXPECT_EQ(hands.stored("A").markdown, typed);
    EXPECT_EQ(testing::readFile(file), typed);
}

}  // namespace
}  // namespace loomwright
