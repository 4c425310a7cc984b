/*
 * Drives a ContentView through the values and flags of its AppModel and checks the screens,
 * sheets, alert and repaints that follow, and also the way back, where closing a sheet or the
 * alert lowers the model's flag. Fixture supplies scripted services, a model and a visible view;
 * the last case builds its own set because it needs an alert that really opens. What is read
 * straight after a setter must have changed within that call, while builds, window activation and
 * the deletion of closed sheets are waited for. PaintCounter watches paint events across the
 * application, to show which parts of the workspace an edit leaves alone.
 */
#include "app/window/ContentView.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/settings/SettingsView.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/window/WorkingOverlay.h"

namespace loomwright {
namespace {

using testing::ScriptedServices;

// Member order matters: the model is built from the services and the view from the model, so they
// are constructed top to bottom and destroyed in reverse, the view going first while what it
// refers to still stands.
struct Fixture {
    ScriptedServices services;
    AppModel model{services.services()};
    ContentView view{model, {}};
    Fixture() {
        // The view is sized and shown before a test touches it, since isVisible() on a child such
        // as the overlay is true only when its window is shown too.
        view.resize(ContentView::minimumWindowSize);
        view.show();
    }
};

// No events are processed between a setter and the check after it, so the view has to switch
// screens inside the model's change notification. A switch put off to the event loop would fail
// here.
TEST(ContentView, choosesItsScreenFromTheModel) {
    Fixture fixture;
    AppModel& model = fixture.model;
    EXPECT_EQ(fixture.view.screen(), ContentView::Screen::welcome);

    model.setSite(testing::siteWith("Field Notes", {testing::entryNamed("A")}));
    EXPECT_EQ(fixture.view.screen(), ContentView::Screen::workspace);
    // The split is asked for anew after each switch rather than kept in a variable: it is null
    // while the studio is up, so a pointer held across that switch could not be relied on.
    ASSERT_NE(fixture.view.split(), nullptr);
    EXPECT_EQ(fixture.view.split()->count(), 3);

    // Loading wins even while a site is still open.
    model.setIsLoadingProject(true);
    EXPECT_EQ(fixture.view.screen(), ContentView::Screen::loading);
    model.setIsLoadingProject(false);

    model.setShowingThemeStudio(true);
    EXPECT_EQ(fixture.view.screen(), ContentView::Screen::themeStudio);
    EXPECT_EQ(fixture.view.split(), nullptr);
    EXPECT_NE(fixture.view.findChild<QWidget*>(QStringLiteral("theme-studio-workspace")), nullptr);
    model.setShowingThemeStudio(false);
    // The site was never cleared, so lowering the studio's flag leads back to the workspace and
    // not to the welcome screen.
    EXPECT_EQ(fixture.view.screen(), ContentView::Screen::workspace);
    EXPECT_NE(fixture.view.split(), nullptr);

    model.setSite(std::nullopt);
    EXPECT_EQ(fixture.view.screen(), ContentView::Screen::welcome);
    EXPECT_EQ(fixture.view.minimumSize(), QSize(1180, 760));
}

// The three rounds stand for three screens: 0 is loading without a site, 1 is welcome with neither
// loading nor a site, and 2 is the workspace with a site. In each, the overlay must follow the
// working flag both up and down.
TEST(ContentView, coversEveryScreenWithTheOverlayWhileWorking) {
    Fixture fixture;
    AppModel& model = fixture.model;
    WorkingOverlay* overlay = fixture.view.overlay();
    EXPECT_FALSE(overlay->isVisible());
    for (int screen = 0; screen < 3; ++screen) {
        SCOPED_TRACE(screen);
        model.setIsLoadingProject(screen == 0);
        model.setSite(screen == 2 ? std::optional(testing::siteWith("Site", {})) : std::nullopt);
        model.setIsWorking(true);
        EXPECT_TRUE(overlay->isVisible());
        // The overlay's geometry is in the view's coordinates, so equality with rect() means it
        // starts at 0,0 and leaves no edge of the screen uncovered.
        EXPECT_EQ(overlay->geometry(), fixture.view.rect());
        model.setIsWorking(false);
        EXPECT_FALSE(overlay->isVisible());
    }
}

TEST(ContentView, escapeStopsPublishingWhateverScreenIsShown) {
    // The fixture is made inside the loop, so the second round starts from a model that has not
    // been told to stop any work.
    for (const bool studio : {false, true}) {
        SCOPED_TRACE(studio ? "Theme Studio" : "workspace");
        Fixture fixture;
        AppModel& model = fixture.model;
        model.setSite(testing::siteWith("Site", {testing::entryNamed("A")}));
        model.setShowingThemeStudio(studio);
        fixture.view.activateWindow();
        // Key handling depends on the active window, and activation is granted by the platform
        // some time after it is asked for, so the key is not sent until it has arrived.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.view));

        model.setIsWorking(true);
        model.setWorkTitle("Publishing");
        model.setCanCancelWork(true);
        // The key goes to whichever widget holds the focus, as a person's would, and to the view
        // itself when none does. Escape therefore has to work even when a child sees it first.
        QWidget* focus = fixture.view.focusWidget() ? fixture.view.focusWidget() : &fixture.view;
        QTest::keyClick(focus, Qt::Key_Escape);
        // The Stop button flashes before it asks the model to stop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.canCancelWork(); }, 5'000));
        EXPECT_EQ(model.workDetail(), "Stopping before Cloudflare creates the published version…");
        // Escape must be spent on stopping the work: it may not also close the studio or change
        // the screen.
        EXPECT_EQ(model.showingThemeStudio(), studio);
        EXPECT_EQ(fixture.view.screen(), studio ? ContentView::Screen::themeStudio : ContentView::Screen::workspace);
    }
}

TEST(ContentView, presentsTheNewSiteAndHistorySheetsWhileTheirFlagsAreRaised) {
    Fixture fixture;
    AppModel& model = fixture.model;
    EXPECT_EQ(fixture.view.newSiteSheet(), nullptr);

    // The welcome screen's button raises the flag; closing the sheet lowers it.
    fixture.view.findChild<QPushButton*>(QStringLiteral("Create New Site…"))->click();
    ASSERT_TRUE(model.showingNewSite());
    ASSERT_NE(fixture.view.newSiteSheet(), nullptr);
    EXPECT_TRUE(fixture.view.newSiteSheet()->isVisible());
    EXPECT_EQ(fixture.view.newSiteSheet()->windowModality(), Qt::WindowModal);
    // Rejecting the sheet is the route from view to model: the flag has to drop at once, without
    // the test lowering it.
    fixture.view.newSiteSheet()->reject();
    EXPECT_FALSE(model.showingNewSite());

    model.setShowingHistory(true);
    ASSERT_NE(fixture.view.historySheet(), nullptr);
    model.setShowingHistory(false);
    // The opposite route: the model lowers the flag and the sheet follows. Its disappearance is
    // waited for because it need not be complete when the setter returns.
    EXPECT_TRUE(testing::waitUntil([&] { return fixture.view.historySheet() == nullptr; }));
}

TEST(ContentView, presentsTheImportAndMediaSheetsAndLowersTheirFlagsWhenDone) {
    Fixture fixture;
    AppModel& model = fixture.model;
    const struct {
        const char* sheet;
        void (AppModel::*set)(bool);
        bool (AppModel::*showing)() const;
    } rows[] = {
        {"importReportSheet", &AppModel::setShowingImportReport, &AppModel::showingImportReport},
        {"mediaLibrarySheet", &AppModel::setShowingMediaLibrary, &AppModel::showingMediaLibrary},
        {"mediaHousekeepingSheet", &AppModel::setShowingMediaHousekeeping, &AppModel::showingMediaHousekeeping},
    };
    // Each row pairs a sheet's object name with the setter and getter of its flag, held as member
    // pointers, so a further sheet with a Done button needs only a row. The flag must be down as
    // soon as Done is clicked, but the sheet may take some turns of the event loop to go.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sheet);
        (model.*row.set)(true);
        auto* sheet = fixture.view.findChild<QDialog*>(QString::fromLatin1(row.sheet));
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        sheet->findChild<QPushButton*>(QStringLiteral("Done"))->click();
        EXPECT_FALSE((model.*row.showing)());
        EXPECT_TRUE(testing::waitUntil(
            [&] { return fixture.view.findChild<QDialog*>(QString::fromLatin1(row.sheet)) == nullptr; }));
    }
}

TEST(ContentView, welcomeOpensASiteThroughTheModel) {
    Fixture fixture;
    fixture.view.findChild<QPushButton*>(QStringLiteral("Open Site…"))->click();
    // The scripted interaction records the panel it was asked for, so a count of 1 shows that the
    // click reached the model, and the unchanged screen shows that a cancelled panel has no
    // effect.
    ASSERT_EQ(fixture.services.interaction->openPanels.size(), 1u);  // cancelled: nothing opens
    EXPECT_EQ(fixture.view.screen(), ContentView::Screen::welcome);
}

TEST(ContentView, welcomeImportsThroughTheModel) {
    Fixture fixture;
    auto* import = fixture.view.findChild<QToolButton*>(QStringLiteral("Import…"));
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isEnabled());
    const QList<QAction*> items = import->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("WordPress Export…"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Ghost Export…"));
    // Both actions are triggered in menu order, and the recorded panels must come in that order:
    // panel 0 belongs to the WordPress item and panel 1 to the Ghost item.
    items[0]->trigger();
    items[1]->trigger();
    const auto& panels = fixture.services.interaction->openPanels;  // both cancelled
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].title, QStringLiteral("Import a WordPress export"));
    EXPECT_EQ(panels[1].title, QStringLiteral("Import a Ghost export"));
    EXPECT_EQ(fixture.view.screen(), ContentView::Screen::welcome);
}

