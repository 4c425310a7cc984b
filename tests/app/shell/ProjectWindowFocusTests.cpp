#include "app/shell/ProjectWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightCommands.h"
#include "app/views/WebPreview.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"
#include "app/window/TopBar.h"

namespace loomwright {
namespace {

using testing::waitUntil;

// Project windows over scripted seams, with the program's own alerts and panels.
struct Windows : testing::WindowsWithOwnAlerts {

    // A window showing a project of two entries, "A" selected, and active.
    ProjectWindow* openWithEntries() {
        const auto project = folder.path() / "Notes.loomwright";
        SiteEntry first = testing::entryNamed("A");
        first.markdown = "first body";
        testing::writeProject(project, testing::siteWith("Notes", {first, testing::entryNamed("B")}));
        ProjectWindow* window = controller.openWindow(ProjectWindowRequest::openingProject(project));
        if (!waitUntil([&] { return !window->model().isLoadingProject() && window->model().site(); })) return nullptr;
        window->model().setEntrySelection({"A"});
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) return nullptr;
        // On a desktop the window is made anew once the web preview's engine starts: the
        // keys go to the window that stands after that.
        if (!WebPreview::canUseBrowserEngine()) return window;
        if (!waitUntil([&] { return window->findChild<QWidget*>(QStringLiteral("webView")); })) return nullptr;
        QTest::qWait(500);
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }
};

// Keys as a person sends them: to the window that is active, whichever that is.
QWindow* activeWindow() { return QGuiApplication::focusWindow(); }
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWindow* window = activeWindow();
    ASSERT_NE(window, nullptr) << "no window takes the keys";
    QTest::keyClick(window, key, modifiers);
}
void type(const char* text) {
    for (const char* letter = text; *letter; ++letter) {
        QWindow* window = activeWindow();
        ASSERT_NE(window, nullptr) << "no window takes the keys";
        QTest::keyClick(window, *letter);
    }
}

MarkdownTextEditor* body(ProjectWindow& window) {
    auto* editor = window.findChild<EntryEditorView*>();
    return editor ? editor->textEditor() : nullptr;
}

std::string storedBody(ProjectWindow& window) { return window.model().selectedEntry()->markdown.value_or(""); }

// Puts the caret at the end of the body, with the keyboard in it.
void focusEndOfBody(ProjectWindow& window) {
    MarkdownTextEditor* editor = body(window);
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
    press(Qt::Key_End, Qt::ControlModifier);
}

// The controls of the window a person can move the keyboard to, found from the widgets
// themselves: shown, enabled, taking the keyboard by Tab, handing it to no other widget.
std::set<QWidget*> focusableControls(ProjectWindow& window) {
    std::set<QWidget*> found;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() == &window && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            found.insert(widget);
    }
    return found;
}

// Presses the key until the keyboard is back in the body; the controls it stopped at, in turn.
std::vector<QWidget*> walk(ProjectWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers, std::size_t limit) {
    std::vector<QWidget*> visited;
    for (std::size_t step = 0; step < limit; ++step) {
        press(key, modifiers);
        if (!activeWindow()) break;
        QWidget* now = QApplication::focusWidget();
        if (now == body(window)) break;
        visited.push_back(now);
    }
    return visited;
}

// Which part of the window a control is in, in the order the window shows them.
int partOf(ProjectWindow& window, QWidget* control) {
    ContentView* root = window.contentView();
    if (root->topBar()->isAncestorOf(control)) return 0;
    for (int pane = 0; pane < root->split()->count(); ++pane) {
        if (root->split()->widget(pane)->isAncestorOf(control)) return 1 + pane;
    }
    return -1;
}

