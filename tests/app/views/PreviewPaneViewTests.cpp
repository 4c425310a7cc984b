/*
 * Tests the preview pane against a real project folder on disk, with scripted services in place of
 * the system's. A test changes the model or clicks a control, then reads the web preview's last
 * step (load, placeholder or reload from origin) and its reload token to see how the pane
 * answered. Two counters matter: the window's own, which a plain reload raises, and the model's
 * preview revision, which a finished render raises. The later tests measure geometry, so they let
 * pending events run before they read sizes.
 */
#include "app/views/PreviewPaneView.h"

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/views/WebPreview.h"
#include "app/widgets/Symbols.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedServices;
using Kind = WebPreviewCoordinator::Step::Kind;
using Cadence = AppModel::PreviewRefreshCadence;
using Device = ContentView::PreviewDevice;

// The id matters as well as the status: the page for entry "D" is looked for in the folder
// entry-D.
SiteEntry entryWithStatus(std::string id, SiteEntryStatus status) {
    SiteEntry entry = testing::entryNamed(std::move(id));
    entry.status = status;
    return entry;
}

// A window's model on a written project with three entries, its root view (which keeps the
// device and reload counter) and the pane, shown offscreen.
struct Fixture {
    // The order of these members is the order they are built in: the model needs the services, and
    // the window needs the model. The pane refers to both model and window, so it is declared last
    // and destroyed first.
    ScriptedServices services;
    testing::TemporaryFolder folder;
    AppModel model{services.services()};
    ContentView window{model, {}};
    std::unique_ptr<PreviewPaneView> pane;

    // Passing false leaves the model without a project URL, although the project and its pages are
    // still written to the folder. A test can then set the URL later and find everything in place.
    explicit Fixture(bool withProjectFolder = true) {
        const fs::path project = folder.path() / "Notes.loomwright";
        model.setSite(testing::writeProject(
            project, testing::siteWith("Notes", {entryWithStatus("D", SiteEntryStatus::draft),
                                                 entryWithStatus("P", SiteEntryStatus::published),
                                                 entryWithStatus("S", SiteEntryStatus::scheduled)})));
        // The pages a render would have written, so that the preview loads them.
        for (const char* page : {".Preview/index.html", ".Preview/entry-D/index.html", ".Preview/entry-P/index.html",
                                 ".Preview/entry-S/index.html"}) {
            // An output stream does not create missing folders, so they are made first. The stream
            // is a temporary that closes at the end of its statement, so the page is complete on
            // disk before the pane is built.
            fs::create_directories((project / page).parent_path());
            std::ofstream(project / page) << "<!doctype html><title>page</title>";
        }
        // Set before the pane is made, so that the pane starts with a project whose pages already
        // exist.
        if (withProjectFolder) model.setProjectURL(project);
        pane = std::make_unique<PreviewPaneView>(model, window);
        // 900 is the width at which the header test expects a single row.
        pane->resize(900, 800);
        pane->show();
    }
    template <typename T>
    T* find(const char* name) const {
        return pane->findChild<T*>(QString::fromUtf8(name));
    }
};

