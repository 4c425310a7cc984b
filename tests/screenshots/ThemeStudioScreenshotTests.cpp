/*
 * Writes a small project to a temporary folder, opens it in a real project window and saves
 * pictures of Theme Studio in many states. Both tests go the same way: the site is built and
 * previewed once, then each window size gets its own services, model and window, so no state of
 * the window carries over from one size to the next. The first test steps through page regions and
 * device widths, the second through the areas of the control panel. File names end in the window
 * size, which keeps the two sets apart.
 */
#include <cctype>
#include <filesystem>
#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "app/design/CodeArea.h"
#include "app/design/ColorsArea.h"
#include "app/design/HexColorControl.h"
#include "app/design/ThemesArea.h"
#include "app/design/ThemeStudioView.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "screenshots/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "app/window/ContentView.h"

// Theme Studio in a project window at the default and the minimum size, saved under
// "theme-studio" in the screenshot folder: each region of the Page area selected, and the
// preview at each device width.
namespace loomwright {
namespace {

using screenshots::grab;
using screenshots::saveDisplay;
using screenshots::showFramelessAt;
using screenshots::showsSomething;

TEST(Screenshots, themeStudioWithEachRegionAndDeviceWidth) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 6; ++index) {
        // The names count from 0 and the titles from 1: index 0 gives "0" and "part 1", index 5
        // gives "5" and "part 6".
        SiteEntry entry = testing::entryNamed(std::to_string(index), "A walk along the estuary, part " +
                                                                         std::to_string(index + 1));
        entry.markdown = "The towpath narrows past the old mill, where the water runs **fast and brown** after "
                         "the rain.\n\n## The weir\n\nA heron stands on the weir.";
        entries.push_back(entry);
    }
    LoomwrightSite site = testing::siteWith("Field Notes", entries);
    // Leaves exactly three items, cutting a longer list or filling a shorter one with default
    // items.
    site.secondaryNavigation.resize(3);
    // The site returned by the write replaces the one built above, so the preview and both models
    // work from the same value.
    site = testing::writeProject(project, site);
    StaticSiteGenerator::preview(site, project);

    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "theme-studio";
    std::filesystem::create_directories(out);

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        // A 1440 by 900 window gives "-1440x900". The trace adds it to failure messages, which
        // tells the two passes apart.
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        // The services come before the model and the model before the window: they are destroyed
        // in reverse, so the window never outlives the model it refers to.
        testing::ScriptedServices services;
        AppModel model(services.services());
        model.setSite(site);
        model.setProjectURL(project);
        // "0" is the name given to the first entry in the loop above.
        model.setEntrySelection({"0"});
        ContentView window(model, {});
        ASSERT_TRUE(showFramelessAt(window, size));
        model.setShowingThemeStudio(true);
        // The window owns the view, so this pointer is good for this pass only and is looked up
        // again in the next window.
        auto* studio = window.findChild<ThemeStudioView*>();
        ASSERT_NE(studio, nullptr);
        const auto save = [&](const std::string& name, int settle = 1500) {
            saveDisplay(size, out / (name + suffix + ".png"), settle);
        };

        for (const WebPreviewDesignSection section : allDesignSections) {
            studio->selectVisualSection(section);
            save("region-" + std::string(rawValue(section)));
        }
        // The loop above ends on the last region. Going back to the header gives all the device
        // pictures the same selection.
        studio->selectVisualSection(WebPreviewDesignSection::header);
        for (const PreviewDevice device : allPreviewDevices) {
            studio->setPreviewDevice(device);
            std::string label(choice(device).label);
            // The cast matters: tolower is undefined for a negative value other than EOF, which a
            // plain char can hold. A label "Desktop" would give "device-desktop".
            for (char& letter : label) letter = char(std::tolower(static_cast<unsigned char>(letter)));
            save("device-" + label);
        }
        studio->setPreviewDevice(PreviewDevice::desktop);
    }
}

