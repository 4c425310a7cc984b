#include "app/shell/ProjectWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/design/ColorsArea.h"
#include "app/design/FontSizeControl.h"
#include "app/design/HexColorControl.h"
#include "app/design/PageAreaInspector.h"
#include "app/design/ThemeStudioView.h"
#include "app/design/TypographyArea.h"
#include "app/shell/LoomwrightCommands.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/support/ProjectWindowHands.h"
#include "app/window/ContentView.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

using testing::EntryHands;
using testing::waitUntil;

// Every picker the window shows, found by its kind rather than by name, so that one added
// later is tried too: the combo boxes one cannot type in.
std::vector<QWidget*> shownPickers(QWidget* within) {
    std::vector<QWidget*> pickers;
    for (QWidget* widget : within->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != within->window()) continue;
        if (auto* box = qobject_cast<QComboBox*>(widget); box && !box->isEditable()) pickers.push_back(widget);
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

// The ways a person opens and closes a picker's list: Escape, a click outside and a choice
// of the item shown (which changes nothing).
std::vector<PopupWay> waysThrough(QWidget* picker) {
    auto* box = qobject_cast<QComboBox*>(picker);
    if (!box) return {};
    const auto open = [box] { QTest::mouseClick(box, Qt::LeftButton); };
    const auto popup = [box]() -> QWidget* { return box->view()->window(); };
    const auto choose = [box] {
        pauseBeforeChoosing();
        QAbstractItemView* list = box->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(box->currentIndex(), 0)).center());
    };
    return {{"list closed by Escape", open, popup, [box] { QTest::keyClick(box->view(), Qt::Key_Escape); }},
            {"list closed by a click outside", open, popup, [popup] { clickOutside(popup()); }},
            {"item chosen", open, popup, choose}};
}

// Opens a popup the way says and closes it again: a person's click, then Escape, a click
// outside or a choice.
void openAndClose(const PopupWay& way) {
    way.open();
    QWidget* popup = way.popup();
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }));
    way.close();
    ASSERT_TRUE(waitUntil([&] { return !popup->isVisible(); }));
}

// What a picker shows.
QString valueOf(QWidget* picker) { return qobject_cast<QComboBox*>(picker)->currentText(); }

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

// Opens the Theme Studio with its shortcut and shows the area of `areaButton`; null when it
// does not open.
ThemeStudioView* openStudioArea(const EntryHands& hands, ProjectWindow& window, const char* areaButton) {
    hands.press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ThemeStudioView* studio = nullptr;
    if (!waitUntil([&] { return (studio = window.findChild<ThemeStudioView*>()) && studio->isVisible(); }))
        return nullptr;
    QTest::mouseClick(studio->findChild<QAbstractButton*>(QString::fromLatin1(areaButton)), Qt::LeftButton);
    return studio;
}

// A field of the Theme Studio that keeps what is typed as a draft until it is left, and
// how the site reads once the draft is in.
struct StudioField {
    const char* name;
    const char* areaButton;
    std::function<QLineEdit*(ThemeStudioView&)> find;
    const char* typed;
    std::function<bool(const LoomwrightSite&)> holdsTyped;
};

std::vector<StudioField> studioFields() {
    const auto accentIs = [](const LoomwrightSite& site) { return site.accentColor == "#A23B3B"; };
    return {
        {"the Page area's accent", "studio-area-page",
         [](ThemeStudioView& studio) {
             return studio.inspector() && studio.inspector()->accentControl()
                        ? studio.inspector()->accentControl()->field()
                        : nullptr;
         },
         "#A23B3B", accentIs},
        {"the Colors area's accent", "studio-area-colors",
         [](ThemeStudioView& studio) {
             return studio.colorsArea() ? studio.colorsArea()->accentControl()->field() : nullptr;
         },
         "#A23B3B", accentIs},
        {"Typography's body size", "studio-area-typography",
         [](ThemeStudioView& studio) {
             return studio.typographyArea() ? studio.typographyArea()->sizeControl(QStringLiteral("Body size"))->field()
                                            : nullptr;
         },
         "21", [](const LoomwrightSite& site) { return site.resolvedBodyFontSize() == 21; }},
    };
}

