#include "app/shell/ProjectWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <utility>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/editor/SearchAndSharingSection.h"
#include "app/model/AppModel.h"
#include "app/model/FreedMemory.h"
#include "app/model/ProjectFileWorker.h"
#include "app/platform/QtUserInteraction.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightApp.h"
#include "app/shell/LoomwrightCommands.h"
#include "app/shell/PaneWidthRecorder.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/shell/RunningProgram.h"
#include "app/shell/WindowFocusObserver.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

using testing::ScriptedServices;
using testing::waitUntil;
using namespace std::chrono_literals;

using testing::EntryHands;
using testing::htmlOnlyEntry;
using Fixture = testing::WindowFixture;

TEST(ProjectWindow, aPlainWindowReopensTheRecentProjectOrWelcomes) {
    Fixture fixture;
    ProjectWindow* welcome = fixture.controller.openWindow(std::nullopt);
    EXPECT_EQ(welcome->windowTitle(), QStringLiteral("Brae Loomwright CMS"));
    EXPECT_EQ(welcome->contentView()->screen(), ContentView::Screen::welcome);
    EXPECT_EQ(welcome->size(), QSize(1440, 900));
    EXPECT_EQ(welcome->minimumSize(), QSize(1180, 760));
    // At the minimum size the root view fills the window below the menu bar, not beyond it.
    welcome->resize(welcome->minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(welcome->contentView()->geometry().bottom(), welcome->height() - 1);
    EXPECT_EQ(welcome->contentView()->y(), welcome->menuBar()->height());
    welcome->close();

    // A remembered project that has gone: the welcome screen, and no alert.
    fixture.services.settings->setValue(QStringLiteral("RecentProjectPath"),
                                        QString::fromStdString((fixture.folder.path() / "Gone.loomwright").string()));
    ProjectWindow* missing = fixture.controller.openWindow(std::nullopt);
    EXPECT_EQ(missing->contentView()->screen(), ContentView::Screen::welcome);
    EXPECT_FALSE(missing->model().showingAlert());
    missing->close();

    const auto project = fixture.project("Field Notes");
    fixture.services.settings->setValue(QStringLiteral("RecentProjectPath"), QString::fromStdString(project.string()));
    ProjectWindow* recent = fixture.controller.openWindow(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(recent); }));
    EXPECT_EQ(recent->windowTitle(), QStringLiteral("Field Notes"));
    EXPECT_EQ(recent->contentView()->screen(), ContentView::Screen::workspace);
}

TEST(ProjectWindow, doesTheFirstActionOfItsRequestOnce) {
    Fixture fixture;
    const auto project = fixture.project("Field Notes");
    ProjectWindowRequest both = ProjectWindowRequest::openingProject(project);
    both.createsSite = true;
    ProjectWindow* opening = fixture.controller.openWindow(both);
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(opening); }));
    EXPECT_FALSE(opening->model().showingNewSite());
    EXPECT_EQ(fixture.controller.activeModel(), &opening->model());

    ProjectWindow* creating = fixture.controller.openWindow(ProjectWindowRequest::creatingSite());
    EXPECT_TRUE(creating->model().showingNewSite());
    EXPECT_NE(creating->contentView()->newSiteSheet(), nullptr);

    // A request with no action stays on the welcome screen, recent project or not.
    fixture.services.settings->setValue(QStringLiteral("RecentProjectPath"), QString::fromStdString(project.string()));
    ProjectWindow* plain = fixture.controller.openWindow(ProjectWindowRequest::none());
    EXPECT_FALSE(plain->model().isLoadingProject());
    EXPECT_EQ(plain->contentView()->screen(), ContentView::Screen::welcome);
    plain->hide();
    plain->show();
    EXPECT_FALSE(plain->model().isLoadingProject());
}

TEST(ProjectWindow, routesAnOpenedFileToItselfOrANewWindow) {
    Fixture fixture;
    const auto project = fixture.project("Field Notes");
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::none());
    window->openFile(project);
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(window); }));
    EXPECT_EQ(fixture.controller.windows().size(), 1u);

    // A project's own file opens that project in a window of its own.
    const auto other = fixture.project("Other Notes");
    window->openFile(other / "site.loomwright.json");
    ASSERT_EQ(fixture.controller.windows().size(), 2u);
    ProjectWindow* second = fixture.controller.windows().back();
    EXPECT_EQ(second->request()->projectPath, other.string());
    EXPECT_FALSE(second->request()->ghostExportPath);
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(second); }));

    // A project open already is not opened twice: its window comes forward.
    second->openFile(project / "site.loomwright.json");
    EXPECT_EQ(fixture.controller.windows(), (std::vector<ProjectWindow*>{window, second}));
    EXPECT_EQ(fixture.controller.openWindow(ProjectWindowRequest::openingProject(project / "")), window);
    EXPECT_EQ(fixture.controller.windows().size(), 2u);
}

// `loomwright …/site.loomwright.json`, as the desktop hands the file over, or the folder:
// the project opens by the bytes of its name, never one whose name only reads the same.
TEST(ProjectWindow, theProjectGivenAtStartOpens) {
    Fixture fixture;
    const auto project = fixture.project("Field Notes");
    const auto latin1 = fixture.folder / "caf\xE9.loomwright";
    testing::writeProject(latin1, testing::siteWith("Latin-1", {testing::entryNamed("A")}));
    // What the name above reads as, with U+FFFD for the byte that is not UTF-8.
    testing::writeProject(fixture.folder / "caf\xEF\xBF\xBD.loomwright",
                          testing::siteWith("Lookalike", {testing::entryNamed("A")}));
    std::optional<LoomwrightApp> program(std::in_place, [&](QWidget*) { return fixture.services.services(); });
    LoomwrightApp& app = *program;
    // The timers that give freed heap back are the program's, and go with it.
    ASSERT_NE(freedMemoryScheduler(), nullptr);
    const auto releasedWithTheProgram = qScopeGuard([&] {
        program.reset();
        EXPECT_EQ(freedMemoryScheduler(), nullptr);
    });
    app.openFirstWindows(LoomwrightApp::parseArguments({"loomwright", (project / "site.loomwright.json").string(),
                                                        (latin1 / "site.loomwright.json").string(), latin1.string()}));
    const std::vector<ProjectWindow*> windows = app.controller().windows();
    // The project's file and its folder name one project: one window shows it.
    ASSERT_EQ(windows.size(), 2u);
    const struct { std::filesystem::path folder; const char* title; } expected[] = {
        {project, "Field Notes"}, {latin1, "Latin-1"}};
    for (std::size_t index = 0; index < windows.size(); ++index) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(windows[index]); }));
        EXPECT_EQ(windows[index]->model().projectURL(), expected[index].folder);
        EXPECT_EQ(windows[index]->model().site()->title, expected[index].title);
    }
}

