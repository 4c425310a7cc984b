#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/platform/QtUserInteraction.h"
#include "app/shell/AppController.h"
#include "app/shell/ProjectWindow.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ProjectWindowHands.h"
#include "app/support/ScriptedServices.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "core/project/ProjectStore.h"

namespace loomwright {
namespace {

using testing::waitUntil;

constexpr const char* sentence = "Why this matters to all of us.";
constexpr const char* offeredFromA = "1 other entry links to /a/. Add a redirect so those links continue to work.";

// A window on a published post `a` that post `b` links to, with the program's own alerts,
// driven by keys and clicks as a person drives it.
struct OfferWindow : testing::WindowsWithOwnAlerts {
    std::filesystem::path project = folder.path() / "Notes.loomwright";
    ProjectWindow* window = nullptr;
    QLineEdit* slug = nullptr;
    QLineEdit* excerpt = nullptr;
    QWidget* bar = nullptr;
    // A modal alert would hold the test in its loop: one left open is counted and closed.
    int alertsLeftOpen = 0;
    QTimer watchdog;

    explicit OfferWindow(std::string excerptOfA = {}) {
        SiteEntry a = testing::entryNamed("A", "Launch");
        a.slug = "a";
        a.excerpt = std::move(excerptOfA);
        a.status = SiteEntryStatus::published;
        SiteEntry b = testing::entryNamed("B", "Notes");
        b.slug = "b";
        b.markdown = "Read [the launch](/a/).";
        testing::writeProject(project, testing::siteWith("Notes", {a, b}));
        window = controller.openWindow(ProjectWindowRequest::openingProject(project));
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++alertsLeftOpen;
                modal->reject();
            }
        });
        watchdog.start(5'000);
    }

    // Opens the project, makes the window active and selects `a`.
    void open() {
        ASSERT_TRUE(waitUntil([&] { return !model().isLoadingProject() && model().site().has_value(); }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        select("A");
        slug = window->findChild<QLineEdit*>(QStringLiteral("slug-field"));
        excerpt = window->findChild<QLineEdit*>(QStringLiteral("excerpt-field"));
        bar = window->findChild<QWidget*>(QStringLiteral("slug-change-offer"));
        ASSERT_NE(slug, nullptr);
        ASSERT_NE(excerpt, nullptr);
    }

    AppModel& model() const { return window->model(); }
    const SiteEntry& stored(const std::string& id) const {
        return *std::ranges::find(model().site()->entries, id, &SiteEntry::id);
    }
    std::vector<SiteRedirect> redirects() const { return model().site()->redirects.value_or(std::vector<SiteRedirect>{}); }

    void select(const std::string& id) const {
        auto* sidebar = window->findChild<EntrySidebarView*>();
        for (int row = 0; row < sidebar->listModel()->rowCount(); ++row) {
            if (sidebar->listModel()->idAt(row) != id) continue;
            const QRect rect = sidebar->list()->visualRect(sidebar->listModel()->index(row));
            QTest::mouseClick(sidebar->list()->viewport(), Qt::LeftButton, {}, rect.center());
        }
        ASSERT_EQ(model().selectedEntryID(), id);
    }
    // Keys go where a person's go: to the window that has the keyboard, an alert among them.
    void type(std::string_view text) const {
        for (const char letter : text) {
            QWindow* focused = QGuiApplication::focusWindow();
            QTest::keyClick(focused ? focused : window->windowHandle(), letter);
        }
    }
    void renameTo(std::string_view name) const {
        QTest::mouseClick(slug, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return slug->hasFocus(); }));
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        type(name);
    }
    void clickExcerpt() const {
        // A click activates the window it lands in, as a desktop's window manager does.
        ASSERT_NO_FATAL_FAILURE(activate());
        QTest::mouseClick(excerpt, Qt::LeftButton);
        ASSERT_TRUE(excerpt->hasFocus());
    }
    // Waits until the open menu has closed and the window has the keyboard again, which the
    // offscreen platform, unlike a desktop, does not hand back to it by itself.
    void menuClosed() const {
        ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
        ASSERT_NO_FATAL_FAILURE(activate());
    }
    void activate() const {
        if (QGuiApplication::focusWindow() != window->windowHandle()) window->windowHandle()->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    }
    // A pause as long as the writer likes: the link check has long come back.
    void pause() {
        testing::settleWorker(model());
        services.scheduler->advance(10);
        QApplication::processEvents();
    }
    std::string offered() const {
        if (!bar || !bar->isVisible()) return "(no offer)";
        return bar->findChild<QLabel*>(QStringLiteral("slug-change-text"))->text().toStdString();
    }
    QPushButton* button(const char* name) const { return bar ? bar->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr; }
    LoomwrightSite saved() const {
        model().saveProject();
        return ProjectStore::load(project);
    }
};

