/*
 * Drives the theme studio the way a user would and checks what comes out in three places: the
 * studio's own state, the site held by the model, and the last step its web preview was given.
 * Each test builds a Fixture, which writes a project to a temporary folder, fills the model from
 * it and opens a studio on top. Edits go through real widgets or model calls, and results are
 * mostly read back at once, so the studio has to follow model changes synchronously. Where an
 * answer may arrive later, as with the revert confirmation or leaving through the window, the test
 * runs the event loop before checking.
 */
#include "app/design/ThemeStudioView.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/design/HexColorControl.h"
#include "app/design/PageAreaInspector.h"
#include "app/design/ThemeTextEditor.h"
#include "app/design/VisualSectionPicker.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/views/WebPreview.h"
#include "app/window/ContentView.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedServices;
using Kind = WebPreviewCoordinator::Step::Kind;
using Section = WebPreviewDesignSection;

// A window's model on a written project with two entries and their preview pages, and a
// studio over it, shown offscreen at the window's smallest size.
struct Fixture {
    // Declaration order matters here. The model is built from services and project from folder, so
    // both must come first. The studio is last and therefore destroyed first, while the model it
    // refers to and the flag its callback writes still exist.
    ScriptedServices services;
    testing::TemporaryFolder folder;
    AppModel model{services.services()};
    fs::path project = folder.path() / "Notes.loomwright";
    bool closed = false;
    std::unique_ptr<ThemeStudioView> studio;

    Fixture() {
        LoomwrightSite site = testing::siteWith("Harbour Notes", {testing::entryNamed("A"), testing::entryNamed("B")});
        // The footer test relies on this count: it expects the label to read "2 secondary
        // navigation links".
        site.secondaryNavigation.resize(2);
        model.setSite(testing::writeProject(project, site));
        // Pages are written for the home page and for entry A, so a test that needs an article
        // page on disk has to select "A".
        for (const char* page : {".Preview/index.html", ".Preview/entry-A/index.html"}) {
            fs::create_directories((project / page).parent_path());
            std::ofstream(project / page) << "<!doctype html><title>page</title>";
        }
        model.setProjectURL(project);
        // Opening comes last, once the site, the pages and the project folder are set, because the
        // opening test expects the home page to be the preview's last step straight after
        // construction.
        open();
    }

    // Can be called again to stand for a new visit to the studio. The new studio is built before
    // the old one is destroyed, and any reference or pointer into the old one dangles afterwards.
    void open() {
        studio = std::make_unique<ThemeStudioView>(model, [this] { closed = true; });
        studio->resize(1180, 760);
        studio->show();
    }

    template <typename T>
    T* find(const QString& name) const {
        // Searches by object name and gives null when no child of that type has the name, so a
        // renamed widget would crash the tests that use the result directly.
        return studio->findChild<T*>(name);
    }

    WebPreview& page() const { return *studio->preview()->webPreview(); }
};

TEST(ThemeStudioView, OpensOnThePageAreaWithTheHeaderRegionAndTheHomePage) {
    Fixture fixture;
    ThemeStudioView& studio = *fixture.studio;
    EXPECT_EQ(studio.studioArea(), ThemeStudioArea::page);
    EXPECT_EQ(studio.selectedVisualSection(), Section::header);
    EXPECT_EQ(studio.previewPage(), DesignPreviewPage::home);
    EXPECT_EQ(studio.previewDevice(), PreviewDevice::desktop);
    EXPECT_EQ(studio.previewReloadToken(), 0);
    EXPECT_TRUE(studio.areaButton(ThemeStudioArea::page)->isChecked());
    EXPECT_TRUE(studio.visualSectionPicker()->tile(Section::header)->isSelected());
    EXPECT_EQ(fixture.find<QLabel>("studio-site-title")->text(), QStringLiteral("Harbour Notes"));
    // isVisible() is also false while a window is hidden. Since the fixture has shown the studio,
    // false here really means that the mark itself is hidden.
    EXPECT_FALSE(studio.modifiedMark()->isVisible());
    EXPECT_FALSE(studio.revertButton()->isEnabled());
    EXPECT_EQ(fixture.page().coordinator().selectedDesignSection(), Section::header);
    EXPECT_EQ(fixture.page().lastStep().url, fixture.project / ".Preview" / "index.html");
    // A lower bound rather than an exact width, because Qt enlarges a widget whose minimum size
    // exceeds the size asked for.
    EXPECT_GE(studio.width(), 1180);
    EXPECT_EQ(studio.columns()->count(), 3);
}