// The window's alert (a failed update check, asked for in the About tab) shows over the
// settings window while the person works there, and over the project window otherwise.
TEST(ProjectWindow, itsAlertShowsOverTheSettingsWindowWhileThatIsActive) {
    Fixture fixture;
    const auto project = fixture.project("Field Notes");
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::openingProject(project));
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(window); }));
    fixture.controller.openSettings();
    ProjectSettingsHost* host = fixture.controller.settingsHost();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));

    AppModel& model = window->model();
    model.setAlertTitle("Couldn’t check for updates");
    model.setAlertMessage("The update server could not be reached.");
    model.setShowingAlert(true);
    QPointer<QMessageBox> alert = window->contentView()->alert();
    ASSERT_FALSE(alert.isNull());
    EXPECT_EQ(alert->parentWidget(), host);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    alert->done(0);
    EXPECT_FALSE(model.showingAlert());

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    model.setShowingAlert(true);
    ASSERT_NE(window->contentView()->alert(), nullptr);
    EXPECT_EQ(window->contentView()->alert()->parentWidget(), window->contentView());
    window->contentView()->alert()->done(0);
}

TEST(ProjectWindow, closingSavesReleasesTheActiveModelAndKeepsTheFrame) {
    Fixture fixture;
    ProjectWindow* first = fixture.controller.openWindow(ProjectWindowRequest::none());
    ProjectWindow* second = fixture.controller.openWindow(ProjectWindowRequest::none());
    EXPECT_EQ(fixture.controller.activeModel(), &second->model());

    first->close();  // not the active one
    EXPECT_EQ(fixture.controller.activeModel(), &second->model());
    ASSERT_TRUE(waitUntil([&] { return second->focusObserver() != nullptr; }));
    QApplication::processEvents();
    second->setGeometry(40, 30, 1200, 780);
    second->close();
    EXPECT_EQ(fixture.controller.activeModel(), nullptr);
    EXPECT_EQ(fixture.services.settings->value(QString::fromLatin1(WindowFocusObserver::frameKey)).toString(),
              QStringLiteral("{{40, 30}, {1200, 780}}"));
    EXPECT_TRUE(fixture.controller.windows().empty());
}

// Quitting for an update closes every window through its close path, saving unsaved
// projects; a project that cannot be saved keeps its window open with its alert.
TEST(ProjectWindow, closingForAnUpdateSavesEveryProjectOrStaysOpen) {
    Fixture fixture;
    const auto kept = fixture.project("Kept");
    const auto lost = fixture.project("Lost");
    ProjectWindow* first = fixture.controller.openWindow(ProjectWindowRequest::openingProject(kept));
    ProjectWindow* second = fixture.controller.openWindow(ProjectWindowRequest::openingProject(lost));
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(first) && Fixture::loaded(second); }));
    for (ProjectWindow* window : {first, second}) {
        window->model().updateSite([](LoomwrightSite& site) { site.description = "Changed before the update"; });
    }
    // A file where the project folder was: nothing can be saved there.
    std::filesystem::remove_all(lost);
    std::ofstream(lost) << "not a folder";

    EXPECT_FALSE(fixture.controller.closeWindowsForUpdate());
    EXPECT_EQ(fixture.controller.windows(), std::vector<ProjectWindow*>{second});
    EXPECT_EQ(ProjectStore::load(kept).description, "Changed before the update");
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->model().showingAlert());
    EXPECT_EQ(second->model().alertTitle(), "Could not save site");

    std::filesystem::remove(lost);
    EXPECT_TRUE(fixture.controller.closeWindowsForUpdate());
    EXPECT_TRUE(fixture.controller.windows().empty());
    EXPECT_EQ(ProjectStore::load(lost).description, "Changed before the update");
}