// Each area of the control panel at the default and the minimum size: the themes area with
// a custom theme active, the wording with some of it changed, the colours with a palette
// chosen and a hex value being typed, the code area with text and the custom theme's editor.
TEST(Screenshots, themeStudioAreas) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    LoomwrightSite site = testing::siteWith("Field Notes", {testing::entryNamed("0", "A walk along the estuary")});
    SiteCustomTheme custom;
    custom.id = "harbour";
    custom.name = "Harbour Evening";
    custom.baseTheme = SiteTheme::journal;
    custom.customCSS = ".site-header { letter-spacing: 0.02em; }";
    // Only the first template has markup; the other three are empty strings.
    custom.templates = SiteThemeTemplates{"<header class=\"masthead\">{{site.brand}}</header>", "", "", ""};
    // The contents are filler of 12,400, 48,000 and 61,000 bytes, not real pictures or fonts. The
    // names grow longer too, so the list of assets is shown with short and long rows.
    custom.assets = std::vector{SiteThemeAsset{UUID::random(), "harbour-mark.svg", std::string(12400, 'x')},
                                SiteThemeAsset{UUID::random(), "source-serif-regular.woff2", std::string(48000, 'x')},
                                SiteThemeAsset{UUID::random(), "source-serif-display-condensed-semibold-italic.woff2",
                                               std::string(61000, 'x')}};
    // Two wordings are replaced and the third is set to an empty string, which is an entry in its
    // own right and not the same as a missing key.
    custom.textOverrides = {{"latest", "Newest"}, {"about", "About the journal"}, {"issues", ""}};
    site.customThemes = std::vector{custom};
    // Must equal the id of the custom theme above, which is how the site names its active one.
    site.activeCustomThemeID = "harbour";
    site.palette = SitePalette::forest;
    site.customHeadCode = "<meta name=\"verify\" content=\"abc123\">";
    site = testing::writeProject(project, site);
    StaticSiteGenerator::preview(site, project);

    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "theme-studio";
    std::filesystem::create_directories(out);

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        testing::ScriptedServices services;
        AppModel model(services.services());
        model.setSite(site);
        model.setProjectURL(project);
        ContentView window(model, {});
        ASSERT_TRUE(showFramelessAt(window, size));
        model.setShowingThemeStudio(true);
        auto* studio = window.findChild<ThemeStudioView*>();
        ASSERT_NE(studio, nullptr);
        // The preview's first page takes longer than a change of area.
        QTest::qWait(1500);
        const auto save = [&](const std::string& name) {
            saveDisplay(size, out / (name + suffix + ".png"), 600);
        };
        // The colours are left out here and come last, because their picture needs typing in a
        // field, and the other pictures should not show that edit.
        for (const ThemeStudioArea area : {ThemeStudioArea::themes, ThemeStudioArea::brand, ThemeStudioArea::wording,
                                           ThemeStudioArea::typography, ThemeStudioArea::code}) {
            studio->setStudioArea(area);
            save("area-" + std::string(rawValue(area)));
            // This area gets two pictures: as it opens, and scrolled just far enough to bring the
            // custom themes into view.
            if (area == ThemeStudioArea::themes) {
                studio->findChild<QScrollArea*>(QStringLiteral("studio-controls"))
                    ->ensureWidgetVisible(studio->themesArea()->customThemesSection(), 0, 0);
                save("area-themes-your-themes");
            }
        }
        studio->setStudioArea(ThemeStudioArea::code);
        // Expanding the section moves what lies below it, so the wait comes before the editor's
        // position is measured.
        studio->codeArea()->templatesSection()->setExpanded(true);
        QTest::qWait(300);
        auto* controls = studio->findChild<QScrollArea*>(QStringLiteral("studio-controls"));
        QWidget* editor = studio->codeArea()->customThemeEditor();
        // The position is taken within the scrolled content, so it doesn't depend on the current
        // scroll. An editor at 900 gives 888, which leaves 12 pixels above it; a value outside the
        // scroll bar's range is clamped to it.
        controls->verticalScrollBar()->setValue(editor->mapTo(controls->widget(), QPoint(0, 0)).y() - 12);
        save("area-code-custom-theme");
        // The vertical margin of 140 keeps some of the surroundings of the button in the picture
        // instead of placing it right at the edge.
        controls->ensureWidgetVisible(studio->codeArea()->addAssetsButton(), 0, 140);
        save("area-code-theme-assets");
        studio->setStudioArea(ThemeStudioArea::colors);
        QLineEdit* accent = studio->colorsArea()->accentControl()->field();
        accent->setFocus();
        // Selecting everything first makes the typed text replace the old colour. "#C45A" has four
        // of the six digits of a full value and no Enter follows, so the picture shows the field
        // in the middle of an edit.
        accent->selectAll();
        QTest::keyClicks(accent, QStringLiteral("#C45A"));
        save("area-colors");
    }
}

}  // namespace
}  // namespace loomwright
