/*
 * Puts the program's screens on an X display and saves them as PNGs for a person to judge; the
 * pictures are not compared with a reference. The first test runs the built program as a child
 * process, while the others build a ContentView over an AppModel in this process, put it in a
 * state through model setters and clicks, wait a fixed time and take the picture. Windows grabbed
 * from the display share it, so each has to be gone before the next is shot. main refuses to run
 * without a private display and sets the platform up before QApplication exists.
 */
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QImage>
#include <QPixmap>
#include <QDialog>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "app/editor/EntryEditorView.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "support/TestSupport.h"
#include "app/editor/ContentLibraryView.h"
#include "app/views/EntrySidebarView.h"
#include "app/views/PreviewPaneView.h"
#include "app/views/WebPreview.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/window/ContentView.h"
#include "screenshots/ScreenshotSupport.h"
#include "app/widgets/FieldFrameStyle.h"

// The real program on the private display: each screen it shows first is saved as a PNG
// in the build folder at the default window size and at the minimum one, for a person to
// look at. The program opens at the frame remembered in its settings, which this test
// writes, so the window stands at the display's top-left corner.
namespace loomwright {
namespace {

using screenshots::grab;
using screenshots::grabWindowAt;
using screenshots::saveDisplay;
using screenshots::showsSomething;

// One start of the program: `name` begins the picture's file name, `arguments` is the command line
// that leads to that screen.
struct Screen {
    const char* name;
    QStringList arguments;
};

// Starts the program six times, three screens at two sizes, each time with its own settings
// folder. The display is the sole link to the child: a window counts as open when the region stops
// being one flat colour, and as gone when it is flat again.
TEST(Screenshots, welcomeWorkspaceAndNewSiteSheet) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    std::vector<SiteEntry> entries;
    // Twelve entries with the ids and names "1" to "12", so that the workspace has a list to show.
    for (int index = 1; index <= 12; ++index) entries.push_back(testing::entryNamed(std::to_string(index)));
    testing::writeProject(project, testing::siteWith("Field Notes", entries));

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    // Succeeds when the folder is already there, so each test makes it for itself and can run
    // alone or in any order.
    std::filesystem::create_directories(out);
    const Screen screens[] = {
        {"welcome", {}},
        {"new-site", {QStringLiteral("--new-site")}},
        {"workspace", {QString::fromStdString(project.string())}},
    };
    for (const QSize size : {QSize(1440, 900), QSize(1180, 760)}) {
        for (const Screen& screen : screens) {
            // Serves as the picture's name and as part of the configuration folder's, for example
            // "new-site-1180x760" and "config-new-site-1180x760", so that no two runs share
            // either.
            const std::string name = std::string(screen.name) + "-" + std::to_string(size.width()) + "x" +
                                     std::to_string(size.height());
            SCOPED_TRACE(name);
            // A fresh configuration each time: no recent project, the frame to open at.
            const auto config = folder.path() / ("config-" + name);
            {
                // The inner block matters: QSettings writes its file at the latest when it is
                // destroyed, which has to happen before the program starts and reads it.
                QSettings settings(QString::fromStdString((config / "Loomwright" / "Loomwright.conf").string()),
                                   QSettings::IniFormat);
                // For the larger size the stored text is "{{0, 0}, {1440, 900}}", origin first and
                // then width and height. The waits below look at the top-left region, so the
                // origin has to stay at zero.
                settings.setValue(QStringLiteral("BraeLoomwrightCMS.MainWindowFrame"),
                                  QStringLiteral("{{0, 0}, {%1, %2}}").arg(size.width()).arg(size.height()));
            }
            // Declared inside the loop, so that a failed ASSERT further down still ends the child:
            // the destructor of QProcess kills a process that is running.
            QProcess program;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Points the program at the settings file just written instead of the user's own
            // configuration.
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.string()));
            environment.insert(QStringLiteral("BRAE_DISABLE_AUTO_UPDATE"), QStringLiteral("1"));
            // main puts QT_QPA_PLATFORM into this process's environment, which the child would
            // inherit. Without it the program chooses its platform as it does in normal use.
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            program.setProcessEnvironment(environment);
            // Lets the program's own output appear in the test's output, where it helps to explain
            // a run that failed.
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            program.start(QStringLiteral(LOOMWRIGHT_PROGRAM), screen.arguments);
            ASSERT_TRUE(program.waitForStarted(10'000));

            // Polls for up to 20 seconds and goes on as soon as two sampled pixels differ. A
            // window in one flat colour would not count as shown.
            ASSERT_TRUE(QTest::qWaitFor([&] { return showsSomething(grab(size)); }, 20'000)) << "no window appeared";
            // Loading, the frame's restore and the sheet settle within a moment.
            QTest::qWait(2500);
            const QImage image = grabWindowAt(size);
            // Guards against a picture taken of a program that stopped during the wait.
            EXPECT_EQ(program.state(), QProcess::Running);
            EXPECT_TRUE(image.save(QString::fromStdString((out / (name + ".png")).string())));

            // Asks the program to quit and gives it five seconds before killing it, since a child
            // left running would stay on the display and spoil the next picture.
            program.terminate();
            if (!program.waitForFinished(5'000)) {
                program.kill();
                program.waitForFinished(5'000);
            }
            // The display is empty again before the next window opens.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !showsSomething(grab(size)); }, 30'000));
        }
    }
}


// The project window made in this process, so that the test can type and click in it: the
// entry sidebar as it opens, a filtered search and the bulk actions popover.
TEST(Screenshots, entrySidebarSearchAndBulkPopover) {
    // Eight titles used in rotation, five times each over the 40 entries. They mix short, very
    // long and empty ones, and three of the eight contain "garden", in either case, for the search
    // below.
    const char* titles[] = {"A walk through the winter garden", "Notes on sourdough", "About", "Colophon",
                            "The garden in spring: what came up, what did not, and what the slugs ate first",
                            "", "Reading list", "Garden tools worth keeping"};
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 40; ++index) {
        SiteEntry entry = testing::entryNamed(std::to_string(index), titles[index % 8]);
        // Position 5 of each round of eight is the entry without a title. It is cleared here as
        // well, so the case does not depend on what entryNamed does with an empty title.
        if (index % 8 == 5) entry.title.clear();
        // Positions 2 and 3 are "About" and "Colophon", which become pages; the other six are
        // posts.
        entry.kind = index % 8 == 2 || index % 8 == 3 ? SiteEntryKind::page : SiteEntryKind::post;
        // The remainder by 3 runs out of step with the eight titles, so one title turns up with
        // different states: index 0 is published, 8 scheduled and 16 a draft.
        entry.status = index % 3 == 0 ? SiteEntryStatus::published
                       : index % 3 == 1 ? SiteEntryStatus::draft : SiteEntryStatus::scheduled;
        entries.push_back(entry);
    }
    testing::ScriptedServices services;
    AppModel model(services.services());
    // Declared after the model it is built on, so it is destroyed first. The other tests here keep
    // the same order.
    ContentView window(model, {});
    window.setWindowFlag(Qt::FramelessWindowHint);
    const QSize size(1440, 900);
    window.setGeometry(QRect(QPoint(0, 0), size));
    model.setSite(testing::siteWith("Field Notes", entries));
    // Index 4 is the entry with the very long title, which shows how a selected row copes with it.
    model.setEntrySelection({"4"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sidebar = window.findChild<EntrySidebarView*>();
    ASSERT_NE(sidebar, nullptr);

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    const auto save = [&](const char* name) {
        // Reads the display and not the widget, because a popover can be a window of its own that
        // a grab of the main window would miss.
        saveDisplay(size, out / name);
    };
    save("sidebar-1440x900.png");
    // Sends real key events to the field, so the filter runs as it does for someone typing.
    QTest::keyClicks(sidebar->searchField(), QStringLiteral("garden"));
    save("sidebar-search-1440x900.png");
    // The search has to go first, as a filter still in force would keep the unfiltered list out of
    // the popover's picture.
    sidebar->searchField()->clear();
    // All three leave a remainder of 1 when divided by 3, so the bulk actions are shown for a
    // selection made up of drafts.
    model.setEntrySelection({"1", "4", "7"});
    sidebar->actionsButton()->click();
    save("sidebar-bulk-popover-1440x900.png");
}

// The entry editor in a window of this process: a long post, its Publishing section open
// and a few words selected, at the default window size.
TEST(Screenshots, entryEditorWithLongEntry) {
    SiteEntry post = testing::entryNamed("long", "Notes from the river walk");
    post.excerpt = "Twelve miles of towpath, three locks and a heron that would not move.";
    post.visibility = "members";
    post.publishedAt = "2026-12-09T14:20:20Z";
    // Thirty stretches, each with a heading, bold text, a link, an open task and a plain list
    // item, give the editor a long text with several kinds of Markdown in it.
    std::string body = "# Notes from the river walk\n\n";
    for (int paragraph = 1; paragraph <= 30; ++paragraph) {
        body += "## Stretch " + std::to_string(paragraph) + "\n\n";
        body += "The towpath narrows past the old mill, where the water runs **fast and brown** after the rain; "
                "a [heron](https://example.com/heron) stands on the weir and watches the walkers go by, as it "
                "has every morning this week.\n\n- [ ] photograph the lock gates\n- bring a flask\n\n";
    }
    post.markdown = body;
    testing::ScriptedServices services;
    AppModel model(services.services());
    LoomwrightSite site = testing::siteWith("Field Notes", {post, testing::entryNamed("other")});
    site.tags = {{.id = "t1", .name = "Walks"}, {.id = "t2", .name = "Rivers"}};
    // Lists the tags in the opposite order to the site's own list, so the picture tells which of
    // the two orders the editor follows.
    site.entries[0].tagIDs = {"t2", "t1"};
    model.setSite(site);
    // The set of selected entries and the single selected entry are given separately here, and
    // both have to name the same id.
    model.setSelectedEntryIDs({"long"});
    model.setSelectedEntryID(std::string("long"));

    ContentView view(model, {});
    // The picture is taken from the widget itself, so this test needs neither a frameless window
    // nor a fixed place on the display.
    view.resize(1440, 900);
    view.show();
    auto* pane = view.findChild<EntryEditorView*>();
    ASSERT_NE(pane, nullptr);
    pane->publishingSection()->header()->click();
    MarkdownTextEditor* editor = pane->textEditor();
    // Selects the first "fast and brown", in Stretch 1: the pair is its start and its length, 4 +
    // 1 + 3 + 1 + 5 = 14 characters. The last argument is the length of the whole text. Changing
    // the wording above means changing both the search text and the 14.
    editor->pushSelection({int(editor->text().indexOf("fast and brown")), 14}, int(editor->text().size()));
    editor->setFocus();
    QTest::qWait(500);
    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    EXPECT_TRUE(view.grab().save(QString::fromStdString((out / "entry-editor-1440x900.png").string())));
}

// The content library over a project window at the default size, a block selected.
TEST(Screenshots, contentLibraryWithABlockSelected) {
    LoomwrightSite site = testing::siteWith("Field Notes", {testing::entryNamed("1", "Notes from the river walk")});
    // Each block is an id, a name and its Markdown text; the ids are what selectBlock takes below.
    site.reusableBlocks = std::vector<SiteReusableBlock>{
        {"b1", "Newsletter sign-up", "**Enjoyed this?** Get the next walk in your inbox:\n\n[Subscribe](/subscribe/)"},
        {"b2", "Sign-off", "Thanks for reading. Reply to this post with your own river walks.\n\n— Field Notes"},
        {"b3", "Map credit", "Maps © OpenStreetMap contributors."}};
    site.globalSections = std::vector<SiteGlobalSection>{
        {"s1", "Welcome banner", SiteGlobalSectionPlacement::homepageTop, "Walks, rivers and gardens.", true}};
    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setSite(site);
    model.setEntrySelection({"1"});
    ContentView window(model, {});
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 1440, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The sheet is opened through the model, as the window then makes it available from
    // contentLibrarySheet. The cast gives null for a missing sheet or one of another type, and the
    // next line stops the test in that case.
    model.setShowingContentLibrary(true);
    auto* library = qobject_cast<ContentLibraryView*>(window.contentLibrarySheet());
    ASSERT_NE(library, nullptr);
    library->selectBlock("b2");
    QTest::qWait(800);
    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    // Grabbed from the display, so that the sheet and the project window behind it are in one
    // picture.
    const QImage image = grab(QSize(1440, 900));
    EXPECT_TRUE(showsSomething(image));
    EXPECT_TRUE(image.save(QString::fromStdString((out / "content-library-1440x900.png").string())));

    // Reuses the open sheet for a second picture, this time of the area that holds the global
    // section "s1".
    library->setArea(ContentLibraryView::Area::sections);
    QTest::qWait(400);
    EXPECT_TRUE(grab(QSize(1440, 900)).save(
        QString::fromStdString((out / "content-library-shared-content-1440x900.png").string())));
}

// The Search and sharing section open on a post whose feature image is kept in the project,
// with its sharing card, and the post's Language Versions sheet.
TEST(Screenshots, searchAndSharingAndLanguageVersions) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    std::filesystem::create_directories(project / "Assets");
    // A new QImage of this kind starts with undefined pixels; the gradient below fills the whole
    // rectangle, so none of them remain.
    QImage photo(960, 640, QImage::Format_RGB32);
    {
        // Lives in a block of its own because painting must have ended before the image is saved.
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, 640);
        sky.setColorAt(0, QColor(250, 196, 120));
        sky.setColorAt(0.55, QColor(120, 170, 200));
        sky.setColorAt(1, QColor(40, 80, 110));
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor(30, 50, 60));
        painter.setPen(Qt::NoPen);
        // The ellipse's top is at 700 - 260 = 440 and its centre lies below the 640 pixel edge, so
        // what remains in the picture is a dark hill rising from the bottom.
        painter.drawEllipse(QPoint(700, 700), 420, 260);
    }
    ASSERT_TRUE(photo.save(QString::fromStdString((project / "Assets" / "estuary.jpg").string())));

    SiteEntry post = testing::entryNamed("1", "A walk along the estuary");
    post.excerpt = "Curlews, a grey heron and the light going over the sea wall.";
    post.markdown = "The tide was out when we set off, and the mud flats shone under a low sun.";
    post.metaTitle = "Estuary walk: curlews, herons and a low sun";
    // Names the image by a site path starting with "/assets/", while the file itself was saved in
    // the project's "Assets" folder above.
    post.featureImage = "/assets/estuary.jpg";
    post.featureImageAlt = "Mud flats at low tide under an orange sky";
    post.translationGroupID = "walk";
    SiteEntry german = testing::entryNamed("2", "Ein Spaziergang an der Flussmündung");
    german.languageCode = "de";
    // The shared group id makes the two entries versions of one text. French is among the site's
    // languages but has no entry in the group, so the sheet has a language with a version and one
    // without.
    german.translationGroupID = "walk";
    LoomwrightSite site = testing::siteWith("Field Notes", {post, german});
    site.languages = std::vector<SiteLanguage>{SiteLanguage{"de", "Deutsch"}, SiteLanguage{"fr", "Français"}};
    // Goes on with the site that writeProject returns, so that the model holds what belongs to the
    // project on disk.
    site = testing::writeProject(project, site);

    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setSite(site);
    model.setProjectURL(project);
    model.setSelectedEntryIDs({"1"});
    model.setSelectedEntryID(std::string("1"));
    ContentView view(model, {});
    view.resize(1440, 900);
    view.show();
    auto* pane = view.findChild<EntryEditorView*>();
    ASSERT_NE(pane, nullptr);
    pane->searchAndSharingSection()->header()->click();
    // The form needs time to grow after the section opens; the scroll bar's maximum read too early
    // would be that of the shorter form.
    QTest::qWait(300);
    auto* form = pane->findChild<QScrollArea*>(QStringLiteral("entry-form"));
    ASSERT_NE(form, nullptr);
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    QTest::qWait(300);
    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    EXPECT_TRUE(view.grab().save(QString::fromStdString((out / "search-and-sharing-1440x900.png").string())));
    view.resize(ContentView::minimumWindowSize);
    QTest::qWait(300);
    // The new size changes how far the form can scroll, so the maximum is read afresh and the end
    // of the section is brought into view again.
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    QTest::qWait(100);
    EXPECT_TRUE(view.grab().save(QString::fromStdString((out / "search-and-sharing-1180x760.png").string())));

    view.setShowingEntryLanguages(true);
    QDialog* sheet = view.entryLanguagesSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::qWait(300);
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString((out / "entry-languages-sheet.png").string())));
    view.setShowingEntryLanguages(false);
}

// The screens of a project window at the minimum window size, in a window of this process:
// the entry form with its Publishing section open, the bulk-selection panel with the
// sidebar's actions popover, the working overlay and the history sheet.
TEST(Screenshots, screensAtTheMinimumWindowSize) {
    // A long title and two topics, one with a long name, put pressure on the layout where it has
    // the least room.
    SiteEntry post = testing::entryNamed("long", "Notes from the river walk along the estuary at low tide");
    post.excerpt = "Twelve miles of towpath, three locks and a heron that would not move.";
    post.visibility = "members";
    post.status = SiteEntryStatus::scheduled;
    post.publishedAt = "2026-12-09T14:20:20Z";
    post.markdown = "# Notes from the river walk\n\nThe towpath narrows past the old mill.\n";
    post.topicIDs = std::vector<std::string>{"t1", "t2"};
    SiteEntry imported = testing::entryNamed("html", "An imported post");
    imported.html = "<p>The tide was out when we set off.</p>";
    std::vector<SiteEntry> entries{post, imported};
    // With the two entries above this makes twelve. The ids "1" to "10" leave "3" free to join the
    // bulk selection below.
    for (int index = 1; index <= 10; ++index) entries.push_back(testing::entryNamed(std::to_string(index)));
    LoomwrightSite site = testing::siteWith("Field Notes", entries);
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "Walking the long towpaths"}, {.id = "t2", .name = "Rivers"}};

    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setSite(site);
    model.setEntrySelection({"long"});
    ContentView window(model, {});
    window.setWindowFlag(Qt::FramelessWindowHint);
    // The size comes from ContentView, but the file names below spell out 1180x760, so they have
    // to be changed by hand if the minimum changes.
    const QSize size = ContentView::minimumWindowSize;
    window.setGeometry(QRect(QPoint(0, 0), size));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    const auto save = [&](const char* name) {
        saveDisplay(size, out / name, 500);
    };
    window.findChild<EntryEditorView*>()->publishingSection()->setExpanded(true);
    save("entry-editor-1180x760.png");
    model.setEntrySelection({"html"});
    save("html-entry-1180x760.png");

    model.setEntrySelection({"long", "html", "3"});
    window.findChild<EntrySidebarView*>()->actionsButton()->click();
    save("bulk-selection-1180x760.png");
    // A second click on the same button, meant to put the popover away before the overlay is shot.
    window.findChild<EntrySidebarView*>()->actionsButton()->click();

    model.setWorkTitle("Publishing Field Notes");
    model.setWorkDetail("Uploading 42 of 120 files to Cloudflare Pages, with a long detail line that wraps.");
    // Matches the detail line: 42 of 120 files is 0.35.
    model.setWorkProgress(0.35);
    model.setCanCancelWork(true);
    // Switched on last, so the overlay has its title, detail, progress and cancel button from the
    // moment it appears.
    model.setIsWorking(true);
    save("working-overlay-1180x760.png");
    model.setIsWorking(false);

    // A fixed moment instead of the clock, so that the snapshots carry the same time on each run.
    const Date now{std::chrono::milliseconds(1'765'000'000'000)};
    model.setHistorySnapshots({ProjectSnapshot("a.json", now, site), ProjectSnapshot("b.json", now, site)});
    model.setShowingHistory(true);
    save("history-1180x760.png");
    model.setShowingHistory(false);
}

