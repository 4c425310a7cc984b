// libvips (through glib) first: Qt's keywords would otherwise rename glib's fields.
#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/editor/EntryEditorView.h"
#include "app/editor/MarkdownTextEditor.h"
#include "app/model/AppModel.h"
#include "app/model/KeychainStore.h"
#include "app/platform/DesktopServices.h"
#include "app/platform/SecretServiceKeychain.h"
#include "app/publishing/CloudflareSetupView.h"
#include "app/publishing/DeploymentHistoryList.h"
#include "app/settings/SettingsView.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightApp.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/shell/ProjectWindow.h"
#include "core/content/SitePublishing.h"
#include "core/project/ProjectAssetStore.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/publishing/PublicationManifestStore.h"
#include "support/FakeCloudflarePages.h"
#include "core/support/HTMLDocument.h"
#include "support/LocalWebServer.h"
#include "support/TestSupport.h"
#include "walkthrough/WhenShown.h"
#include "walkthrough/Gestures.h"
#include "walkthrough/WidgetLookup.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/window/ContentView.h"
#include "app/window/TopBar.h"
#include "app/window/WorkingOverlay.h"

// Failures name texts as they read.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The second day's publishing, through the real program on a private display: a WordPress
// blog imported with its images from a local image host, its settings changed and its
// Cloudflare Pages connection made against a local stand-in of the host, the site checked,
// reviewed and published, then changed, published again and rolled back to its first
// version. The test drives the windows only with key presses and mouse clicks; it reads
// the model, the files on disk and the stand-ins' records to check what each step did.
namespace loomwright {
namespace {

// The walk-throughs' shared gestures and lookups.
using namespace testing;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int patience = 120'000;

std::string readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

QMenu* visibleMenu(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (menu && menu->isVisible() && menu->title() == title) return menu;
    }
    return nullptr;
}

void clickMenuItem(QMenu& menu, const QString& item) {
    for (QAction* action : menu.actions()) {
        if (action->text() != item) continue;
        EXPECT_TRUE(action->isEnabled()) << item.toStdString();
        QTest::mouseMove(&menu, menu.actionGeometry(action).center());
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
        return;
    }
    ADD_FAILURE() << "no menu item " << item.toStdString();
    menu.close();
}

// Chooses File ▸ Import ▸ WordPress Export… and the like from the window's menu bar with
// clicks: each menu of the path is clicked open, and its item clicked once it shows.
void chooseFromMenuBar(QMainWindow& window, const QStringList& path) {
    QMenuBar* bar = window.menuBar();
    QAction* top = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->text() == path.front()) top = action;
    }
    ASSERT_NE(top, nullptr) << path.front().toStdString();
    std::vector<std::unique_ptr<WhenShown>> steps;
    for (qsizetype level = 1; level < path.size(); ++level) {
        const QString menu = path[level - 1];
        const QString item = path[level];
        steps.push_back(std::make_unique<WhenShown>([menu] { return visibleMenu(menu); },
                                                    [item](QWidget* widget) { clickMenuItem(*static_cast<QMenu*>(widget), item); }));
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps.back()->done(); }, patience)) << path.join(u'/').toStdString();
    QTest::qWait(50);
}

// Clicks the item titled `item` of the menu that `button` opens.
void clickMenuButton(QToolButton* button, const QString& item) {
    ASSERT_NE(button, nullptr);
    auto chooser = std::make_unique<WhenShown>([button] { return button->menu() && button->menu()->isVisible() ? button->menu() : nullptr; },
                                               [item](QWidget* widget) { clickMenuItem(*static_cast<QMenu*>(widget), item); });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser->done(); }, patience)) << item.toStdString();
    QTest::qWait(50);
}

// Opens the combo box's list and clicks the row that reads `text`.
void chooseInComboBox(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int row = box->findText(text);
    ASSERT_GE(row, 0) << text.toStdString();
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, patience));
    // The list ignores a release that comes within a double-click's time of its opening.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QAbstractItemView* list = box->view();
    const QRect rect = list->visualRect(box->model()->index(row, 0));
    QTest::mouseMove(list->viewport(), rect.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, patience));
    EXPECT_EQ(box->currentText(), text);
}

// Scrolls the form that holds `widget` to it, as a person scrolls to a field before clicking it.
void scrollTo(QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            scroll->ensureWidgetVisible(widget);
            return;
        }
    }
}

// Clicks into `field`, selects what it holds and types `text` over it.
void typeInto(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    scrollTo(field);
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
    else QTest::keyClicks(field, text);
}

void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    scrollTo(button);
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// The files below `folder` (every file, hidden ones too) that hold `needle`.
std::vector<fs::path> filesHolding(const fs::path& folder, const std::string& needle) {
    std::vector<fs::path> holding;
    std::error_code error;
    for (auto item = fs::recursive_directory_iterator(folder, error); !error && item != fs::recursive_directory_iterator();
         item.increment(error)) {
        if (!item->is_regular_file()) continue;
        if (readFile(item->path()).find(needle) != std::string::npos) holding.push_back(item->path());
    }
    return holding;
}