TEST(ContentView, showsTheModelsAlertAndLowersItsFlagWhenClosed) {
    Fixture fixture;
    AppModel& model = fixture.model;
    model.setAlertTitle("Could not open project");
    model.setAlertMessage("The project file is damaged.");
    // The flag is raised last, after the title and message are set, because raising it is what
    // brings the alert up and the texts are read from the model.
    model.setShowingAlert(true);
    QMessageBox* alert = fixture.view.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Could not open project"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("The project file is damaged."));
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), QStringLiteral("OK"));
    alert->buttons().front()->click();
    EXPECT_FALSE(model.showingAlert());
    // Closing lowers only the flag; the title stays in the model, so the texts alone do not tell
    // whether an alert is showing.
    EXPECT_EQ(model.alertTitle(), "Could not open project");
}

TEST(ContentView, aNewlySelectedEntryStartsAtItsBeginningWithTheFormClosed) {
    Fixture fixture;
    ContentView& view = fixture.view;
    // The three values start away from their defaults, with a selection of 3 characters at 12 and
    // both sections open, so that a reset can be told from never having been changed.
    view.markdownSelection = {12, 3};
    view.publishingExpanded = true;
    view.searchAndSharingExpanded = true;
    fixture.model.setSelectedEntryID(std::string("B"));
    EXPECT_EQ(view.markdownSelection, ContentView::TextRange{});
    EXPECT_FALSE(view.publishingExpanded);
    EXPECT_FALSE(view.searchAndSharingExpanded);

    // Selecting the same entry again changes nothing.
    view.publishingExpanded = true;
    fixture.model.setSelectedEntryID(std::string("B"));
    EXPECT_TRUE(view.publishingExpanded);
}