TEST(ProjectWindowFocus, tabAndShiftTabWalkEveryControlOfTheWindowInTheOrderShownAndComeBackToTheBody) {
    Windows windows;
    ProjectWindow* window = windows.openWithEntries();
    ASSERT_NE(window, nullptr);
    focusEndOfBody(*window);

    // Tab in the body is a character; Ctrl+Tab leaves it forward, Ctrl+Shift+Tab backward.
    press(Qt::Key_Tab);
    EXPECT_EQ(storedBody(*window), "first body\t");
    EXPECT_EQ(QApplication::focusWidget(), body(*window));
    press(Qt::Key_Tab, Qt::ControlModifier);
    QWidget* afterBody = QApplication::focusWidget();
    EXPECT_NE(afterBody, body(*window));
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), body(*window));
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget* beforeBody = QApplication::focusWidget();
    EXPECT_NE(beforeBody, body(*window));
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), body(*window));
    EXPECT_EQ(storedBody(*window), "first body\t");

    // Round the window both ways: every control once, the same ones backward in reverse.
    press(Qt::Key_Tab, Qt::ControlModifier);
    std::vector<QWidget*> forward{afterBody};
    for (QWidget* control : walk(*window, Qt::Key_Tab, {}, 200)) forward.push_back(control);
    ASSERT_EQ(QApplication::focusWidget(), body(*window)) << "Tab does not come round to the body";
    focusEndOfBody(*window);
    std::vector<QWidget*> backward = walk(*window, Qt::Key_Tab, Qt::ShiftModifier, 200);
    ASSERT_EQ(QApplication::focusWidget(), body(*window)) << "Shift+Tab does not come round to the body";
    EXPECT_EQ(storedBody(*window), "first body\t");

    // Found after the walks: an exclusive group of buttons (the preview's device) is one stop,
    // the one of its buttons that had the keyboard last.
    const std::set<QWidget*> controls = focusableControls(*window);
    forward.push_back(body(*window));
    backward.insert(backward.begin(), body(*window));
    std::ranges::reverse(backward);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(std::set<QWidget*>(forward.begin(), forward.end()), controls);
    for (QWidget* control : controls) {
        if (std::ranges::find(forward, control) == forward.end())
            ADD_FAILURE() << "not reached: " << control->metaObject()->className() << " "
                          << control->objectName().toStdString();
    }
    EXPECT_EQ(forward.size(), controls.size()) << "a control is visited twice";
    EXPECT_EQ(forward.back(), body(*window));
    EXPECT_EQ(forward.front(), afterBody);

    // The controls a keyboard user missed are among them.
    for (const char* name : {"addContent", "contentFilter", "folderMenuButton", "entrySearch", "entryList",
                             "Desktop", "previewRefreshCadence", "openInBrowser", "reloadPreview", "websiteLink"}) {
        const auto named = [&](QWidget* control) { return control->objectName() == QLatin1String(name); };
        EXPECT_TRUE(std::ranges::any_of(forward, named)) << name;
    }

    // In the order shown: top bar, sidebar, form, preview, then round again.
    const auto top = std::ranges::find_if(forward, [&](QWidget* control) { return partOf(*window, control) == 0; });
    ASSERT_NE(top, forward.end());
    std::ranges::rotate(forward, top);
    std::vector<int> parts;
    for (QWidget* control : forward) parts.push_back(partOf(*window, control));
    EXPECT_TRUE(std::ranges::is_sorted(parts));
    EXPECT_EQ(parts.front(), 0);
    EXPECT_EQ(parts.back(), 3);
}

// Opening a sheet or the Theme Studio and closing it by Escape leaves the keyboard where it
// was: the next letters land at the end of the body.
TEST(ProjectWindowFocus, aSheetOrTheThemeStudioClosedByEscapeGivesTheKeyboardBackToTheBody) {
    Windows windows;
    ProjectWindow* window = windows.openWithEntries();
    ASSERT_NE(window, nullptr);
    AppModel& model = window->model();
    ContentView* root = window->contentView();
    focusEndOfBody(*window);
    type("x");
    ASSERT_EQ(storedBody(*window), "first bodyx");

    // A sheet is up once it has the window's attention.
    const auto sheetUp = [] {
        QWidget* sheet = QApplication::activeModalWidget();
        return sheet && activeWindow() == sheet->windowHandle();
    };
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
    } ways[] = {
        {"Theme Studio", [] { press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); },
         [&] { return root->screen() == ContentView::Screen::themeStudio; }},
        {"History", [&] { model.setShowingHistory(true); }, [&] { return model.showingHistory() && sheetUp(); }},
        {"Site Check", [&] { model.setShowingSiteCheck(true); }, [&] { return model.showingSiteCheck() && sheetUp(); }},
        {"Media Library", [&] { model.setShowingMediaLibrary(true); }, [&] { return model.showingMediaLibrary() && sheetUp(); }},
        {"Content Library", [&] { model.setShowingContentLibrary(true); },
         [&] { return model.showingContentLibrary() && sheetUp(); }},
        {"Publication Overview", [&] { model.setShowingPublicationOverview(true); },
         [&] { return model.showingPublicationOverview() && sheetUp(); }},
        {"Media Housekeeping", [&] { model.setShowingMediaHousekeeping(true); },
         [&] { return model.showingMediaHousekeeping() && sheetUp(); }},
        {"Import summary", [&] { model.setShowingImportReport(true); }, [&] { return model.showingImportReport() && sheetUp(); }},
        {"Publish result", [&] { model.setShowingPublishResult(true); }, [&] { return model.showingPublishResult() && sheetUp(); }},
        {"Published versions", [&] { model.setShowingDeployments(true); },
         [&] { return model.showingDeployments() && sheetUp(); }},
        {"Stock photos", [&] { model.setShowingStockPhotos(true); }, [&] { return model.showingStockPhotos() && sheetUp(); }},
        {"Language Versions", [&] { root->setShowingEntryLanguages(true); },
         [&] { return root->showingEntryLanguages && sheetUp(); }},
    };
    std::string expected = "first bodyx";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        ASSERT_TRUE(waitUntil(way.isOpen));
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !way.isOpen(); }));
        ASSERT_TRUE(waitUntil([&] { return root->screen() == ContentView::Screen::workspace; }));
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window->windowHandle(); }));
        type("New");
        expected += "New";
        EXPECT_EQ(storedBody(*window), expected);
        expected = storedBody(*window);
    }

    // The About box runs a loop of its own until Escape ends it.
    bool aboutShown = false;
    QTimer::singleShot(0, [&] {
        aboutShown = waitUntil([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && activeWindow() == box->windowHandle();
        });
        press(Qt::Key_Escape);
    });
    window->commands()->action(QStringLiteral("About Brae Loomwright CMS"))->trigger();
    ASSERT_TRUE(aboutShown);
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == window->windowHandle(); }));
    type("New");
    EXPECT_EQ(storedBody(*window), expected + "New");
    EXPECT_EQ(activeWindow(), window->windowHandle());
}

