// libvips (through glib) first: Qt's keywords would otherwise rename glib's fields.
#include <vips/vips8>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "app/design/ColorsArea.h"
#include "app/design/HexColorControl.h"
#include "app/design/PageAreaInspector.h"
#include "app/design/StudioPreview.h"
#include "app/design/ThemesArea.h"
#include "app/design/ThemeStudioView.h"
#include "app/design/ThemeTextEditor.h"
#include "app/design/TypographyArea.h"
#include "app/editor/EntryEditorView.h"
#include "app/media/MediaHousekeepingView.h"
#include "app/media/MediaLibraryView.h"
#include "app/media/StockPhotoPicker.h"
#include "app/model/AppModel.h"
#include "app/platform/DesktopServices.h"
#include "app/settings/SettingsView.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightApp.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/shell/ProjectWindow.h"
#include "app/support/StockPhotoStandIns.h"
#include "core/project/ProjectAssetStore.h"
#include "core/project/ProjectStore.h"
#include "core/project/SiteProjectFactory.h"
#include "core/publishing/BuildFileHashes.h"
#include "support/FakeCloudflarePages.h"
#include "support/TestSupport.h"
#include "walkthrough/WhenShown.h"
#include "walkthrough/Gestures.h"
#include "walkthrough/WidgetLookup.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/views/PreviewPaneView.h"
#include "app/views/WebPreview.h"
#include "app/window/ContentView.h"
#include "app/window/TopBar.h"

// The second day, its design and media part: a small site published once is redesigned in
// Theme Studio (another theme, accent colour, body font, a region clicked in the live page,
// a wording), reverted, changed again and published, and only the files that changed go
// up; then a stock photo is found and put into a post with its credit, the media library
// and housekeeping are opened and an unused image goes to the Trash. The windows are
// driven with clicks and keys only; the model and the files on disk are read to check.
namespace loomwright {
namespace {

// The walk-throughs' shared gestures and lookups.
using namespace testing;

namespace fs = std::filesystem;

constexpr int patience = 120'000;
constexpr const char* projectName = "harbour-notes";
constexpr const char* unusedImage = "old-harbour.png";

void clickMenuButton(QAbstractButton* button, const QString& item) {
    auto chooser = chooseFromNextMenu(item);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser->done(); }, patience)) << item.toStdString();
    QTest::qWait(50);
}

// Opens `menu` of the window's menu bar with a click and chooses `item` from it.
void chooseFromMenuBar(ProjectWindow& window, const QString& menu, const QString& item) {
    QMenuBar* bar = window.menuBar();
    QAction* title = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->text() == menu) title = action;
    }
    ASSERT_NE(title, nullptr) << menu.toStdString();
    auto chooser = chooseFromNextMenu(item);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->done(); }, patience)) << item.toStdString();
    QTest::qWait(50);
}

// Opens the combo box's list with a click and clicks the row at `row`.
void chooseFromComboBox(QComboBox* box, int row) {
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, patience));
    // A release sooner than a double click after the press that opened the list is taken
    // for the end of that press, and chooses nothing.
    QTest::qWait(QApplication::doubleClickInterval() + 150);
    const QModelIndex item = list->model()->index(row, box->modelColumn());
    list->scrollTo(item);
    const QRect rect = list->visualRect(item);
    // The list takes the row under the pointer as it moves, and the release chooses it.
    QTest::mouseMove(list->viewport(), rect.center());
    QTest::qWait(100);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, patience));
}

// Replaces the text of `field` as typed, and presses Return when asked.
void retype(QLineEdit* field, const QString& text, bool pressReturn) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    if (pressReturn) QTest::keyClick(field, Qt::Key_Return);
}

// Runs a script in the page and waits for its result.
QVariant evaluate(QWebEngineView* view, const QString& script) {
    // The engine may answer after the wait has given up, so the answer lands in memory it shares.
    const auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    (void)QTest::qWaitFor([&] { return result->has_value(); }, patience);
    return result->value_or(QVariant());
}

// Clicks with the mouse inside the first element of the page matching `selector`.
void clickInPage(QWebEngineView* view, const QString& selector) {
    const QVariantList centre =
        evaluate(view, QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                      "return [r.left + r.width / 2, r.top + Math.min(r.height / 2, 40)];})()")
                           .arg(selector))
            .toList();
    ASSERT_EQ(centre.size(), 2) << selector.toStdString();
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(int(centre[0].toDouble()), int(centre[1].toDouble())));
}

