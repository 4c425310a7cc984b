#include "app/shell/ProjectWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/design/ThemeStudioView.h"
#include "app/shell/LoomwrightCommands.h"
#include "app/support/ProjectWindowHands.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

using testing::EntryHands;
using testing::waitUntil;

// Every picker the window shows, found by its kind rather than by name, so that one added
// later is tried too: combo boxes, and date and time fields.
std::vector<QWidget*> shownPickers(QWidget* within) {
    std::vector<QWidget*> pickers;
    for (QWidget* widget : within->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != within->window()) continue;
        if (qobject_cast<QComboBox*>(widget) || qobject_cast<QDateTimeEdit*>(widget)) pickers.push_back(widget);
    }
    return pickers;
}

std::string nameOf(const QWidget* widget) {
    return widget->metaObject()->className() + std::string(" ") + widget->objectName().toStdString();
}

// A way of opening a picker's popup with a click, and of closing it.
struct PopupWay {
    std::string name;
    std::function<void()> open;
    std::function<QWidget*()> popup;
    std::function<void()> close;
};

// A person looks before choosing; Qt also takes a release that soon after the press that
// opened a list for the end of that press, not for a choice.
void pauseBeforeChoosing() { QTest::qWait(QApplication::doubleClickInterval() + 100); }

// A click outside a popup, a little left of it.
void clickOutside(QWidget* popup) { QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, popup->height() / 2)); }

// The ways a person opens and closes the popups of `picker`: Escape, a click outside and a
// choice of the item shown (which changes nothing) for a combo box's list; the same for a
// date field's calendar, and a plain click on the date field's text.
std::vector<PopupWay> waysThrough(QWidget* picker) {
    std::vector<PopupWay> ways;
    if (auto* box = qobject_cast<QComboBox*>(picker)) {
        const auto open = [box] { QTest::mouseClick(box, Qt::LeftButton); };
        const auto popup = [box]() -> QWidget* { return box->view()->window(); };
        const auto choose = [box] {
            pauseBeforeChoosing();
            QAbstractItemView* list = box->view();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(box->currentIndex(), 0)).center());
        };
        ways.push_back({"list closed by Escape", open, popup, [box] { QTest::keyClick(box->view(), Qt::Key_Escape); }});
        ways.push_back({"list closed by a click outside", open, popup, [popup] { clickOutside(popup()); }});
        ways.push_back({"item chosen", open, popup, choose});
        return ways;
    }
    auto* field = qobject_cast<QDateTimeEdit*>(picker);
    if (!field) return ways;
    ways.push_back({"field's text clicked", [field] { QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(12, field->height() / 2)); },
                    [] { return nullptr; }, [] {}});
    if (!field->calendarPopup()) return ways;
    // The drop-down arrow stands at the field's right end.
    const auto open = [field] { QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, field->height() / 2)); };
    const auto calendar = [field] { return field->calendarWidget(); };
    const auto popup = [calendar]() -> QWidget* { return calendar()->window(); };
    const auto choose = [calendar] {
        pauseBeforeChoosing();
        auto* days = calendar()->findChild<QAbstractItemView*>();
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(days->currentIndex()).center());
    };
    ways.push_back({"calendar closed by Escape", open, popup, [calendar] { QTest::keyClick(calendar(), Qt::Key_Escape); }});
    ways.push_back({"calendar closed by a click outside", open, popup, [popup] { clickOutside(popup()); }});
    ways.push_back({"day chosen", open, popup, choose});
    return ways;
}

// Opens a popup the way says and closes it again: a person's click, then Escape, a click
// outside or a choice.
void openAndClose(const PopupWay& way) {
    way.open();
    QWidget* popup = way.popup();
    if (!popup) return;
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }));
    way.close();
    ASSERT_TRUE(waitUntil([&] { return !popup->isVisible(); }));
}

// What a picker shows: its item, or its date and time.
QString valueOf(QWidget* picker) {
    if (auto* box = qobject_cast<QComboBox*>(picker)) return box->currentText();
    return qobject_cast<QDateTimeEdit*>(picker)->dateTime().toString(Qt::ISODate);
}

struct ConvertedAndPublished {
    testing::WindowFixture fixture;
    std::filesystem::path project = fixture.folder.path() / "Imported.loomwright";
    ProjectWindow* window = nullptr;
    std::string converted;

    // A project with an HTML-only entry `h-a`, converted to Markdown in the window, and a
    // published Markdown entry `m-x` whose body is "other body", selected, with the
    // Publishing section open and "g" typed at the end of its body.
    void open() {
        SiteEntry other = testing::entryNamed("m-x");
        other.markdown = "other body";
        other.publishedAt = "2024-03-01T08:00:00Z";
        testing::writeProject(project,
                              testing::siteWith("Imported", {testing::htmlOnlyEntry("h-a", "<p>Imported</p>"), other}));
        window = fixture.openActive(project);
        ASSERT_NE(window, nullptr);
        const EntryHands hands{window};
        converted = hands.convertToMarkdown("h-a");
        hands.select("m-x");
        for (BraeDisclosureGroup* section : hands.editorView->findChildren<BraeDisclosureGroup*>()) {
            if (!section->isExpanded()) QTest::mouseClick(section->header(), Qt::LeftButton);
            ASSERT_TRUE(section->isExpanded());
        }
        hands.clickAtTheEndOfTheBody();
        hands.type("g");
        ASSERT_EQ(hands.stored("m-x").markdown, "other bodyg");
        // The conversion is the step the window's history would undo.
        ASSERT_TRUE(window->undoStack().canUndo());
    }
};