TEST(PreviewPaneView, titlesThePreviewByTheEditedEntrysStatus) {
    Fixture fixture;
    // With nothing selected the title is the draft one and the page is the site's front page. A
    // published entry reads "Site Preview", not a title naming its status.
    const struct {
        std::optional<std::string> selected;
        const char* title;
        const char* page;
    } rows[] = {
        {std::nullopt, "Draft Preview", ".Preview/index.html"},
        {"D", "Draft Preview", ".Preview/entry-D/index.html"},
        {"P", "Site Preview", ".Preview/entry-P/index.html"},
        {"S", "Scheduled Preview", ".Preview/entry-S/index.html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        fixture.model.setSelectedEntryID(row.selected);
        EXPECT_EQ(fixture.find<QLabel>("previewTitle")->text(), QString::fromUtf8(row.title));
        // A new page is loaded for each selection.
        EXPECT_EQ(fixture.pane->webPreview()->lastStep().kind, Kind::load);
        // For "D" this is the project folder followed by .Preview/entry-D/index.html. The project
        // URL is an optional, so this test needs the fixture with its folder set.
        EXPECT_EQ(fixture.pane->webPreview()->lastStep().url, *fixture.model.projectURL() / row.page);
    }
}

TEST(PreviewPaneView, showsThePlaceholderUntilThePageIsWritten) {
    Fixture fixture;
    const fs::path page = *fixture.model.projectURL() / ".Preview/entry-P/index.html";
    // Removed before the entry is selected, so that the page is already missing when the pane
    // looks for it.
    fs::remove(page);
    fixture.model.setSelectedEntryID("P");
    EXPECT_EQ(fixture.pane->webPreview()->lastStep().kind, Kind::showPlaceholder);

    // The render writes the page and raises the preview revision: the page loads.
    std::ofstream(page) << "<!doctype html><title>P</title>";
    // The selection stays the same, so the raised revision is what makes the pane look again. The
    // page has to be written before this line, or the pane would still find nothing to load.
    fixture.model.setPreviewRevision(fixture.model.previewRevision() + 1);
    EXPECT_EQ(fixture.pane->webPreview()->lastStep().kind, Kind::load);
    EXPECT_EQ(fixture.pane->webPreview()->lastStep().url, page);
}

TEST(PreviewPaneView, showsThePlaceholderAndDisablesOpenInBrowserWithoutAProjectFolder) {
    Fixture fixture(false);
    // The pages do exist on disk here; the placeholder is due to the model having no project URL.
    EXPECT_EQ(fixture.pane->webPreview()->lastStep().kind, Kind::showPlaceholder);
    EXPECT_FALSE(fixture.find<QToolButton>("openInBrowser")->isEnabled());

    const fs::path project = fixture.folder.path() / "Notes.loomwright";
    fixture.model.setProjectURL(project);
    QToolButton* open = fixture.find<QToolButton>("openInBrowser");
    // Stops the test here if the button is still disabled, because click does nothing on a
    // disabled button and there would be no opened address to read.
    ASSERT_TRUE(open->isEnabled());
    open->click();
    ASSERT_EQ(fixture.services.workspace->openedURLs.size(), 1u);
    // The address is turned back into a local path before it is compared, so that characters
    // escaped in the URL make no difference.
    EXPECT_EQ(QUrl(QString::fromStdString(fixture.services.workspace->openedURLs[0])).toLocalFile(),
              QString::fromStdString((project / ".Preview/index.html").string()));
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Open in Browser"));
    EXPECT_EQ(open->property(Symbols::propertyName).toString(), QStringLiteral("arrow.up.right.square"));
}

TEST(PreviewPaneView, bindsTheCadencePickerToTheModel) {
    Fixture fixture;
    auto* picker = fixture.find<QComboBox>("previewRefreshCadence");
    auto* group = fixture.find<QWidget>("refreshGroup");
    // The loop below uses indices 0 to 3 for both the picker and the table, so the test stops if
    // the count differs.
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Preview refresh cadence"));
    EXPECT_EQ(picker->width(), 118);
    // The rows stand in the picker's own order, since a row's index is also used as the item's
    // index.
    const struct {
        Cadence cadence;
        const char* label;
        const char* tip;
    } rows[] = {
        {Cadence::balanced, "Balanced", "Refreshes after a short pause."},
        {Cadence::fast, "Fast", "Refreshes quickly while editing."},
        {Cadence::relaxed, "Relaxed", "Refreshes less often to reduce flicker."},
        {Cadence::manual, "Manual", "Waits for Reload when changes are pending."},
    };
    for (int index = 0; index < 4; ++index) {
        const auto& row = rows[index];
        SCOPED_TRACE(row.label);
        EXPECT_EQ(picker->itemText(index), QString::fromUtf8(row.label));
        // Choosing an item assigns the model's cadence, and the group's tooltip follows.
        picker->setCurrentIndex(index);
        // Changing the index from code does not emit activated, which Qt keeps for a choice made
        // by the user, so the signal is sent by hand.
        emit picker->activated(index);
        EXPECT_EQ(fixture.model.previewRefreshCadence(), row.cadence);
        EXPECT_EQ(group->toolTip(), QString::fromUtf8(row.tip));
    }
    // A change made elsewhere (the menu) shows in the picker.
    fixture.model.setPreviewRefreshCadence(Cadence::fast);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Fast"));
}

TEST(PreviewPaneView, reloadRendersPendingChangesAtOnceUnderTheManualCadence) {
    Fixture fixture;
    AppModel& model = fixture.model;
    // Under this cadence a change waits for Reload, which gives the test time to look at the badge
    // and the tooltip before anything is rendered.
    model.setPreviewRefreshCadence(Cadence::manual);
    auto* badge = fixture.find<QLabel>("changesPending");
    auto* reload = fixture.find<QToolButton>("reloadPreview");
    EXPECT_FALSE(badge->isVisible());
    EXPECT_EQ(reload->toolTip(), QStringLiteral("Reload Preview"));

    model.updateSite([](LoomwrightSite& site) { site.title = "Field Notes"; });
    ASSERT_TRUE(model.hasPendingPreviewChanges());
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Preview has changes waiting for the next refresh."));
    EXPECT_EQ(reload->toolTip(), QStringLiteral("Refresh pending Preview changes now"));

    reload->click();
    // Advancing by zero does not move the scripted clock, so work scheduled with a delay would
    // stay waiting. The render finishes in its own time, hence the wait for the revision that
    // follows.
    fixture.services.scheduler->advance(0);
    ASSERT_TRUE(testing::waitUntil([&] { return model.previewRevision() == 1; }));
    EXPECT_FALSE(badge->isVisible());
    // The window's counter stays at 0 because Reload took the path that renders pending changes.
    // The token checked below is 1 all the same, raised by the new preview revision.
    EXPECT_EQ(fixture.window.previewReloadToken, 0);
    EXPECT_TRUE(fs::exists(*model.projectURL() / ".Preview/index.html"));
    // The finished render changed the token: the page is read again from disk.
    EXPECT_EQ(fixture.pane->webPreview()->lastStep().kind, Kind::reloadFromOrigin);
    EXPECT_EQ(fixture.pane->webPreview()->coordinator().reloadToken(), 1);
}

TEST(PreviewPaneView, reloadDoesNothingWhileThePendingScopeIsTakenByARunningRender) {
    Fixture fixture;
    // Sets the flag by hand without a scope, which is the state left when a running render has
    // taken the scope but changes are still marked as pending.
    fixture.model.setHasPendingPreviewChanges(true);
    ASSERT_FALSE(fixture.model.pendingPreviewScope());
    const int generation = fixture.model.previewGeneration();
    // Reload must neither start another render nor fall back to a plain reload. The unchanged
    // generation stands for the first, and the two counters still at 0 for the second.
    fixture.pane->reload();
    EXPECT_EQ(fixture.model.previewGeneration(), generation);
    EXPECT_EQ(fixture.window.previewReloadToken, 0);
    EXPECT_EQ(fixture.pane->webPreview()->coordinator().reloadToken(), 0);
}

TEST(PreviewPaneView, reloadWithoutPendingChangesReloadsTheSamePageEachTime) {
    Fixture fixture;
    auto* reload = fixture.find<QToolButton>("reloadPreview");
    // The page is the same at each press, so the rising token, 1 then 2 then 3, is what tells one
    // request from the next.
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        reload->click();
        EXPECT_EQ(fixture.window.previewReloadToken, press);
        EXPECT_EQ(fixture.pane->webPreview()->lastStep().kind, Kind::reloadFromOrigin);
        EXPECT_EQ(fixture.pane->webPreview()->coordinator().reloadToken(), press);
    }
}