std::string imageBytes(const char* format, const QColor& colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::string body(const SiteEntry& entry) { return entry.markdown.value_or(std::string()); }

// The host's content address of every file of a build that a deployment lists, by its site
// path ("/index.html"); the header and redirect rules travel beside the files.
std::map<std::string, std::string> builtAssetHashes(const fs::path& build) {
    std::map<std::string, std::string> hashes;
    for (const auto& [path, hash] : BuildFileHashing::hashFolder(build)) {
        if (path == "_headers" || path == "_redirects") continue;
        hashes["/" + path] = hash.assetHash;
    }
    return hashes;
}

std::set<std::string> keysOf(const std::map<std::string, std::string>& map) {
    std::set<std::string> keys;
    for (const auto& [key, value] : map) keys.insert(key);
    return keys;
}

class SecondDayDesign : public ::testing::Test {
protected:
    void SetUp() override {
        project_ = folder_.path() / "Harbour Notes.loomwright";
        hosting_.addProject(projectName);
        auto replies = photos_.replies();
        replies.imageBytes = imageBytes("JPG", QColor(40, 90, 140));
        photos_.setReplies(replies);
        // The program finds the stand-ins through these, read when it talks to the services.
        qputenv(AppModel::cloudflareAPIURLVariable.data(), QByteArray::fromStdString(hosting_.baseURL()));
        qputenv("LOOMWRIGHT_UNSPLASH_API_URL", QByteArray::fromStdString(photos_.unsplashBase()));
        qputenv("LOOMWRIGHT_PEXELS_API_URL", QByteArray::fromStdString(photos_.pexelsBase()));
        writeSmallSite();
        app_ = std::make_unique<LoomwrightApp>(desktopServices);
        app_->openFirstWindows({.paths = {project_}});
    }

    void TearDown() override {
        app_.reset();
        QTest::qWait(100);
        qunsetenv(AppModel::cloudflareAPIURLVariable.data());
        qunsetenv("LOOMWRIGHT_UNSPLASH_API_URL");
        qunsetenv("LOOMWRIGHT_PEXELS_API_URL");
    }

    ProjectWindow& window() { return *app_->controller().windows().front(); }
    AppModel& model() { return window().model(); }
    fs::path build() const { return project_ / ProjectStore::buildDirectoryName; }
    fs::path assets() const { return project_ / ProjectAssetStore::assetsDirectoryName; }
    LoomwrightSite siteOnDisk() const { return ProjectStore::load(project_); }

    void writeSmallSite();
    void publishOnce();
    void publishThroughTopBar(const QString& question, std::shared_ptr<QString> informative = {},
                              QStringList* pills = nullptr);
    void redesignAndPublishAgain();
    void storeUnsplashKeyInSettings();
    void insertStockPhoto();
    void openMediaLibrary();
    void moveUnusedImageToTrash();

    testing::TemporaryFolder folder_;
    testing::FakeCloudflarePages hosting_;
    testing::StockPhotoStandIns photos_;
    fs::path project_;
    std::unique_ptr<LoomwrightApp> app_;
    std::string stockPhotoPath_;
};

// The day so far, arranged on disk: a small site of three posts, and an image in Assets
// that no post uses (left behind by an earlier draft).
void SecondDayDesign::writeSmallSite() {
    LoomwrightSite site = SiteProjectFactory::newSite("Harbour Notes", "Notes from the harbour",
                                                      "https://harbour.example", "en_US", "UTC", SiteTheme::collections);
    const char* titles[] = {"Morning tide", "The lighthouse keeper", "Nets and ropes"};
    for (int index = 0; index < 3; ++index) {
        SiteEntry entry;
        entry.id = "post-" + std::to_string(index + 1);
        entry.title = titles[index];
        entry.slug = "post-" + std::to_string(index + 1);
        entry.visibility = "public";
        entry.status = SiteEntryStatus::published;
        entry.publishedAt = "2024-05-0" + std::to_string(index + 1) + "T08:00:00Z";
        entry.markdown = "The boats went out early.\n\nA second paragraph about " + std::string(titles[index]) + ".";
        site.entries.push_back(entry);
    }
    ProjectStore::save(site, project_);
    fs::create_directories(assets());
    testing::writeFile(assets() / unusedImage, imageBytes("PNG", QColor(200, 120, 40)));
}

// Clicks the top bar's Publish, confirms the alert that asks `question` and waits for the
// result sheet, which it closes; the texts of the sheet's three change pills ("2 new",
// "5 changed", "0 removed") are kept in `pills` when given.
void SecondDayDesign::publishThroughTopBar(const QString& question, std::shared_ptr<QString> informative,
                                           QStringList* pills) {
    ContentView& content = *window().contentView();
    auto* publish = named<QPushButton>(content.topBar(), QStringLiteral("Publish"));
    ASSERT_NE(publish, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return publish->isEnabled() && !model().isWorking(); }, patience));
    const std::size_t deploymentsBefore = hosting_.deploymentCount();
    auto confirm = answerNextAlert(question, QStringLiteral("Publish"), [informative](QMessageBox& box) {
        if (informative) *informative = box.informativeText();
    });
    QTest::mouseClick(publish, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->done(); }, patience)) << "no alert " << question.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.publishResultSheet() && content.publishResultSheet()->isVisible(); },
                                patience))
        << model().alertTitle() << ": " << model().alertMessage();
    EXPECT_EQ(hosting_.deploymentCount(), deploymentsBefore + 1);
    for (const char* name : {"addedFiles", "changedFiles", "removedFiles"}) {
        auto* pill = named<QLabel>(content.publishResultSheet(), QString::fromLatin1(name));
        if (pills && pill) pills->append(pill->text());
    }
    QTest::mouseClick(named<QPushButton>(content.publishResultSheet(), QStringLiteral("Done")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !content.publishResultSheet(); }, patience));
}