// A picker clicked, its popup closed whichever way, leaves the keyboard in the body that
// had it: the next letter lands in the body, not in the picker, and Ctrl+Z takes it back
// out of the body rather than undoing another entry's conversion from the window's history.
TEST(ProjectWindowKeyboard, aPickerOpenedByAClickLeavesTheKeyboardInTheBody) {
    ConvertedAndPublished setup;
    ASSERT_NO_FATAL_FAILURE(setup.open());
    const EntryHands hands{setup.window};

    const std::vector<QWidget*> pickers = shownPickers(setup.window);
    for (const char* name : {"status-picker", "access-picker", "publication-date", "contentFilter", "previewRefreshCadence"})
        ASSERT_TRUE(std::ranges::any_of(pickers, [&](QWidget* picker) { return picker->objectName() == name; })) << name;
    for (QWidget* picker : pickers) {
        for (const PopupWay& way : waysThrough(picker)) {
            SCOPED_TRACE(nameOf(picker) + ", " + way.name);
            const QString before = valueOf(picker);
            const std::string typed = hands.stored("m-x").markdown.value_or("");
            openAndClose(way);
            hands.type("d");
            EXPECT_EQ(hands.stored("m-x").markdown, typed + "d");
            EXPECT_EQ(valueOf(picker), before);
            // The typing since the body was clicked is one step of the body's own.
            hands.undo();
            EXPECT_EQ(hands.stored("m-x").markdown, "other body");
            EXPECT_EQ(hands.stored("h-a").markdown, setup.converted);
            EXPECT_EQ(hands.stored("m-x").status, SiteEntryStatus::published);
        }
    }

    // The issue's own steps end with Draft chosen in the Status picker, "d", Ctrl+Z and a save.
    auto* status = setup.window->findChild<QComboBox*>(QStringLiteral("status-picker"));
    QTest::mouseClick(status, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return status->view()->isVisible(); }));
    pauseBeforeChoosing();
    QTest::mouseClick(status->view()->viewport(), Qt::LeftButton, {},
                      status->view()->visualRect(status->model()->index(status->findText("Draft"), 0)).center());
    ASSERT_TRUE(waitUntil([&] { return !status->view()->isVisible(); }));
    hands.type("d");
    EXPECT_EQ(hands.stored("m-x").markdown, "other bodyd");
    hands.undo();
    hands.model.saveProject();
    const LoomwrightSite saved = ProjectStore::load(setup.project);
    const SiteEntry& other = *std::ranges::find(saved.entries, "m-x", &SiteEntry::id);
    EXPECT_EQ(other.markdown, "other body");
    EXPECT_EQ(other.status, SiteEntryStatus::draft);
    EXPECT_EQ(std::ranges::find(saved.entries, "h-a", &SiteEntry::id)->markdown, setup.converted);
}

// Escape that closes a picker's list in the Theme Studio closes only the list: the Studio,
// whose own Escape leaves it, stays open with the picker unchanged.
TEST(ProjectWindowKeyboard, escapeClosingAStudioPickersListLeavesTheStudioOpen) {
    testing::WindowFixture fixture;
    ProjectWindow* window = fixture.openActive(fixture.project("Studio"));
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    hands.press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ThemeStudioView* studio = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (studio = window->findChild<ThemeStudioView*>()) && studio->isVisible(); }));
    QTest::mouseClick(studio->findChild<QAbstractButton*>(QStringLiteral("studio-area-typography")), Qt::LeftButton);
    QPointer<QComboBox> picker;
    ASSERT_TRUE(waitUntil([&] {
        for (QComboBox* box : studio->findChildren<QComboBox*>())
            if (box->isVisible() && box->accessibleName() == QStringLiteral("Headings")) picker = box;
        return picker;
    }));
    const QString before = picker->currentText();
    const PopupWay escape = waysThrough(picker).front();
    ASSERT_EQ(escape.name, "list closed by Escape");
    openAndClose(escape);
    QTest::qWait(200);
    EXPECT_TRUE(hands.model.showingThemeStudio());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentText(), before);

    // Escape with no list open still leaves the Studio.
    hands.press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !hands.model.showingThemeStudio(); }));
}

// A date field reached with Tab has the keyboard: Ctrl+Z and Ctrl+Shift+Z there take the
// field's own steps or none, never a step of the window's history.
TEST(ProjectWindowKeyboard, undoAndRedoInADateFieldNeverReachTheWindowsHistory) {
    ConvertedAndPublished setup;
    ASSERT_NO_FATAL_FAILURE(setup.open());
    const EntryHands hands{setup.window};
    auto* date = setup.window->findChild<QDateTimeEdit*>(QStringLiteral("publication-date"));
    ASSERT_NE(date, nullptr);
    date->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return date->hasFocus(); }));
    const std::string publishedAt = hands.stored("m-x").publishedAt.value_or("");

    for (int round = 0; round < 2; ++round) {
        hands.undo();
        hands.redo();
    }
    // The Edit menu's Undo and Redo, which carry those keys, do the same.
    for (const char* item : {"Undo", "Redo", "Undo"})
        setup.window->commands()->action(QString::fromLatin1(item))->trigger();
    EXPECT_EQ(hands.stored("h-a").markdown, setup.converted);
    EXPECT_EQ(hands.stored("m-x").markdown, "other bodyg");
    EXPECT_EQ(hands.stored("m-x").publishedAt, publishedAt);

    // The date changed in the field, then Ctrl+Z: still nothing of the window's history.
    hands.press(Qt::Key_Up);
    ASSERT_NE(hands.stored("m-x").publishedAt, publishedAt);
    hands.undo();
    hands.redo();
    EXPECT_EQ(hands.stored("h-a").markdown, setup.converted);
    EXPECT_EQ(hands.stored("m-x").markdown, "other bodyg");
}

}  // namespace
}  // namespace loomwright