// Counts the paints of the widgets under each of the watched views.
class PaintCounter : public QObject {
public:
    // views_ is declared before counts_ and so is initialised first; that is why its size can be
    // read here, after the parameter has been moved from. The counts line up with the views by
    // index.
    explicit PaintCounter(std::vector<QWidget*> views) : views_(std::move(views)), counts_(views_.size(), 0) {
        // A filter on the application object sees the events of all widgets in its thread, so
        // children created after the counter are counted too, with no need to install it on each.
        qApp->installEventFilter(this);
    }
    // The filter is taken off before the vectors it reads are destroyed.
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    // Lets the pending paints happen, then starts counting afresh.
    void settle() {
        // Several short waits rather than one pass: a change may queue a layout whose own repaint
        // is queued only after it, and later rounds let that one through before the counts are
        // read or cleared.
        for (int round = 0; round < 3; ++round) QTest::qWait(10);
        std::fill(counts_.begin(), counts_.end(), 0);
    }
    // The paints since `settle`, once those pending have happened.
    int paintsOf(std::size_t view) {
        for (int round = 0; round < 3; ++round) QTest::qWait(10);
        return counts_[view];
    }

    // Adds one to a view's count when the painted widget is the view itself or lies beneath it. A
    // widget inside two watched views would count for both. It returns false on each path, so the
    // event goes on to its widget and counting does not change what is drawn.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        for (std::size_t index = 0; index < views_.size(); ++index) {
            if (views_[index] == watched || views_[index]->isAncestorOf(static_cast<QWidget*>(watched)))
                ++counts_[index];
        }
        return false;
    }