// The precondition, walked through the window by the day's first steps: the connection is
// made through the model's operation, the first publication through the top bar.
void SecondDayDesign::publishOnce() {
    ASSERT_EQ(app_->controller().windows().size(), 1u);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().site() && !model().isLoadingProject() &&
                                             window().contentView()->screen() == ContentView::Screen::workspace; },
                                patience));
    activate(window());
    // The window settles first, its preview showing the site, as before anyone types a token:
    // the keyring waits for its answer in an event loop of its own, and the preview's browser
    // engine, which starts just after the window's first paint, can hold that loop longer
    // than the keyring is given on a busy machine.
    auto* pane = window().contentView()->findChild<PreviewPaneView*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWebEngineView* view = pane->webPreview()->webView();
            return view && evaluate(view, QStringLiteral("document.body ? document.body.innerText : ''"))
                               .toString()
                               .contains(QStringLiteral("Harbour Notes"));
        },
        patience));
    ASSERT_TRUE(model().saveCloudflareConnection(hosting_.apiToken(), hosting_.accountID(), projectName, "main", ""))
        << model().alertTitle() << ": " << model().alertMessage();
    ASSERT_NO_FATAL_FAILURE(publishThroughTopBar(QStringLiteral("Publish this site?")));
    const auto deployments = hosting_.deployments();
    ASSERT_EQ(deployments.size(), 1u);
    EXPECT_EQ(deployments.front().hashes, builtAssetHashes(build()));
    EXPECT_TRUE(siteOnDisk().cloudflare.lastPublishedAt.has_value());
}

