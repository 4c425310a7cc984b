#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/shell/AppController.h"
#include "app/shell/ProjectWindow.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "support/TestSupport.h"

namespace loomwright::testing {

// One set of scripted seams shared by every window, as the program shares its settings.
struct WindowFixture {
    ScriptedServices services;
    AppController controller{[this](QWidget*) { return services.services(); }};
    TemporaryFolder folder;

    // A project of one entry, "A", titled `title`.
    std::filesystem::path project(const char* title) {
        const auto path = folder.path() / (std::string(title) + ".loomwright");
        writeProject(path, siteWith(title, {entryNamed("A")}));
        return path;
    }
    static bool loaded(ProjectWindow* window) {
        return !window->model().isLoadingProject() && window->model().site().has_value();
    }
    // Opens the project in a window of its own and makes it the active one; null when it failed.
    ProjectWindow* openActive(const std::filesystem::path& project) {
        ProjectWindow* window = controller.openWindow(ProjectWindowRequest::openingProject(project));
        if (!waitUntil([&] { return loaded(window); })) return nullptr;
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }
};

// Windows over scripted seams but for the program's own alerts and panels, shown over the
// window that asks.
struct WindowsWithOwnAlerts {
    ScriptedServices services;
    AppController controller{[this](QWidget* window) {
        AppServices seams = services.services();
        seams.interaction = std::make_shared<QtUserInteraction>(window);
        return seams;
    }};
    TemporaryFolder folder;
};

// An entry whose body is HTML alone, as an import leaves it.
inline SiteEntry htmlOnlyEntry(std::string id, std::string html) {
    SiteEntry entry = entryNamed(std::move(id));
    entry.html = std::move(html);
    entry.markdown.reset();
    return entry;
}

// What a person does in a project window showing a site: picks entries in the sidebar and
// types into the window that has the keyboard.
struct EntryHands {
    ProjectWindow* window;
    AppModel& model = window->model();
    EntrySidebarView* sidebar = window->findChild<EntrySidebarView*>();
    EntryEditorView* editorView = window->findChild<EntryEditorView*>();

    // The entry as the model holds it now.
    const SiteEntry& stored(const std::string& id) const {
        return *std::ranges::find(model.site()->entries, id, &SiteEntry::id);
    }
    void select(const std::string& id) const {
        QListView* list = sidebar->list();
        for (int row = 0; row < sidebar->listModel()->rowCount(); ++row) {
            if (sidebar->listModel()->idAt(row) != id) continue;
            const QRect rect = list->visualRect(sidebar->listModel()->index(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        }
        ASSERT_EQ(model.selectedEntryID(), id);
    }
    void focus(QWidget* widget) const {
        ASSERT_TRUE(widget->isVisible());
        widget->setFocus();
        ASSERT_TRUE(waitUntil([&] { return widget->hasFocus(); }));
    }
    // The window's own handle, asked for at each key: a desktop's window is made anew when
    // the web preview first draws into it.
    QWindow* keys() const { return window->windowHandle(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int times = 1) const {
        for (int time = 0; time < times; ++time) QTest::keyClick(keys(), key, modifiers);
    }
    void type(const char* text) const {
        for (const char* letter = text; *letter; ++letter) QTest::keyClick(keys(), *letter);
    }
    void typeAtTheEndOfTheBody(const char* text) const {
        focus(editorView->textEditor());
        press(Qt::Key_End, Qt::ControlModifier);
        type(text);
    }
    // Picks the HTML-only entry and presses "Convert to Markdown"; answers the Markdown.
    std::string convertToMarkdown(const std::string& id) const {
        select(id);
        auto* convert = window->findChild<QPushButton*>(QStringLiteral("convert-to-markdown"));
        EXPECT_NE(convert, nullptr);
        if (convert) convert->click();
        EXPECT_TRUE(stored(id).markdown.has_value());
        return stored(id).markdown.value_or("");
    }
    // A click at the end of the body's text, which gives the body the keyboard.
    void clickAtTheEndOfTheBody() const {
        MarkdownTextEditor* body = editorView->textEditor();
        QTextCursor end = body->textCursor();
        end.movePosition(QTextCursor::End);
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->cursorRect(end).center() + QPoint(40, 0));
        ASSERT_TRUE(waitUntil([&] { return body->hasFocus(); }));
    }
    void undo() const { press(Qt::Key_Z, Qt::ControlModifier); }
    void redo() const { press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
};

}  // namespace loomwright::testing