// "Convert to Markdown" is one step of the window's history: Undo brings back the HTML body
// without Markdown and the notice with it, Redo converts again. The keys do the same while
// the focus is in the text editor, which has nothing of its own to undo.
TEST(ProjectWindow, undoesAndRedoesTheConversionToMarkdown) {
    Fixture fixture;
    const auto project = fixture.folder.path() / "Imported.loomwright";
    const SiteEntry imported = htmlOnlyEntry("A", "<p>An <strong>imported</strong> post</p>");
    testing::writeProject(project, testing::siteWith("Imported", {imported}));
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::openingProject(project));
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(window); }));
    AppModel& model = window->model();
    ASSERT_NE(model.selectedEntry(), nullptr);
    QAction* undo = window->commands()->action(QStringLiteral("Undo"));
    QAction* redo = window->commands()->action(QStringLiteral("Redo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    auto* convert = window->findChild<QPushButton*>(QStringLiteral("convert-to-markdown"));
    ASSERT_NE(convert, nullptr);
    const auto converted = [&] { return model.selectedEntry()->markdown.has_value(); };
    const auto noticeShown = [&] { return convert->isVisibleTo(window); };
    convert->click();
    ASSERT_TRUE(converted());
    EXPECT_NE(model.selectedEntry()->markdown->find("**imported**"), std::string::npos);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Convert to Markdown"));

    undo->trigger();
    EXPECT_FALSE(converted());
    EXPECT_EQ(model.selectedEntry()->html, imported.html);
    EXPECT_TRUE(waitUntil(noticeShown));
    EXPECT_EQ(redo->text(), QStringLiteral("Redo Convert to Markdown"));
    redo->trigger();
    EXPECT_TRUE(converted());
    EXPECT_TRUE(waitUntil([&] { return !noticeShown(); }));

    // Ctrl+Z and Ctrl+Shift+Z in the text editor, whose own history is empty.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* editor = window->findChild<EntryEditorView*>()->textEditor();
    editor->setFocus();
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(converted());
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(converted());
}

// Text typed into a converted body ends the conversion's step: when another entry's field
// has nothing of its own left to undo, Ctrl+Z takes nothing from the converted entry, and
// what was typed reaches the project file. The same holds for the way forward: a body typed
// in while HTML again is not converted over by Ctrl+Shift+Z.
TEST(ProjectWindow, undoAndRedoNeverTakeTextTypedAfterTheConversion) {
    Fixture fixture;
    const auto project = fixture.folder.path() / "Imported.loomwright";
    const SiteEntry hello = htmlOnlyEntry("A", "<p>Hello <strong>world</strong></p>");
    SiteEntry notes = testing::entryNamed("B");
    notes.markdown = "Notes";
    const SiteEntry imported = htmlOnlyEntry("C", "<p>Imported</p>");
    testing::writeProject(project, testing::siteWith("Imported", {hello, notes, imported}));
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    QAction* undo = window->commands()->action(QStringLiteral("Undo"));
    auto* convert = window->findChild<QPushButton*>(QStringLiteral("convert-to-markdown"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(hands.sidebar, nullptr);
    ASSERT_NE(hands.editorView, nullptr);
    const auto stored = [&](const std::string& id) -> const SiteEntry& { return hands.stored(id); };

    hands.select("A");
    convert->click();
    ASSERT_TRUE(stored("A").markdown.has_value());
    const std::string converted = *stored("A").markdown;
    hands.typeAtTheEndOfTheBody("!!");
    ASSERT_EQ(stored("A").markdown, converted + "!!");

    hands.select("B");
    hands.typeAtTheEndOfTheBody("x");
    ASSERT_EQ(stored("B").markdown, "Notesx");
    hands.undo();
    EXPECT_EQ(stored("B").markdown, "Notes");
    // The field has nothing of its own left: the key reaches the window's history.
    hands.undo();
    EXPECT_EQ(stored("B").markdown, "Notes");
    EXPECT_EQ(stored("A").markdown, converted + "!!");
    EXPECT_FALSE(undo->isEnabled());
    hands.model.saveProject();
    const LoomwrightSite saved = ProjectStore::load(project);
    EXPECT_EQ(std::ranges::find(saved.entries, "A", &SiteEntry::id)->markdown, converted + "!!");
    // Redo is the field's own again.
    hands.redo();
    EXPECT_EQ(stored("B").markdown, "Notesx");
    EXPECT_EQ(stored("A").markdown, converted + "!!");

    // Undone with nothing typed after it, the conversion comes back by Redo only while the
    // HTML body is as the undo left it.
    hands.select("C");
    convert->click();
    ASSERT_TRUE(stored("C").markdown.has_value());
    hands.focus(hands.editorView->textEditor());
    hands.undo();
    ASSERT_EQ(stored("C").markdown, std::nullopt);
    hands.typeAtTheEndOfTheBody("?");
    ASSERT_EQ(stored("C").html, "<p>Imported</p>?");
    hands.redo();
    EXPECT_EQ(stored("C").markdown, std::nullopt);
    EXPECT_EQ(stored("C").html, "<p>Imported</p>?");
    EXPECT_EQ(hands.editorView->textEditor()->text(), QStringLiteral("<p>Imported</p>?"));
}

// Each entry shown starts its body and its search and sharing fields with a history of its
// own: Ctrl+Z and Ctrl+Shift+Z there never write what was typed in the last entry's field,
// even where both entries' texts are equal, as they are in every new, empty entry.
TEST(ProjectWindow, undoAndRedoInAnEntryNeverWriteTheLastEntrysTyping) {
    Fixture fixture;
    const auto project = fixture.folder.path() / "Drafts.loomwright";
    std::vector<SiteEntry> entries;
    for (const auto& [id, body] : {std::pair{"A", "same body"}, {"B", "same body"}, {"C", ""}, {"D", ""}}) {
        entries.push_back(testing::entryNamed(id));
        entries.back().markdown = body;
    }
    testing::writeProject(project, testing::siteWith("Drafts", entries));
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    const auto body = [&](const char* id) { return hands.stored(id).markdown.value_or(""); };

    // Each row types in one entry's body and takes it back there, then presses the key in the
    // next entry's body, whose text equals the first one's.
    const struct {
        const char* name;
        const char* typedIn;
        const char* next;
        std::function<void()> typeAndTakeBack;
        void (EntryHands::*key)() const;
    } bodies[] = {
        {"an equal body, typed on and taken back by Backspace", "A", "B",
         [&] {
             hands.typeAtTheEndOfTheBody("XYZ");
             hands.press(Qt::Key_Backspace, {}, 3);
         },
         &EntryHands::undo},
        {"two empty bodies, typed in and cut", "C", "D",
         [&] {
             hands.typeAtTheEndOfTheBody("draft line");
             hands.press(Qt::Key_A, Qt::ControlModifier);
             hands.press(Qt::Key_X, Qt::ControlModifier);
         },
         &EntryHands::undo},
        {"two empty bodies, typed in and undone", "C", "D",
         [&] {
             hands.typeAtTheEndOfTheBody("x");
             hands.undo();
         },
         &EntryHands::redo},
    };
    for (const auto& row : bodies) {
        SCOPED_TRACE(row.name);
        const std::string text = body(row.typedIn);
        hands.select(row.typedIn);
        row.typeAndTakeBack();
        ASSERT_EQ(body(row.typedIn), text);
        hands.select(row.next);
        hands.focus(hands.editorView->textEditor());
        (hands.*row.key)();
        EXPECT_EQ(body(row.next), text);
    }

    // The search and sharing fields, all empty in C and D. Their section closes as another
    // entry is picked, and is opened again to reach them.
    BraeDisclosureGroup* section = hands.editorView->searchAndSharingSection();
    SearchAndSharingSection* sharing = hands.editorView->searchAndSharing();
    const auto pick = [&](const char* id, QWidget* field) {
        hands.select(id);
        if (!section->isExpanded()) section->header()->click();
        hands.focus(field);
    };
    const struct {
        const char* name;
        QWidget* field;
        std::optional<std::string> SiteEntry::*value;
        const char* typed;
    } fields[] = {
        {"SEO title", sharing->seoTitle(), &SiteEntry::metaTitle, "Great"},
        {"description", sharing->description(), &SiteEntry::metaDescription, "Desc"},
        {"share image address", sharing->imageURL(), &SiteEntry::featureImage, "cover.png"},
        {"alt text", sharing->altText(), &SiteEntry::featureImageAlt, "Gulls"},
    };
    for (const auto& row : fields) {
        SCOPED_TRACE(row.name);
        const auto value = [&](const char* id) { return (hands.stored(id).*row.value).value_or(""); };
        pick("C", row.field);
        hands.type(row.typed);
        hands.press(Qt::Key_Backspace, {}, int(std::strlen(row.typed)));
        ASSERT_EQ(value("C"), "");
        pick("D", row.field);
        hands.undo();
        EXPECT_EQ(value("D"), "");
        pick("C", row.field);
        hands.type("G");
        hands.undo();
        ASSERT_EQ(value("C"), "");
        pick("D", row.field);
        hands.redo();
        EXPECT_EQ(value("D"), "");
    }

    hands.model.saveProject();
    const LoomwrightSite saved = ProjectStore::load(project);
    for (const SiteEntry& entry : saved.entries) {
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(entry.markdown, entry.id == "A" || entry.id == "B" ? "same body" : "");
        for (const auto& row : fields) EXPECT_EQ((entry.*row.value).value_or(""), "") << row.name;
    }
}

// A menu opened with the mouse and closed by Escape leaves the keyboard with the menu bar:
// Ctrl+Z and Ctrl+Shift+Z still act on the body the menu named, never on the window's
// history, where another entry's conversion waits, and what is typed next reaches the body.
TEST(ProjectWindow, undoAndRedoAfterAMenuClosedByEscapeActOnTheFieldTheMenuNamed) {
    Fixture fixture;
    const auto project = fixture.folder.path() / "Imported.loomwright";
    const SiteEntry imported = htmlOnlyEntry("A", "<p>Imported</p>");
    SiteEntry notes = testing::entryNamed("B");
    notes.markdown = "Notes";
    testing::writeProject(project, testing::siteWith("Imported", {imported, notes}));
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    QMenuBar* bar = window->menuBar();
    QMenu* edit = nullptr;
    for (QMenu* menu : window->commands()->menus())
        if (menu->title() == QStringLiteral("Edit")) edit = menu;
    ASSERT_NE(edit, nullptr);

    const std::string converted = hands.convertToMarkdown("A");
    hands.select("B");
    hands.typeAtTheEndOfTheBody("x");
    ASSERT_EQ(hands.stored("B").markdown, "Notesx");

    // Opens "Edit" with a click, reads the item, and closes the menu with Escape.
    const auto itemReadOnEscape = [&](const char* name) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
        EXPECT_TRUE(waitUntil([&] { return edit->isVisible(); }));
        const QString label = window->commands()->action(QString::fromLatin1(name))->text();
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !edit->isVisible(); }));
        // A desktop gives the window back the keyboard as its menu closes; the platforms
        // without one leave that to the program.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(QApplication::focusWidget(), bar) << "the menu bar keeps the keyboard";
        return label;
    };
    EXPECT_EQ(itemReadOnEscape("Undo"), QStringLiteral("Undo"));
    hands.undo();
    EXPECT_EQ(hands.stored("B").markdown, "Notes");
    EXPECT_EQ(hands.stored("A").markdown, converted);
    EXPECT_EQ(itemReadOnEscape("Redo"), QStringLiteral("Redo"));
    hands.redo();
    EXPECT_EQ(hands.stored("B").markdown, "Notesx");
    EXPECT_EQ(hands.stored("A").markdown, converted);
    hands.type("y");
    EXPECT_EQ(hands.stored("B").markdown, "Notesxy");

    hands.model.saveProject();
    const LoomwrightSite saved = ProjectStore::load(project);
    EXPECT_EQ(std::ranges::find(saved.entries, "A", &SiteEntry::id)->markdown, converted);
    EXPECT_EQ(std::ranges::find(saved.entries, "B", &SiteEntry::id)->markdown, "Notesxy");
}