void SecondDayDesign::redesignAndPublishAgain() {
    ProjectWindow& projectWindow = window();
    ContentView& content = *projectWindow.contentView();
    activate(projectWindow);
    const LoomwrightSite before = *model().site();

    // Site ▸ Design Site… puts the studio in the workspace's place.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuBar(projectWindow, QStringLiteral("Site"), QStringLiteral("Design Site…")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.screen() == ContentView::Screen::themeStudio; }, patience));
    ThemeStudioView* studio = content.findChild<ThemeStudioView*>();
    ASSERT_NE(studio, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio->isVisible(); }, patience));
    EXPECT_FALSE(studio->isDesignModified());
    EXPECT_FALSE(studio->revertButton()->isEnabled());

    // Another theme, from its card in the Themes area.
    QTest::mouseClick(studio->areaButton(ThemeStudioArea::themes), Qt::LeftButton);
    ASSERT_NE(studio->themesArea(), nullptr);
    ThemeCard* journal = studio->themesArea()->themeCard(SiteTheme::journal);
    ASSERT_NE(journal, nullptr);
    QTest::mouseClick(journal, Qt::LeftButton);
    EXPECT_EQ(model().site()->theme, SiteTheme::journal);
    EXPECT_TRUE(journal->isMarked());
    EXPECT_TRUE(studio->isDesignModified());
    EXPECT_TRUE(studio->modifiedMark()->isVisible());

    // The accent colour, typed into its field.
    QTest::mouseClick(studio->areaButton(ThemeStudioArea::colors), Qt::LeftButton);
    ASSERT_NE(studio->colorsArea(), nullptr);
    ASSERT_NO_FATAL_FAILURE(retype(studio->colorsArea()->accentControl()->field(), QStringLiteral("#2a6f97"), true));
    EXPECT_EQ(model().site()->accentColor, "#2A6F97");
    EXPECT_EQ(studio->colorsArea()->accentControl()->field()->text(), QStringLiteral("#2A6F97"));

    // The body font, chosen from its list in the Typography area.
    QTest::mouseClick(studio->areaButton(ThemeStudioArea::typography), Qt::LeftButton);
    ASSERT_NE(studio->typographyArea(), nullptr);
    QComboBox* bodyFont = studio->typographyArea()->picker(QStringLiteral("Body"));
    ASSERT_NE(bodyFont, nullptr);
    const SiteFontStyle fontBefore = model().site()->resolvedBodyFont();
    const int fontRow = bodyFont->currentIndex() > 0 ? bodyFont->currentIndex() - 1 : 1;
    ASSERT_NO_FATAL_FAILURE(chooseFromComboBox(bodyFont, fontRow));
    EXPECT_NE(model().site()->resolvedBodyFont(), fontBefore);
    EXPECT_EQ(model().site()->bodyFont, model().site()->resolvedBodyFont());
    EXPECT_EQ(bodyFont->currentIndex(), fontRow);

    // A click on the home page's feed in the live page: the inspector follows with its wording.
    QWebEngineView* page = studio->preview()->webPreview()->webView();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return page->url().toLocalFile().endsWith(QStringLiteral("/index.html")) &&
                   evaluate(page, QStringLiteral("!!window.__braeDesignEditingInstalled && "
                                                 "!!document.querySelector('main:not(.article-shell)')"))
                       .toBool();
        },
        patience))
        << page->url().toString().toStdString();
    ASSERT_NO_FATAL_FAILURE(clickInPage(page, QStringLiteral("main:not(.article-shell)")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio->selectedVisualSection() == WebPreviewDesignSection::feed; },
                                patience));
    EXPECT_EQ(studio->studioArea(), ThemeStudioArea::page);
    ASSERT_NE(studio->inspector(), nullptr);
    EXPECT_EQ(studio->inspector()->section(), WebPreviewDesignSection::feed);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(page, QStringLiteral("document.querySelector('main:not(.article-shell)').dataset."
                                                 "braeDesignSelected"))
                       .toString() == QStringLiteral("true");
        },
        patience));

    ThemeTextEditor* wording = studio->inspector()->themeTextEditor();
    ASSERT_NE(wording, nullptr);
    ASSERT_FALSE(wording->rowKeys().empty());
    const std::string key = wording->rowKeys().front();
    const std::string wordingBefore = model().site()->themeText(key);
    const QString newWording = QStringLiteral("Fresh from the quay");
    ASSERT_NO_FATAL_FAILURE(retype(wording->field(key), newWording, false));
    EXPECT_EQ(model().site()->themeText(key), newWording.toStdString());
    EXPECT_NE(wording->restoreButton(key), nullptr);
    // The journal's home page shows its "latest" label: the preview files and the live page follow.
    ASSERT_EQ(key, "latest");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return testing::readFile(project_ / ProjectStore::previewDirectoryName / "index.html")
                       .find(newWording.toStdString()) != std::string::npos &&
                   evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"))
                       .toString()
                       .contains(newWording);
        },
        patience));

    // Every change is in the project file once the autosave has run.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const LoomwrightSite stored = siteOnDisk();
            return stored.theme == SiteTheme::journal && stored.accentColor == "#2A6F97" &&
                   stored.themeText(key) == newWording.toStdString();
        },
        patience));

    // Revert, confirmed: the design the studio opened with comes back.
    QTest::mouseClick(studio->revertButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio->revertConfirmation() && studio->revertConfirmation()->isVisible(); },
                                patience));
    QMessageBox* confirmation = studio->revertConfirmation();
    EXPECT_EQ(confirmation->text(), QStringLiteral("Revert design changes?"));
    QAbstractButton* revert = nullptr;
    for (QAbstractButton* button : confirmation->buttons()) {
        if (button->text() == QStringLiteral("Revert")) revert = button;
    }
    ASSERT_NE(revert, nullptr);
    QTest::mouseClick(revert, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio->isDesignModified(); }, patience));
    EXPECT_EQ(model().site()->theme, before.theme);
    EXPECT_EQ(model().site()->accentColor, before.accentColor);
    EXPECT_EQ(model().site()->resolvedBodyFont(), before.resolvedBodyFont());
    EXPECT_EQ(model().site()->themeText(key), wordingBefore);
    EXPECT_FALSE(studio->revertButton()->isEnabled());
    EXPECT_FALSE(studio->modifiedMark()->isVisible());

    // Changed again: one preset accent colour.
    QTest::mouseClick(studio->areaButton(ThemeStudioArea::colors), Qt::LeftButton);
    ASSERT_NE(studio->colorsArea(), nullptr);
    AccentPresetSwatch* swatch = nullptr;
    for (AccentPresetSwatch* candidate : studio->colorsArea()->accentSwatches()) {
        if (candidate->hex() != before.accentColor) swatch = candidate;
    }
    ASSERT_NE(swatch, nullptr);
    QTest::mouseClick(swatch, Qt::LeftButton);
    const std::string accent = swatch->hex();
    EXPECT_EQ(model().site()->accentColor, accent);
    EXPECT_TRUE(swatch->isMarked());
    EXPECT_TRUE(studio->isDesignModified());
    // The studio's page shows the new colour.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(page, QStringLiteral("document.documentElement ? getComputedStyle(document.documentElement)"
                                                 ".getPropertyValue('--accent').trim().toUpperCase() : ''"))
                       .toString() == QString::fromStdString(accent);
        },
        patience))
        << evaluate(page, QStringLiteral("document.documentElement ? getComputedStyle(document.documentElement)"
                                         ".getPropertyValue('--accent') : ''"))
               .toString()
               .toStdString();

    // Back to the content, and published again through the window.
    QTest::mouseClick(named<QToolButton>(studio, QStringLiteral("studio-content")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content.screen() == ContentView::Screen::workspace; }, patience));
    const auto first = hosting_.deployments().front().hashes;
    const std::set<std::string> heldBefore = keysOf(hosting_.assets());
    auto informative = std::make_shared<QString>();
    QStringList pills;
    ASSERT_NO_FATAL_FAILURE(publishThroughTopBar(QStringLiteral("Publish these changes?"), informative, &pills));

    // The new deployment is the build as it stands; only files whose bytes changed went up.
    const std::map<std::string, std::string> built = builtAssetHashes(build());
    const auto deployments = hosting_.deployments();
    ASSERT_EQ(deployments.size(), 2u);
    EXPECT_EQ(deployments.back().hashes, built);
    std::int64_t added = 0;
    std::int64_t changed = 0;
    std::int64_t removed = 0;
    std::set<std::string> expectedUploads;
    std::set<std::string> changedPaths;
    for (const auto& [path, hash] : built) {
        const auto was = first.find(path);
        if (was != first.end() && was->second == hash) continue;
        ++(was == first.end() ? added : changed);
        changedPaths.insert(path);
        if (!heldBefore.contains(hash)) expectedUploads.insert(hash);
    }
    // The accent is in the stylesheet and in every page's theme colour; images, feeds and
    // the robots file stay as they were.
    EXPECT_TRUE(changedPaths.contains("/assets/site.css"));
    EXPECT_TRUE(changedPaths.contains("/index.html"));
    for (const char* kept : {"/assets/old-harbour.png", "/robots.txt", "/rss.xml"}) {
        EXPECT_FALSE(changedPaths.contains(kept)) << kept;
    }
    EXPECT_TRUE(QString::fromStdString(testing::readFile(build() / "assets" / "site.css"))
                    .contains(QString::fromStdString(accent), Qt::CaseInsensitive));
    for (const auto& [path, hash] : first) removed += built.contains(path) ? 0 : 1;
    std::set<std::string> uploaded;
    for (const std::string& hash : keysOf(hosting_.assets())) {
        if (!heldBefore.contains(hash)) uploaded.insert(hash);
    }
    EXPECT_FALSE(uploaded.empty());
    EXPECT_EQ(uploaded, expectedUploads);
    EXPECT_LT(uploaded.size(), built.size());
    EXPECT_EQ(informative->toStdString().substr(0, informative->toStdString().find('.') + 1),
              std::to_string(added) + " new, " + std::to_string(changed) + " changed and " +
                  std::to_string(removed) + " removed website files.")
        << informative->toStdString();
    EXPECT_EQ(model().publicationChanges().changed, changed);
    EXPECT_EQ(pills, (QStringList{QString::number(added) + QStringLiteral(" new"),
                                  QString::number(changed) + QStringLiteral(" changed"),
                                  QString::number(removed) + QStringLiteral(" removed")}));
    const LoomwrightSite stored = siteOnDisk();
    EXPECT_EQ(stored.accentColor, accent);
    EXPECT_EQ(stored.theme, before.theme);
}