// A project window's root view with the live preview of a written post at each device
// width, drawn by the real browser engine.
TEST(Screenshots, previewAtEachDeviceWidth) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    SiteEntry post = testing::entryNamed("1", "A walk along the estuary");
    post.html = "<p>The tide was out when we set off, and the mud flats shone under a low sun. Curlews worked the "
                "edges of the channels while a heron stood, unmoving, by the old sluice gate.</p>"
                "<h2>What we saw</h2><ul><li>Curlews and redshanks</li><li>A grey heron</li><li>Two little "
                "egrets</li></ul><p>We turned back at the sea wall as the light went.</p>";
    std::vector<SiteEntry> entries{post};
    for (int index = 2; index <= 6; ++index) entries.push_back(testing::entryNamed(std::to_string(index)));
    const LoomwrightSite site = testing::writeProject(project, testing::siteWith("Field Notes", entries));
    // Generates the preview from the written project before the window is made, so the pages exist
    // when the web view comes to load them.
    StaticSiteGenerator::preview(site, project);

    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setSite(site);
    model.setProjectURL(project);
    model.setSelectedEntryID("1");
    model.setSelectedEntryIDs({"1"});
    ContentView window(model, {});
    window.setGeometry(0, 0, 1440, 900);
    window.show();
    auto* pane = window.findChild<PreviewPaneView*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->webPreview()->webView(), nullptr);
    bool loaded = false;
    // Connected before the test waits and lets events run. A load that fails reports false, which
    // leaves `loaded` unset, and the wait below then ends in a failure after 20 seconds.
    QObject::connect(pane->webPreview()->webView(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20'000));

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    for (const char* device : {"Desktop", "Tablet", "Phone"}) {
        SCOPED_TRACE(device);
        // The buttons are found by object name, which has to equal the device word exactly; the
        // file name uses it in lower case, as in "preview-tablet-1440x900.png". The size in that
        // name is the window's, not the device's.
        pane->findChild<QToolButton*>(QString::fromLatin1(device))->click();
        // Gives the page time to be laid out and drawn again at the new width, for which this test
        // has no signal to wait on.
        QTest::qWait(1500);
        const QImage image = grab(QSize(1440, 900));
        EXPECT_TRUE(showsSomething(image));
        const std::string name = "preview-" + QString::fromLatin1(device).toLower().toStdString() + "-1440x900.png";
        EXPECT_TRUE(image.save(QString::fromStdString((out / name).string())));
    }
}

}  // namespace
}  // namespace loomwright

int main(int argc, char* argv[]) {
    loomwright::testing::printCallStackOnCrash();
    // The tests take whatever is on the display for their own window, so on a shared desktop other
    // windows would end up in the pictures and the wait for an empty display could fail.
    if (!qEnvironmentVariableIsSet("LOOMWRIGHT_PRIVATE_DESKTOP")) {
        std::fprintf(stderr, "The screenshot test needs a display of its own: run it under scripts/with-desktop.\n");
        return 1;
    }
    // QApplication picks its platform plugin when it is constructed, so this and the browser
    // engine's preparation have to come before it.
    qputenv("QT_QPA_PLATFORM", "xcb");
    loomwright::WebPreview::prepareBrowserEngine();
    QApplication application(argc, argv);
    // The windows made here directly are drawn in the style the program sets on start.
    loomwright::FieldFrameStyle::install();
    ::testing::InitGoogleTest(&argc, argv);
    // `application` stays alive until this returns, as the widgets made in the tests need it.
    return RUN_ALL_TESTS();
}
