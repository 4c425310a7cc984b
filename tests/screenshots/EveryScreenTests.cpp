#include <filesystem>
#include <string>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "editor/EntryEditorView.h"
#include "generator/StaticSiteGenerator+Driver.h"
#include "model/AppModel.h"
#include "project/ProjectHistoryStore.h"
#include "screenshots/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "widgets/BraeDisclosureStyle.h"
#include "editor/ContentLibraryView.h"
#include "views/ContentView.h"
#include "views/EntrySidebarView.h"
#include "views/PreviewPaneView.h"
#include "views/WebPreview.h"

// Every screen of a project window built so far, at the default window size and at the
// minimum one, saved under "every-screen" in the screenshot folder for a person to look
// through: each content filter, the editor with its sections open, the bulk popover, each
// sheet, the working overlay and the preview at each device width.
namespace loomwright {
namespace {

using screenshots::grab;
using screenshots::sanitized;
using screenshots::showsSomething;

// A small site with something in every list: posts and pages in each state, topics, tags,
// two languages, a reusable block and a shared section, and a long post with a feature image.
LoomwrightSite everyScreenSite() {
    const char* titles[] = {"A walk through the winter garden", "Notes on sourdough", "About", "Colophon",
                            "The garden in spring: what came up, what did not, and what the slugs ate first",
                            "Reading list", "Garden tools worth keeping", "Members' notes"};
    std::vector<SiteEntry> entries;
    SiteEntry post = testing::entryNamed("long", "A walk along the estuary");
    post.excerpt = "Curlews, a grey heron and the light going over the sea wall.";
    post.featureImage = "/assets/estuary.jpg";
    post.featureImageAlt = "Mud flats at low tide under an orange sky";
    post.translationGroupID = "walk";
    std::string body;
    for (int paragraph = 1; paragraph <= 12; ++paragraph) {
        body += "## Stretch " + std::to_string(paragraph) + "\n\nThe towpath narrows past the old mill, where the "
                "water runs **fast and brown** after the rain; a [heron](https://example.com/heron) stands on "
                "the weir.\n\n- photograph the lock gates\n- bring a flask\n\n";
    }
    post.markdown = body;
    entries.push_back(post);
    for (int index = 0; index < 24; ++index) {
        SiteEntry entry = testing::entryNamed(std::to_string(index), titles[index % 8]);
        entry.kind = index % 8 == 2 || index % 8 == 3 ? SiteEntryKind::page : SiteEntryKind::post;
        entry.status = index % 3 == 0 ? SiteEntryStatus::published
                       : index % 3 == 1 ? SiteEntryStatus::draft : SiteEntryStatus::scheduled;
        if (index % 8 == 7) entry.visibility = "members";
        entries.push_back(entry);
    }
    LoomwrightSite site = testing::siteWith("Field Notes", entries);
    site.tags = {{.id = "t1", .name = "Walks", .slug = "walks"}, {.id = "t2", .name = "Rivers", .slug = "rivers"}};
    site.entries[0].tagIDs = {"t1", "t2"};
    site.languages = std::vector<SiteLanguage>{SiteLanguage{"de", "Deutsch"}, SiteLanguage{"fr", "Français"}};
    site.reusableBlocks = std::vector<SiteReusableBlock>{
        {"b1", "Newsletter sign-up", "**Enjoyed this?** Get the next walk in your inbox."},
        {"b2", "Sign-off", "Thanks for reading.\n\n— Field Notes"}};
    site.globalSections = std::vector<SiteGlobalSection>{
        {"s1", "Welcome banner", SiteGlobalSectionPlacement::homepageTop, "Walks, rivers and gardens.", true}};
    return site;
}

void writeFeatureImage(const std::filesystem::path& project) {
    std::filesystem::create_directories(project / "Assets");
    QImage photo(960, 640, QImage::Format_RGB32);
    photo.fill(QColor(120, 170, 200));
    ASSERT_TRUE(photo.save(QString::fromStdString((project / "Assets" / "estuary.jpg").string())));
}

TEST(Screenshots, everyScreenAtBothSizes) {
    if (sanitized) GTEST_SKIP() << "Qt's X11 start-up trips AddressSanitizer inside libxkbcommon-x11";
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    writeFeatureImage(project);
    LoomwrightSite site = testing::writeProject(project, everyScreenSite());
    StaticSiteGenerator::preview(site, project);
    for (int version = 0; version < 3; ++version) ProjectHistoryStore::record(site, project);

    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "every-screen";
    std::filesystem::create_directories(out);

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        testing::ScriptedServices services;
        AppModel model(services.services());
        model.setSite(site);
        model.setProjectURL(project);
        model.setEntrySelection({"long"});
        ContentView window(model, {});
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(QRect(QPoint(0, 0), size));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto save = [&](const std::string& name, int settle = 400) {
            QTest::qWait(settle);
            const QImage image = grab(size);
            EXPECT_TRUE(showsSomething(image)) << name;
            EXPECT_TRUE(image.save(QString::fromStdString((out / (name + suffix + ".png")).string()))) << name;
        };

        auto* sidebar = window.findChild<EntrySidebarView*>();
        ASSERT_NE(sidebar, nullptr);
        QComboBox* filters = sidebar->filterPicker();
        for (int filter = 0; filter < filters->count(); ++filter) {
            model.setContentFilter(AppModel::ContentFilter(filters->itemData(filter).toInt()));
            ASSERT_EQ(filters->currentIndex(), filter);
            save("workspace-" + filters->itemText(filter).toLower().replace(' ', '-').toStdString());
        }
        model.setContentFilter(AppModel::ContentFilter::all);
        model.setEntrySelection({"long"});

        auto* pane = window.findChild<EntryEditorView*>();
        ASSERT_NE(pane, nullptr);
        pane->publishingSection()->header()->click();
        pane->searchAndSharingSection()->header()->click();
        save("editor-sections-open");
        auto* form = pane->findChild<QScrollArea*>(QStringLiteral("entry-form"));
        ASSERT_NE(form, nullptr);
        form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
        save("editor-sections-open-end");

        for (const char* device : {"Tablet", "Phone", "Desktop"}) {
            auto* button = window.findChild<PreviewPaneView*>()->findChild<QToolButton*>(QString::fromLatin1(device));
            ASSERT_NE(button, nullptr) << device;
            button->click();
            save("preview-" + QString::fromLatin1(device).toLower().toStdString(), 1500);
        }

        model.setEntrySelection({"1", "4", "7"});
        sidebar->actionsButton()->click();
        save("bulk-popover");
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : &window,
                        Qt::Key_Escape);
        model.setEntrySelection({"long"});

        window.setShowingEntryLanguages(true);
        save("languages-sheet");
        window.setShowingEntryLanguages(false);

        model.setShowingContentLibrary(true);
        if (auto* library = qobject_cast<ContentLibraryView*>(window.contentLibrarySheet())) library->selectBlock("b2");
        save("content-library");
        model.setShowingContentLibrary(false);

        model.setShowingNewSite(true);
        save("new-site-sheet");
        model.setShowingNewSite(false);

        model.refreshHistory();
        model.setShowingHistory(true);
        save("history-sheet");
        model.setShowingHistory(false);

        model.setWorkTitle("Building site");
        model.setWorkDetail("Writing pages");
        model.setWorkProgress(0.18);
        model.setIsWorking(true);
        save("working-overlay");
        model.setIsWorking(false);
    }
}

}  // namespace
}  // namespace loomwright