// The Unsplash key, typed into the Services tab of the settings and saved there.
void SecondDayDesign::storeUnsplashKeyInSettings() {
    ProjectWindow& projectWindow = window();
    activate(projectWindow);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuBar(projectWindow, QStringLiteral("File"), QStringLiteral("Settings…")));
    ProjectSettingsHost* host = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (host = app_->controller().settingsHost()) && host->isVisible(); },
                                patience));
    activate(*host);
    auto* tabs = host->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(clickTabTitled(*tabs, QStringLiteral("Services")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->findChild<QLineEdit*>(QStringLiteral("unsplashAccessKey")); }, patience));
    auto* key = host->findChild<QLineEdit*>(QStringLiteral("unsplashAccessKey"));
    ASSERT_NO_FATAL_FAILURE(retype(key, QStringLiteral("unsplash-walk-key"), false));
    // The first "Save Key" belongs to the Unsplash section, the second to the Pexels one.
    const QList<QPushButton*> saves = host->findChildren<QPushButton*>(QStringLiteral("saveKey"));
    ASSERT_EQ(saves.size(), 2);
    QTest::mouseClick(saves.front(), Qt::LeftButton);
    EXPECT_EQ(model().unsplashAccessKey(), "unsplash-walk-key");
    EXPECT_FALSE(model().showingAlert()) << model().alertTitle() << ": " << model().alertMessage();
    // The key went to the keyring: no file of the project holds it.
    for (const auto& item : fs::recursive_directory_iterator(project_)) {
        if (item.is_regular_file()) {
            EXPECT_EQ(testing::readFile(item.path()).find("unsplash-walk-key"), std::string::npos) << item.path();
        }
    }
    host->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->isVisible(); }, patience));
    activate(projectWindow);
}