TEST(PreviewPaneView, drawsThePageAtTheDevicesWidthCentredWithoutReloadingIt) {
    Fixture fixture;
    auto* stage = fixture.find<QWidget>("previewStage");
    WebPreview* page = fixture.pane->webPreview();
    // A copy rather than a reference, so that it still holds the earlier step when it is compared
    // after each change of device.
    const WebPreviewCoordinator::Step before = page->lastStep();
    const struct {
        Device device;
        const char* segment;
        int width;  // 0: the whole stage
    } rows[] = {
        {Device::phone, "Phone", 390},
        {Device::tablet, "Tablet", 768},
        {Device::desktop, "Desktop", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.segment);
        fixture.find<QToolButton>(row.segment)->click();
        EXPECT_EQ(fixture.window.previewDevice, row.device);
        // Lets the layout settle, since the sizes and positions are read straight after the click.
        QApplication::processEvents();
        const int expected = row.width ? row.width : stage->width();
        EXPECT_EQ(page->width(), expected);
        // On a stage 900 wide the phone page would start at (900 - 390) / 2 = 255 and the tablet
        // page at 66. On the desktop the difference is 0, so the page starts at the left edge.
        // Integer division drops an odd pixel.
        EXPECT_EQ(page->x(), (stage->width() - expected) / 2);
        EXPECT_EQ(page->height(), stage->height());
        EXPECT_EQ(page->lastStep(), before);
        EXPECT_EQ(page->coordinator().reloadToken(), 0);
    }
    EXPECT_EQ(fixture.find<QWidget>("previewSize")->width(), 230);  // a 900 wide pane has room
    EXPECT_EQ(PreviewPaneView::deviceLabel(Device::tablet), QStringLiteral("Tablet"));
}

