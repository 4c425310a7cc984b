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
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "editor/EntryEditorView.h"
#include "generator/StaticSiteGenerator+Driver.h"
#include "model/AppModel.h"
#include "support/TestSupport.h"
#include "views/BraeDisclosureStyle.h"
#include "views/ContentView.h"
#include "views/EntrySidebarView.h"
#include "views/PreviewPaneView.h"
#include "views/WebPreview.h"

// The real program on the private display: each screen it shows first is saved as a PNG
// in the build folder at the default window size and at the minimum one, for a person to
// look at. The program opens at the frame remembered in its settings, which this test
// writes, so the window stands at the display's top-left corner.
namespace loomwright {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

struct Screen {
    const char* name;
    QStringList arguments;
};

bool showsSomething(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first) return true;
        }
    }
    return false;
}

QImage grab(const QSize& size) {
    return QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, size.width(), size.height()).toImage();
}

// The whole window standing at the display's top-left corner, its menu bar included, which
// may make it taller than the frame it was given: the display up to where its empty
// background begins.
QImage grabWindowAt(const QSize& size) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRgb empty = screen.pixel(screen.width() - 1, screen.height() - 1);
    int right = size.width();
    int bottom = size.height();
    while (right < screen.width() && screen.pixel(right, 0) != empty) ++right;
    while (bottom < screen.height() && screen.pixel(0, bottom) != empty) ++bottom;
    return screen.copy(0, 0, right, bottom);
}