// A small real image in `format` ("PNG", "JPEG"), as an image host serves it.
std::string imageBytes(const char* format, QColor colour) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// Clicks the settings tab titled `title`.
bool openSettingsTab(SettingsView& view, const QString& title) {
    auto* tabs = named<QTabWidget>(&view, QStringLiteral("settingsTabs"));
    for (int index = 0; tabs && index < tabs->count(); ++index) {
        if (tabs->tabText(index) != title) continue;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        return QTest::qWaitFor([&] { return tabs->currentIndex() == index; }, patience);
    }
    return false;
}

QString labelText(QWidget* root, const QString& name) {
    auto* label = named<QLabel>(root, name);
    return label ? label->text() : QString();
}

class SecondDayPublishing : public ::testing::Test {
protected:
    static constexpr const char* token = "walk-token-5e7d1c9a3f";
    static constexpr const char* accountID = "account-cafe";
    static constexpr const char* projectName = "harbour-cafe";
    // Typed with keys, so plain ASCII.
    static constexpr const char* siteName = "Harbour Kitchen";

    void SetUp() override {
        images_ = std::make_unique<testing::LocalWebServer>([this](httplib::Server& server) {
            const auto serve = [this](const std::string& path, std::string bytes, std::string type) {
                served_[path] = bytes;
                return [bytes = std::move(bytes), type = std::move(type)](const httplib::Request&, httplib::Response& response) {
                    // A host a little slow to answer, so that the import's progress shows a while.
                    std::this_thread::sleep_for(700ms);
                    response.set_content(bytes, type);
                };
            };
            // The post's image and its feature image.
            server.Get("/uploads/terrace.jpg", serve("/uploads/terrace.jpg", imageBytes("JPEG", QColor(200, 140, 60)), "image/jpeg"));
            server.Get("/wp-content/uploads/terrace-feature.jpg",
                       serve("/wp-content/uploads/terrace-feature.jpg", imageBytes("JPEG", QColor(40, 120, 180)), "image/jpeg"));
        });
        cloudflare_ = std::make_unique<testing::FakeCloudflarePages>(token, accountID);
        cloudflare_->addAccount(accountID, "Café Account");
        cloudflare_->addAccount("account-other", "Other Account");
        cloudflare_->addProject("old-blog");
        qputenv(AppModel::cloudflareAPIURLVariable.data(), QByteArray::fromStdString(cloudflare_->baseURL()));

        // The export as WordPress wrote it, its images pointed at the local image host.
        export_ = folder_.path() / "cafe-notes.xml";
        std::string text = readFile(testing::fixturePath("wordpress/export.xml"));
        const std::pair<std::string, std::string> moved[] = {
            {"https://cdn.example.com", images_->url()},
            {"https://cafe.example.com/wp-content", images_->url("/wp-content")},
        };
        for (const auto& [origin, local] : moved) {
            for (auto at = text.find(origin); at != std::string::npos; at = text.find(origin, at + local.size()))
                text.replace(at, origin.size(), local);
        }
        testing::writeFile(export_, text);
        project_ = folder_.path() / "Cafe Notes.loomwright";

        app_ = std::make_unique<LoomwrightApp>(desktopServices);
        app_->openFirstWindows({});
    }

    void TearDown() override {
        // A step that failed while the host held a request lets it go before the windows close.
        cloudflare_->release();
        app_.reset();
        QTest::qWait(100);
        qunsetenv(AppModel::cloudflareAPIURLVariable.data());
    }

    ProjectWindow& window() { return *window_; }
    AppModel& model() { return window_->model(); }
    EntrySidebarView& sidebar() { return *window_->contentView()->findChild<EntrySidebarView*>(); }
    EntryEditorView& editor() { return *window_->contentView()->findChild<EntryEditorView*>(); }
    LoomwrightSite siteOnDisk() const { return ProjectStore::load(project_); }
    fs::path built() const { return project_ / ProjectStore::buildDirectoryName; }

    // Opens the settings window with its shortcut.
    void openSettings();
    // Selects the entry titled `title` with a click on its row of the sidebar.
    void selectEntry(const std::string& title);
    // Fails the step with the window's alert, when one shows.
    void expectNoAlert();

    void importWordPressExport();
    void changeSettingsAndConnect();
    void checkReviewAndPublish();
    void publishAgainAndRollBack();

    testing::TemporaryFolder folder_;
    fs::path export_;
    fs::path project_;
    std::unique_ptr<testing::LocalWebServer> images_;
    std::map<std::string, std::string> served_;  // by path on the image host
    std::unique_ptr<testing::FakeCloudflarePages> cloudflare_;
    std::unique_ptr<LoomwrightApp> app_;
    ProjectWindow* window_ = nullptr;
};

void SecondDayPublishing::selectEntry(const std::string& title) {
    EntryListModel* list = sidebar().listModel();
    for (int row = 0; row < list->rowCount(); ++row) {
        const QModelIndex index = list->index(row, 0);
        const std::string id = index.data(EntryListModel::idRole).toString().toStdString();
        const auto& entries = model().site()->entries;
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const SiteEntry& candidate) { return candidate.id == id; });
        if (entry == entries.end() || entry->title != title) continue;
        QListView* view = sidebar().list();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().selectedEntryID() == id &&
                                                 editor().page() == EntryEditorView::Page::form; }, patience));
        return;
    }
    FAIL() << "no entry titled " << title;
}

