#include "app/shell/ProjectWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/settings/SettingsView.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightCommands.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/views/WebPreview.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"
#include "app/window/TopBar.h"
#include "core/services/PortableServiceCredentialStore.h"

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


// How Qt hears of the active window as an alert, a prompt or a panel closes, before the
// desktop gives the keyboard to the window that box stood over: no window, the closed box
// still, or the project window first.
enum class DesktopLag { noWindow, closedBox, projectWindow };

const char* nameOf(DesktopLag lag) {
    switch (lag) {
    case DesktopLag::noWindow: return "no window active";
    case DesktopLag::closedBox: return "the closed box still active";
    case DesktopLag::projectWindow: return "the project window active first";
    }
    return "";
}

// What a box says it is: an alert's text, a panel's title.
QString titleOf(const QWidget& box) {
    if (const auto* alert = qobject_cast<const QMessageBox*>(&box)) return alert->text();
    return box.windowTitle();
}

// Plays a desktop around the program's boxes: records the window each stands over, and as
// each closes tells Qt of the active window as `lag` says, then gives the keyboard to the
// window the box stood over, or to the box now standing in front of it.
class LaggingDesktop final : public QObject {
public:
    LaggingDesktop(DesktopLag lag, QWidget& projectWindow) : lag_(lag), projectWindow_(projectWindow) {
        qApp->installEventFilter(this);
    }
    ~LaggingDesktop() override { qApp->removeEventFilter(this); }

    struct Shown {
        QString title;
        QWidget* over;
        QWindow* owner;
    };
    std::vector<Shown> shown;

    // Whether it has yet to give the keyboard to a window.
    bool busy() const { return pending_ > 0; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QDialog*>(watched);
        if (!box || !box->isWindow()) return false;
        if (event->type() == QEvent::Show) {
            QWindow* handle = box->windowHandle();
            shown.push_back({titleOf(*box), box->parentWidget(), handle ? handle->transientParent() : nullptr});
        }
        if (event->type() != QEvent::Hide) return false;
        switch (lag_) {
        case DesktopLag::noWindow: QApplication::setActiveWindow(nullptr); break;
        case DesktopLag::closedBox: QApplication::setActiveWindow(box); break;
        case DesktopLag::projectWindow: QApplication::setActiveWindow(&projectWindow_); break;
        }
        ++pending_;
        QTimer::singleShot(0, this, [this, over = QPointer<QWidget>(box->parentWidget())] {
            --pending_;
            QWidget* front = QApplication::activeModalWidget();
            QWidget* to = front ? front : over ? over->window() : nullptr;
            if (to) to->activateWindow();
        });
        return false;
    }

private:
    DesktopLag lag_;
    QWidget& projectWindow_;
    int pending_ = 0;
};

// One answer of a person to a box: what they type into its field, and the key that answers.
struct Answer {
    QString box;
    const char* typed;
    Qt::Key key;
};

// Gives the answers in turn, each once its box is up and has the keys, as a person does.
class Answering final : public QObject {
public:
    explicit Answering(std::vector<Answer> answers) : answers_(std::move(answers)) {
        connect(&timer_, &QTimer::timeout, this, [this] { answerNext(); });
        timer_.start(10);
    }
    bool done() const { return next_ == answers_.size(); }

private:
    void answerNext() {
        if (done() || answering_) return;
        QWidget* box = QApplication::activeModalWidget();
        if (!box || titleOf(*box) != answers_[next_].box || activeWindow() != box->windowHandle()) return;
        const Answer& answer = answers_[next_++];
        answering_ = true;
        type(answer.typed);
        press(answer.key);
        answering_ = false;
    }

    std::vector<Answer> answers_;
    std::size_t next_ = 0;
    bool answering_ = false;
    QTimer timer_;
};