// Opens the Theme Studio with its shortcut, clicks the field in its area, selects what it
// shows and types the field's text, which stays a draft; null when the field is not there.
QLineEdit* typeIntoStudioField(const EntryHands& hands, ProjectWindow& window, const StudioField& field) {
    ThemeStudioView* studio = openStudioArea(hands, window, field.areaButton);
    if (!studio) return nullptr;
    QLineEdit* text = nullptr;
    if (!waitUntil([&] { return (text = field.find(*studio)) && text->isVisible(); })) return nullptr;
    QTest::mouseClick(text, Qt::LeftButton);
    if (!waitUntil([&] { return text->hasFocus(); })) return nullptr;
    hands.press(Qt::Key_A, Qt::ControlModifier);
    hands.type(field.typed);
    return text;
}

// A picker clicked, its popup closed whichever way, leaves the keyboard in the body that
// had it: the next letter lands in the body, not in the picker, and Ctrl+Z takes it back
// out of the body rather than undoing another entry's conversion from the window's history.
TEST(ProjectWindowKeyboard, aPickerOpenedByAClickLeavesTheKeyboardInTheBody) {
    ConvertedAndPublished setup;
    ASSERT_NO_FATAL_FAILURE(setup.open());
    const EntryHands hands{setup.window};

    const std::vector<QWidget*> pickers = shownPickers(setup.window);
    for (const char* name : {"status-picker", "access-picker", "contentFilter", "previewRefreshCadence"})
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
    ThemeStudioView* studio = openStudioArea(hands, *window, "studio-area-typography");
    ASSERT_NE(studio, nullptr);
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

// A click on the date field's text where the character at `position` stands.
void clickDateText(QDateTimeEdit* field, int position) {
    auto* text = field->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    for (int x = 0; x < text->width(); ++x) {
        if (text->cursorPositionAt(QPoint(x, text->height() / 2)) <= position) continue;
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x - 1, text->height() / 2));
        return;
    }
    FAIL() << "no place in the date field's text for character " << position;
}