// A button beside the body that opens a menu gives the keyboard back to the body when its
// menu closes, by Escape, by a click outside or by a chosen item: what is typed next lands
// in the body, and Ctrl+Z takes the body's own step, never another entry's conversion.
TEST(ProjectWindow, aMenuButtonGivesTheKeyboardBackToTheBodyWhenItsMenuCloses) {
    Fixture fixture;
    const auto project = fixture.folder.path() / "Imported.loomwright";
    SiteEntry other = testing::entryNamed("m-x");
    other.markdown = "other body";
    testing::writeProject(project, testing::siteWith("Imported", {htmlOnlyEntry("h-a", "<p>Imported</p>"), other}));
    ProjectWindow* window = fixture.openActive(project);
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    const std::string converted = hands.convertToMarkdown("h-a");

    hands.select("m-x");
    MarkdownTextEditor* body = hands.editorView->textEditor();
    QTextCursor end = body->textCursor();
    end.movePosition(QTextCursor::End);
    QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->cursorRect(end).center() + QPoint(40, 0));
    ASSERT_TRUE(waitUntil([&] { return body->hasFocus(); }));
    hands.type("g");
    ASSERT_EQ(hands.stored("m-x").markdown, "other bodyg");

    // Opens the button's menu with a click and lets `close` end it; the menu runs a loop of
    // its own until then.
    const auto openAndClose = [&](QToolButton* button, const std::function<void(QMenu*)>& close) {
        QMenu* menu = button->menu();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = waitUntil([&] { return menu->isVisible(); });
            close(menu);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    };
    // Every button of the window that opens a menu: those of the body, the entry's language,
    // the sidebar's and the top bar's.
    std::vector<QToolButton*> menuButtons;
    for (QToolButton* button : window->findChildren<QToolButton*>()) {
        if (button->menu() && button->popupMode() == QToolButton::InstantPopup && button->isVisible())
            menuButtons.push_back(button);
    }
    for (const char* name : {"add-image-menu", "open-menu", "format-heading", "entry-language-menu"})
        ASSERT_TRUE(std::ranges::any_of(menuButtons, [&](QToolButton* b) { return b->objectName() == name; })) << name;
    const struct {
        const char* way;
        std::function<void(QMenu*)> close;
    } ways[] = {
        {"Escape", [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); }},
        {"a click outside", [](QMenu* menu) { QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-20, menu->height() / 2)); }},
    };
    for (QToolButton* button : menuButtons) {
        for (const auto& way : ways) {
            SCOPED_TRACE(button->objectName().toStdString() + ", closed by " + way.way);
            openAndClose(button, way.close);
            hands.type("k");
            EXPECT_EQ(hands.stored("m-x").markdown, "other bodygk");
            hands.press(Qt::Key_Backspace);
        }
    }

    // A chosen item: the heading's level, taken by a click.
    openAndClose(window->findChild<QToolButton*>(QStringLiteral("format-heading")), [](QMenu* menu) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    });
    // The heading selects the rewritten line; the caret goes after it by key.
    hands.press(Qt::Key_End, Qt::ControlModifier);
    hands.type("k");
    EXPECT_EQ(hands.stored("m-x").markdown, "## other bodygk");

    // The last step: once more "Add Image" and Escape, then Ctrl+Z.
    openAndClose(window->findChild<QToolButton*>(QStringLiteral("add-image-menu")),
                 [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    hands.undo();
    EXPECT_EQ(hands.stored("m-x").markdown, "## other bodyg");
    EXPECT_EQ(hands.stored("h-a").markdown, converted);
    hands.model.saveProject();
    const LoomwrightSite saved = ProjectStore::load(project);
    EXPECT_EQ(std::ranges::find(saved.entries, "h-a", &SiteEntry::id)->markdown, converted);
}

// Ctrl+S in the entry's body: the body keeps the keyboard and the caret while the site is
// saved and built and after, so that nothing typed is lost and no key reaches the toolbar.
TEST(ProjectWindow, keysTypedDuringAndAfterSaveAndBuildReachTheBody) {
    Fixture fixture;
    const auto project = fixture.folder.path() / "Notes.loomwright";
    SiteEntry entry = testing::entryNamed("A", "Harbour notes");
    entry.markdown = "Boats ab";
    testing::writeProject(project, testing::siteWith("Notes", {entry}));
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::openingProject(project));
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(window); }));
    AppModel& model = window->model();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // A click at the end of the body's one line puts the caret there.
    MarkdownTextEditor* editor = window->findChild<EntryEditorView*>()->textEditor();
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(end).center() + QPoint(40, 0));
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
    ASSERT_EQ(editor->selection(), (MarkdownTextEditor::Range{8, 0}));

    // Keys go where a person's keys go: to the window, and from it to the focused widget.
    QWindow* keys = window->windowHandle();
    const auto type = [keys](const char* letters) {
        for (const char* letter = letters; *letter; ++letter)
            QTest::keyClick(keys, *letter == ' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (*letter - 'a')), {});
    };
    // The build waits behind a job that holds the worker until the keys are typed.
    std::promise<void> release;
    bool released = false;
    const auto releaseWorker = [&] {
        if (!std::exchange(released, true)) release.set_value();
    };
    const auto releasedAtLast = qScopeGuard(releaseWorker);
    model.projectFileWorker().run<int>([held = release.get_future().share()] { held.wait(); return 0; }, &model,
                                       [](JobOutcome<int>) {});
    QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(model.isWorking());
    type("cd");
    EXPECT_TRUE(model.isWorking());
    EXPECT_EQ(model.selectedEntry()->markdown, "Boats abcd") << "the keys typed during the build";
    EXPECT_EQ(QApplication::focusWidget(), editor);
    releaseWorker();
    ASSERT_TRUE(waitUntil([&] { return !model.isWorking(); }));
    ASSERT_FALSE(model.showingAlert()) << model.alertMessage();
    ASSERT_NE(model.lastBuildReport(), std::nullopt);
    type(" ef");

    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_FALSE(model.showingThemeStudio()) << "a key reached the toolbar";
    EXPECT_EQ(model.selectedEntry()->markdown, "Boats abcd ef");
    EXPECT_EQ(editor->text(), QStringLiteral("Boats abcd ef"));
    EXPECT_EQ(editor->selection(), (MarkdownTextEditor::Range{13, 0}));
}

