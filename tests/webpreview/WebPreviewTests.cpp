// The web preview in a real browser engine on a private display: pages of a generated
// preview load from disk, a new token reads them again, the placeholder shows without an
// address, and the page-region bridge reports clicks and ignores forged messages.
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "app/design/PageAreaInspector.h"
#include "app/design/ThemeStudioView.h"
#include "app/design/VisualSectionPicker.h"
#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/views/PreviewPaneView.h"
#include "app/views/WebPreview.h"
#include "app/window/ContentView.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;

// A project folder with a generated preview of a site with one post.
struct PreviewFolder {
    testing::TemporaryFolder folder;
    fs::path project = folder.path() / "Notes.loomwright";
    LoomwrightSite site;

    PreviewFolder() {
        SiteEntry entry = testing::entryNamed("A", "Hello Preview");
        entry.html = "<p>Body of the post with <a href=\"https://example.com/\">a link</a>.</p>";
        site = testing::writeProject(project, testing::siteWith("Field Notes", {entry}));
        StaticSiteGenerator::preview(site, project);
    }
    fs::path home() const { return project / ".Preview" / "index.html"; }
    fs::path entryPage() const { return project / ".Preview" / "entry-A" / "index.html"; }
};

// Runs a script in the page and waits for its result.
QVariant evaluate(QWebEngineView* view, const QString& script) {
    // The engine may answer after the wait has given up (a page replaced while the script
    // ran is answered only when the page goes), so the answer lands in memory it shares.
    const auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 30'000)) << script.toStdString();
    return result->value_or(QVariant());
}

QString pageText(QWebEngineView* view) { return evaluate(view, QStringLiteral("document.body.innerText")).toString(); }