TEST(ThemeStudioView, TheWindowBuildsAFreshStudioOnEveryEntryAndContentLeavesIt) {
    Fixture fixture;
    // Drops the fixture's own studio so that the one the window builds is the only one following
    // the model.
    fixture.studio.reset();
    ContentView window(fixture.model, {});
    window.resize(1180, 760);
    window.show();
    fixture.model.setShowingThemeStudio(true);
    auto* first = window.findChild<ThemeStudioView*>();
    ASSERT_NE(first, nullptr);
    first->setStudioArea(ThemeStudioArea::colors);
    fixture.model.applyPalette(SitePalette::midnight);
    EXPECT_TRUE(first->isDesignModified());

    first->findChild<QToolButton*>(QStringLiteral("studio-content"))->click();
    // The click only has to start the departure; the model's flag may change on a later turn of
    // the event loop, hence the wait of up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.model.showingThemeStudio(); }, 5'000));
    EXPECT_EQ(fixture.model.site()->palette, SitePalette::midnight);
    // The old studio need only be gone once queued events have run. The pointer in first must not
    // be used from here on.
    QApplication::processEvents();
    EXPECT_EQ(window.findChild<ThemeStudioView*>(), nullptr);

    fixture.model.setShowingThemeStudio(true);
    auto* second = window.findChild<ThemeStudioView*>();
    ASSERT_NE(second, nullptr);
    // Freshness is judged by state, not by comparing addresses, which could be reused. The first
    // studio was left on colors and modified. This one starts on page and counts as unmodified
    // although the palette is still midnight, because its snapshot is taken when it is built.
    EXPECT_EQ(second->studioArea(), ThemeStudioArea::page);
    EXPECT_FALSE(second->isDesignModified());
}

TEST(ThemeStudioView, ModifiedFollowsTheDesignPackageAndRevertReturnsToTheOpenedDesign) {
    Fixture fixture;
    ThemeStudioView& studio = *fixture.studio;
    // A copy, not a reference, since the edits below change the model's site and the original
    // values are needed for comparison after the revert.
    const LoomwrightSite opened = *fixture.model.site();

    // What a package does not carry never counts as modified.
    fixture.model.removeSiteLogo();
    // These two values are checked again after the revert, which must leave them alone as well as
    // not count them.
    fixture.model.applyCustomHeadCode("<meta>");
    fixture.model.applyHomepageEntryLimit(5);
    EXPECT_FALSE(studio.isDesignModified());

    fixture.model.applyPalette(SitePalette::midnight);
    EXPECT_TRUE(studio.isDesignModified());
    EXPECT_TRUE(studio.modifiedMark()->isVisible());
    EXPECT_TRUE(studio.revertButton()->isEnabled());

    // Cancel changes nothing; Revert applies the snapshot, which stays for a later revert.
    studio.revertButton()->click();
    // The confirmation can be inspected right after the click, so it must be opened without
    // blocking. A box that ran its own event loop inside click() would hold the test there.
    ASSERT_NE(studio.revertConfirmation(), nullptr);
    EXPECT_EQ(studio.revertConfirmation()->text(), QStringLiteral("Revert design changes?"));
    studio.revertConfirmation()->reject();
    QApplication::processEvents();
    EXPECT_EQ(fixture.model.site()->palette, SitePalette::midnight);

    studio.revertButton()->click();
    QMessageBox* confirmation = studio.revertConfirmation();
    ASSERT_NE(confirmation, nullptr);
    // The loop goes on reading the remaining buttons after the click, so the box must outlive
    // click() and may be deleted only later.
    for (QAbstractButton* button : confirmation->buttons())
        if (button->text() == QStringLiteral("Revert")) button->click();
    QApplication::processEvents();
    // Compares the resolved palettes, so a difference only in how the stored field expresses the
    // same palette does not matter.
    EXPECT_EQ(fixture.model.site()->resolvedPalette(), opened.resolvedPalette());
    EXPECT_EQ(fixture.model.site()->customHeadCode, "<meta>");
    EXPECT_EQ(fixture.model.site()->homepageEntryLimit, 5);
    EXPECT_FALSE(studio.isDesignModified());
    EXPECT_FALSE(studio.modifiedMark()->isVisible());
    EXPECT_EQ(studio.openedDesign(), SiteDesignPackage("Opened Design", opened));

    // A new entry takes a new snapshot.
    fixture.model.applyPalette(SitePalette::paper);
    // This replaces the studio, so the local reference is no longer valid and the checks below go
    // through the fixture.
    fixture.open();
    EXPECT_FALSE(fixture.studio->isDesignModified());
    EXPECT_FALSE(fixture.studio->revertButton()->isEnabled());
}