// The message boxes shown now, over whichever window.
std::vector<QMessageBox*> shownAlerts() {
    std::vector<QMessageBox*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible()) shown.push_back(box);
    }
    return shown;
}

// Escape, where a person's key goes: to the alert's own window.
void pressEscapeIn(QMessageBox* alert) {
    if (QWindow* keys = alert->windowHandle()) return QTest::keyClick(keys, Qt::Key_Escape);
    QTest::keyClick(alert, Qt::Key_Escape);
}

// Text typed into a project whose folder has become read-only, with the program's own
// alerts and real keys: Ctrl+S tells of the failed save, as a save, in one alert; Ctrl+W
// asks once whether to close without saving, and Cancel leaves no alert open and the window
// with what was typed.
TEST(ProjectWindow, aSaveThatFailsIsToldOnceByCtrlSAndByCtrlW) {
    testing::WindowsWithOwnAlerts windows;
    const auto project = windows.folder.path() / "Harbour.loomwright";
    SiteEntry entry = testing::entryNamed("A", "Harbour notes");
    entry.markdown = "Boats";
    testing::writeProject(project, testing::siteWith("Harbour", {entry}));
    ProjectWindow* window = windows.controller.openWindow(ProjectWindowRequest::openingProject(project));
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(window); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    AppModel& model = window->model();
    const EntryHands hands{window};
    hands.select("A");
    hands.typeAtTheEndOfTheBody(" ahoy");
    ASSERT_EQ(hands.stored("A").markdown, "Boats ahoy");

    const auto projectFile = project / ProjectStore::projectFilename;
    const std::string onDisk = testing::readFile(projectFile);
    ASSERT_EQ(::chmod(project.c_str(), 0555), 0);
    const auto writableAgain = qScopeGuard([&] { ::chmod(project.c_str(), 0755); });

    hands.press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !model.isWorking() && !shownAlerts().empty(); }));
    testing::settleWorker(model);
    std::vector<QMessageBox*> shown = shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text().toStdString(), "Could not save site");
    EXPECT_TRUE(shown[0]->informativeText().contains(QStringLiteral("read-only"))) << shown[0]->informativeText().toStdString();
    pressEscapeIn(shown[0]);
    ASSERT_TRUE(waitUntil([&] { return shownAlerts().empty(); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // The question runs its own loop: it is looked at and answered from within it.
    std::vector<std::string> asked;
    QString why;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!question || !question->isVisible()) return;
        answer.stop();
        for (QMessageBox* alert : shownAlerts()) asked.push_back(alert->text().toStdString());
        why = question->informativeText();
        pressEscapeIn(question);  // Cancel
    });
    answer.start();
    hands.press(Qt::Key_W, Qt::ControlModifier);
    answer.stop();
    EXPECT_EQ(asked, std::vector<std::string>{"Close without saving?"});
    EXPECT_TRUE(why.contains(QStringLiteral("read-only"))) << why.toStdString();
    QApplication::processEvents();
    EXPECT_TRUE(shownAlerts().empty());
    EXPECT_FALSE(model.showingAlert());
    EXPECT_FALSE(window->isClosed());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(model.isDirty());
    EXPECT_EQ(hands.stored("A").markdown, "Boats ahoy");
    EXPECT_EQ(hands.editorView->textEditor()->text(), QStringLiteral("Boats ahoy"));
    EXPECT_EQ(testing::readFile(projectFile), onDisk);
}

TEST(ProjectWindow, aNewWindowOpensOnTheRememberedFrame) {
    Fixture fixture;
    fixture.services.settings->setValue(QString::fromLatin1(WindowFocusObserver::frameKey),
                                        QStringLiteral("{{20, 10}, {1300, 800}}"));
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::none());
    EXPECT_TRUE(waitUntil([&] { return window->geometry() == QRect(20, 10, 1300, 800); }));
}

TEST(ProjectWindow, panesStartFromTheStoredWidthsAndRecordThemWhenTheyLeave) {
    Fixture fixture;
    const QString sidebarKey = QString::fromLatin1(PaneWidthRecorder::contentSidebarWidthKey);
    fixture.services.settings->setValue(sidebarKey, 300.0);
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::none());
    window->model().setSite(testing::siteWith("Field Notes", {}));
    QApplication::processEvents();
    QSplitter* split = window->contentView()->split();
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->sizes().at(0), 300);

    // A drag, then Theme Studio takes the panes away: their widths are written at once.
    const QList<int> sizes = split->sizes();
    split->setSizes({320, sizes.at(1) - 20, sizes.at(2)});
    window->model().setShowingThemeStudio(true);
    EXPECT_EQ(fixture.services.settings->value(sidebarKey).toDouble(), 320.0);

    // Back in the workspace, the panes start from the widths read when the window was made.
    window->model().setShowingThemeStudio(false);
    QApplication::processEvents();
    EXPECT_EQ(window->contentView()->split()->sizes().at(0), 300);
    // A window opened now starts from the written ones.
    EXPECT_EQ(PaneWidthRecorder::storedWidths(*fixture.services.settings).contentSidebar, 320.0);
}