void SecondDayPublishing::openSettings() {
    activate(window());
    QTest::keyClick(window().contentView()->topBar(), Qt::Key_Comma, Qt::ControlModifier);
    ProjectSettingsHost* host = app_->controller().settingsHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->isVisible() && host->settingsView(); }, patience));
    activate(*host);
}

void SecondDayPublishing::expectNoAlert() {
    EXPECT_FALSE(model().showingAlert()) << model().alertTitle() << ": " << model().alertMessage();
}

void SecondDayPublishing::importWordPressExport() {
    ASSERT_EQ(app_->controller().windows().size(), 1u);
    ProjectWindow& first = *app_->controller().windows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    activate(first);

    // The confirmation counts what the export holds; the images are to be copied. Its
    // answer waits from the start: on a quiet machine the export is read, and the
    // confirmation shown, before the menu has closed.
    QString informative;
    bool copyChecked = false;
    auto confirm = answerNextAlert(QStringLiteral("Import this WordPress site?"), QStringLiteral("Import as New Site"),
                                   [&](QMessageBox& box) {
                                       informative = box.informativeText();
                                       copyChecked = box.checkBox() && box.checkBox()->isChecked();
                                   });
    auto savePanel = typeIntoNextFilePanel(project_, QStringLiteral("Save Imported Site"));

    // File ▸ Import ▸ WordPress Export…: the open panel, then a window of its own for the import.
    auto openPanel = typeIntoNextFilePanel(export_, QStringLiteral("Import a WordPress export"));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuBar(first, {QStringLiteral("File"), QStringLiteral("Import"),
                                                      QStringLiteral("WordPress Export…")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPanel->done(); }, patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->controller().windows().size() == 2; }, patience));
    window_ = app_->controller().windows().back();
    // The overlay's texts as the window shows them while the import runs.
    std::set<QString> shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        WorkingOverlay* overlay = window().contentView()->overlay();
        if (!overlay->isVisible()) return;
        shown.insert(labelText(overlay, QStringLiteral("workTitle")));
        shown.insert(labelText(overlay, QStringLiteral("workDetail")));
    });
    watch.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->done(); }, patience));
    EXPECT_TRUE(informative.contains(QStringLiteral("4 posts · 1 pages"))) << informative.toStdString();
    EXPECT_TRUE(informative.contains(QStringLiteral("referenced web images"))) << informative.toStdString();
    EXPECT_TRUE(copyChecked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return savePanel->done(); }, patience));

    // The import summary opens by itself when the site is written and built.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().showingImportReport() && !model().isWorking(); }, patience));
    watch.stop();
    expectNoAlert();
    EXPECT_TRUE(shown.contains(QStringLiteral("Importing WordPress site")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Copying referenced images and media to the project…")));
    EXPECT_EQ(model().projectURL(), project_);
    EXPECT_EQ(window().contentView()->screen(), ContentView::Screen::workspace);
    EXPECT_EQ(model().assetDownloadCount(), 2);
    EXPECT_TRUE(fs::exists(project_ / ProjectStore::previewDirectoryName / "index.html"));

    auto* summary = window().contentView()->findChild<QDialog*>(QStringLiteral("importReportSheet"));
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary->isVisible(); }, patience));
    EXPECT_EQ(labelText(summary, QStringLiteral("source")), QStringLiteral("Imported from WordPress"));
    EXPECT_TRUE(labelText(summary, QStringLiteral("origin")).startsWith(QStringLiteral("cafe-notes.xml")));
    QTest::keyClick(summary, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().showingImportReport(); }, patience));
    // Opened again from the Site menu, where the summary stays for later.
    activate(window());
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuBar(window(), {QStringLiteral("Site"), QStringLiteral("Import Summary…")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().showingImportReport(); }, patience));
    summary = window().contentView()->findChild<QDialog*>(QStringLiteral("importReportSheet"));
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary->isVisible(); }, patience));
    QTest::keyClick(summary, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().showingImportReport(); }, patience));

    // On disk: the project with its import report, a copy of each image of the post in
    // Assets, and no address of the image host left.
    const LoomwrightSite site = siteOnDisk();
    EXPECT_EQ(site.title, "Café Notes");
    ASSERT_TRUE(site.importReport.has_value());
    std::multiset<std::string> fetched;
    for (const auto& request : images_->received()) fetched.insert(request.path);
    EXPECT_EQ(fetched, (std::multiset<std::string>{"/uploads/terrace.jpg", "/wp-content/uploads/terrace-feature.jpg"}));
    const fs::path assets = project_ / ProjectAssetStore::assetsDirectoryName;
    for (const std::string& path : fetched) {
        SCOPED_TRACE(path);
        EXPECT_EQ(filesHolding(assets, served_.at(path)).size(), 1u);
    }
    EXPECT_TRUE(filesHolding(project_ / ProjectStore::projectFilename, "127.0.0.1").empty());

    // Build, from the top bar: every public post and page, its images under Assets.
    activate(window());
    const fs::file_time_type before = fs::last_write_time(built() / "index.html");
    QTest::mouseClick(named<QToolButton>(&window(), QStringLiteral("Build")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isWorking() && fs::exists(built() / "index.html") &&
                                             fs::last_write_time(built() / "index.html") != before; }, patience));
    expectNoAlert();
    const Date now = currentDate();
    int pages = 0;
    std::set<fs::path> images;
    for (const SiteEntry& entry : site.entries) {
        SCOPED_TRACE(entry.title);
        const fs::path page = built() / entry.slug / "index.html";
        if (!SitePublishing::isPublic(entry, now)) {
            EXPECT_FALSE(fs::exists(page));
            continue;
        }
        ++pages;
        ASSERT_TRUE(fs::exists(page));
        const HTMLDocument document = HTMLDocument::parse(readFile(page));
        EXPECT_NE(document.selectFirst("h1").textContent().find(entry.title), std::string::npos);
        for (const HTMLNode& image : document.select("img")) {
            const std::string source(image.attribute("src").value_or(""));
            SCOPED_TRACE(source);
            const fs::path file = (page.parent_path() / source).lexically_normal();
            EXPECT_EQ(file.parent_path(), built() / "assets");
            EXPECT_TRUE(fs::exists(file));
            images.insert(file);
        }
    }
    EXPECT_EQ(pages, 2);
    std::set<std::string> shownImages;
    for (const fs::path& file : images) shownImages.insert(readFile(file));
    EXPECT_TRUE(shownImages.contains(served_.at("/uploads/terrace.jpg")));
    for (const std::string& path : fetched) {
        SCOPED_TRACE(path);
        EXPECT_EQ(filesHolding(built() / "assets", served_.at(path)).size(), 1u);
    }
}