// Every control of the header whole, inside the header and clear of the others, from the
// pane's narrowest width up: two rows where one cannot hold them, one row 52 high where it
// can, the size picker at 230 and the menu at 118 where there is room.
TEST(PreviewPaneView, headerFitsEveryControlWholeAtEveryPaneWidth) {
    Fixture fixture;
    fixture.model.setSelectedEntryID("S");  // the longest title
    // The badge is one of the controls that must be visible below, and it shows only while changes
    // are pending.
    fixture.model.setHasPendingPreviewChanges(true);
    const char* const controls[] = {"previewSymbol", "previewTitle", "previewSize", "refreshGroup",
                                    "changesPending", "openInBrowser", "reloadPreview"};
    const struct {
        int paneWidth;
        int rows;
        bool titleWhole;
    } rows[] = {{360, 2, true}, {430, 2, true}, {600, 2, true}, {900, 1, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.paneWidth);
        fixture.pane->resize(row.paneWidth, 800);
        QApplication::processEvents();
        auto* header = fixture.find<QWidget>("previewHeader");
        EXPECT_EQ(header->width(), row.paneWidth);
        // One row has an exact height. For two rows the test asks only that the header is taller
        // than that, and leaves the exact height open.
        if (row.rows == 1) {
            EXPECT_EQ(header->height(), PreviewPaneView::headerHeight);
        } else {
            EXPECT_GT(header->height(), PreviewPaneView::headerHeight);
        }

        std::vector<QRect> placed;
        for (const char* name : controls) {
            SCOPED_TRACE(name);
            auto* control = fixture.find<QWidget>(name);
            ASSERT_TRUE(control->isVisible());
            // A widget's geometry is in its parent's coordinates, yet it is compared with the
            // header's own rectangle. The check therefore relies on the listed controls being
            // direct children of the header.
            const QRect frame = control->geometry();
            EXPECT_TRUE(header->rect().contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                                         << "x" << frame.height();
            EXPECT_GE(frame.width(), control->minimumSizeHint().width());
            // Comparing with the frames placed so far covers each pair once. Frames that merely
            // touch do not count as intersecting.
            for (const QRect& other : placed) EXPECT_FALSE(frame.intersects(other));
            placed.push_back(frame);
        }
        // The title is whole at every width here, and never below the shortest title.
        auto* titleLabel = fixture.find<QLabel>("previewTitle");
        const int whole = titleLabel->fontMetrics().horizontalAdvance(titleLabel->text());
        if (row.titleWhole) {
            EXPECT_GE(titleLabel->width(), whole);
        } else {
            EXPECT_GE(titleLabel->width(), titleLabel->fontMetrics().horizontalAdvance(QStringLiteral("Site Preview")));
        }
        EXPECT_EQ(fixture.find<QComboBox>("previewRefreshCadence")->width(), 118);
        if (row.paneWidth >= 900) {
            EXPECT_EQ(fixture.find<QWidget>("previewSize")->width(), 230);
        }
        // The badge's going leaves every other control where it was.
        std::vector<QRect> before;
        // Taken while the badge is still showing, to be compared with the positions after it has
        // gone.
        for (const char* name : controls) before.push_back(fixture.find<QWidget>(name)->geometry());
        fixture.model.setHasPendingPreviewChanges(false);
        QApplication::processEvents();
        for (std::size_t index = 0; index < std::size(controls); ++index) {
            // Compared through a string view so that the characters are matched and not the
            // pointers. The badge is left out because it is the control being hidden.
            if (std::string_view(controls[index]) == "changesPending") continue;
            EXPECT_EQ(fixture.find<QWidget>(controls[index])->geometry(), before[index]) << controls[index];
        }
        // Puts the badge back for the next width, where it must be visible again.
        fixture.model.setHasPendingPreviewChanges(true);

    }
}

// In the project window, at the default size and at the smallest, the preview's title is
// whole whatever the edited entry's status.
TEST(PreviewPaneView, theTitleIsWholeAtTheWindowsSizes) {
    Fixture fixture;
    // The title measured below is the one found inside the project window, so the separate pane is
    // put away first.
    fixture.pane->hide();
    fixture.window.show();
    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        fixture.window.resize(size);
        for (const char* selected : {"D", "P", "S"}) {
            fixture.model.setEntrySelection({selected});
            QApplication::processEvents();
            // Looked up again for each size and entry, so that no pointer is kept across a change
            // that might rebuild the view.
            auto* title = fixture.window.findChild<QLabel*>(QStringLiteral("previewTitle"));
            ASSERT_NE(title, nullptr);
            SCOPED_TRACE(title->text().toStdString() + " at " + std::to_string(size.width()));
            EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
        }
    }
}

TEST(PreviewPaneView, keepsTheWindowsDeviceWhenTheWorkspaceIsMadeAgain) {
    Fixture fixture;
    // The click stores the device in the window, and a second pane built on the same window has to
    // start from it.
    fixture.find<QToolButton>("Tablet")->click();
    PreviewPaneView again(fixture.model, fixture.window);
    EXPECT_TRUE(again.findChild<QToolButton*>(QStringLiteral("Tablet"))->isChecked());
    // This pane is never shown, so its page need not have been laid out. The maximum width is
    // checked instead of the actual one.
    EXPECT_EQ(again.webPreview()->maximumWidth(), 768);
}

}  // namespace
}  // namespace loomwright