TEST(ProjectWindow, theSettingsWindowFollowsTheActiveModel) {
    Fixture fixture;
    fixture.controller.openSettings();
    ASSERT_NE(fixture.controller.settingsHost(), nullptr);
    EXPECT_TRUE(fixture.controller.settingsHost()->showsPlaceholder());
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::none());
    EXPECT_FALSE(fixture.controller.settingsHost()->showsPlaceholder());
    window->close();
    EXPECT_TRUE(fixture.controller.settingsHost()->showsPlaceholder());
}

TEST(LoomwrightCommands, enableWhatTheActiveModelAllows) {
    Fixture fixture;
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::none());
    LoomwrightCommands& commands = *window->commands();
    const auto enabled = [&](const char* label) {
        QAction* action = commands.action(QString::fromUtf8(label));
        EXPECT_NE(action, nullptr) << label;
        return action && action->isEnabled();
    };
    const char* alwaysOn[] = {"New Site…", "Open Site…"};
    const char* needSite[] = {"Save and Build", "Duplicate Site…", "Project History…", "Design Site…"};

    // No window is active (as after the last one closed).
    fixture.controller.setActiveModel(nullptr);
    for (const char* label : alwaysOn) EXPECT_TRUE(enabled(label)) << label;
    for (const char* label : needSite) EXPECT_FALSE(enabled(label)) << label;
    EXPECT_FALSE(enabled("Check for Updates…"));
    EXPECT_FALSE(commands.action(QStringLiteral("Update to"))->isVisible());

    // A window on its welcome screen.
    fixture.controller.setActiveModel(&window->model());
    EXPECT_TRUE(enabled("Check for Updates…"));
    for (const char* label : needSite) EXPECT_FALSE(enabled(label)) << label;

    window->model().setSite(testing::siteWith("Field Notes", {testing::entryNamed("A")}));
    for (const char* label : needSite) EXPECT_TRUE(enabled(label)) << label;
    EXPECT_FALSE(enabled("Reveal Build"));
    EXPECT_FALSE(enabled("Open Preview in Browser"));
    window->model().setLastBuildReport(StaticSiteGenerator::SiteBuildReport{});
    EXPECT_TRUE(enabled("Reveal Build"));
    EXPECT_TRUE(enabled("Open Preview in Browser"));

    window->model().setIsCheckingForUpdate(true);
    EXPECT_EQ(commands.action(QStringLiteral("Check for Updates…"))->text(), QStringLiteral("Checking for Updates…"));
    EXPECT_FALSE(enabled("Check for Updates…"));
    window->model().setIsCheckingForUpdate(false);

    window->model().setAvailableUpdate(UpdateInfo{.version = "1.2.0"});
    EXPECT_TRUE(commands.action(QStringLiteral("Update to"))->isVisible());
    EXPECT_EQ(commands.action(QStringLiteral("Update to"))->text(), QStringLiteral("Update to 1.2.0…"));
    EXPECT_TRUE(enabled("Update to"));
    window->model().setIsUpdating(true);
    EXPECT_EQ(commands.action(QStringLiteral("Update to"))->text(), QStringLiteral("Installing Update…"));
    EXPECT_FALSE(enabled("Update to"));
    EXPECT_FALSE(enabled("Check for Updates…"));
    window->model().setIsUpdating(false);

    // Publishing waits for the Cloudflare project and token; duplicating for a selected entry.
    EXPECT_FALSE(enabled("Publish to Cloudflare"));
    window->model().setSelectedEntryID(std::nullopt);
    EXPECT_FALSE(enabled("Duplicate Post or Page"));
    window->model().setSelectedEntryID(window->model().site()->entries.front().id);
    ASSERT_TRUE(enabled("Duplicate Post or Page"));
    commands.action(QStringLiteral("Duplicate Post or Page"))->trigger();
    EXPECT_EQ(window->model().site()->entries.size(), 2u);
    for (const char* label : {"Check Site…", "Ghost Analytics…", "Media Library…", "Media Housekeeping…",
                              "Content Library…", "Design Site…"}) {
        EXPECT_TRUE(enabled(label)) << label;
    }

    window->commands()->action(QStringLiteral("Project History…"))->trigger();
    EXPECT_TRUE(window->model().showingHistory());
}

TEST(LoomwrightCommands, mediaLibraryShowsTheImagesOfASiteJustOpened) {
    Fixture fixture;
    const auto project = fixture.project("Field Notes");
    testing::writeFile(project / "Assets" / "harbour.png", std::string("\x89PNG\r\n\x1A\n", 8) + "a small png");
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::openingProject(project));
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(window); }));
    const AppModel::MediaDestination destination = window->model().unsplashDestination();

    window->commands()->action(QStringLiteral("Media Library…"))->trigger();
    EXPECT_TRUE(window->model().showingMediaLibrary());
    ASSERT_TRUE(waitUntil([&] { return window->model().mediaAssets().size() == 1; }));
    EXPECT_EQ(window->model().mediaAssets().front().sitePath, "/assets/harbour.png");
    EXPECT_EQ(window->model().unsplashDestination(), destination);
}

TEST(LoomwrightCommands, carryTheirShortcuts) {
    Fixture fixture;
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::none());
    const struct {
        const char* label;
        const char* keys;
    } rows[] = {
        {"New Site…", "Ctrl+N"},         {"Open Site…", "Ctrl+O"},        {"Ghost Export…", "Ctrl+Shift+I"},
        {"Save and Build", "Ctrl+S"},    {"Duplicate Post or Page", "Ctrl+D"}, {"Design Site…", "Ctrl+Shift+D"},
        {"Check Site…", "Ctrl+Shift+K"}, {"Project History…", "Ctrl+Shift+H"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(window->commands()->action(QString::fromUtf8(row.label))->shortcut(),
                  QKeySequence(QString::fromUtf8(row.keys)))
            << row.label;
    }
}

TEST(LoomwrightCommands, newSiteOpensAWindowOfItsOwnEachTime) {
    Fixture fixture;
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::none());
    window->commands()->action(QStringLiteral("New Site…"))->trigger();
    window->commands()->action(QStringLiteral("New Site…"))->trigger();
    const auto windows = fixture.controller.windows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_TRUE(windows[1]->request()->createsSite);
    EXPECT_NE(windows[1]->request(), windows[2]->request());
}

TEST(LoomwrightCommands, openSiteOpensAWindowPerChosenItem) {
    Fixture fixture;
    ProjectWindow* window = fixture.controller.openWindow(ProjectWindowRequest::none());
    fixture.services.interaction->openPanelAnswers.push_back({"/sites/A.loomwright/", "/sites/B.loomwright/cover.jpg"});
    fixture.services.interaction->openPanelAnswers.push_back({});
    window->commands()->action(QStringLiteral("Open Site…"))->trigger();
    auto windows = fixture.controller.windows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[1]->request()->projectPath, "/sites/A.loomwright");
    EXPECT_EQ(windows[2]->request()->projectPath, "/sites/B.loomwright");
    EXPECT_EQ(fixture.services.interaction->openPanels.back().title, QStringLiteral("Open a Site Project"));

    window->commands()->action(QStringLiteral("Open Site…"))->trigger();  // cancelled
    EXPECT_EQ(fixture.controller.windows().size(), 3u);
}