void SecondDayPublishing::changeSettingsAndConnect() {
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ProjectSettingsHost* host = app_->controller().settingsHost();
    SettingsView* view = host->settingsView();
    const auto openTab = [view](const QString& title) { return openSettingsTab(*view, title); };

    // General: the site's name.
    ASSERT_TRUE(openTab(QStringLiteral("General")));
    ASSERT_NO_FATAL_FAILURE(typeInto(named<QLineEdit>(view, QStringLiteral("siteTitle")), QString::fromUtf8(siteName)));
    EXPECT_EQ(model().site()->title, siteName);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().windowTitle() == QString::fromUtf8(siteName); }, patience));

    // Structure: a header link, a redirect and a topic, each added with its button and typed into its new row.
    ASSERT_TRUE(openTab(QStringLiteral("Structure")));
    const auto newField = [](QWidget* section, const char* button, const QString& field) -> QLineEdit* {
        const QList<QLineEdit*> before = section->findChildren<QLineEdit*>(field);
        click(named<QPushButton>(section, QString::fromLatin1(button)));
        QLineEdit* made = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QLineEdit* candidate : section->findChildren<QLineEdit*>(field)) {
                if (!before.contains(candidate)) made = candidate;
            }
            return made != nullptr;
        }, patience);
        EXPECT_NE(made, nullptr) << button;
        return made;
    };
    auto* header = named<QWidget>(view, QStringLiteral("headerNavigation"));
    ASSERT_NE(header, nullptr);
    const std::size_t linksBefore = model().site()->navigation.size();
    QLineEdit* linkLabel = newField(header, "addLink", QStringLiteral("linkLabel"));
    ASSERT_NE(linkLabel, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeInto(linkLabel, QStringLiteral("Visit us")));
    ASSERT_NO_FATAL_FAILURE(typeInto(linkLabel->parentWidget()->parentWidget()->findChild<QLineEdit*>(QStringLiteral("linkURL")),
                                     QStringLiteral("/archive/")));
    auto* redirects = named<QWidget>(view, QStringLiteral("redirects"));
    ASSERT_NE(redirects, nullptr);
    QLineEdit* from = newField(redirects, "addRedirect", QStringLiteral("redirectFrom"));
    ASSERT_NE(from, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeInto(from, QStringLiteral("/old-menu/")));
    ASSERT_NO_FATAL_FAILURE(typeInto(from->parentWidget()->findChild<QLineEdit*>(QStringLiteral("redirectTo")),
                                     QStringLiteral("/archive/")));
    auto* topics = named<QWidget>(view, QStringLiteral("topics"));
    ASSERT_NE(topics, nullptr);
    QLineEdit* topic = newField(topics, "addTopic", QStringLiteral("recordName"));
    ASSERT_NE(topic, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeInto(topic, QStringLiteral("Terrace")));

    const auto holdsSettings = [&](const LoomwrightSite& site) {
        const bool link = site.navigation.size() == linksBefore + 1 && site.navigation.back().label == "Visit us" &&
                          site.navigation.back().url == "/archive/";
        const bool redirect = site.redirects && std::any_of(site.redirects->begin(), site.redirects->end(), [](const SiteRedirect& rule) {
                                  return rule.from.find("old-menu") != std::string::npos && rule.to.find("archive") != std::string::npos;
                              });
        const bool topic = site.topics && std::any_of(site.topics->begin(), site.topics->end(),
                                                      [](const SiteTag& record) { return record.name == "Terrace"; });
        return site.title == siteName && link && redirect && topic;
    };
    EXPECT_TRUE(holdsSettings(*model().site()));

    // Services: the connection sheet, from a token to a new Pages project.
    ASSERT_TRUE(openTab(QStringLiteral("Services")));
    click(named<QPushButton>(view, QStringLiteral("cloudflareSetup")));
    CloudflareSetupView* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        sheet = host->findChild<CloudflareSetupView*>();
        return sheet && sheet->isVisible();
    }, patience));
    QPointer<CloudflareSetupView> open(sheet);
    ASSERT_NO_FATAL_FAILURE(typeInto(named<QLineEdit>(sheet, QStringLiteral("apiToken")), QString::fromLatin1(token)));
    auto* primary = named<QPushButton>(sheet, QStringLiteral("primary"));
    EXPECT_EQ(primary->text(), QStringLiteral("Find My Projects"));
    click(primary);
    auto* destination = named<QWidget>(sheet, QStringLiteral("destinationStep"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return destination->isVisible() && !sheet->isWorking(); }, patience))
        << sheet->state().errorMessage;
    ASSERT_NO_FATAL_FAILURE(chooseInComboBox(named<QComboBox>(sheet, QStringLiteral("accountPicker")), QStringLiteral("Café Account")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isWorking() && !sheet->state().projects.empty(); }, patience))
        << sheet->state().errorMessage;
    EXPECT_EQ(sheet->state().selectedAccountID, accountID);
    ASSERT_NO_FATAL_FAILURE(chooseInComboBox(named<QComboBox>(sheet, QStringLiteral("projectPicker")),
                                             QStringLiteral("Create a new project…")));
    ASSERT_NO_FATAL_FAILURE(typeInto(named<QLineEdit>(sheet, QStringLiteral("newProjectName")), QString::fromLatin1(projectName)));
    EXPECT_EQ(primary->text(), QStringLiteral("Create && Connect"));
    click(primary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, patience))
        << (open ? open->state().errorMessage : std::string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().canPublish(); }, patience));
    EXPECT_TRUE(cloudflare_->hasProject(projectName));
    EXPECT_EQ(model().site()->cloudflare.accountID, accountID);
    EXPECT_EQ(model().site()->cloudflare.projectName, projectName);
    EXPECT_EQ(labelText(view, QStringLiteral("cloudflareStatusDetail")), QStringLiteral("Ready to publish from Loomwright."));

    // The token is in the keyring, read back through the Secret Service as the next start reads it.
    SecretServiceKeychain keyring;
    EXPECT_EQ(KeychainStore::readKey(keyring, KeychainStore::cloudflareAccount), token);

    // All of it reaches the project file with the next autosave; the token reaches no file.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const LoomwrightSite site = siteOnDisk();
        return holdsSettings(site) && site.cloudflare.projectName == projectName;
    }, patience));
    EXPECT_EQ(siteOnDisk().cloudflare.accountID, accountID);
    // The program's settings, and the private desktop's home with the keyring's own files,
    // which keep the token encrypted.
    const fs::path config = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    const fs::path home = qEnvironmentVariable("HOME").toStdString();
    ASSERT_FALSE(config.empty() || home.empty());
    for (const fs::path& folder : {project_, config, home}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(filesHolding(folder, token), std::vector<fs::path>());
    }
    // The preview follows the settings: the new name and the link in the navigation.
    const fs::path preview = project_ / ProjectStore::previewDirectoryName / "index.html";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const HTMLDocument page = HTMLDocument::parse(readFile(preview));
        const std::vector<HTMLNode> links = page.select("nav a");
        return page.selectFirst("title").textContent().find(siteName) != std::string::npos &&
               std::any_of(links.begin(), links.end(), [](const HTMLNode& link) { return link.textContent() == "Visit us"; });
    }, patience)) << readFile(preview);
    host->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->isVisible(); }, patience));
}