// The new site's folder chooser stands over the sheet that opened it; closed by Escape, it
// gives that sheet the keyboard back, and typing goes on in the sheet's name field.
TEST(ProjectWindowFocus, theNewSiteFolderChooserBelongsToTheSheetAndGivesItTheKeyboardBack) {
    Windows windows;
    ProjectWindow* behind = windows.openWithEntries();
    ASSERT_NE(behind, nullptr);
    press(Qt::Key_N, Qt::ControlModifier);
    QPointer<QDialog> sheet;
    ASSERT_TRUE(waitUntil([&] {
        for (ProjectWindow* window : windows.controller.windows()) {
            if (window->contentView()->newSiteSheet()) sheet = window->contentView()->newSiteSheet();
        }
        return sheet && sheet->isVisible();
    }));
    // As a desktop does with the sheet of a window just shown.
    sheet->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == sheet->windowHandle(); }));
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("Site name"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); }));
    type("Harbour");

    QWidget* chooserOver = nullptr;
    bool chooserShown = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* chooser = nullptr;
        chooserShown = waitUntil([&] {
            chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return chooser && chooser->isVisible() && activeWindow() == chooser->windowHandle();
        });
        if (!chooser) return;
        chooserOver = chooser->parentWidget();
        press(Qt::Key_Escape);
    });
    press(Qt::Key_Return);
    ASSERT_TRUE(chooserShown);
    EXPECT_EQ(chooserOver, sheet.data()) << "the chooser stands over another window than the sheet";
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == sheet->windowHandle(); }));
    type("s");
    EXPECT_EQ(name->text(), QStringLiteral("Harbours"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !sheet; }));
}

// A new site that cannot be made where it was asked for: the alert that says so stands over
// the sheet, answers Return and Escape alike, and gives the sheet's name field the keyboard
// back, the sheet still open with everything typed.
TEST(ProjectWindowFocus, theAlertOfAFailedNewSiteStandsOverTheSheetAnswersTheKeysAndGivesTheNameFieldTheKeyboard) {
    for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(answer == Qt::Key_Return ? "Return" : "Escape");
        Windows windows;
        ProjectWindow* behind = windows.openWithEntries();
        ASSERT_NE(behind, nullptr);
        // A file where the chosen folder's parent should be: no folder can be made there.
        const auto blocker = windows.folder.path() / "blocker";
        testing::writeFile(blocker, "not a folder");
        press(Qt::Key_N, Qt::ControlModifier);
        ProjectWindow* window = nullptr;
        QPointer<QDialog> sheet;
        ASSERT_TRUE(waitUntil([&] {
            for (ProjectWindow* made : windows.controller.windows()) {
                if (!made->contentView()->newSiteSheet()) continue;
                window = made;
                sheet = made->contentView()->newSiteSheet();
            }
            return sheet && sheet->isVisible();
        }));
        sheet->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == sheet->windowHandle(); }));
        auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("Site name"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); }));
        type("Harbour");

        bool chosen = false;
        QTimer::singleShot(0, [&] {
            QFileDialog* chooser = nullptr;
            if (!waitUntil([&] {
                    chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    return chooser && chooser->isVisible() && activeWindow() == chooser->windowHandle();
                }))
                return;
            auto* file = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!file) return;
            file->setText(QString::fromStdString((blocker / "Harbour.loomwright").string()));
            chosen = true;
            press(Qt::Key_Return);
        });
        press(Qt::Key_Return);
        ASSERT_TRUE(chosen);

        ASSERT_TRUE(waitUntil([&] { return window->model().showingAlert(); }));
        QPointer<QMessageBox> alert = window->contentView()->alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), QStringLiteral("Could not create site"));
        EXPECT_EQ(alert->parentWidget(), sheet.data()) << "the alert stands over another window than the sheet";
        ASSERT_TRUE(waitUntil([&] { return alert && activeWindow() == alert->windowHandle(); }))
            << "the alert does not take the keys";
        press(answer);
        ASSERT_TRUE(waitUntil([&] { return !window->model().showingAlert(); }));
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == sheet->windowHandle(); }));
        EXPECT_EQ(QApplication::focusWidget(), name);
        type("s");
        EXPECT_EQ(name->text(), QStringLiteral("Harbours"));
        press(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !sheet; }));
    }
}

}  // namespace
}  // namespace loomwright