TEST(Screenshots, welcomeWorkspaceAndNewSiteSheet) {
    if (sanitized) GTEST_SKIP() << "Qt's X11 start-up trips AddressSanitizer inside libxkbcommon-x11";
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    std::vector<SiteEntry> entries;
    for (int index = 1; index <= 12; ++index) entries.push_back(testing::entryNamed(std::to_string(index)));
    testing::writeProject(project, testing::siteWith("Field Notes", entries));

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    const Screen screens[] = {
        {"welcome", {}},
        {"new-site", {QStringLiteral("--new-site")}},
        {"workspace", {QString::fromStdString(project.string())}},
    };
    for (const QSize size : {QSize(1440, 900), QSize(1180, 760)}) {
        for (const Screen& screen : screens) {
            const std::string name = std::string(screen.name) + "-" + std::to_string(size.width()) + "x" +
                                     std::to_string(size.height());
            SCOPED_TRACE(name);
            // A fresh configuration each time: no recent project, the frame to open at.
            const auto config = folder.path() / ("config-" + name);
            {
                QSettings settings(QString::fromStdString((config / "Loomwright" / "Loomwright.conf").string()),
                                   QSettings::IniFormat);
                settings.setValue(QStringLiteral("BraeLoomwrightCMS.MainWindowFrame"),
                                  QStringLiteral("{{0, 0}, {%1, %2}}").arg(size.width()).arg(size.height()));
            }
            QProcess program;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.string()));
            environment.insert(QStringLiteral("BRAE_DISABLE_AUTO_UPDATE"), QStringLiteral("1"));
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            program.setProcessEnvironment(environment);
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            program.start(QStringLiteral(LOOMWRIGHT_PROGRAM), screen.arguments);
            ASSERT_TRUE(program.waitForStarted(10'000));

            ASSERT_TRUE(QTest::qWaitFor([&] { return showsSomething(grab(size)); }, 20'000)) << "no window appeared";
            // Loading, the frame's restore and the sheet settle within a moment.
            QTest::qWait(2500);
            const QImage image = grabWindowAt(size);
            EXPECT_EQ(program.state(), QProcess::Running);
            EXPECT_TRUE(image.save(QString::fromStdString((out / (name + ".png")).string())));

            program.terminate();
            if (!program.waitForFinished(5'000)) {
                program.kill();
                program.waitForFinished(5'000);
            }
            // The display is empty again before the next window opens.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !showsSomething(grab(size)); }, 5'000));
        }
    }
}


// The project window made in this process, so that the test can type and click in it: the
// entry sidebar as it opens, a filtered search and the bulk actions popover.
TEST(Screenshots, entrySidebarSearchAndBulkPopover) {
    if (sanitized) GTEST_SKIP() << "Qt's X11 start-up trips AddressSanitizer inside libxkbcommon-x11";
    const char* titles[] = {"A walk through the winter garden", "Notes on sourdough", "About", "Colophon",
                            "The garden in spring: what came up, what did not, and what the slugs ate first",
                            "", "Reading list", "Garden tools worth keeping"};
    std::vector<SiteEntry> entries;
    for (int index = 0; index < 40; ++index) {
        SiteEntry entry = testing::entryNamed(std::to_string(index), titles[index % 8]);
        if (index % 8 == 5) entry.title.clear();
        entry.kind = index % 8 == 2 || index % 8 == 3 ? SiteEntryKind::page : SiteEntryKind::post;
        entry.status = index % 3 == 0 ? SiteEntryStatus::published
                       : index % 3 == 1 ? SiteEntryStatus::draft : SiteEntryStatus::scheduled;
        entries.push_back(entry);
    }
    testing::ScriptedServices services;
    AppModel model(services.services());
    ContentView window(model, {});
    window.setWindowFlag(Qt::FramelessWindowHint);
    const QSize size(1440, 900);
    window.setGeometry(QRect(QPoint(0, 0), size));
    model.setSite(testing::siteWith("Field Notes", entries));
    model.setEntrySelection({"4"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* sidebar = window.findChild<EntrySidebarView*>();
    ASSERT_NE(sidebar, nullptr);

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    const auto save = [&](const char* name) {
        QTest::qWait(400);
        const QImage image = grab(size);
        EXPECT_TRUE(showsSomething(image)) << name;
        EXPECT_TRUE(image.save(QString::fromStdString((out / name).string()))) << name;
    };
    save("sidebar-1440x900.png");
    QTest::keyClicks(sidebar->searchField(), QStringLiteral("garden"));
    save("sidebar-search-1440x900.png");
    sidebar->searchField()->clear();
    model.setEntrySelection({"1", "4", "7"});
    sidebar->actionsButton()->click();
    save("sidebar-bulk-popover-1440x900.png");
}

// The entry editor in a window of this process: a long post, its Publishing section open
// and a few words selected, at the default window size.
TEST(Screenshots, entryEditorWithLongEntry) {
    if (sanitized) GTEST_SKIP() << "Qt's X11 start-up trips AddressSanitizer inside libxkbcommon-x11";
    SiteEntry post = testing::entryNamed("long", "Notes from the river walk");
    post.excerpt = "Twelve miles of towpath, three locks and a heron that would not move.";
    post.visibility = "members";
    post.publishedAt = "2026-12-09T14:20:20Z";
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
    site.entries[0].tagIDs = {"t2", "t1"};
    model.setSite(site);
    model.setSelectedEntryIDs({"long"});
    model.setSelectedEntryID(std::string("long"));

    ContentView view(model, {});
    view.resize(1440, 900);
    view.show();
    auto* pane = view.findChild<EntryEditorView*>();
    ASSERT_NE(pane, nullptr);
    pane->publishingSection()->header()->click();
    MarkdownTextEditor* editor = pane->textEditor();
    editor->pushSelection({int(editor->text().indexOf("fast and brown")), 14}, int(editor->text().size()));
    editor->setFocus();
    QTest::qWait(500);
    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    EXPECT_TRUE(view.grab().save(QString::fromStdString((out / "entry-editor-1440x900.png").string())));
}

// The screens of a project window at the minimum window size, in a window of this process:
// the entry form with its Publishing section open, the bulk-selection panel with the
// sidebar's actions popover, the working overlay and the history sheet.
TEST(Screenshots, screensAtTheMinimumWindowSize) {
    if (sanitized) GTEST_SKIP() << "Qt's X11 start-up trips AddressSanitizer inside libxkbcommon-x11";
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
    for (int index = 1; index <= 10; ++index) entries.push_back(testing::entryNamed(std::to_string(index)));
    LoomwrightSite site = testing::siteWith("Field Notes", entries);
    site.topics = std::vector<SiteTag>{{.id = "t1", .name = "Walking the long towpaths"}, {.id = "t2", .name = "Rivers"}};

    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setSite(site);
    model.setEntrySelection({"long"});
    ContentView window(model, {});
    window.setWindowFlag(Qt::FramelessWindowHint);
    const QSize size = ContentView::minimumWindowSize;
    window.setGeometry(QRect(QPoint(0, 0), size));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    const auto save = [&](const char* name) {
        QTest::qWait(500);
        const QImage image = grab(size);
        EXPECT_TRUE(showsSomething(image)) << name;
        EXPECT_TRUE(image.save(QString::fromStdString((out / name).string()))) << name;
    };
    window.findChild<EntryEditorView*>()->publishingSection()->setExpanded(true);
    save("entry-editor-1180x760.png");
    model.setEntrySelection({"html"});
    save("html-entry-1180x760.png");

    model.setEntrySelection({"long", "html", "3"});
    window.findChild<EntrySidebarView*>()->actionsButton()->click();
    save("bulk-selection-1180x760.png");
    window.findChild<EntrySidebarView*>()->actionsButton()->click();

    model.setWorkTitle("Publishing Field Notes");
    model.setWorkDetail("Uploading 42 of 120 files to Cloudflare Pages, with a long detail line that wraps.");
    model.setWorkProgress(0.35);
    model.setCanCancelWork(true);
    model.setIsWorking(true);
    save("working-overlay-1180x760.png");
    model.setIsWorking(false);

    const Date now{std::chrono::milliseconds(1'765'000'000'000)};
    model.setHistorySnapshots({ProjectSnapshot("a.json", now, site), ProjectSnapshot("b.json", now, site)});
    model.setShowingHistory(true);
    save("history-1180x760.png");
    model.setShowingHistory(false);
}

// A project window's root view with the live preview of a written post at each device
// width, drawn by the real browser engine.
TEST(Screenshots, previewAtEachDeviceWidth) {
    if (sanitized) GTEST_SKIP() << "Qt's X11 start-up trips AddressSanitizer inside libxkbcommon-x11";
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
    QObject::connect(pane->webPreview()->webView(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20'000));

    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    for (const char* device : {"Desktop", "Tablet", "Phone"}) {
        SCOPED_TRACE(device);
        pane->findChild<QToolButton*>(QString::fromLatin1(device))->click();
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
    if (!qEnvironmentVariableIsSet("LOOMWRIGHT_PRIVATE_DESKTOP")) {
        std::fprintf(stderr, "The screenshot test needs a display of its own: run it under scripts/with-desktop.\n");
        return 1;
    }
    if (!loomwright::sanitized) qputenv("QT_QPA_PLATFORM", "xcb");
    else qputenv("QT_QPA_PLATFORM", "offscreen");
    loomwright::WebPreview::prepareBrowserEngine();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