void SecondDayPublishing::checkReviewAndPublish() {
    activate(window());
    const auto runCheck = [&] {
        ASSERT_NO_FATAL_FAILURE(chooseFromMenuBar(window(), {QStringLiteral("Site"), QStringLiteral("Check Site…")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { QDialog* sheet = window().contentView()->siteCheckSheet();
                                          return sheet && sheet->isVisible() && !model().isWorking(); }, patience));
    };
    const auto closeCheck = [&] {
        QDialog* sheet = window().contentView()->siteCheckSheet();
        click(named<QPushButton>(sheet, QStringLiteral("Done")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window().contentView()->siteCheckSheet(); }, patience));
    };
    const auto findingTitles = [&] {
        std::vector<std::string> titles;
        auto* list = named<QListView>(window().contentView()->siteCheckSheet(), QStringLiteral("findings"));
        for (int row = 0; list && row < list->model()->rowCount(); ++row)
            titles.push_back(list->model()->index(row, 0).data().toString().toStdString());
        return titles;
    };

    const auto hasFinding = [&](const std::string& title) {
        const std::vector<std::string> found = findingTitles();
        return std::find(found.begin(), found.end(), title) != found.end();
    };
    const std::string brokenLink = "Navigation link \u201cVisit us\u201d has no published destination";

    // Nothing blocks publishing, but the header link typed in the settings leads to the
    // generated archive, not to the Archive page, whose address took a suffix on import.
    ASSERT_NO_FATAL_FAILURE(runCheck());
    EXPECT_TRUE(model().siteCheckReport().errors().empty()) << ::testing::PrintToString(findingTitles());
    EXPECT_TRUE(hasFinding(brokenLink)) << ::testing::PrintToString(findingTitles());
    EXPECT_EQ(labelText(window().contentView()->siteCheckSheet(), QStringLiteral("statusTitle")),
              QStringLiteral("Ready to build"));
    ASSERT_NO_FATAL_FAILURE(closeCheck());

    // The page's address, read from its form, goes into the link in the settings window.
    ASSERT_NO_FATAL_FAILURE(selectEntry("Archive"));
    const QString address = QStringLiteral("/") + named<QLineEdit>(&editor(), QStringLiteral("slug-field"))->text() +
                            QStringLiteral("/");
    EXPECT_NE(address, QStringLiteral("/archive/"));
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ProjectSettingsHost* host = app_->controller().settingsHost();
    ASSERT_TRUE(openSettingsTab(*host->settingsView(), QStringLiteral("Structure")));
    QLineEdit* link = nullptr;
    for (QLineEdit* field : host->settingsView()->findChildren<QLineEdit*>(QStringLiteral("linkURL"))) {
        if (field->text() == QStringLiteral("/archive/")) link = field;
    }
    ASSERT_NE(link, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeInto(link, address));
    EXPECT_EQ(model().site()->navigation.back().url, address.toStdString());
    host->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->isVisible(); }, patience));
    activate(window());

    // A blocking finding too: the page loses its title in the editor, the check finds it
    // and says the site needs attention, and the title typed back clears it.
    auto* title = named<QLineEdit>(&editor(), QStringLiteral("title-field"));
    ASSERT_NO_FATAL_FAILURE(typeInto(title, QString()));
    ASSERT_EQ(model().selectedEntry()->title, "");
    ASSERT_NO_FATAL_FAILURE(runCheck());
    EXPECT_TRUE(hasFinding("A published item has no title")) << ::testing::PrintToString(findingTitles());
    EXPECT_FALSE(hasFinding(brokenLink));
    EXPECT_EQ(labelText(window().contentView()->siteCheckSheet(), QStringLiteral("statusTitle")),
              QStringLiteral("The site needs attention"));
    ASSERT_NO_FATAL_FAILURE(closeCheck());
    ASSERT_NO_FATAL_FAILURE(typeInto(title, QStringLiteral("Archive")));
    ASSERT_NO_FATAL_FAILURE(runCheck());
    EXPECT_TRUE(model().siteCheckReport().errors().empty()) << ::testing::PrintToString(findingTitles());
    EXPECT_FALSE(hasFinding(brokenLink));
    EXPECT_EQ(labelText(window().contentView()->siteCheckSheet(), QStringLiteral("statusTitle")),
              QStringLiteral("Ready to build"));
    ASSERT_NO_FATAL_FAILURE(closeCheck());

    // The publication overview counts the imported entries by state.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenuBar(window(), {QStringLiteral("Site"), QStringLiteral("Publication Overview…")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { QDialog* sheet = window().contentView()->publicationOverviewSheet();
                                      return sheet && sheet->isVisible() && model().publicationOverview() &&
                                             !model().isLoadingPublicationOverview(); }, patience));
    QDialog* overview = window().contentView()->publicationOverviewSheet();
    EXPECT_EQ(labelText(overview, QStringLiteral("publishedValue")), QStringLiteral("2"));
    EXPECT_EQ(labelText(overview, QStringLiteral("draftsValue")), QStringLiteral("2"));
    EXPECT_EQ(labelText(overview, QStringLiteral("scheduledValue")), QStringLiteral("1"));
    EXPECT_EQ(labelText(overview, QStringLiteral("restrictedValue")), QStringLiteral("1"));
    QTest::keyClick(overview, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().showingPublicationOverview(); }, patience));

    // The publish card tells that the site was never published.
    QLabel* badge = named<QLabel>(window().contentView(), QStringLiteral("publishStatus"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("Not published"));

    const std::size_t historyBefore = historyCount(project_);
    // Publish, from the top bar: the confirmation counts every file as new the first time.
    // The host holds the upload a while, so that the window's progress can be read.
    activate(window());
    cloudflare_->hold("POST", "pages/assets/upload");
    QString informative;
    auto confirm = answerNextAlert(QStringLiteral("Publish this site?"), QStringLiteral("Publish"),
                                   [&](QMessageBox& box) { informative = box.informativeText(); });
    click(named<QPushButton>(window().contentView()->topBar(), QStringLiteral("Publish")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->done(); }, patience)) << model().alertMessage();
    const bool held = QTest::qWaitFor([&] { return cloudflare_->heldCount() > 0; }, patience);
    WorkingOverlay* overlay = window().contentView()->overlay();
    // The files go up in batches, each reported when it is through: while the first is on
    // its way, the window still reads the check that came before it.
    EXPECT_TRUE(held && QTest::qWaitFor([&] {
        const QString detail = labelText(overlay, QStringLiteral("workDetail"));
        return detail.startsWith(QStringLiteral("Checking which of the ")) &&
               detail.endsWith(QStringLiteral(" files need uploading…"));
    }, patience)) << labelText(overlay, QStringLiteral("workDetail")).toStdString();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(labelText(overlay, QStringLiteral("workTitle")), QStringLiteral("Publishing to Cloudflare"));
    auto* bar = overlay->findChild<QProgressBar*>(QStringLiteral("workProgress"));
    EXPECT_TRUE(bar && bar->isVisible() && bar->value() > bar->minimum() && bar->value() < bar->maximum());
    auto* stop = overlay->findChild<QPushButton*>(QStringLiteral("stopPublishing"));
    EXPECT_TRUE(stop && stop->isVisible() && stop->isEnabled());
    cloudflare_->release();
    ASSERT_TRUE(held);
    ASSERT_TRUE(QTest::qWaitFor([&] { QDialog* sheet = window().contentView()->publishResultSheet();
                                      return (sheet && sheet->isVisible()) || model().showingAlert(); }, patience));
    expectNoAlert();
    EXPECT_TRUE(informative.endsWith(QStringLiteral(" new, 0 changed and 0 removed website files. Loomwright will upload "
                                                    "2 public entries to harbour-cafe. Drafts remain local.")))
        << informative.toStdString();

    // The result sheet shows the build's counts and the comparison's.
    QDialog* result = window().contentView()->publishResultSheet();
    ASSERT_NE(result, nullptr);
    const auto& build = *model().lastBuildReport();
    EXPECT_EQ(build.publishedEntries, 2);
    EXPECT_EQ(labelText(named<QWidget>(result, QStringLiteral("publishedEntries")), QStringLiteral("value")),
              QStringLiteral("2"));
    EXPECT_EQ(labelText(named<QWidget>(result, QStringLiteral("uploadedFiles")), QStringLiteral("value")),
              QLocale().toString(qlonglong(build.filesWritten)));
    const PublicationChanges changes = model().publicationChanges();
    EXPECT_GT(changes.added, 0);
    EXPECT_EQ(labelText(result, QStringLiteral("addedFiles")), QString::number(changes.added) + QStringLiteral(" new"));
    EXPECT_EQ(labelText(result, QStringLiteral("changedFiles")), QStringLiteral("0 changed"));
    EXPECT_EQ(labelText(result, QStringLiteral("removedFiles")), QStringLiteral("0 removed"));
    EXPECT_TRUE(informative.startsWith(QString::number(changes.added) + QStringLiteral(" new"))) << informative.toStdString();

    // The stand-in holds the deployment with every file of the build, byte for byte.
    ASSERT_EQ(cloudflare_->deploymentCount(), 1u);
    const testing::FakeCloudflarePages::Deployment deployment = cloudflare_->deployments().front();
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(built())) {
        const std::string name = item.path().filename().string();
        if (!item.is_regular_file() || name.starts_with('.') || name == "_headers" || name == "_redirects") continue;
        ++files;
        const std::string sitePath = "/" + fs::relative(item.path(), built()).generic_string();
        SCOPED_TRACE(sitePath);
        ASSERT_TRUE(deployment.files.contains(sitePath));
        EXPECT_EQ(deployment.files.at(sitePath), readFile(item.path()));
    }
    EXPECT_EQ(deployment.files.size(), files);
    EXPECT_TRUE(std::any_of(deployment.files.begin(), deployment.files.end(), [&](const auto& file) {
        return file.first.starts_with("/assets/") && file.second == served_.at("/uploads/terrace.jpg");
    }));
    ASSERT_TRUE(deployment.redirectsFile.has_value());
    EXPECT_NE(deployment.redirectsFile->find("/old-menu/"), std::string::npos) << *deployment.redirectsFile;

    // The project file records the deployment; the manifest records the build.
    const LoomwrightSite site = siteOnDisk();
    EXPECT_EQ(site.cloudflare.lastDeploymentURL, "https://deployment-1.example.pages.dev");
    EXPECT_TRUE(site.cloudflare.lastPublishedAt.has_value());
    EXPECT_TRUE(fs::exists(project_ / PublicationManifestStore::directoryName / PublicationManifestStore::filename));
    // The project file the publication replaced is kept in History.
    EXPECT_GT(historyCount(project_), historyBefore);
    // The card now tells how long ago it was; nothing is left unsaved or unbuilt.
    EXPECT_NE(badge->text(), QStringLiteral("Not published"));
    EXPECT_EQ(window().contentView()->topBar()->workspaceStatus(), QStringLiteral("Up to date"));
    click(named<QPushButton>(result, QStringLiteral("Done")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().showingPublishResult(); }, patience));
}