// The writer leaves the address field for the excerpt and types a sentence, spaces and all,
// after a pause or at once: every key lands in the excerpt, and the offer comes up beside
// the address without taking any of them, nor the keyboard.
TEST(SlugOfferWindow, keysTypedAfterLeavingTheAddressLandInTheExcerptAndTheOfferComesWithoutTakingThem) {
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "typed at once" : "typed after a pause");
        OfferWindow hands;
        ASSERT_NO_FATAL_FAILURE(hands.open());
        AppModel& model = hands.model();
        // At once: the link check is held behind a job until the sentence is typed.
        std::promise<void> release;
        if (atOnce)
            model.projectFileWorker().run<int>([held = release.get_future().share()] { held.wait(); return 0; }, &model,
                                               [](JobOutcome<int>) {});
        ASSERT_NO_FATAL_FAILURE(hands.renameTo("a-two"));
        ASSERT_NO_FATAL_FAILURE(hands.clickExcerpt());
        if (!atOnce) hands.pause();
        hands.type(sentence);
        if (atOnce) release.set_value();
        hands.pause();

        EXPECT_EQ(hands.alertsLeftOpen, 0);
        EXPECT_EQ(hands.excerpt->text(), QString::fromLatin1(sentence));
        EXPECT_EQ(hands.stored("A").excerpt, sentence);
        EXPECT_EQ(hands.redirects(), std::vector<SiteRedirect>{});
        EXPECT_EQ(hands.offered(), offeredFromA);
        EXPECT_EQ(QApplication::focusWidget(), hands.excerpt);
        // The keys typed next still land where the writer types.
        hands.type(" ");
        EXPECT_EQ(hands.stored("A").excerpt, std::string(sentence) + " ");
        EXPECT_EQ(hands.offered(), offeredFromA);
    }
}

// A menu opened over the address field takes its focus and gives it back: the offer still
// comes once the field is left, from the address readers know, and a click on "Add Redirect"
// adds that redirect and leaves the keyboard where it was.
TEST(SlugOfferWindow, aMenuOverTheAddressFieldKeepsTheOldAddressAndAClickAddsItsRedirect) {
    OfferWindow hands;
    ASSERT_NO_FATAL_FAILURE(hands.open());
    ASSERT_NO_FATAL_FAILURE(hands.renameTo("a-two"));
    // Escape as soon as the menu shows; the menu runs a loop of its own until then.
    const auto escapeTheNextMenu = [] {
        QTimer::singleShot(0, [] {
            ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        });
    };
    escapeTheNextMenu();
    const QPoint inField = hands.slug->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inField, hands.slug->mapToGlobal(inField));
    QApplication::sendEvent(hands.slug, &rightClick);
    ASSERT_NO_FATAL_FAILURE(hands.menuClosed());
    ASSERT_TRUE(hands.slug->hasFocus());
    hands.pause();

    QMenuBar* menuBar = hands.window->menuBar();
    const QList<QAction*> menus = menuBar->actions();
    const auto edit = std::ranges::find(menus, QStringLiteral("Edit"), &QAction::text);
    ASSERT_NE(edit, menus.end());
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(*edit).center());
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_NO_FATAL_FAILURE(hands.menuClosed());
    hands.pause();

    ASSERT_NO_FATAL_FAILURE(hands.clickExcerpt());
    hands.pause();
    ASSERT_EQ(hands.offered(), offeredFromA);
    // At the window's smallest size the bar wraps its buttons rather than cutting any off.
    hands.window->resize(hands.window->minimumSize());
    QApplication::processEvents();
    auto* form = hands.window->findChild<QScrollArea*>(QStringLiteral("entry-form"));
    ASSERT_NE(form, nullptr);
    const QRect shown = form->viewport()->rect();
    for (QWidget* part : hands.bar->findChildren<QWidget*>()) {
        if (!part->isVisible() || !(qobject_cast<QPushButton*>(part) || qobject_cast<QLabel*>(part))) continue;
        SCOPED_TRACE(part->objectName().toStdString());
        EXPECT_TRUE(shown.contains(QRect(part->mapTo(form->viewport(), QPoint()), part->size())));
        if (auto* button = qobject_cast<QPushButton*>(part)) {
            EXPECT_GE(button->width(), button->sizeHint().width());
        }
    }
    // Its buttons take no key on their own; a click answers.
    QPushButton* addRedirect = hands.button("add-redirect");
    ASSERT_NE(addRedirect, nullptr);
    EXPECT_EQ(addRedirect->focusPolicy(), Qt::TabFocus);
    QTest::mouseClick(addRedirect, Qt::LeftButton);
    EXPECT_EQ(hands.offered(), "(no offer)");
    EXPECT_EQ(QApplication::focusWidget(), hands.excerpt);
    hands.type("Done");

    const LoomwrightSite saved = hands.saved();
    ASSERT_EQ(saved.redirects.value_or(std::vector<SiteRedirect>{}).size(), 1u);
    EXPECT_EQ(saved.redirects->front().from, "a");
    EXPECT_EQ(saved.redirects->front().to, "a-two");
    EXPECT_EQ(std::ranges::find(saved.entries, "A", &SiteEntry::id)->excerpt, "Done");
    EXPECT_EQ(hands.alertsLeftOpen, 0);
}