// Applies `value` and waits for the load it starts to finish.
bool applyAndWaitForLoad(WebPreview& preview, const WebPreviewValue& value) {
    int finished = 0;
    auto connection = QObject::connect(preview.webView()->page(), &QWebEnginePage::loadFinished,
                                       [&](bool) { ++finished; });
    preview.apply(value);
    const bool loaded = QTest::qWaitFor([&] { return finished > 0; }, 20'000);
    QObject::disconnect(connection);
    return loaded;
}

WebPreviewValue valueOf(std::optional<fs::path> url, int token) {
    WebPreviewValue value;
    value.url = std::move(url);
    value.reloadToken = token;
    return value;
}

TEST(WebPreview, showsThePlaceholderWithoutAnAddress) {
    WebPreview preview(valueOf(std::nullopt, 0));
    preview.resize(800, 600);
    preview.show();
    ASSERT_NE(preview.webView(), nullptr);
    ASSERT_TRUE(applyAndWaitForLoad(preview, valueOf(std::nullopt, 0)));
    const QString text = pageText(preview.webView());
    EXPECT_TRUE(text.contains(QStringLiteral("Build your site to see it here"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The preview uses the same files that will be published.")));
}

// The engine starts after the preview's first paint and shows what was decided before it ran.
TEST(WebPreview, startsItsEngineAfterItsFirstPaintWithThePageDecidedMeanwhile) {
    PreviewFolder files;
    WebPreview preview(valueOf(std::nullopt, 0));
    preview.apply(valueOf(files.entryPage(), 1));
    EXPECT_EQ(preview.findChild<QWebEngineView*>(), nullptr);
    preview.resize(1000, 700);
    preview.show();
    QWebEngineView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = preview.findChild<QWebEngineView*>()) != nullptr; }, 20'000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->url().toLocalFile() == QString::fromStdString(files.entryPage().string()); }, 20'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageText(view).contains(QStringLiteral("Hello Preview")); }, 20'000));
}

TEST(WebPreview, loadsAPreviewPageAndReadsItAgainOnANewToken) {
    PreviewFolder files;
    WebPreview preview(valueOf(std::nullopt, 0));
    preview.resize(1000, 700);
    preview.show();
    ASSERT_TRUE(applyAndWaitForLoad(preview, valueOf(files.entryPage(), 1)));
    EXPECT_EQ(preview.webView()->url().toLocalFile(), QString::fromStdString(files.entryPage().string()));
    EXPECT_TRUE(pageText(preview.webView()).contains(QStringLiteral("Hello Preview")));
    // The page's stylesheet beside it was allowed in: the page is styled.
    EXPECT_EQ(evaluate(preview.webView(), QStringLiteral("getComputedStyle(document.querySelector('.article-shell'))"
                                                         ".maxWidth !== 'none'")),
              QVariant(true));

    // The page changes on disk; the same token shows nothing new, a new one reads it again.
    SiteEntry changed = files.site.entries[0];
    changed.title = "Hello Again";
    files.site.entries[0] = changed;
    StaticSiteGenerator::previewEntry("A", files.site, files.project);
    preview.apply(valueOf(files.entryPage(), 1));
    EXPECT_EQ(preview.lastStep().kind, WebPreviewCoordinator::Step::Kind::none);
    ASSERT_TRUE(applyAndWaitForLoad(preview, valueOf(files.entryPage(), 2)));
    EXPECT_EQ(preview.lastStep().kind, WebPreviewCoordinator::Step::Kind::reloadFromOrigin);
    EXPECT_TRUE(pageText(preview.webView()).contains(QStringLiteral("Hello Again")));
}

// A new stylesheet token reads the page's own stylesheet again in place: the new colour
// shows while the page stays loaded where it was scrolled to, with one copy of the sheet.
TEST(WebPreview, readsItsStylesheetAgainInPlaceOnANewStylesheetToken) {
    PreviewFolder files;
    WebPreview preview(valueOf(std::nullopt, 0));
    preview.resize(1000, 400);
    preview.show();
    ASSERT_TRUE(applyAndWaitForLoad(preview, valueOf(files.home(), 1)));
    QWebEngineView* view = preview.webView();
    evaluate(view, QStringLiteral("window.__stillHere = true; document.body.style.minHeight = '4000px';"
                                  "window.scrollTo(0, 300); true"));
    const QString accent = QStringLiteral("getComputedStyle(document.documentElement).getPropertyValue('--accent').trim()"
                                          ".toUpperCase()");
    ASSERT_NE(evaluate(view, accent).toString(), QStringLiteral("#18794E"));

    files.site.accentColor = "#18794E";
    ASSERT_TRUE(StaticSiteGenerator::previewFirstPages(files.site, files.project, std::nullopt).onlyStylesheetChanged);
    WebPreviewValue value = valueOf(files.home(), 1);
    value.stylesheetToken = 1;
    preview.apply(value);
    EXPECT_EQ(preview.lastStep().kind, WebPreviewCoordinator::Step::Kind::reloadStylesheets);
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(view, accent).toString() == QStringLiteral("#18794E"); }, 20'000))
        << evaluate(view, accent).toString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(view, QStringLiteral("Array.from(document.querySelectorAll('link[rel=stylesheet]'))"
                                                 ".filter(function (link) { return link.href.startsWith('file:'); }).length"))
                       .toInt() == 1;
        },
        20'000));
    EXPECT_EQ(evaluate(view, QStringLiteral("window.__stillHere === true && window.scrollY")).toInt(), 300);
}