void SecondDayPublishing::publishAgainAndRollBack() {
    activate(window());
    // One post changed in the editor.
    ASSERT_NO_FATAL_FAILURE(selectEntry("Été à Paris"));
    const std::string slug = model().selectedEntry()->slug;
    MarkdownTextEditor* text = editor().textEditor();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("A second visit in autumn."));
    ASSERT_NE(model().selectedEntry()->markdown.value_or("").find("A second visit in autumn."), std::string::npos);

    // Published again: the confirmation and the result name the changed files.
    const std::size_t uploadedBefore = cloudflare_->uploadedFileCount();
    QString informative;
    auto confirm = answerNextAlert(QStringLiteral("Publish these changes?"), QStringLiteral("Publish"),
                                   [&](QMessageBox& box) { informative = box.informativeText(); });
    click(named<QPushButton>(window().contentView()->topBar(), QStringLiteral("Publish")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->done(); }, patience)) << model().alertMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { QDialog* sheet = window().contentView()->publishResultSheet();
                                      return (sheet && sheet->isVisible()) || model().showingAlert(); }, patience));
    expectNoAlert();
    const PublicationChanges changes = model().publicationChanges();
    EXPECT_GE(changes.changed, 1);
    EXPECT_TRUE(informative.startsWith(QString::number(changes.added) + QStringLiteral(" new, ") +
                                       QString::number(changes.changed) + QStringLiteral(" changed")))
        << informative.toStdString();
    QDialog* result = window().contentView()->publishResultSheet();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(labelText(result, QStringLiteral("changedFiles")), QString::number(changes.changed) + QStringLiteral(" changed"));
    ASSERT_EQ(cloudflare_->deploymentCount(), 2u);
    // Only what the host does not hold yet travels: the changed and new files, not the build.
    const std::size_t uploaded = cloudflare_->uploadedFileCount() - uploadedBefore;
    EXPECT_GE(uploaded, 1u);
    EXPECT_LE(uploaded, std::size_t(changes.added + changes.changed));
    const std::vector<testing::FakeCloudflarePages::Deployment> deployments = cloudflare_->deployments();
    const std::string page = "/" + slug + "/index.html";
    ASSERT_TRUE(deployments[1].files.contains(page));
    EXPECT_NE(deployments[1].files.at(page).find("A second visit in autumn."), std::string::npos);
    EXPECT_EQ(deployments[0].files.at(page).find("A second visit in autumn."), std::string::npos);
    EXPECT_EQ(siteOnDisk().cloudflare.lastDeploymentURL, "https://deployment-2.example.pages.dev");
    click(named<QPushButton>(result, QStringLiteral("Done")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().showingPublishResult(); }, patience));

    // Published Versions…, from the top bar's menu: the newest is the current one.
    activate(window());
    ASSERT_NO_FATAL_FAILURE(clickMenuButton(named<QToolButton>(window().contentView()->topBar(), QStringLiteral("More")),
                                            QStringLiteral("Published Versions…")));
    ASSERT_TRUE(QTest::qWaitFor([&] { QDialog* sheet = window().contentView()->deploymentsSheet();
                                      return sheet && sheet->isVisible() && !model().isLoadingDeployments() &&
                                             model().hasLoadedDeployments(); }, patience));
    QDialog* sheet = window().contentView()->deploymentsSheet();
    auto* list = named<QListView>(sheet, QStringLiteral("deployments"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    const auto rowOf = [&](const std::string& id) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (model().deployments()[std::size_t(row)].id == id) return row;
        }
        return -1;
    };
    const auto titleOf = [&](const std::string& id) {
        return list->model()->index(rowOf(id), 0).data(DeploymentHistoryList::titleRole).toString();
    };
    EXPECT_EQ(titleOf("deployment-2"), QStringLiteral("Current version"));
    EXPECT_EQ(titleOf("deployment-1"), QStringLiteral("Published version"));

    // The first version restored with its row's button, once confirmed.
    const std::size_t historyBefore = historyCount(project_);
    const std::string homeBefore = readFile(built() / "index.html");
    auto restore = answerNextAlert(QStringLiteral("Restore this published version?"), QStringLiteral("Restore Version"));
    const QRect row = list->visualRect(list->model()->index(rowOf("deployment-1"), 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, DeploymentRowDelegate::restoreButtonRect(row).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->done(); }, patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isLoadingDeployments() &&
                                             model().site()->cloudflare.lastDeploymentURL ==
                                                 "https://deployment-1.example.pages.dev"; }, patience));
    expectNoAlert();
    ASSERT_TRUE(QTest::qWaitFor([&] { return titleOf("deployment-1") == QStringLiteral("Current version"); }, patience));
    EXPECT_EQ(titleOf("deployment-2"), QStringLiteral("Published version"));
    EXPECT_TRUE(list->model()->index(rowOf("deployment-1"), 0).data(DeploymentHistoryList::isCurrentRole).toBool());

    // The project file follows, with the version it replaced in History; the next
    // comparison counts every file again.
    const LoomwrightSite site = siteOnDisk();
    EXPECT_EQ(site.cloudflare.lastDeploymentURL, "https://deployment-1.example.pages.dev");
    EXPECT_EQ(historyCount(project_), historyBefore + 1);
    EXPECT_FALSE(fs::exists(project_ / PublicationManifestStore::directoryName / PublicationManifestStore::filename));
    EXPECT_EQ(readFile(built() / "index.html"), homeBefore) << "a rollback leaves the local build alone";
    EXPECT_EQ(window().contentView()->topBar()->workspaceStatus(), QStringLiteral("Up to date"));
    // The stand-in was asked to make the first deployment live again.
    std::size_t rollbacks = 0;
    for (const auto& request : cloudflare_->requests()) {
        if (request.method == "POST" && request.path.ends_with("/deployments/deployment-1/rollback")) ++rollbacks;
    }
    EXPECT_EQ(rollbacks, 1u);
    click(named<QPushButton>(sheet, QStringLiteral("Done")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().showingDeployments(); }, patience));
}

TEST_F(SecondDayPublishing, walkThrough) {
    ASSERT_NO_FATAL_FAILURE(importWordPressExport());
    ASSERT_NO_FATAL_FAILURE(changeSettingsAndConnect());
    ASSERT_NO_FATAL_FAILURE(checkReviewAndPublish());
    ASSERT_NO_FATAL_FAILURE(publishAgainAndRollBack());
}

}  // namespace
}  // namespace loomwright