// The stored publication time as the field shows it, in the computer's time zone.
QString shownPublication(const SiteEntry& entry) {
    return QDateTime::fromString(QString::fromStdString(entry.publishedAt.value_or("")), Qt::ISODate)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The date field is typed in like any field: a click on it gives it the keyboard, and a
// date typed as it shows it, separators included, is the date stored. The body that had
// the keyboard before keeps its text.
TEST(ProjectWindowKeyboard, aDateTypedIntoTheDateFieldIsTheDateStored) {
    const struct {
        const char* name;
        bool byClick;  // else by Tab from "Set date"
        const char* typed;
    } rows[] = {
        {"reached by Tab, typed as shown", false, "2027-01-06 08:00"},
        {"reached by Tab, digits alone", false, "202701060800"},
        {"clicked on the day, all selected, typed as shown", true, "2026-11-02 07:30"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ConvertedAndPublished setup;
        ASSERT_NO_FATAL_FAILURE(setup.open());
        const EntryHands hands{setup.window};
        auto* setDate = setup.window->findChild<QCheckBox*>(QStringLiteral("set-date"));
        auto* date = setup.window->findChild<QDateTimeEdit*>(QStringLiteral("publication-date"));
        ASSERT_TRUE(setDate && date);
        // "Set date" ticked anew, the last thing clicked before the date field.
        QTest::mouseClick(setDate, Qt::LeftButton);
        ASSERT_FALSE(hands.stored("m-x").publishedAt);
        QTest::mouseClick(setDate, Qt::LeftButton);
        ASSERT_TRUE(hands.stored("m-x").publishedAt);
        ASSERT_TRUE(waitUntil([&] { return date->isEnabled(); }));

        if (row.byClick) {
            ASSERT_NO_FATAL_FAILURE(clickDateText(date, 9));
            ASSERT_TRUE(waitUntil([&] { return date->hasFocus(); }));
            hands.press(Qt::Key_A, Qt::ControlModifier);
        } else {
            hands.press(Qt::Key_Tab);
            ASSERT_TRUE(waitUntil([&] { return date->hasFocus(); }));
        }
        hands.type(row.typed);
        hands.press(Qt::Key_Tab);
        const QString expected = row.byClick ? QStringLiteral("2026-11-02 07:30") : QStringLiteral("2027-01-06 08:00");
        EXPECT_EQ(shownPublication(hands.stored("m-x")), expected);
        EXPECT_EQ(date->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), expected);
        EXPECT_EQ(hands.stored("m-x").markdown, "other bodyg");
    }
}

// Up on the year clicked makes it one year later; a letter typed there goes nowhere, not
// into the body.
TEST(ProjectWindowKeyboard, upOnTheDateFieldsClickedYearMakesItAYearLater) {
    ConvertedAndPublished setup;
    ASSERT_NO_FATAL_FAILURE(setup.open());
    const EntryHands hands{setup.window};
    auto* date = setup.window->findChild<QDateTimeEdit*>(QStringLiteral("publication-date"));
    ASSERT_NE(date, nullptr);
    const QString before = shownPublication(hands.stored("m-x"));
    ASSERT_NO_FATAL_FAILURE(clickDateText(date, 2));
    ASSERT_TRUE(waitUntil([&] { return date->hasFocus(); }));
    hands.press(Qt::Key_Up);
    const QString later = QString::number(before.left(4).toInt() + 1) + before.mid(4);
    EXPECT_EQ(shownPublication(hands.stored("m-x")), later);
    hands.type("q");
    EXPECT_EQ(shownPublication(hands.stored("m-x")), later);
    EXPECT_EQ(hands.stored("m-x").markdown, "other bodyg");
}

// Escape that closes a picker's list in the Settings window closes only the list: the
// window stays open, and the next letter goes on in the field that had the keyboard.
TEST(ProjectWindowKeyboard, escapeClosingASettingsPickersListLeavesTheSettingsOpen) {
    testing::WindowFixture fixture;
    ProjectWindow* window = fixture.openActive(fixture.project("Settings"));
    ASSERT_NE(window, nullptr);
    const EntryHands hands{window};
    hands.typeAtTheEndOfTheBody("g");
    const std::optional<std::string> body = hands.stored("A").markdown;
    hands.press(Qt::Key_Comma, Qt::ControlModifier);
    ProjectSettingsHost* settings = fixture.controller.settingsHost();
    ASSERT_NE(settings, nullptr);
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    QTabBar* tabs = settings->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QLineEdit* address = nullptr;
    QComboBox* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QLineEdit* field : settings->findChildren<QLineEdit*>(QStringLiteral("linkURL")))
            if (field->isVisible() && !address) address = field;
        picker = settings->findChild<QComboBox*>(QStringLiteral("homepagePage"));
        return address && picker && picker->isVisible();
    }));
    ASSERT_EQ(picker->currentText(), QStringLiteral("Latest posts"));
    // Keys to the Settings window, which has them while it is open; closed, it takes none.
    const auto press = [&](auto key) {
        ASSERT_TRUE(settings->isVisible()) << "no window takes the keys";
        QTest::keyClick(settings->windowHandle(), key);
    };
    QTest::mouseClick(address, Qt::LeftButton, {}, QPoint(address->width() - 4, address->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return address->hasFocus(); }));
    press('Q');
    ASSERT_EQ(fixture.controller.activeModel()->site()->navigation.front().url, "/Q");

    openAndClose(waysThrough(picker).front());
    press('z');
    EXPECT_EQ(fixture.controller.activeModel()->site()->navigation.front().url, "/Qz");
    EXPECT_EQ(picker->currentText(), QStringLiteral("Latest posts"));
    EXPECT_EQ(hands.stored("A").markdown, body);
    EXPECT_TRUE(settings->isVisible());
}