// In the settings, a press of a button of the Services tab starts a row of alerts and
// prompts, each opened just after the one before closes. Every one stands over the settings,
// however the desktop hands the keyboard on as each closes; once the last closes, the keyboard
// is back on that button, and what is typed next goes to the settings, never into the entry
// the person had left.
TEST(ProjectWindowFocus, alertsOpenedOneAfterAnotherStandOverTheSettingsAndGiveItsKeyboardBack) {
    Windows windows;
    ProjectWindow* window = windows.openWithEntries();
    ASSERT_NE(window, nullptr);
    AppModel& model = window->model();
    // A key to carry, so that a portable copy asks for a password.
    model.setCloudflareAPIToken("token");
    const std::filesystem::path folder = *model.projectURL();
    const std::filesystem::path credentials = PortableServiceCredentialStore::fileURL(folder);
    focusEndOfBody(*window);
    type("x");
    const std::string body = storedBody(*window);

    press(Qt::Key_Comma, Qt::ControlModifier);
    ProjectSettingsHost* settings = windows.controller.settingsHost();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == settings->windowHandle(); }));
    QTabBar* tabs = settings->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(SettingsView::Tab::services)).center());

    const auto writeCredentials = [&](const std::string& bytes) {
        std::filesystem::remove(credentials);
        testing::writeFile(credentials, bytes);
    };
    // Files that cannot be read as credentials: not JSON, JSON of another shape, far too large.
    const std::function<void()> unreadable[] = {
        [&] { writeCredentials("not a credential file"); },
        [&] { writeCredentials(R"({"version" : 1, "salt" : 7})"); },
        [&] {
            writeCredentials("{");
            std::filesystem::resize_file(credentials, 200 * 1024 * 1024);
        },
    };
    const QString importTitle = QStringLiteral("Import Service Credentials");
    const QString failedTitle = QStringLiteral("Could not import credentials");
    const QString copyTitle = QStringLiteral("Protect the Portable Copy");
    const QString shortTitle = QStringLiteral("Use a longer password");
    const QString readyTitle = QStringLiteral("Services are ready");
    const struct {
        const char* name;
        const char* button;
        std::vector<Answer> answers;
        bool readable;
    } rows[] = {
        {"import, Try Again, Escape", "importCredentials",
         {{importTitle, "secret", Qt::Key_Return}, {failedTitle, "", Qt::Key_Return}, {importTitle, "", Qt::Key_Escape}},
         false},
        {"import, Escape", "importCredentials",
         {{importTitle, "secret", Qt::Key_Return}, {failedTitle, "", Qt::Key_Escape}}, false},
        {"portable copy, Return, Escape", "createPortableCopy",
         {{copyTitle, "short", Qt::Key_Return}, {shortTitle, "", Qt::Key_Return}, {copyTitle, "", Qt::Key_Escape}}, false},
        {"portable copy, Escape, Escape", "createPortableCopy",
         {{copyTitle, "short", Qt::Key_Return}, {shortTitle, "", Qt::Key_Escape}, {copyTitle, "", Qt::Key_Escape}}, false},
        {"import succeeds, Return", "importCredentials",
         {{importTitle, "wrong", Qt::Key_Return},
          {failedTitle, "", Qt::Key_Return},
          {importTitle, "secret", Qt::Key_Return},
          {readyTitle, "", Qt::Key_Return}},
         true},
        {"import succeeds, Escape", "importCredentials",
         {{importTitle, "wrong", Qt::Key_Return},
          {failedTitle, "", Qt::Key_Return},
          {importTitle, "secret", Qt::Key_Return},
          {readyTitle, "", Qt::Key_Escape}},
         true},
    };
    int turn = 0;
    for (const DesktopLag lag : {DesktopLag::noWindow, DesktopLag::closedBox, DesktopLag::projectWindow}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(nameOf(lag)) + ", " + row.name);
            if (row.readable) {
                PortableServiceCredentialStore::write({"imported", "", ""}, "secret", folder, 1);
            } else {
                unreadable[turn++ % std::size(unreadable)]();
            }
            // The tab shows Import… once the file is there.
            settings->settingsView()->setSelectedTab(SettingsView::Tab::about);
            settings->settingsView()->setSelectedTab(SettingsView::Tab::services);
            QPushButton* start = settings->findChild<QPushButton*>(QString::fromLatin1(row.button));
            ASSERT_NE(start, nullptr);
            ASSERT_TRUE(waitUntil([&] { return start->isVisible(); }));
            start->setFocus();
            ASSERT_TRUE(waitUntil([&] { return activeWindow() == settings->windowHandle() && start->hasFocus(); }));

            LaggingDesktop desktop(lag, *window);
            Answering answering(row.answers);
            press(Qt::Key_Space);
            ASSERT_TRUE(waitUntil([&] {
                return answering.done() && !QApplication::activeModalWidget() && !desktop.busy() && !model.isWorking();
            }));
            EXPECT_EQ(desktop.shown.size(), row.answers.size());
            for (const LaggingDesktop::Shown& box : desktop.shown) {
                EXPECT_EQ(box.over, settings) << box.title.toStdString() << " stands over another window";
                EXPECT_EQ(box.owner, settings->windowHandle()) << box.title.toStdString() << " is owned by another window";
            }
            ASSERT_TRUE(waitUntil([&] { return activeWindow() != nullptr; }));
            EXPECT_EQ(activeWindow(), settings->windowHandle());
            QWidget* now = QApplication::focusWidget();
            EXPECT_EQ(now ? now->objectName().toStdString() : "", row.button);
            type("zz");
            EXPECT_EQ(storedBody(*window), body);
            if (activeWindow() != settings->windowHandle()) {
                // Typed into the project window: the settings back in front for the next row.
                settings->activateWindow();
                ASSERT_TRUE(waitUntil([&] { return activeWindow() == settings->windowHandle(); }));
            }
        }
    }
    EXPECT_EQ(model.cloudflareAPIToken(), "imported");
    EXPECT_EQ(storedBody(*window), body);
}

}  // namespace
}  // namespace loomwright