void SecondDayDesign::insertStockPhoto() {
    ProjectWindow& projectWindow = window();
    activate(projectWindow);
    auto& sidebar = *projectWindow.contentView()->findChild<EntrySidebarView*>();
    auto& editor = *projectWindow.contentView()->findChild<EntryEditorView*>();
    // The second post, chosen in the list.
    int row = -1;
    for (int index = 0; index < sidebar.listModel()->rowCount(); ++index) {
        if (sidebar.listModel()->index(index, 0).data().toString().contains(QStringLiteral("lighthouse"))) row = index;
    }
    ASSERT_GE(row, 0);
    QListView* list = sidebar.list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(sidebar.listModel()->index(row, 0)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().selectedEntryID() == std::optional<std::string>("post-2") &&
                                             editor.page() == EntryEditorView::Page::form; },
                                patience));

    // Add Image ▸ Find Stock Photo…, a search, and the first photo chosen.
    auto* addImage = named<QToolButton>(&editor, QStringLiteral("add-image-menu"));
    ASSERT_NE(addImage, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickMenuButton(addImage, QStringLiteral("Find Stock Photo…")));
    StockPhotoPicker* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (picker = projectWindow.findChild<StockPhotoPicker*>()) && picker->isVisible(); }, patience));
    EXPECT_EQ(picker->provider(), StockPhotoPicker::Provider::unsplash);
    ASSERT_NO_FATAL_FAILURE(retype(named<QLineEdit>(picker, QStringLiteral("query")), QStringLiteral("harbour"), false));
    QTest::mouseClick(named<QPushButton>(picker, QStringLiteral("search")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !picker->isSearching() &&
                   picker->findChildren<QAbstractButton*>(QStringLiteral("thumbnail")).size() == 2;
        },
        patience))
        << picker->errorMessage().value_or("");
    QAbstractButton* first = picker->findChildren<QAbstractButton*>(QStringLiteral("thumbnail")).front();
    EXPECT_EQ(first->accessibleName(), QStringLiteral("Choose photo by Ada Lens sea1"));
    QTest::mouseClick(first, Qt::LeftButton);

    // The photo and its credit close the post's body, which is saved and built.
    const auto inserted = [&] { return body(*model().selectedEntry()).find("*Photo by [") != std::string::npos; };
    ASSERT_TRUE(QTest::qWaitFor(inserted, patience)) << model().alertTitle() << ": " << model().alertMessage();
    const std::string text = body(*model().selectedEntry());
    const std::size_t image = text.find("![Alt of sea1](/assets/");
    ASSERT_NE(image, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, image), "The boats went out early.\n\nA second paragraph about The lighthouse keeper.\n\n");
    const std::size_t pathStart = text.find("/assets/", image);
    stockPhotoPath_ = text.substr(pathStart, text.find(')', pathStart) - pathStart);
    EXPECT_TRUE(stockPhotoPath_.ends_with(".jpg")) << stockPhotoPath_;
    // The credit names the photographer and the service, each linked with the referral the
    // service asks for.
    std::string credit = text.substr(text.find("\n\n*Photo by [", image) + 2);
    while (credit.ends_with('\n')) credit.pop_back();
    EXPECT_EQ(credit,
              "*Photo by [Ada Lens sea1](https://unsplash.example/@ada?ref=x&utm_source=brae_loomwright_cms&utm_medium="
              "referral) on [Unsplash](https://unsplash.com/?utm_source=brae_loomwright_cms&utm_medium=referral)*");
    EXPECT_EQ(editor.textEditor()->toPlainText().toStdString(), text);

    // The downloaded photo is under Assets, byte for byte.
    const std::optional<fs::path> file = ProjectAssetStore::localURL(stockPhotoPath_, project_);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(testing::readFile(*file), photos_.replies().imageBytes);
    EXPECT_EQ(file->parent_path(), assets());
    // The project file holds the body; the built page shows the photo and its credit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const LoomwrightSite stored = siteOnDisk();
            for (const SiteEntry& entry : stored.entries) {
                if (entry.id == "post-2") return body(entry) == text;
            }
            return false;
        },
        patience));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::string page = testing::readFile(build() / "post-2" / "index.html");
            return page.find("Ada Lens sea1") != std::string::npos && page.find(stockPhotoPath_) != std::string::npos;
        },
        patience));
}