// Wording typed under another theme stays in the site after a revert (a revert removes no
// wording), but the theme shown has none: the design is the opened one again.
TEST(ThemeStudioView, RevertFromAnotherThemesWordingLeavesTheDesignUnmodified) {
    Fixture fixture;
    ThemeStudioView& studio = *fixture.studio;
    // Starting with no overrides at all is what lets the check after the revert expect a map with
    // exactly one entry.
    ASSERT_FALSE(fixture.model.site()->themeTextOverrides.has_value());
    fixture.model.applyTheme(SiteTheme::journal);
    // The key is stored under the theme in force, so "latest" becomes "journal.latest". The theme
    // must therefore be switched before the text is set.
    fixture.model.updateThemeText("latest", "Fresh from the quay");
    EXPECT_TRUE(studio.isDesignModified());

    studio.revertButton()->click();
    QMessageBox* confirmation = studio.revertConfirmation();
    ASSERT_NE(confirmation, nullptr);
    for (QAbstractButton* button : confirmation->buttons())
        if (button->text() == QStringLiteral("Revert")) button->click();
    QApplication::processEvents();
    EXPECT_EQ(fixture.model.site()->theme, SiteTheme::alto);
    EXPECT_EQ(fixture.model.site()->themeTextOverrides,
              (std::map<std::string, std::string>{{"journal.latest", "Fresh from the quay"}}));
    // The stored overrides now differ from the opened site, which had none. Comparing the raw maps
    // would report a change, so the comparison has to consider just the wording of the theme
    // shown.
    EXPECT_FALSE(studio.isDesignModified());
    EXPECT_FALSE(studio.modifiedMark()->isVisible());
    EXPECT_FALSE(studio.revertButton()->isEnabled());

    // Wording of the theme shown still counts.
    fixture.model.updateThemeText("latest", "Harbour news");
    EXPECT_TRUE(studio.isDesignModified());
}

TEST(ThemeStudioView, ContentAndEscapeCloseTheStudio) {
    Fixture fixture;
    fixture.find<QToolButton>("studio-content")->click();
    EXPECT_TRUE(fixture.closed);
    // The fixture's callback merely sets this flag and leaves the studio open, so the same studio
    // can be used for Escape once the flag is cleared.
    fixture.closed = false;
    fixture.studio->activateWindow();
    // Qt delivers shortcuts to the active window, so the key must wait until the studio is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.studio.get()));
    QTest::keyClick(fixture.studio.get(), Qt::Key_Escape);
    // At once: pressing the button first would leave the keys typed meanwhile to the button.
    EXPECT_TRUE(fixture.closed);
}