// A new render's token arriving while the page it belongs to is still loading: the page
// being loaded is read again, not the one shown before it.
TEST(WebPreview, readsTheLoadingPageAgainOnANewToken) {
    PreviewFolder files;
    WebPreview preview(valueOf(std::nullopt, 0));
    preview.resize(1000, 700);
    preview.show();
    ASSERT_TRUE(applyAndWaitForLoad(preview, valueOf(files.home(), 1)));

    preview.apply(valueOf(files.entryPage(), 1));
    preview.apply(valueOf(files.entryPage(), 2));
    const auto shown = [&] { return preview.webView()->url().toLocalFile().toStdString(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == files.entryPage().string(); }, 20'000)) << shown();
    QTest::qWait(500);
    EXPECT_EQ(shown(), files.entryPage().string());
}

TEST(WebPreview, letsAPageReadOnlyTheFolderItWasGiven) {
    PreviewFolder files;
    const char* square = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><rect width='20' height='20'/></svg>";
    std::ofstream(files.folder.path() / "outside.svg") << square;
    std::ofstream(files.project / "inside.svg") << square;
    // A page directly inside the preview folder may read the project folder, not above it.
    std::ofstream(files.project / ".Preview" / "probe.html")
        << "<html><body><img id='outside' src='../../outside.svg'><img id='inside' src='../inside.svg'></body></html>";
    WebPreview preview(valueOf(std::nullopt, 0));
    preview.show();
    ASSERT_TRUE(applyAndWaitForLoad(preview, valueOf(files.project / ".Preview" / "probe.html", 0)));
    const auto width = [&](const char* id) {
        return evaluate(preview.webView(), QStringLiteral("document.getElementById('%1').naturalWidth").arg(QString::fromLatin1(id)))
            .toInt();
    };
    EXPECT_EQ(width("inside"), 20);
    EXPECT_EQ(width("outside"), 0);
}

// A preview with the bridge on, the way Theme Studio makes it, showing the entry page.
struct BridgedPreview {
    PreviewFolder files;
    std::vector<WebPreviewDesignSection> picked;
    std::unique_ptr<WebPreview> preview;

    BridgedPreview() {
        WebPreviewValue value = valueOf(std::nullopt, 0);
        value.onDesignSectionSelected = [this](WebPreviewDesignSection section) { picked.push_back(section); };
        preview = std::make_unique<WebPreview>(value);
        preview->resize(1000, 800);
        preview->show();
        value.url = files.entryPage();
        EXPECT_TRUE(applyAndWaitForLoad(*preview, value));
        // The bridge runs after the load and sets up its channel asynchronously.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return evaluate(preview->webView(), QStringLiteral("!!window.__braeDesignEditingInstalled && "
                                                                   "document.querySelectorAll('[data-brae-design-section]').length"))
                           .toInt() > 0;
            },
            10'000));
    }
    QWebEngineView* view() const { return preview->webView(); }
    // Clicks with the mouse in the middle of the first element matching `selector`.
    void click(const QString& selector) {
        const QVariantList centre =
            evaluate(view(), QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                            "return [r.left + r.width / 2, r.top + Math.min(r.height / 2, 40)];})()")
                                 .arg(selector))
                .toList();
        ASSERT_EQ(centre.size(), 2);
        const QPoint at(int(centre[0].toDouble()), int(centre[1].toDouble()));
        QWidget* target = view()->focusProxy() ? view()->focusProxy() : view();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }
};