void SecondDayDesign::openMediaLibrary() {
    ProjectWindow& projectWindow = window();
    activate(projectWindow);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuBar(projectWindow, QStringLiteral("Site"), QStringLiteral("Media Library…")));
    MediaLibraryView* library = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (library = projectWindow.findChild<MediaLibraryView*>()) && library->isVisible(); }, patience));
    // Both images of Assets: the stock photo in use, the old one unused.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model().isLoadingMediaLibrary() && library->grid()->model()->rowCount() == 2; }, patience))
        << library->grid()->model()->rowCount();

    auto* scope = named<QComboBox>(library, QStringLiteral("scope"));
    ASSERT_NE(scope, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseFromComboBox(scope, scope->findText(QStringLiteral("Unused"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->grid()->model()->rowCount() == 1; }, patience))
        << scope->currentText().toStdString() << " " << library->grid()->model()->rowCount() << " "
        << model().mediaReport().unusedLocalImages.size();
    EXPECT_EQ(library->grid()->model()->index(0, 0).data(MediaGridModel::fileNameRole).toString(),
              QString::fromLatin1(unusedImage));
    ASSERT_NO_FATAL_FAILURE(chooseFromComboBox(scope, scope->findText(QStringLiteral("In Use"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->grid()->model()->rowCount() == 1; }, patience))
        << scope->currentText().toStdString() << " " << library->grid()->model()->rowCount();
    // The stock photo's card, clicked: its details carry the credit it came with.
    QListView* grid = library->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->selectedID() == stockPhotoPath_; }, patience))
        << library->selectedID().value_or("none");
    ASSERT_TRUE(library->draft().has_value());
    EXPECT_EQ(library->draft()->credit, std::optional<std::string>("Ada Lens sea1"));
    EXPECT_EQ(library->draft()->sourceName, std::optional<std::string>("Unsplash"));

    QTest::mouseClick(named<QPushButton>(library, QStringLiteral("Done")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().showingMediaLibrary(); }, patience));
}