private:
    std::vector<QWidget*> views_;
    std::vector<int> counts_;
};

// A keystroke in the settings window or the studio changes nothing the entry form, the list
// or the top bar shows: none of them is painted again (a whole-window paint per key is what
// the settings window's typing cost before).
TEST(ContentView, aSettingsOrDesignKeystrokePaintsNothingOfTheWorkspace) {
    Fixture fixture;
    AppModel& model = fixture.model;
    // The site has a link and a redirect so that the Structure tab has rows to type into; the loop
    // below looks for their fields by name and stops if one is missing.
    LoomwrightSite site = testing::siteWith("Field Notes", {testing::entryNamed("A"), testing::entryNamed("B")});
    site.navigation = {SiteNavigationItem{.label = "About", .url = "/about/"}};
    site.redirects = std::vector<SiteRedirect>{{"/old/", "/new/", {}}};
    model.setSite(site);
    model.setSelectedEntryID(std::string("A"));
    model.setSelectedEntryIDs({"A"});
    SettingsView settings(model);
    settings.show();
    // Edited already: the status does not change with the keys below.
    model.editSiteText(&LoomwrightSite::description, "Walks");
    QWidget* form = fixture.view.findChild<QWidget*>(QStringLiteral("entry-editor"));
    QWidget* list = fixture.view.findChild<QWidget*>(QStringLiteral("entrySidebar"));
    QWidget* bar = fixture.view.findChild<QWidget*>(QStringLiteral("topBar"));
    ASSERT_TRUE(form && list && bar);
    // The order given here fixes the indexes used below: 0 is the entry form, 1 the list and 2 the
    // top bar.
    PaintCounter paints({form, list, bar});

    const struct {
        const char* field;
        SettingsView::Tab tab;
    } settingsFields[] = {
        {"siteDescription", SettingsView::Tab::general},
        {"linkLabel", SettingsView::Tab::structure},
        {"redirectFrom", SettingsView::Tab::structure},
        {"llmsIntroduction", SettingsView::Tab::discovery},
    };
    for (const auto& row : settingsFields) {
        SCOPED_TRACE(row.field);
        settings.setSelectedTab(row.tab);
        QWidget* field = settings.findChild<QWidget*>(QString::fromLatin1(row.field));
        ASSERT_NE(field, nullptr);
        // Settling comes after the tab is chosen and the field found, so paints caused by
        // switching tabs are not blamed on the keys.
        paints.settle();
        QTest::keyClicks(field, QStringLiteral("ab"));
        EXPECT_EQ(paints.paintsOf(0), 0) << "entry form";
        EXPECT_EQ(paints.paintsOf(1), 0) << "entry list";
        EXPECT_EQ(paints.paintsOf(2), 0) << "top bar";
    }

    const struct {
        const char* name;
        std::function<void()> edit;
    } designEdits[] = {
        {"accent", [&] { model.applyAccentColor("#18794E"); }},
        {"body size", [&] { model.applyBodyFontSize(18); }},
        {"head code", [&] { model.applyCustomHeadCode("<meta name=x>"); }},
        {"wording", [&] { model.updateThemeText("readMore", "More"); }},
    };
    for (const auto& row : designEdits) {
        SCOPED_TRACE(row.name);
        // Paints left over from the previous edit are let through and cleared first, so a count
        // above zero belongs to this row's edit.
        paints.settle();
        row.edit();
        EXPECT_EQ(paints.paintsOf(0), 0) << "entry form";
        EXPECT_EQ(paints.paintsOf(1), 0) << "entry list";
        EXPECT_EQ(paints.paintsOf(2), 0) << "top bar";
    }

    // What they show is painted again: the site's title in the bar, an entry's title in the list.
    paints.settle();
    model.editSiteText(&LoomwrightSite::title, "Field Notes Weekly");
    // This is also the proof that the counter works: if it saw no paints at all, the zeros above
    // would pass without meaning anything.
    EXPECT_GT(paints.paintsOf(2), 0);
    paints.settle();
    model.updateEntry([](SiteEntry& entry) { entry.title = "Renamed"; });
    EXPECT_GT(paints.paintsOf(1), 0);
}