TEST(WebPreview, reportsTheRegionClickedInAGeneratedPage) {
    BridgedPreview bridged;
    EXPECT_EQ(evaluate(bridged.view(), QStringLiteral("document.querySelector('.article-shell').dataset.braeDesignSection")),
              QVariant(QStringLiteral("article")));
    EXPECT_EQ(evaluate(bridged.view(), QStringLiteral("document.querySelector('.site-nav').dataset.braeDesignSelected")),
              QVariant(QStringLiteral("false")));

    bridged.click(QStringLiteral(".article-shell p"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridged.picked.empty(); }, 10'000));
    EXPECT_EQ(bridged.picked, std::vector{WebPreviewDesignSection::article});
    EXPECT_EQ(bridged.preview->coordinator().selectedDesignSection(), WebPreviewDesignSection::article);
    EXPECT_EQ(evaluate(bridged.view(), QStringLiteral("document.querySelector('.article-shell').dataset.braeDesignSelected")),
              QVariant(QStringLiteral("true")));

    // A link inside a region selects the region and is not followed.
    bridged.click(QStringLiteral(".article-shell a"));
    bridged.click(QStringLiteral(".site-nav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridged.picked.size() == 3; }, 10'000));
    EXPECT_EQ(bridged.picked[1], WebPreviewDesignSection::article);
    EXPECT_EQ(bridged.picked[2], WebPreviewDesignSection::header);
    EXPECT_EQ(bridged.view()->url().toLocalFile(), QString::fromStdString(bridged.files.entryPage().string()));
}

// A region of two touching elements (an announcement bar over the menu) is framed once,
// around both, and no element draws an outline of its own: one per element drew the line
// where they meet twice as thick, across the page's labels.
TEST(WebPreview, outlinesARegionOfTouchingElementsOnceAroundThemAll) {
    BridgedPreview bridged;
    QWebEngineView* view = bridged.view();
    evaluate(view, QStringLiteral("var bar = document.createElement('aside'); bar.className = 'site-announcement';"
                                  "bar.textContent = 'Spring walks are booking now'; bar.style.padding = '10px';"
                                  "document.querySelector('.site-nav').before(bar);"
                                  "bar.dataset.braeDesignSection = 'header';"
                                  "window.braeSelectDesignSection('header'); true"));
    const QString frames = QStringLiteral("document.querySelectorAll('.brae-design-outline[data-region=\"header\"]').length");
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(view, frames).toInt() == 1; }, 10'000))
        << evaluate(view, frames).toInt();
    const QString fits = QStringLiteral(
        "(function () {"
        "  var frame = document.querySelector('.brae-design-outline[data-region=\"header\"]').getBoundingClientRect();"
        "  var bar = document.querySelector('.site-announcement').getBoundingClientRect();"
        "  var nav = document.querySelector('.site-nav').getBoundingClientRect();"
        "  var near = function (a, b) { return Math.abs(a - b) < 1; };"
        "  return near(frame.top, bar.top) && near(frame.bottom, nav.bottom) &&"
        "    near(frame.left, Math.min(bar.left, nav.left)) && near(frame.right, Math.max(bar.right, nav.right));"
        "})()");
    EXPECT_EQ(evaluate(view, fits), QVariant(true));
    const QString elementOutlines = QStringLiteral(
        "Array.from(document.querySelectorAll('[data-brae-design-section]')).map(function (element) {"
        "  var style = getComputedStyle(element);"
        "  return style.outlineStyle === 'none' || parseFloat(style.outlineWidth) === 0 ? 0 : 1;"
        "}).reduce(function (a, b) { return a + b; }, 0)");
    EXPECT_EQ(evaluate(view, elementOutlines).toInt(), 0);
    EXPECT_EQ(evaluate(view, QStringLiteral("getComputedStyle(document.querySelector("
                                            "'.brae-design-outline[data-region=\"header\"]')).borderTopWidth")),
              QVariant(QStringLiteral("3px")));
}

TEST(WebPreview, ignoresForgedMessagesOfThePage) {
    BridgedPreview bridged;
    evaluate(bridged.view(), QStringLiteral("var handler = window.webkit.messageHandlers.braeDesignSection;"
                                            "handler.postMessage('sidebar'); handler.postMessage('Header');"
                                            "handler.postMessage(42); handler.postMessage({name: 'feed'});"
                                            "handler.postMessage('footer'); true"));
    // The last, valid message shows that the ones before it arrived and were refused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bridged.picked.empty(); }, 10'000));
    QTest::qWait(200);
    EXPECT_EQ(bridged.picked, std::vector{WebPreviewDesignSection::footer});
}

TEST(WebPreview, movesTheHighlightWithoutReloading) {
    BridgedPreview bridged;
    evaluate(bridged.view(), QStringLiteral("window.__stillHere = true"));
    WebPreviewValue value = valueOf(bridged.files.entryPage(), 0);
    value.onDesignSectionSelected = [](WebPreviewDesignSection) {};
    value.selectedDesignSection = WebPreviewDesignSection::footer;
    bridged.preview->apply(value);
    EXPECT_EQ(bridged.preview->lastStep().kind, WebPreviewCoordinator::Step::Kind::updateSelection);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(bridged.view(), QStringLiteral("document.querySelector('body > footer').dataset.braeDesignSelected"))
                       .toString() == QStringLiteral("true");
        },
        30'000));
    EXPECT_EQ(evaluate(bridged.view(), QStringLiteral("window.__stillHere === true")), QVariant(true));
}

TEST(PreviewPaneView, drawsThePageAtPhoneAndTabletWidths) {
    PreviewFolder files;
    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setSite(files.site);
    model.setProjectURL(files.project);
    ContentView window(model, {});
    PreviewPaneView pane(model, window);
    pane.resize(1100, 800);
    pane.show();
    QWebEngineView* view = pane.webPreview()->webView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageText(view).contains(QStringLiteral("Field Notes")); }, 20'000));
    const struct {
        ContentView::PreviewDevice device;
        int width;
    } rows[] = {{ContentView::PreviewDevice::phone, 390}, {ContentView::PreviewDevice::tablet, 768},
                {ContentView::PreviewDevice::desktop, 1100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        pane.setDevice(row.device);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return evaluate(view, QStringLiteral("window.innerWidth")).toInt() == row.width; }, 10'000))
            << evaluate(view, QStringLiteral("window.innerWidth")).toInt();
    }
}