// The writer leaves the address with Tab, goes back with Shift+Tab to one of the offer's
// buttons and answers it with Space. The bar goes, and the keyboard with it goes back to the
// excerpt where the writer was, with nothing selected: the next word is added to the
// excerpt, never put in place of it.
TEST(SlugOfferWindow, anAnswerGivenFromTheKeyboardGivesTheKeyboardBackWithNothingSelected) {
    constexpr const char* excerptText = "Un extrait qui compte.";
    const struct {
        const char* button;
        int backTabs;
    } answers[] = {{"cancel-change", 1}, {"change-without-redirect", 2}, {"add-redirect", 3}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.button);
        OfferWindow hands(excerptText);
        ASSERT_NO_FATAL_FAILURE(hands.open());
        ASSERT_NO_FATAL_FAILURE(hands.renameTo("alpha-1"));
        QTest::keyClick(hands.window->windowHandle(), Qt::Key_Tab);
        ASSERT_TRUE(hands.excerpt->hasFocus());
        hands.pause();
        ASSERT_EQ(hands.offered(), offeredFromA);
        for (int step = 0; step < answer.backTabs; ++step)
            QTest::keyClick(hands.window->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), hands.button(answer.button));

        QTest::keyClick(hands.window->windowHandle(), Qt::Key_Space);
        EXPECT_EQ(hands.offered(), "(no offer)");
        EXPECT_EQ(QApplication::focusWidget(), hands.excerpt);
        EXPECT_FALSE(hands.excerpt->hasSelectedText());
        hands.type("Oui");

        EXPECT_EQ(hands.excerpt->text(), QStringLiteral("Un extrait qui compte.Oui"));
        EXPECT_EQ(hands.stored("A").excerpt, "Un extrait qui compte.Oui");
        EXPECT_EQ(hands.alertsLeftOpen, 0);
    }
}

// A second change before the first is answered updates the one offer, which stays with its
// entry while another is selected: /a/ to /a-three/, offered once.
TEST(SlugOfferWindow, aSecondChangeUpdatesTheOneOfferFromTheAddressReadersKnow) {
    OfferWindow hands;
    ASSERT_NO_FATAL_FAILURE(hands.open());
    ASSERT_NO_FATAL_FAILURE(hands.renameTo("a-two"));
    ASSERT_NO_FATAL_FAILURE(hands.clickExcerpt());
    hands.pause();
    ASSERT_EQ(hands.offered(), offeredFromA);

    // Another entry has no offer; back on `a`, its offer is there again.
    ASSERT_NO_FATAL_FAILURE(hands.select("B"));
    EXPECT_EQ(hands.offered(), "(no offer)");
    ASSERT_NO_FATAL_FAILURE(hands.select("A"));
    EXPECT_EQ(hands.offered(), offeredFromA);

    ASSERT_NO_FATAL_FAILURE(hands.renameTo("a-three"));
    EXPECT_EQ(hands.offered(), "(no offer)") << "the offer waits while the address is typed";
    ASSERT_NO_FATAL_FAILURE(hands.clickExcerpt());
    hands.pause();
    EXPECT_EQ(hands.offered(), offeredFromA);
    EXPECT_EQ(hands.window->findChildren<QWidget*>(QStringLiteral("slug-change-offer")).size(), 1);
    QTest::mouseClick(hands.button("add-redirect"), Qt::LeftButton);

    const LoomwrightSite saved = hands.saved();
    ASSERT_EQ(saved.redirects.value_or(std::vector<SiteRedirect>{}).size(), 1u);
    EXPECT_EQ(saved.redirects->front().from, "a");
    EXPECT_EQ(saved.redirects->front().to, "a-three");
    EXPECT_EQ(hands.alertsLeftOpen, 0);
}

}  // namespace
}  // namespace loomwright