// The window's build tells of what its report warns of where it shows the build done, and
// lists the warnings under the names of their entries, as the site check lists its findings.
TEST(ContentView, aBuildWithWarningsShowsThemAndNamesTheirEntries) {
    testing::TemporaryFolder temporary;
    const auto project = temporary.path() / "Site.loomwright";
    // Each entry earns one warning. The first links to an asset whose name begins with a dot, and
    // the second has a title of a single space, which counts as no title. Together they make the
    // two warnings expected below.
    SiteEntry named = testing::entryNamed("A", "Harbour walk");
    named.markdown = "[Tide notes](/assets/.notes.pdf)";
    SiteEntry untitled = testing::entryNamed("B");
    untitled.title = " ";
    testing::writeProject(project, testing::siteWith("Site", {named, untitled}));
    testing::writeFile(project / "Assets" / ".notes.pdf", "%PDF-1.4");
    Fixture fixture;
    AppModel& model = fixture.model;
    testing::openAndSettle(model, project);
    auto* warnings = fixture.view.findChild<QToolButton*>(QStringLiteral("buildWarnings"));
    ASSERT_NE(warnings, nullptr);
    EXPECT_FALSE(warnings->isVisible()) << "no build yet";

    model.saveAndBuild();
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isWorking(); }));
    // A failed build would show an alert; its message is printed here, before the report is read,
    // so the cause appears instead of a puzzling mismatch in the warnings.
    ASSERT_FALSE(model.showingAlert()) << model.alertMessage();
    ASSERT_EQ(model.lastBuildReport()->warnings.size(), 2u);
    EXPECT_TRUE(warnings->isVisible());
    EXPECT_EQ(warnings->text(), QStringLiteral("Built with 2 warnings"));

    warnings->click();
    ASSERT_TRUE(model.showingBuildWarnings());
    QDialog* sheet = fixture.view.buildWarningsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    const QAbstractItemModel* rows = sheet->findChild<QListView*>(QStringLiteral("warnings"))->model();
    // Reads the rows from the list's model afresh on each call, with the first text from the
    // display role and the second from the user role. The later call therefore sees what the open
    // sheet shows after an entry is renamed.
    const auto shown = [&] {
        std::vector<std::pair<QString, QString>> texts;
        for (int row = 0; row < rows->rowCount(); ++row)
            texts.emplace_back(rows->index(row, 0).data(Qt::DisplayRole).toString(),
                               rows->index(row, 0).data(Qt::UserRole).toString());
        return texts;
    };
    // The full wording is taken from the report and only its beginning is checked, so the rest of
    // the sentence can change without failing this case. Index 1 is the asset's warning because
    // the missing title is reported first.
    const QString unpublished = QString::fromStdString(model.lastBuildReport()->warnings[1]);
    EXPECT_TRUE(unpublished.startsWith(QStringLiteral("\u201Cassets/.notes.pdf\u201D is used by /entry-A/ but")))
        << unpublished.toStdString();
    // Three rows for two warnings: the first is a heading with no second text, so the untitled
    // entry is at row 1, which is the row read again after the rename.
    EXPECT_EQ(shown(), (std::vector<std::pair<QString, QString>>{
                           {QStringLiteral("Worth reviewing"), QString()},
                           {QStringLiteral("Untitled"), QStringLiteral("An entry at /entry-B/ has no title.")},
                           {QStringLiteral("Harbour walk"), unpublished},
                       }));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("summary"))->text(), QStringLiteral("2 warnings"));

    // The entry is named as the site names it now.
    model.setEntrySelection({"B"});
    // updateEntry changes the selected entry, which is why B is selected first. No build runs in
    // between: the name in the open sheet comes from the site as it stands, not from the report.
    model.updateEntry([](SiteEntry& entry) { entry.title = "Tide tables"; });
    EXPECT_EQ(shown()[1].first, QStringLiteral("Tide tables"));

    sheet->findChild<QPushButton*>(QStringLiteral("Done"))->click();
    EXPECT_FALSE(model.showingBuildWarnings());

    // A clean build says nothing more.
    model.updateEntry([](SiteEntry& entry) { entry.markdown = "Plain words."; });
    // Both causes have to go before the next build: B was given a title above, and A loses its
    // link to the asset when its body is replaced.
    model.setEntrySelection({"A"});
    model.updateEntry([](SiteEntry& entry) { entry.markdown = "Plain words."; });
    model.saveAndBuild();
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isWorking(); }));
    EXPECT_TRUE(model.lastBuildReport()->warnings.empty());
    EXPECT_FALSE(warnings->isVisible());
}