// Theme Studio over a generated preview: a click on a region of the real page chooses it
// the way a tile does, and the device widths narrow the page.
TEST(ThemeStudioView, selectsTheRegionClickedInThePageAndNarrowsIt) {
    PreviewFolder files;
    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setSite(files.site);
    model.setProjectURL(files.project);
    model.setSelectedEntryID("A");
    ThemeStudioView studio(model, {});
    studio.resize(1440, 900);
    studio.show();
    QWebEngineView* view = studio.preview()->webPreview()->webView();
    const auto bridged = [&] {
        return QTest::qWaitFor(
            [&] {
                return evaluate(view, QStringLiteral("!!window.__braeDesignEditingInstalled && "
                                                     "document.querySelectorAll('[data-brae-design-section]').length"))
                           .toInt() > 0;
            },
            20'000);
    };
    ASSERT_TRUE(bridged());
    const auto click = [&](const QString& selector) {
        const QVariantList centre =
            evaluate(view, QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                          "return [r.left + r.width / 2, r.top + Math.min(r.height / 2, 40)];})()")
                               .arg(selector))
                .toList();
        ASSERT_EQ(centre.size(), 2);
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(int(centre[0].toDouble()), int(centre[1].toDouble())));
    };

    // From the Colors area, a click on the feed of the home page opens its inspector.
    studio.setStudioArea(ThemeStudioArea::colors);
    click(QStringLiteral("main"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.selectedVisualSection() == WebPreviewDesignSection::feed; }, 10'000));
    EXPECT_EQ(studio.studioArea(), ThemeStudioArea::page);
    EXPECT_EQ(studio.previewPage(), DesignPreviewPage::home);
    ASSERT_NE(studio.inspector(), nullptr);
    EXPECT_EQ(studio.inspector()->section(), WebPreviewDesignSection::feed);

    // The article tile shows the entry's page; a click on its header goes back home.
    studio.visualSectionPicker()->tile(WebPreviewDesignSection::article)->click();
    // The entry's page, its article region marked as the selected one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(view, QStringLiteral("!!window.__braeDesignEditingInstalled && "
                                                 "!!document.querySelector('.article-shell') && "
                                                 "document.querySelector('.article-shell').dataset.braeDesignSelected"))
                       .toString() == QStringLiteral("true");
        },
        20'000));
    EXPECT_EQ(view->url().toLocalFile(), QString::fromStdString(files.entryPage().string()));
    click(QStringLiteral(".site-nav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.selectedVisualSection() == WebPreviewDesignSection::header; }, 10'000));
    EXPECT_EQ(studio.previewPage(), DesignPreviewPage::home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->url().toLocalFile() == QString::fromStdString(files.home().string()); },
                                10'000));

    const struct {
        PreviewDevice device;
        int width;
    } rows[] = {{PreviewDevice::phone, 390}, {PreviewDevice::tablet, 820}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        studio.setPreviewDevice(row.device);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return evaluate(view, QStringLiteral("window.innerWidth")).toInt() == row.width; }, 10'000))
            << evaluate(view, QStringLiteral("window.innerWidth")).toInt();
    }
}

}  // namespace
}  // namespace loomwright

int main(int argc, char* argv[]) {
    loomwright::testing::printCallStackOnCrash();
    // A real display is needed: the browser engine draws nothing offscreen.
    if (!qEnvironmentVariableIsSet("LOOMWRIGHT_PRIVATE_DESKTOP")) {
        std::fprintf(stderr, "These tests need a display: run them under scripts/with-desktop.\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    loomwright::WebPreview::prepareBrowserEngine();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