TEST(ThemeStudioView, ATileAndAClickInThePageSelectTheRegionThroughOneRoutine) {
    Fixture fixture;
    ThemeStudioView& studio = *fixture.studio;
    fixture.model.setSelectedEntryID("A");
    studio.areaButton(ThemeStudioArea::wording)->click();
    EXPECT_EQ(studio.studioArea(), ThemeStudioArea::wording);
    // The picker is null outside the Page area, so the test fetches it again after changing area
    // instead of keeping a pointer.
    EXPECT_EQ(studio.visualSectionPicker(), nullptr);

    // The page's bridge reports a click on the article: back to the Page area, on the article page.
    ASSERT_TRUE(fixture.page().coordinator().onDesignSectionSelected());
    // Calls the installed handler directly, standing in for the page's script, so no real click
    // inside a web page is needed.
    fixture.page().coordinator().onDesignSectionSelected()(Section::article);
    EXPECT_EQ(studio.studioArea(), ThemeStudioArea::page);
    EXPECT_EQ(studio.selectedVisualSection(), Section::article);
    EXPECT_EQ(studio.previewPage(), DesignPreviewPage::article);
    EXPECT_EQ(fixture.page().lastStep().kind, Kind::load);
    EXPECT_EQ(fixture.page().lastStep().url, fixture.project / ".Preview" / "entry-A" / "index.html");
    EXPECT_NE(fixture.find<QWidget>("inspector-content-article"), nullptr);

    // A tile: the footer lives on the home page.
    studio.visualSectionPicker()->tile(Section::footer)->click();
    EXPECT_EQ(studio.selectedVisualSection(), Section::footer);
    EXPECT_EQ(studio.previewPage(), DesignPreviewPage::home);
    EXPECT_TRUE(studio.visualSectionPicker()->tile(Section::footer)->isSelected());
    EXPECT_EQ(fixture.page().coordinator().selectedDesignSection(), Section::footer);
    // Showing the home page does not clear the selected entry, which is why the article page can
    // be chosen again below.
    EXPECT_EQ(fixture.model.selectedEntryID(), "A");

    // The page picker changes the page, never the region.
    studio.preview()->pageButton(DesignPreviewPage::article)->click();
    EXPECT_EQ(studio.previewPage(), DesignPreviewPage::article);
    EXPECT_EQ(studio.selectedVisualSection(), Section::footer);
}

TEST(ThemeStudioView, ThePagePickerShowsOnlyWithASelectedEntry) {
    Fixture fixture;
    ThemeStudioView& studio = *fixture.studio;
    EXPECT_FALSE(studio.preview()->pagePicker()->isVisible());
    studio.visualSectionPicker()->tile(Section::article)->click();
    EXPECT_EQ(studio.previewPage(), DesignPreviewPage::article);
    // previewURL without a selected entry is the home page: the page stays.
    EXPECT_EQ(fixture.page().lastStep().kind, Kind::updateSelection);
    // The article page was already chosen, so selecting an entry is enough to load that entry's
    // page without another click.
    fixture.model.setSelectedEntryID("A");
    EXPECT_TRUE(studio.preview()->pagePicker()->isVisible());
    EXPECT_EQ(fixture.page().lastStep().url, fixture.project / ".Preview" / "entry-A" / "index.html");
}