void SecondDayDesign::moveUnusedImageToTrash() {
    ProjectWindow& projectWindow = window();
    activate(projectWindow);
    ASSERT_NO_FATAL_FAILURE(
        chooseFromMenuBar(projectWindow, QStringLiteral("Site"), QStringLiteral("Media Housekeeping…")));
    MediaHousekeepingView* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sheet = projectWindow.findChild<MediaHousekeepingView*>()) && sheet->isVisible(); }, patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isLoadingMediaLibrary(); }, patience));
    const std::string unusedPath = std::string(ProjectAssetStore::sitePathPrefix) + unusedImage;
    EXPECT_EQ(model().mediaReport().unusedLocalImages, std::vector<std::string>{unusedPath});
    // The sheet lists it under the unused images.
    auto* report = named<QTreeView>(sheet, QStringLiteral("mediaReport"));
    ASSERT_NE(report, nullptr);
    const auto listed = [&](const QString& text) {
        const QAbstractItemModel* rows = report->model();
        for (int section = 0; section < rows->rowCount(); ++section) {
            const QModelIndex header = rows->index(section, 0);
            for (int row = 0; row < rows->rowCount(header); ++row) {
                if (rows->index(row, 0, header).data().toString().contains(text)) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(listed(QString::fromLatin1(unusedImage)));

    auto confirm = answerNextAlert(QStringLiteral("Move 1 unused image to Trash?"), QStringLiteral("Move to Trash"));
    QTest::mouseClick(named<QPushButton>(sheet, QStringLiteral("moveUnusedToTrash")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->done(); }, patience));
    // The scan that follows the move lists nothing unused. It starts when the move has
    // ended: the file leaves Assets before the Trash has written where it came from.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model().isLoadingMediaLibrary() && model().mediaReport().unusedLocalImages.empty(); }, patience));
    EXPECT_FALSE(fs::exists(assets() / unusedImage));
    // In the desktop's Trash of the private home, with the record of where it came from.
    const fs::path trash =
        fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / "Trash";
    EXPECT_EQ(testing::readFile(trash / "files" / unusedImage), imageBytes("PNG", QColor(200, 120, 40)));
    EXPECT_NE(testing::readFile(trash / "info" / (std::string(unusedImage) + ".trashinfo")).find(unusedImage),
              std::string::npos);
    // The stock photo in use stays.
    EXPECT_TRUE(fs::exists(*ProjectAssetStore::localURL(stockPhotoPath_, project_)));
    EXPECT_FALSE(listed(QString::fromLatin1(unusedImage)));
    EXPECT_FALSE(model().showingAlert()) << model().alertTitle() << ": " << model().alertMessage();
    QTest::mouseClick(named<QPushButton>(sheet, QStringLiteral("Done")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().showingMediaHousekeeping(); }, patience));
}

TEST_F(SecondDayDesign, walkThrough) {
    ASSERT_NO_FATAL_FAILURE(publishOnce());
    ASSERT_NO_FATAL_FAILURE(redesignAndPublishAgain());
    ASSERT_NO_FATAL_FAILURE(storeUnsplashKeyInSettings());
    ASSERT_NO_FATAL_FAILURE(insertStockPhoto());
    ASSERT_NO_FATAL_FAILURE(openMediaLibrary());
    ASSERT_NO_FATAL_FAILURE(moveUnusedImageToTrash());
}

}  // namespace
}  // namespace loomwright