TEST(LoomwrightApp, readsItsArguments) {
    const auto options = LoomwrightApp::parseArguments({"loomwright", "--smoke-test", "/sites/A.loomwright", "--new-site"});
    EXPECT_TRUE(options.smokeTest);
    EXPECT_TRUE(options.newSite);
    ASSERT_EQ(options.paths.size(), 1u);
    EXPECT_EQ(options.paths.front(), "/sites/A.loomwright");
    EXPECT_FALSE(LoomwrightApp::parseArguments({"loomwright"}).smokeTest);
    // Taken from argv as bytes: a file name that is not UTF-8 arrives as it is.
    const auto raw = LoomwrightApp::parseArguments({"loomwright", "/sites/caf\xe9"});
    ASSERT_EQ(raw.paths.size(), 1u);
    EXPECT_EQ(raw.paths.front().string(), "/sites/caf\xe9");
}

// What a second launch hands over: absolute paths, since the running program works in
// another folder, and the desktop's tokens for bringing a window to the front.
TEST(LoomwrightApp, aLaunchRequestCarriesAbsolutePathsAndTheDesktopsTokens) {
    qputenv("XDG_ACTIVATION_TOKEN", "wayland-token");
    qputenv("DESKTOP_STARTUP_ID", "x11-startup");
    const LaunchRequest request = LoomwrightApp::launchRequest(
        LoomwrightApp::parseArguments({"loomwright", "Notes.loomwright", "--new-site"}), LoomwrightApp::desktopTokens());
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    EXPECT_EQ(request, (LaunchRequest{.paths = {(std::filesystem::current_path() / "Notes.loomwright").string()},
                                      .newSite = true,
                                      .activationToken = "wayland-token",
                                      .startupID = "x11-startup"}));
}

// One window per project: named twice at start, or handed over again by a later launch
// (while it loads, or once open, by its own file or its folder), the project's window
// comes to the front; everything else opens as the command line would.
TEST(LoomwrightApp, aProjectAlreadyOpenIsRaisedRatherThanOpenedAgain) {
    Fixture fixture;
    const auto notes = fixture.project("Field Notes");
    const auto harbour = fixture.project("Harbour Log");
    LoomwrightApp app([&](QWidget*) { return fixture.services.services(); });
    app.openFirstWindows(
        LoomwrightApp::parseArguments({"loomwright", notes.string(), (notes / "site.loomwright.json").string()}));
    ASSERT_EQ(app.controller().windows().size(), 1u);
    ProjectWindow* notesWindow = app.controller().windows().front();
    ASSERT_TRUE(notesWindow->model().isLoadingProject());

    app.handle({.paths = {(notes / "site.loomwright.json").string()}});
    EXPECT_EQ(app.controller().windows().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return Fixture::loaded(notesWindow); }));
    notesWindow->showMinimized();
    app.handle({.paths = {notes.string() + "/"}});
    EXPECT_EQ(app.controller().windows().size(), 1u);
    EXPECT_FALSE(notesWindow->isMinimized());

    app.handle({.paths = {harbour.string()}, .newSite = true});
    const std::vector<ProjectWindow*> windows = app.controller().windows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[1]->request()->projectPath, harbour.string());
    EXPECT_TRUE(windows[2]->request()->createsSite);

    // Nothing to open: the windows there are stay as they are.
    app.handle({});
    EXPECT_EQ(app.controller().windows().size(), 3u);
}

// With every project window closed (the settings window keeps the program running), a
// launch with nothing to open shows the welcome screen rather than reopening a project.
TEST(LoomwrightApp, aLaunchWithNothingToOpenWelcomesWhenNoWindowIsOpen) {
    Fixture fixture;
    LoomwrightApp app([&](QWidget*) { return fixture.services.services(); });
    app.handle({});
    const std::vector<ProjectWindow*> windows = app.controller().windows();
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(windows.front()->request());
    EXPECT_FALSE(windows.front()->request()->projectPath);
    EXPECT_FALSE(windows.front()->request()->createsSite);
    EXPECT_EQ(windows.front()->contentView()->screen(), ContentView::Screen::welcome);
}

// A keyring whose first read does `whileReading`, which waits in an event loop of its own,
// as the desktop's keyring does while it waits for its answer.
// A runtime folder of the test's own, where the running program and a second launch meet,
// in place of the user's while it lives.
struct RuntimeFolder {
    explicit RuntimeFolder(std::filesystem::path folder) : path(std::move(folder)), before(qgetenv("XDG_RUNTIME_DIR")) {
        ::mkdir(path.c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path.string()));
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    ~RuntimeFolder() {
        if (before.isNull()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", before);
    }

    const std::filesystem::path path;
    const QByteArray before;
};

class KeyringWithInnerLoop : public testing::MemoryKeychain {
public:
    std::function<void()> whileReading;