TEST(ThemeStudioView, DeviceWidthsNarrowTheFrameWithoutReloadingAndReloadRaisesTheToken) {
    Fixture fixture;
    ThemeStudioView& studio = *fixture.studio;
    // Taken as a base because the coordinator's token need not start at zero; the later checks are
    // relative to it.
    const int token = fixture.page().coordinator().reloadToken();
    const struct {
        PreviewDevice device;
        // An upper bound, since the columns may leave less room than the device's width. The
        // desktop value is simply too large to limit anything.
        int largest;
    } rows[] = {{PreviewDevice::tablet, 820}, {PreviewDevice::phone, 390}, {PreviewDevice::desktop, 100000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.device));
        studio.preview()->deviceButton(row.device)->click();
        EXPECT_EQ(studio.previewDevice(), row.device);
        EXPECT_LE(studio.preview()->pageGeometry().width(), row.largest);
        EXPECT_EQ(fixture.page().coordinator().reloadToken(), token);
    }
    // Depends on desktop being the last row: the page must then fill the whole stage again.
    EXPECT_EQ(studio.preview()->pageGeometry().width(), studio.preview()->findChild<QWidget*>("studio-preview-stage")->width());

    studio.preview()->reloadButton()->click();
    EXPECT_EQ(studio.previewReloadToken(), 1);
    EXPECT_EQ(fixture.page().lastStep().kind, Kind::reloadFromOrigin);
    fixture.model.setPreviewRevision(fixture.model.previewRevision() + 1);
    // The token counts both causes: one for the reload button and one for the new preview
    // revision, giving token + 2.
    EXPECT_EQ(fixture.page().coordinator().reloadToken(), token + 2);
    // A render that changed the stylesheet alone has the page read it again in place.
    fixture.model.setPreviewStylesheetRevision(fixture.model.previewRevision() + 1);
    EXPECT_EQ(fixture.page().lastStep().kind, Kind::reloadStylesheets);
    EXPECT_EQ(fixture.page().coordinator().reloadToken(), token + 2);
}

TEST(ThemeStudioView, TheInspectorShowsEachRegionsSettingsBoundToTheSite) {
    Fixture fixture;
    ThemeStudioView& studio = *fixture.studio;
    PageAreaInspector& inspector = *studio.inspector();

    // Header: unset fields show their first case; a choice is stored.
    QComboBox* layout = inspector.picker(QStringLiteral("Header layout"));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->currentText(), QStringLiteral("Simple"));
    EXPECT_EQ(layout->width(), 150);
    // Setting the index from code does not emit activated, which Qt reserves for a user's choice,
    // so the test emits it itself. Index 2 is the third layout, floating.
    layout->setCurrentIndex(2);
    emit layout->activated(2);
    EXPECT_EQ(fixture.model.site()->headerStyle, SiteHeaderStyle::floating);
    EXPECT_EQ(inspector.picker(QStringLiteral("Header identity"))->itemText(2), QStringLiteral("Logo + Text"));

    // Feed: "Posts shown" clamps what is typed; the stepper stops at the ends.
    studio.selectVisualSection(Section::feed);
    QLineEdit* posts = studio.inspector()->postsShownField();
    ASSERT_NE(posts, nullptr);
    EXPECT_EQ(posts->text(), QStringLiteral("12"));
    // Out-of-range input is clamped to 1 through 100 rather than refused: "0" is stored as 1 and
    // "500" as 100. The second row also leaves the value at the upper end for the stepper check
    // below.
    for (const auto& [typed, stored] : {std::pair{"0", 1}, std::pair{"500", 100}}) {
        posts->setText(QString::fromLatin1(typed));
        emit posts->editingFinished();
        EXPECT_EQ(fixture.model.site()->homepageEntryLimit, stored);
    }
    fixture.find<QToolButton>("posts-shown-up")->click();
    EXPECT_EQ(fixture.model.site()->homepageEntryLimit, 100);
    EXPECT_NE(studio.inspector()->themeTextEditor(), nullptr);

    // One image shape for cards and articles.
    studio.inspector()->picker(QStringLiteral("Feed images"))->setCurrentIndex(2);
    emit studio.inspector()->picker(QStringLiteral("Feed images"))->activated(2);
    studio.selectVisualSection(Section::article);
    EXPECT_EQ(studio.inspector()->picker(QStringLiteral("Article images"))->currentText(), QStringLiteral("Portrait"));

    // Footer: the links counted, the accent shared with the header.
    studio.selectVisualSection(Section::footer);
    EXPECT_EQ(fixture.find<QLabel>("secondary-navigation-count")->text(), QStringLiteral("2 secondary navigation links"));
    // The spaces are trimmed and the letters raised, so " #a23b3b " is stored as "#A23B3B".
    studio.inspector()->accentControl()->field()->setText(QStringLiteral(" #a23b3b "));
    emit studio.inspector()->accentControl()->field()->returnPressed();
    EXPECT_EQ(fixture.model.site()->accentColor, "#A23B3B");
    // Incomplete text is refused: the site keeps its colour and the field goes back to showing the
    // stored value.
    studio.inspector()->accentControl()->field()->setText(QStringLiteral("#12"));
    emit studio.inspector()->accentControl()->field()->returnPressed();
    EXPECT_EQ(fixture.model.site()->accentColor, "#A23B3B");
    EXPECT_EQ(studio.inspector()->accentControl()->field()->text(), QStringLiteral("#A23B3B"));
    studio.selectVisualSection(Section::header);
    EXPECT_EQ(studio.inspector()->accentControl()->field()->text(), QStringLiteral("#A23B3B"));

    // "Use Theme Defaults" turns stored choices back to unset and keeps the accent.
    fixture.find<QPushButton>("use-theme-defaults")->click();
    EXPECT_EQ(fixture.model.site()->headerStyle, std::nullopt);
    EXPECT_EQ(fixture.model.site()->accentColor, "#A23B3B");
    EXPECT_EQ(studio.inspector()->picker(QStringLiteral("Header layout"))->currentText(), QStringLiteral("Simple"));
}