// A colour or a size typed in the Theme Studio is stored whichever way the Studio closes,
// as leaving the field stores it.
TEST(ProjectWindowKeyboard, whatIsTypedInAStudioFieldIsStoredWhenTheStudioCloses) {
    const struct {
        const char* name;
        std::function<void(const EntryHands&, ThemeStudioView&)> close;
    } ways[] = {
        {"Escape", [](const EntryHands& hands, ThemeStudioView&) { hands.press(Qt::Key_Escape); }},
        {"Content", [](const EntryHands&, ThemeStudioView& studio) {
             QTest::mouseClick(studio.findChild<QAbstractButton*>(QStringLiteral("studio-content")), Qt::LeftButton);
         }},
        {"a command", [](const EntryHands& hands, ThemeStudioView&) { hands.model.setShowingThemeStudio(false); }},
    };
    for (const StudioField& field : studioFields()) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(field.name) + ", closed by " + way.name);
            testing::WindowFixture fixture;
            ProjectWindow* window = fixture.openActive(fixture.project("Studio"));
            ASSERT_NE(window, nullptr);
            const EntryHands hands{window};
            ASSERT_NE(typeIntoStudioField(hands, *window, field), nullptr);
            way.close(hands, *window->findChild<ThemeStudioView*>());
            ASSERT_TRUE(waitUntil([&] { return window->contentView()->screen() == ContentView::Screen::workspace; }));
            EXPECT_TRUE(field.holdsTyped(*hands.model.site()));
        }
    }
}

// A colour or a size typed in the Theme Studio and not yet committed is saved with the
// project however the window goes: Ctrl+W, Ctrl+Q, or the desktop closing it.
TEST(ProjectWindowKeyboard, whatIsTypedInAStudioFieldIsSavedWhenTheWindowCloses) {
    const struct {
        const char* name;
        std::function<void(const EntryHands&, ProjectWindow&)> close;
    } ways[] = {
        {"Ctrl+W", [](const EntryHands& hands, ProjectWindow&) { hands.press(Qt::Key_W, Qt::ControlModifier); }},
        {"Ctrl+Q", [](const EntryHands& hands, ProjectWindow&) { hands.press(Qt::Key_Q, Qt::ControlModifier); }},
        // The close a desktop asks for, through the window's own platform window.
        {"the desktop", [](const EntryHands&, ProjectWindow& window) { window.windowHandle()->close(); }},
    };
    for (const StudioField& field : studioFields()) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(field.name) + ", closed by " + way.name);
            testing::WindowFixture fixture;
            const std::filesystem::path project = fixture.project("Studio");
            ProjectWindow* window = fixture.openActive(project);
            ASSERT_NE(window, nullptr);
            const EntryHands hands{window};
            ASSERT_NE(typeIntoStudioField(hands, *window, field), nullptr);
            ASSERT_FALSE(field.holdsTyped(*hands.model.site())) << "committed before the window closed";
            const QPointer<ProjectWindow> open(window);
            way.close(hands, *window);
            ASSERT_TRUE(waitUntil([&] { return !open || open->isClosed(); }));
            EXPECT_TRUE(field.holdsTyped(ProjectStore::load(project)));
        }
    }
}