// An entry whose body is one long line without a break opportunity opens like any other:
// at once (a frozen window would take minutes over a megabyte of "["), its text whole, and
// a click and the keys that follow land where they were made.
TEST(ContentView, anEntryOfOneLongLineOpensAtOnceAndTakesClicksAndKeys) {
    SiteEntry ordinary = testing::entryNamed("A");
    ordinary.markdown = "A few words.";
    SiteEntry brackets = testing::entryNamed("B");
    brackets.markdown = std::string(1'000'000, '[');
    SiteEntry letters = testing::entryNamed("C");
    letters.markdown = std::string(100'000, 'x');
    Fixture fixture;
    AppModel& model = fixture.model;
    fixture.view.resize(1440, 900);
    model.setSite(testing::siteWith("Site", {ordinary, brackets, letters}));
    model.setEntrySelection({"A"});
    QApplication::processEvents();
    auto* editor = fixture.view.findChild<MarkdownTextEditor*>();
    ASSERT_NE(editor, nullptr);

    for (const SiteEntry* entry : {&brackets, &letters}) {
        SCOPED_TRACE(entry->id);
        // Returning to the short entry before each round makes both long ones open from the same
        // ordinary state, not one long body from another. The events are processed before the
        // clock starts, so that work is not timed.
        model.setEntrySelection({"A"});
        QApplication::processEvents();
        QElapsedTimer opening;
        opening.start();
        model.setEntrySelection({entry->id});
        QApplication::processEvents();
        // repaint() draws at once, where update() would only queue it, so the first drawing of the
        // long line falls within the measured time.
        editor->viewport()->repaint();
        // Not a measure of speed (bench/ has that), only of a window that does not freeze.
        EXPECT_LT(opening.elapsed(), 10'000);
        // The bodies are plain ASCII, so bytes in the entry and characters in the editor match one
        // to one. That is also why the caret's offset can be used further down as a position in
        // the std::string.
        EXPECT_EQ(editor->text().size(), qsizetype(entry->markdown->size()));
        EXPECT_EQ(editor->selection(), (MarkdownTextEditor::Range{0, 0}));

        // A click in the middle of the body puts the caret where the text shows under it.
        const QPoint middle = editor->viewport()->rect().center();
        // The position under the pointer is taken before the click, while the layout is still the
        // one being clicked on. The caret's offset in the text may be lower than this document
        // position but not higher, so the two are not compared for equality.
        const int clicked = editor->cursorForPosition(middle).position();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, middle);
        const int offset = editor->selection().location;
        EXPECT_GT(offset, 0);
        EXPECT_LE(offset, clicked);
        QTest::keyClicks(editor, QStringLiteral("ab"));
        std::string expected = *entry->markdown;
        expected.insert(std::size_t(offset), "ab");
        // The expected text is built from the test's own copy of the entry, which typing does not
        // alter. With the caret at 500, for instance, "ab" goes in between the first 500
        // characters and the rest, and the caret ends at 502 with nothing selected.
        EXPECT_EQ(model.selectedEntry()->markdown, expected);
        EXPECT_EQ(editor->selection(), (MarkdownTextEditor::Range{offset + 2, 0}));
    }
}


// A sheet's flag may drop while an alert runs from one of the sheet's buttons: the sheet
// closes and the alert goes with it, answered as its Cancel, but the sheet lives on until the
// button's slot has returned, and is gone after.
TEST(ContentView, aSheetClosedUnderTheAlertOfItsButtonOutlivesTheButtonsSlot) {
    testing::TemporaryFolder temporary;
    const auto project = temporary.path() / "Site.loomwright";
    testing::writeProject(project, testing::siteWith("Site", {testing::entryNamed("A")}));
    testing::writeFile(project / "Assets" / "spare.png", std::string("\x89PNG\r\n\x1A\n", 8) + "a small png");
    ScriptedServices services;
    QWidget window;
    window.resize(ContentView::minimumWindowSize);
    AppServices real = services.services();
    // Only the interaction is replaced, so alerts are real message boxes with their own event
    // loop, while the scripted workspace still records what would be moved to the trash.
    real.interaction = std::make_shared<QtUserInteraction>(&window);
    AppModel model(real);
    auto* view = new ContentView(model, {}, &window);
    view->resize(ContentView::minimumWindowSize);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    testing::openAndSettle(model, project);
    // The focus is noted before the sheet opens, to be compared at the end. It may be null, in
    // which case there is nothing to give back and the last check is skipped.
    QWidget* keyboard = QApplication::focusWidget();

    model.openMediaHousekeeping();
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isLoadingMediaLibrary(); }));
    ASSERT_EQ(model.mediaReport().unusedLocalImages.size(), 1u);
    // A QPointer turns null when the sheet is deleted, which lets the checks below tell a hidden
    // sheet from one that is gone.
    const QPointer<QDialog> sheet = view->findChild<QDialog*>(QStringLiteral("mediaHousekeepingSheet"));
    ASSERT_NE(sheet, nullptr);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    auto* moveToTrash = sheet->findChild<QPushButton*>(QStringLiteral("moveUnusedToTrash"));
    ASSERT_NE(moveToTrash, nullptr);
    ASSERT_TRUE(moveToTrash->isEnabled());

    QPointer<QMessageBox> alert;
    bool alertCameUp = false;
    // Runs from the event loop and looks for the alert. While the active modal widget is still the
    // sheet, the cast gives null and the function queues itself again; once the message box is up,
    // it lowers the sheet's flag beneath it.
    std::function<void()> dropUnderTheAlert = [&] {
        alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert) {
            QTimer::singleShot(0, dropUnderTheAlert);
            return;
        }
        alertCameUp = true;
        model.setShowingMediaHousekeeping(false);
        // Standing over another window than the sheet, it would stay: answered later, as a
        // person would, once the loop it runs in has turned.
        QTimer::singleShot(0, [&] {
            if (alert) alert->reject();
        });
    };
    // This has to be queued before the click: click() does not return until the alert has been
    // answered, so code after it would run too late to act under the alert.
    QTimer::singleShot(0, dropUnderTheAlert);
    bool sheetLivedThroughTheSlot = false;
    // Runs after the sheet's own slot, the one that asked; only while the button still exists.
    QObject::connect(moveToTrash, &QPushButton::clicked,
                     [&] { sheetLivedThroughTheSlot = sheet && sheet->findChild<QPushButton*>() != nullptr; });
    // Blocks in the alert's loop, where the queued function runs. On return the button's slots
    // have finished, so the checks that follow see the state after the answer.
    moveToTrash->click();

    ASSERT_TRUE(alertCameUp) << "no alert came up";
    EXPECT_TRUE(alert.isNull()) << "the alert stayed";
    EXPECT_TRUE(sheetLivedThroughTheSlot);
    EXPECT_FALSE(model.showingMediaHousekeeping());
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the sheet stayed open";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The worker is allowed to finish before the trash is inspected; otherwise an empty list could
    // just mean that a move had not happened yet.
    testing::settleWorker(model);
    EXPECT_TRUE(services.workspace->trashed.empty()) << "not answered as Cancel";
    EXPECT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));
    // Activation and focus return in their own time once the sheet is gone, so the main window is
    // waited for before the focus is compared with the widget that had it before.
    EXPECT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    if (keyboard) {
        EXPECT_EQ(QApplication::focusWidget(), keyboard);
    }
}

}  // namespace
}  // namespace loomwright