// Each keystroke changes the site, and the studio reacts to that change while the user is still
// typing. The field must survive this in place: a rebuilt field would lose focus, and calling
// setText on it would clear its undo history.
TEST(ThemeStudioView, TypingInAStudioFieldKeepsTheFieldItsFocusAndItsUndo) {
    Fixture fixture;
    ThemeStudioView& studio = *fixture.studio;
    studio.selectVisualSection(Section::feed);
    ThemeTextEditor* wording = studio.inspector()->themeTextEditor();
    ASSERT_NE(wording, nullptr);
    QLineEdit* field = wording->field("readingTime");
    ASSERT_NE(field, nullptr);
    studio.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&studio));
    field->setFocus();
    // With everything selected, the first key replaces the old text, leaving exactly "mins" with
    // the cursor at 4.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("mins"));
    EXPECT_EQ(wording->field("readingTime"), field);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("mins"));
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_TRUE(field->isUndoAvailable());
    // No Enter key or loss of focus was needed: the wording reaches the site as it is typed.
    EXPECT_EQ(fixture.model.site()->themeText("readingTime"), "mins");
    // Asks whether the button would show if the editor did, so a hidden ancestor further up does
    // not affect the result.
    EXPECT_TRUE(wording->restoreButton("readingTime")->isVisibleTo(wording));
    EXPECT_EQ(wording->footerLabel()->text(), QStringLiteral("1 customized"));

    wording->restoreAllButton()->click();
    EXPECT_EQ(wording->footerLabel()->text(), QStringLiteral("Using the Alto defaults"));
    EXPECT_FALSE(wording->restoreAllButton()->isEnabled());
}

TEST(ThemeStudioView, StudioColoursReadAndWriteHexText) {
    // Hash signs at the ends are dropped and the rest is read as one hexadecimal number, of which
    // the low 24 bits are kept. So "##ABC#" gives #000ABC, not a doubled short form, "#1473E6FF"
    // loses its leading 14, and "-1" becomes all ones. Text that is not a number, such as "zz", or
    // that has a space after the hash, falls back to #1473E6.
    const struct {
        const char* text;
        const char* hex;
    } rows[] = {
        {"#1473E6", "#1473E6"}, {"1473e6", "#1473E6"}, {"##ABC#", "#000ABC"}, {"#1473E6FF", "#73E6FF"},
        {"-1", "#FFFFFF"},      {"", "#1473E6"},       {"zz", "#1473E6"},     {"# 12", "#1473E6"},
    };
    for (const auto& row : rows) {
        // All rows share one check, so the trace tells which text failed.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(braeHex(colorFromBraeHex(row.text)), row.hex);
    }
}

}  // namespace
}  // namespace loomwright