// The caret and the selection in a field of the entry are where the writer left them when
// the Theme Studio closes, whichever way it closes: the next letters go on there, in the
// title, the address, the excerpt, the image's alternative text and the description alike.
TEST(ProjectWindowKeyboard, aFieldsCaretIsWhereItWasLeftWhenTheStudioCloses) {
    const struct {
        const char* name;
        std::function<QWidget*(ProjectWindow&)> find;
        std::function<std::string(const SiteEntry&)> stored;
    } fields[] = {
        {"title", [](ProjectWindow& window) { return window.findChild<QLineEdit*>(QStringLiteral("title-field")); },
         [](const SiteEntry& entry) { return entry.title; }},
        {"address", [](ProjectWindow& window) { return window.findChild<QLineEdit*>(QStringLiteral("slug-field")); },
         [](const SiteEntry& entry) { return entry.slug; }},
        {"excerpt", [](ProjectWindow& window) { return window.findChild<QLineEdit*>(QStringLiteral("excerpt-field")); },
         [](const SiteEntry& entry) { return entry.excerpt; }},
        {"alternative text",
         [](ProjectWindow& window) { return window.findChild<QLineEdit*>(QStringLiteral("feature-image-alt")); },
         [](const SiteEntry& entry) { return entry.featureImageAlt.value_or(""); }},
        {"description",
         [](ProjectWindow& window) { return window.findChild<QPlainTextEdit*>(QStringLiteral("seo-description")); },
         [](const SiteEntry& entry) { return entry.metaDescription.value_or(""); }},
    };
    const struct {
        const char* name;
        std::function<void(const EntryHands&, ThemeStudioView&)> close;
    } ways[] = {
        {"Content", [](const EntryHands&, ThemeStudioView& studio) {
             QTest::mouseClick(studio.findChild<QAbstractButton*>(QStringLiteral("studio-content")), Qt::LeftButton);
         }},
        {"Escape", [](const EntryHands& hands, ThemeStudioView&) { hands.press(Qt::Key_Escape); }},
    };
    // The Studio opened by a click on "Design" and closed the way given; false when it did not.
    const auto throughTheStudio = [](const EntryHands& hands, ProjectWindow& window, const auto& way) {
        QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("Design")), Qt::LeftButton);
        ThemeStudioView* studio = nullptr;
        if (!waitUntil([&] { return (studio = window.findChild<ThemeStudioView*>()) && studio->isVisible(); }))
            return false;
        way.close(hands, *studio);
        return waitUntil([&] { return window.contentView()->screen() == ContentView::Screen::workspace; });
    };

    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        testing::WindowFixture fixture;
        const std::filesystem::path project = fixture.folder.path() / "Caret.loomwright";
        SiteEntry entry = testing::entryNamed("A", "Alpha");
        entry.slug = "alpha";
        entry.excerpt = "Kurzer Text.";
        entry.featureImage = "https://example.com/harbour.jpg";
        entry.featureImageAlt = "Hafen";
        entry.metaDescription = "Kurz.";
        testing::writeProject(project, testing::siteWith("Caret", {entry}));
        ProjectWindow* window = fixture.openActive(project);
        ASSERT_NE(window, nullptr);
        const EntryHands hands{window};
        auto* sharing = window->findChild<BraeDisclosureGroup*>(QStringLiteral("search-and-sharing-section"));
        ASSERT_NE(sharing, nullptr);
        QTest::mouseClick(sharing->header(), Qt::LeftButton);
        ASSERT_TRUE(sharing->isExpanded());
        const auto find = [&] { return field.find(*window); };
        const std::string before = field.stored(hands.stored("A"));
        // End and Home of the text: a many-line field's lines may wrap.
        const Qt::KeyboardModifiers wholeText =
            qobject_cast<QLineEdit*>(find()) ? Qt::NoModifier : Qt::KeyboardModifiers(Qt::ControlModifier);

        // Scrolled into view, as a person scrolls the form to a field below. The section just
        // opened is laid out by the event loop: until then its fields have no height, and a
        // person clicks only what has been drawn, so the form is scrolled until all of the
        // field shows.
        const auto scrolledIntoView = [&] {
            for (QWidget* at = find(); at; at = at->parentWidget())
                if (auto* form = qobject_cast<QScrollArea*>(at)) form->ensureWidgetVisible(find());
            return !find()->rect().isEmpty() && find()->visibleRegion().boundingRect() == find()->rect();
        };
        ASSERT_TRUE(waitUntil(scrolledIntoView));
        QTest::mouseClick(find(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return find()->hasFocus(); }));
        hands.press(Qt::Key_End, wholeText);
        hands.type(" eins");
        std::string expected = before + " eins";
        ASSERT_EQ(field.stored(hands.stored("A")), expected);
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string("closed by ") + way.name);
            ASSERT_TRUE(throughTheStudio(hands, *window, way));
            ASSERT_TRUE(waitUntil([&] { return find() && find()->hasFocus(); }));
            const std::string word = std::string(" ") + way.name;
            hands.type(word.c_str());
            expected += word;
            EXPECT_EQ(field.stored(hands.stored("A")), expected);
        }

        // A selection comes back as a selection: what is typed next replaces it.
        hands.press(Qt::Key_Home, wholeText);
        hands.press(Qt::Key_Right, Qt::ShiftModifier, 3);
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string("selection, closed by ") + way.name);
            ASSERT_TRUE(throughTheStudio(hands, *window, way));
            ASSERT_TRUE(waitUntil([&] { return find() && find()->hasFocus(); }));
        }
        hands.type("X");
        EXPECT_EQ(field.stored(hands.stored("A")), "X" + expected.substr(3));
    }
}

}  // namespace
}  // namespace loomwright