    std::optional<std::string> load(const std::string& account, bool synchronizable) override {
        if (auto during = std::exchange(whileReading, nullptr)) during();
        return MemoryKeychain::load(account, synchronizable);
    }
};

// Launches at the same moment as the first: their requests come over the program's socket
// while its first window is being made, inside the keyring's read, before that window is
// among the windows. They wait for it, and find it: one window, and no alert that the
// project is open elsewhere.
TEST(LoomwrightApp, launchesWhileTheFirstWindowIsMadeFindIt) {
    const struct {
        const char* name;
        bool namesProject;
        int laterLaunches;
    } rows[] = {
        {"the project twice", true, 1},
        {"the project six times", true, 5},
        {"nothing to open twice", false, 1},
        {"nothing to open six times", false, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture fixture;
        const auto notes = fixture.project("Field Notes");
        auto keyring = std::make_shared<KeyringWithInnerLoop>();
        fixture.services.keychain = keyring;
        const RuntimeFolder runtimeFolder(fixture.folder.path() / "runtime");
        const auto& runtime = runtimeFolder.path;

        LoomwrightApp app([&](QWidget*) { return fixture.services.services(); });
        const std::vector<std::string> arguments =
            row.namesProject ? std::vector<std::string>{"loomwright", notes.string()} : std::vector<std::string>{"loomwright"};
        const auto options = LoomwrightApp::parseArguments(arguments);
        ASSERT_FALSE(app.handOverToRunningProgram(options, {}));
        const auto socket = RunningProgram::socketPath(RunningProgram::keyOfThisProcess(), runtime, {});
        ASSERT_TRUE(socket);

        std::atomic<int> handedOver = 0;
        std::vector<std::thread> launches;
        keyring->whileReading = [&] {
            for (int index = 0; index < row.laterLaunches; ++index) {
                launches.emplace_back([&] {
                    RunningProgram launch(*socket, [](const LaunchRequest&) {}, 60s);
                    if (launch.start(LoomwrightApp::launchRequest(options, {})) == RunningProgram::Role::handedOver)
                        ++handedOver;
                });
            }
            // Answered means taken: what remains of the taking is a call already queued.
            const bool answered = waitUntil([&] { return handedOver == row.laterLaunches; });
            for (std::thread& launch : launches) launch.join();
            ASSERT_TRUE(answered);
            QCoreApplication::processEvents();
        };
        app.openFirstWindows(options);
        ASSERT_FALSE(keyring->whileReading) << "the first window never read the keyring";
        QCoreApplication::processEvents();

        const std::vector<ProjectWindow*> windows = app.controller().windows();
        EXPECT_EQ(windows.size(), 1u);
        for (ProjectWindow* window : windows) {
            ASSERT_TRUE(waitUntil([&] { return !window->model().isLoadingProject(); }));
            EXPECT_FALSE(window->model().showingAlert()) << window->model().alertMessage();
        }
        if (row.namesProject) EXPECT_EQ(windows.front()->model().projectURL(), notes);
        else EXPECT_EQ(windows.front()->contentView()->screen(), ContentView::Screen::welcome);
    }
}

// A project whose file arrives only when `deliver` is called, as from a slow disk or a
// network folder: its load waits for it however long the test takes meanwhile, on any
// machine. The file is a named pipe, which a load without a size limit reads as a file.
class ProjectFileOnHold {
public:
    explicit ProjectFileOnHold(const std::filesystem::path& project) {
        const auto file = project / "site.loomwright.json";
        {
            std::ifstream written(file, std::ios::binary);
            bytes_.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
        }
        std::filesystem::remove(file);
        if (::mkfifo(file.c_str(), 0600) != 0) throw std::runtime_error("no named pipe");
        // Kept open to the end, so that the bytes wait in the pipe for a load that opens it
        // after they were written.
        reader_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Open until the bytes come, so that a load waits for them rather than reading the
        // end of an empty file.
        writer_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (reader_ < 0 || writer_ < 0) throw std::runtime_error("the named pipe did not open");
        // A load waiting for its file holds a thread of the pool that Qt's painting shares:
        // a thread more for each window that could wait, so that no paint waits for one.
        QThreadPool::globalInstance()->setMaxThreadCount(threadsBefore_ + 2);
    }
    ~ProjectFileOnHold() {
        deliver();
        ::close(reader_);
    }

    void deliver() {
        if (writer_ < 0) return;
        for (std::size_t written = 0; written < bytes_.size();) {
            const ssize_t count = ::write(writer_, bytes_.data() + written, bytes_.size() - written);
            if (count < 0 && errno != EINTR) break;
            if (count > 0) written += static_cast<std::size_t>(count);
        }
        ::close(std::exchange(writer_, -1));
        QThreadPool::globalInstance()->setMaxThreadCount(threadsBefore_);
    }

private:
    const int threadsBefore_ = QThreadPool::globalInstance()->maxThreadCount();
    std::string bytes_;
    int reader_ = -1;
    int writer_ = -1;
};

// A bare launch, which reopens the most recent project, and a launch naming that project,
// either of them the running program, the other coming while its window is made or while
// the project still loads: the project's one window, and no alert that it is open elsewhere.
TEST(LoomwrightApp, aBareLaunchAndOneNamingTheRecentProjectEndWithItsOneWindow) {
    enum class Second { whileTheWindowIsMade, whileTheProjectLoads };
    const struct {
        const char* name;
        bool projectNamedFirst;
        Second second;
    } rows[] = {
        {"bare launch, then the project at the same moment", false, Second::whileTheWindowIsMade},
        {"bare launch, then the project a little later", false, Second::whileTheProjectLoads},
        {"the project, then a bare launch at the same moment", true, Second::whileTheWindowIsMade},
        {"the project, then a bare launch a little later", true, Second::whileTheProjectLoads},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture fixture;
        const auto notes = fixture.project("Field Notes");
        fixture.services.settings->setValue(QStringLiteral("RecentProjectPath"), QString::fromStdString(notes.string()));
        auto keyring = std::make_shared<KeyringWithInnerLoop>();
        fixture.services.keychain = keyring;
        const RuntimeFolder runtimeFolder(fixture.folder.path() / "runtime");
        const auto& runtime = runtimeFolder.path;
        // The project loads only once the second launch has been carried out.
        ProjectFileOnHold projectFile(notes);

        LoomwrightApp app([&](QWidget*) {
            AppServices services = fixture.services.services();
            services.projectFileSizeLimit = std::numeric_limits<std::uintmax_t>::max();
            return services;
        });
        const auto bare = LoomwrightApp::parseArguments({"loomwright"});
        const auto named = LoomwrightApp::parseArguments({"loomwright", notes.string()});
        const auto& first = row.projectNamedFirst ? named : bare;
        const auto& second = row.projectNamedFirst ? bare : named;
        ASSERT_FALSE(app.handOverToRunningProgram(first, {}));
        const auto socket = RunningProgram::socketPath(RunningProgram::keyOfThisProcess(), runtime, {});
        ASSERT_TRUE(socket);

        const auto launchSecond = [&] {
            std::atomic<bool> handedOver = false;
            std::thread launch([&] {
                RunningProgram other(*socket, [](const LaunchRequest&) {}, 60s);
                handedOver = other.start(LoomwrightApp::launchRequest(second, {})) == RunningProgram::Role::handedOver;
            });
            // Answered means taken: what remains of the taking is a call already queued.
            const bool answered = waitUntil([&] { return handedOver.load(); });
            launch.join();
            ASSERT_TRUE(answered);
            QCoreApplication::processEvents();
        };
        if (row.second == Second::whileTheWindowIsMade) keyring->whileReading = launchSecond;
        app.openFirstWindows(first);
        ASSERT_FALSE(keyring->whileReading) << "the first window never read the keyring";
        if (row.second == Second::whileTheProjectLoads) launchSecond();
        QCoreApplication::processEvents();
        ASSERT_FALSE(app.controller().windows().empty());
        ASSERT_TRUE(app.controller().windows().front()->model().isLoadingProject())
            << "the second launch came once the project was open";

        projectFile.deliver();
        const std::vector<ProjectWindow*> windows = app.controller().windows();
        EXPECT_EQ(windows.size(), 1u);
        for (ProjectWindow* window : windows) {
            ASSERT_TRUE(waitUntil([&] { return !window->model().isLoadingProject(); }));
            EXPECT_FALSE(window->model().showingAlert()) << window->model().alertMessage();
        }
        EXPECT_EQ(windows.front()->model().projectURL(), notes);
        EXPECT_EQ(windows.front()->contentView()->screen(), ContentView::Screen::workspace);
    }
}

}  // namespace
}  // namespace loomwright
