#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/editor/ContentLibraryView.h"
#include "app/editor/EntryEditorView.h"
#include "app/importing/ImportReportView.h"
#include "app/media/MediaHousekeepingView.h"
#include "app/media/MediaLibraryView.h"
#include "app/model/AppModel.h"
#include "app/model/KeychainStore.h"
#include "app/publishing/DeploymentHistoryView.h"
#include "app/publishing/PublicationOverviewView.h"
#include "app/publishing/PublishResultView.h"
#include "app/publishing/SiteCheckView.h"
#include "app/shell/AppController.h"
#include "app/shell/LoomwrightCommands.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/shell/ProjectWindow.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/support/ScriptedUpdateInstaller.h"
#include "core/project/ProjectHistoryStore.h"
#include "core/project/ProjectStore.h"
#include "core/services/PortableServiceCredentialStore.h"
#include "core/services/Updater.h"
#include "support/FakeCloudflarePages.h"
#include "support/LocalWebServer.h"
#include "support/TestCertificate.h"
#include "app/views/EntryListModel.h"
#include "app/views/EntrySidebarView.h"
#include "app/views/NewSiteView.h"
#include "app/views/ProjectHistoryView.h"
#include "app/window/ContentView.h"

// Every item of the menu bar, walked as a person walks it: the menu opened with a click on
// its title, the item's enabled state read from the open menu, and an enabled item chosen
// with a click. Each row says what the item must then have done: a sheet or window open
// (closed again with Escape), a file or the site changed, a request to a local stand-in of
// the hosting service or the update server. One walk starts from a window without a site,
// the other from a window with one, and ends with Quit.
namespace loomwright {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;

constexpr const char* projectName = "harbour";
constexpr const char* password = "salt spray at dawn";

// The update server over HTTPS, with a certificate made for the test, offering one version.
class UpdateFeed {
public:
    explicit UpdateFeed(std::string version)
        : certificate_(folder_.path()), server_(certificate_, [version](httplib::Server& server) {
              server.Get("/latest.json", [version](const httplib::Request&, httplib::Response& response) {
                  response.set_content(R"({"version": ")" + version +
                                           R"(", "url": "https://example.com/Loomwright.zip", "notes": ""})",
                                       "application/json");
              });
          }) {}

    std::string manifest() const { return server_.url("/latest.json"); }
    std::size_t requests() const { return server_.received().size(); }
    std::shared_ptr<testing::ScriptedUpdateInstaller> installer() const {
        return std::make_shared<testing::ScriptedUpdateInstaller>(certificate_.authority);
    }

private:
    testing::TemporaryFolder folder_;
    testing::TestCertificate certificate_;
    testing::LocalWebServer server_;
};

// One row of a walk: the item, by its menu titles and fixed label; whether it is shown and
// enabled; what the test does first (the state the row is about, the answers the item will
// be given); and what choosing it must have done. A row without `did` reads the item and
// leaves it: it is chosen in another row.
struct MenuItem {
    QStringList path;
    std::optional<bool> enabled;  // none: hidden
    std::function<void()> given = {};
    std::function<void()> did = {};
    // Chosen from inside the program's event loop, which the item must end.
    bool endsProgram = false;
};

QString joined(const QStringList& path) { return path.join(QStringLiteral(" ▸ ")); }

QMenu* openPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

QAction* itemNamed(QMenu* menu, const QString& name) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // A submenu is found by its title, an item by its fixed label.
        if (action->menu() ? action->text() == name : action->objectName() == name) return action;
    }
    return nullptr;
}

void closeMenus() {
    for (int level = 0; level < 4 && openPopup(); ++level) QTest::keyClick(openPopup(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return !openPopup(); }));
}

// Opens the menus on `path` with clicks and returns the item with its menu open.
std::pair<QMenu*, QAction*> openItem(QMainWindow& window, const QStringList& path) {
    QMenuBar* bar = window.menuBar();
    QAction* title = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->text() == path.front()) title = action;
    }
    if (!title) return {};
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    if (!waitUntil([&] { return openPopup() == menu && menu->isVisible(); })) return {};
    QAction* item = nullptr;
    for (qsizetype index = 1; index < path.size(); ++index) {
        item = itemNamed(menu, path[index]);
        if (!item || index + 1 == path.size()) break;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QMenu* submenu = item->menu();
        if (!waitUntil([&] { return openPopup() == submenu && submenu->isVisible(); })) return {};
        menu = submenu;
    }
    return {menu, item};
}

// The menu bar's items, by path, in the order they stand.
void collectItems(QMenu* menu, const QStringList& at, std::vector<std::string>& items) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (action->menu()) {
            collectItems(action->menu(), at + QStringList{action->text()}, items);
            continue;
        }
        items.push_back(joined(at + QStringList{action->objectName()}).toStdString());
    }
}

std::vector<std::string> itemsOf(QMenuBar* bar) {
    std::vector<std::string> items;
    for (QAction* title : bar->actions()) collectItems(title->menu(), {title->text()}, items);
    return items;
}

// Clicks `item` of the open `menu`; with `endsProgram`, from inside the program's event
// loop, which must then end.
void choose(QMenu* menu, QAction* item, bool endsProgram) {
    const auto click = [menu, item] { QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center()); };
    if (!endsProgram) return click();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QApplication::exit(1); });
    limit.start(60'000);
    QTimer::singleShot(0, menu, click);
    EXPECT_EQ(QApplication::exec(), 0) << "the program did not end";
}

void activate(ProjectWindow& window, AppController& controller) {
    window.raise();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(waitUntil([&] { return controller.activeModel() == &window.model(); }));
}

template <typename Sheet>
Sheet* shownSheet(QWidget& window) {
    for (Sheet* sheet : window.findChildren<Sheet*>()) {
        if (sheet->isVisible()) return sheet;
    }
    return nullptr;
}

// Presses Escape where the focus is in `sheet`, as a person closes it.
void pressEscape(QWidget* sheet) {
    QWidget* focus = sheet->focusWidget();
    QTest::keyClick(focus && focus->isVisible() ? focus : sheet, Qt::Key_Escape);
}

// The sheet of type Sheet opens over `window`; Escape closes it, and its flag goes down.
template <typename Sheet>
void expectSheetClosesWithEscape(ProjectWindow& window, bool (AppModel::*flag)() const) {
    ASSERT_TRUE(waitUntil([&] { return shownSheet<Sheet>(window) != nullptr; }));
    EXPECT_TRUE((window.model().*flag)());
    QPointer<QDialog> sheet = shownSheet<Sheet>(window);
    pressEscape(sheet);
    EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_FALSE((window.model().*flag)());
}

// The window's alert titled `title` shows; Escape closes it.
void expectAlertClosesWithEscape(ProjectWindow& window, const QString& title) {
    ASSERT_TRUE(waitUntil([&] { return window.contentView()->alert() && window.contentView()->alert()->isVisible(); }))
        << "no alert " << title.toStdString();
    QPointer<QMessageBox> alert = window.contentView()->alert();
    EXPECT_EQ(alert->text(), title) << alert->informativeText().toStdString();
    pressEscape(alert);
    EXPECT_TRUE(waitUntil([&] { return !alert || !alert->isVisible(); }));
    EXPECT_FALSE(window.model().showingAlert());
}

std::size_t historyCount(const fs::path& project) {
    std::error_code error;
    std::size_t count = 0;
    for (auto item = fs::directory_iterator(project / ProjectHistoryStore::historyDirectoryName, error);
         !error && item != fs::directory_iterator(); item.increment(error))
        ++count;
    return count;
}

class MenuWalk : public ::testing::Test {
protected:
    explicit MenuWalk(std::string offeredVersion) : feed_(std::move(offeredVersion)), installer_(feed_.installer()) {
        scripted_.environment->variables[std::string(AppModel::updateManifestURLVariable)] = feed_.manifest();
        scripted_.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = hosting_.baseURL();
        hosting_.addProject(projectName);
    }

    // Walks the rows in order; the rows must name every item of the window's menu bar, in
    // the order the items stand.
    void walk(ProjectWindow& window, const std::vector<MenuItem>& rows) {
        std::vector<std::string> walked;
        for (const MenuItem& row : rows) {
            const std::string path = joined(row.path).toStdString();
            if (std::find(walked.begin(), walked.end(), path) == walked.end()) walked.push_back(path);
        }
        ASSERT_EQ(walked, itemsOf(window.menuBar()));

        for (const MenuItem& row : rows) {
            ASSERT_NO_FATAL_FAILURE(take(window, row));
        }
    }

    // Reads the row's item from its open menu and, when the row says what it does and the
    // item is enabled, chooses it and checks that.
    void take(ProjectWindow& window, const MenuItem& row) {
        SCOPED_TRACE(joined(row.path).toStdString());
        if (row.given) {
            ASSERT_NO_FATAL_FAILURE(row.given());
        }
        const auto [menu, item] = openItem(window, row.path);
        ASSERT_NE(item, nullptr) << "no menu item";
        EXPECT_EQ(item->isVisible(), row.enabled.has_value());
        if (row.enabled) {
            EXPECT_EQ(item->isEnabled(), *row.enabled);
        }
        if (!row.did || !item->isVisible() || !item->isEnabled()) return closeMenus();
        choose(menu, item, row.endsProgram);
        EXPECT_TRUE(waitUntil([] { return !openPopup(); }));
        ASSERT_NO_FATAL_FAILURE(row.did());
        // Whatever the item was to ask, it asked.
        EXPECT_TRUE(scripted_.interaction->alertAnswers.empty());
        EXPECT_TRUE(scripted_.interaction->openPanelAnswers.empty());
        EXPECT_TRUE(scripted_.interaction->savePanelAnswers.empty());
    }

    // The window the item just chosen opened beside the `before` ones; null when none opened.
    ProjectWindow* newWindow(std::size_t before) {
        if (!waitUntil([&] { return controller_.windows().size() == before + 1; })) return nullptr;
        return controller_.windows().back();
    }
    // Closes `opened` and makes `back` the active window again.
    void closeAndReturn(ProjectWindow* opened, ProjectWindow& back) {
        opened->close();
        activate(back, controller_);
    }

    // A project connected to the hosting stand-in, its token in the keyring.
    fs::path connectedProject(const char* title) {
        const fs::path path = folder_.path() / (std::string(title) + ".loomwright");
        LoomwrightSite site = testing::siteWith(title, {testing::entryNamed("A", "Low tide"),
                                                        testing::entryNamed("B", "Harbour lights")});
        site.cloudflare.accountID = hosting_.accountID();
        site.cloudflare.projectName = projectName;
        testing::writeProject(path, site);
        scripted_.keychain->items[{KeychainStore::cloudflareAccount, true}] = hosting_.apiToken();
        return path;
    }

    // The row both walks share for File ▸ Settings…: the settings window of the active
    // window's model opens, and closes with its window's close button.
    MenuItem settingsRow() {
        return {{"File", "Settings…"}, true, {}, [this] {
                    ProjectSettingsHost* host = controller_.settingsHost();
                    ASSERT_NE(host, nullptr);
                    EXPECT_TRUE(waitUntil([&] { return host->isVisible(); }));
                    EXPECT_FALSE(host->showsPlaceholder());
                    host->close();
                    EXPECT_TRUE(waitUntil([&] { return !host->isVisible(); }));
                }};
    }

    // Help ▸ About: the program's name and version, closed with Escape.
    MenuItem aboutRow() {
        return {{"Help", "About Brae Loomwright CMS"}, true,
                [this] {
                    about_ = std::make_unique<QTimer>();
                    aboutShown_ = false;
                    // The box runs its own loop inside the click: it is answered from there.
                    QObject::connect(about_.get(), &QTimer::timeout, [this] {
                        for (QWidget* widget : QApplication::topLevelWidgets()) {
                            auto* box = qobject_cast<QMessageBox*>(widget);
                            if (!box || !box->isVisible() || box->text() != QStringLiteral("Brae Loomwright CMS"))
                                continue;
                            aboutShown_ = box->informativeText().startsWith(QStringLiteral("Version "));
                            about_->stop();
                            pressEscape(box);
                        }
                    });
                    about_->start(20);
                },
                [this] {
                    EXPECT_TRUE(waitUntil([&] { return aboutShown_; }));
                    about_.reset();
                }};
    }

    testing::TemporaryFolder folder_;
    testing::FakeCloudflarePages hosting_;
    UpdateFeed feed_;
    testing::ScriptedServices scripted_;
    std::shared_ptr<testing::ScriptedUpdateInstaller> installer_;
    // One set of seams for every window, as the program shares its desktop.
    AppController controller_{[this](QWidget*) {
        AppServices services = scripted_.services();
        services.updates = installer_;
        return services;
    }};
    std::unique_ptr<QTimer> about_;
    bool aboutShown_ = false;
    bool lastWindowClosed_ = false;
};

// The Site menu's items in order, each disabled as it is in a window without a site.
std::vector<MenuItem> siteMenuDisabled() {
    std::vector<MenuItem> rows;
    for (const char* label : {"Duplicate Post or Page", "Duplicate Site…", "Create Portable Copy…", "Design Site…",
                              "Content Library…", "Media Library…", "Check Site…", "Publication Overview…",
                              "Media Housekeeping…", "Import Summary…", "Project History…", "Published Versions…",
                              "Reveal Build", "Open Preview in Browser", "Publish to Cloudflare"}) {
        rows.push_back({{"Site", label}, false});
    }
    return rows;
}

// The welcome window: the new-site form, an existing site and the two imports each open a
// window of their own; what needs a site is disabled; the update check finds nothing newer.
class MenuWalkWithoutSite : public MenuWalk {
protected:
    MenuWalkWithoutSite() : MenuWalk(std::string(Updater::runningVersion)) {}
};

TEST_F(MenuWalkWithoutSite, everyItemOfTheWelcomeWindow) {
    ProjectWindow* welcome = controller_.openWindow(ProjectWindowRequest::none());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(welcome));
    activate(*welcome, controller_);
    ASSERT_EQ(welcome->contentView()->screen(), ContentView::Screen::welcome);
    const fs::path existing = connectedProject("Field Notes");
    const fs::path wordPress = folder_.path() / "From WordPress.loomwright";
    const fs::path ghost = folder_.path() / "From Ghost.loomwright";

    // An import asks whether to import and where; the new window shows its summary.
    const auto imported = [this, welcome](const fs::path& project) {
        ProjectWindow* opened = newWindow(1);
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(waitUntil([&] { return opened->model().site() && !opened->model().isWorking(); }));
        EXPECT_EQ(opened->model().projectURL(), project);
        EXPECT_FALSE(ProjectStore::load(project).entries.empty());
        EXPECT_TRUE(fs::exists(project / ProjectStore::buildDirectoryName / "index.html"));
        expectSheetClosesWithEscape<ImportReportView>(*opened, &AppModel::showingImportReport);
        closeAndReturn(opened, *welcome);
    };
    const auto answerImport = [this](const fs::path& file, const fs::path& project) {
        scripted_.interaction->openPanelAnswers.push_back({file});
        scripted_.interaction->alertAnswers.push_back({.button = 0, .checkboxChecked = false});
        scripted_.interaction->savePanelAnswers.push_back(project);
    };

    std::vector<MenuItem> rows = {
        {{"File", "New Site…"}, true, {},
         [&] {
             ProjectWindow* opened = newWindow(1);
             ASSERT_NE(opened, nullptr);
             EXPECT_TRUE(opened->request()->createsSite);
             expectSheetClosesWithEscape<NewSiteView>(*opened, &AppModel::showingNewSite);
             closeAndReturn(opened, *welcome);
         }},
        {{"File", "Open Site…"}, true,
         [&] { scripted_.interaction->openPanelAnswers.push_back({existing / ProjectStore::projectFilename}); },
         [&] {
             ProjectWindow* opened = newWindow(1);
             ASSERT_NE(opened, nullptr);
             ASSERT_TRUE(waitUntil([&] { return opened->model().site() && !opened->model().isLoadingProject(); }));
             EXPECT_EQ(opened->windowTitle(), QStringLiteral("Field Notes"));
             EXPECT_EQ(scripted_.interaction->openPanels.back().title, QStringLiteral("Open a Site Project"));
             closeAndReturn(opened, *welcome);
         }},
        {{"File", "Import", "WordPress Export…"}, true,
         [&] { answerImport(fs::path(LOOMWRIGHT_FIXTURES) / "wordpress" / "export.xml", wordPress); },
         [&] { imported(wordPress); }},
        {{"File", "Import", "Ghost Export…"}, true,
         [&] { answerImport(fs::path(LOOMWRIGHT_FIXTURES) / "ghost" / "ghost-5-export.json", ghost); },
         [&] { imported(ghost); }},
        {{"File", "Import", "Ghost Analytics…"}, false},
        {{"File", "Save and Build"}, false},
        settingsRow(),
        // Chosen last, below: it takes the window away.
        {{"File", "Close Window"}, true},
        // Walked to the end in the window with a site.
        {{"File", "Quit"}, true},
        {{"Edit", "Undo"}, false},
        {{"Edit", "Redo"}, false},
    };
    for (MenuItem& row : siteMenuDisabled()) rows.push_back(std::move(row));
    for (MenuItem row : std::vector<MenuItem>{
             aboutRow(),
             {{"Help", "Update to"}, std::nullopt},
             {{"Help", "Check for Updates…"}, true, {},
              [&] {
                  ASSERT_TRUE(waitUntil([&] { return !welcome->model().isCheckingForUpdate(); }));
                  EXPECT_EQ(feed_.requests(), 1u);
                  EXPECT_FALSE(welcome->model().availableUpdate());
                  ASSERT_FALSE(scripted_.interaction->alerts.empty());
                  EXPECT_EQ(scripted_.interaction->alerts.back().message, QStringLiteral("You’re up to date"));
              }},
             {{"Help", "Update to"}, std::nullopt},
             {{"File", "Close Window"}, true, {},
              [&] {
                  EXPECT_TRUE(waitUntil([&] { return controller_.windows().empty(); }));
                  EXPECT_EQ(controller_.activeModel(), nullptr);
              }},
         }) {
        rows.push_back(std::move(row));
    }
    walk(*welcome, rows);
}

// A window with a connected site: every item enabled by its rule, and each doing its work
// on the site, its files and the stand-ins; Quit last.
class MenuWalkWithSite : public MenuWalk {
protected:
    MenuWalkWithSite() : MenuWalk("9.0.0") {}
};

TEST_F(MenuWalkWithSite, everyItemOfAWindowWithASiteThenQuit) {
    const fs::path project = connectedProject("Harbour");
    const fs::path other = [&] {
        const fs::path path = folder_.path() / "Other.loomwright";
        testing::writeProject(path, testing::siteWith("Other", {testing::entryNamed("O")}));
        return path;
    }();
    hosting_.addDeployment("deployment-before");
    ProjectWindow* window = controller_.openWindow(ProjectWindowRequest::openingProject(project));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    AppModel& model = window->model();
    ASSERT_TRUE(waitUntil([&] { return model.site() && !model.isLoadingProject(); }));
    activate(*window, controller_);
    ASSERT_TRUE(model.canPublish());
    const auto titleField = [&] { return window->contentView()->findChild<QLineEdit*>(QStringLiteral("title-field")); };
    // The workspace is made anew when the Theme Studio closes: its sidebar is found each time.
    const auto selectFirstRow = [&] {
        activate(*window, controller_);
        auto* sidebar = window->contentView()->findChild<EntrySidebarView*>();
        ASSERT_NE(sidebar, nullptr);
        QListView* list = sidebar->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(sidebar->listModel()->index(0, 0)).center());
        ASSERT_TRUE(waitUntil([&] { return model.selectedEntry() && titleField() && titleField()->isVisible(); }));
    };
    const std::size_t historyBefore = historyCount(project);
    std::size_t entriesBefore = 0;
    std::size_t deploymentsBefore = 0;
    std::string typedTitle;
    QString titleBefore;

    const std::vector<MenuItem> rows = {
        {{"File", "New Site…"}, true, {},
         [&] {
             ProjectWindow* opened = newWindow(1);
             ASSERT_NE(opened, nullptr);
             expectSheetClosesWithEscape<NewSiteView>(*opened, &AppModel::showingNewSite);
             closeAndReturn(opened, *window);
         }},
        // The panel hands a chosen folder back with a trailing separator.
        {{"File", "Open Site…"}, true, [&] { scripted_.interaction->openPanelAnswers.push_back({other / ""}); },
         [&] {
             ProjectWindow* opened = newWindow(1);
             ASSERT_NE(opened, nullptr);
             ASSERT_TRUE(waitUntil([&] { return opened->model().site() && !opened->model().isLoadingProject(); }));
             EXPECT_EQ(opened->model().projectURL(), other);
             closeAndReturn(opened, *window);
         }},
        // Cancelled panels open no window.
        {{"File", "Import", "WordPress Export…"}, true, {},
         [&] {
             EXPECT_EQ(scripted_.interaction->openPanels.back().title, QStringLiteral("Import a WordPress export"));
             EXPECT_EQ(controller_.windows().size(), 1u);
         }},
        {{"File", "Import", "Ghost Export…"}, true, {},
         [&] {
             EXPECT_EQ(scripted_.interaction->openPanels.back().title, QStringLiteral("Import a Ghost export"));
             EXPECT_EQ(controller_.windows().size(), 1u);
         }},
        {{"File", "Import", "Ghost Analytics…"}, true,
         [&] {
             scripted_.interaction->openPanelAnswers.push_back(
                 {fs::path(LOOMWRIGHT_FIXTURES) / "ghost" / "members-analytics.csv"});
         },
         [&] {
             // The file is read off the main thread; its rows arrive, then they are saved.
             ASSERT_TRUE(waitUntil([&] { return !model.site()->analytics.empty() && !model.isWorking(); }));
             EXPECT_EQ(ProjectStore::load(project).analytics, model.site()->analytics);
         }},
        {{"File", "Save and Build"}, true, {},
         [&] {
             ASSERT_TRUE(waitUntil([&] { return model.lastBuildReport() && !model.isWorking(); }));
             EXPECT_TRUE(fs::exists(project / ProjectStore::buildDirectoryName / "index.html"));
             EXPECT_GT(historyCount(project), historyBefore);
             EXPECT_FALSE(model.isDirty());
         }},
        settingsRow(),
        // Walked to the end in the welcome window.
        {{"File", "Close Window"}, true},
        // Chosen last, below.
        {{"File", "Quit"}, true},

        // With nothing to undo, Undo and Redo wait; a title typed into its field is undone
        // and redone from the menu, and the entry follows.
        {{"Edit", "Undo"}, false},
        {{"Edit", "Redo"}, false},
        {{"Edit", "Undo"}, true,
         [&] {
             ASSERT_NO_FATAL_FAILURE(selectFirstRow());
             QLineEdit* field = titleField();
             field->setFocus();
             ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
             titleBefore = field->text();
             typedTitle = titleBefore.toStdString() + " at noon";
             QTest::keyClick(field, Qt::Key_End);
             QTest::keyClicks(field, QStringLiteral(" at noon"));
             ASSERT_EQ(model.selectedEntry()->title, typedTitle);
         },
         [&] {
             EXPECT_EQ(titleField()->text(), titleBefore);
             EXPECT_EQ(model.selectedEntry()->title, titleBefore.toStdString());
         }},
        {{"Edit", "Redo"}, true, {},
         [&] {
             EXPECT_EQ(titleField()->text().toStdString(), typedTitle);
             EXPECT_EQ(model.selectedEntry()->title, typedTitle);
         }},

        {{"Site", "Duplicate Post or Page"}, false,
         [&] {
             model.setSelectedEntryIDs({});
             model.setSelectedEntryID(std::nullopt);
         }},
        {{"Site", "Duplicate Post or Page"}, true,
         [&] {
             ASSERT_NO_FATAL_FAILURE(selectFirstRow());
             entriesBefore = model.site()->entries.size();
         },
         [&] {
             ASSERT_EQ(model.site()->entries.size(), entriesBefore + 1);
             EXPECT_EQ(model.selectedEntryID(), model.site()->entries.back().id);
             EXPECT_TRUE(model.isDirty());
         }},
        {{"Site", "Duplicate Site…"}, true,
         [&] { scripted_.interaction->savePanelAnswers.push_back(folder_.path() / "Harbour Copy.loomwright"); },
         [&] {
             expectAlertClosesWithEscape(*window, QStringLiteral("Site copy created"));
             const LoomwrightSite copy = ProjectStore::load(folder_.path() / "Harbour Copy.loomwright");
             EXPECT_EQ(copy.entries.size(), model.site()->entries.size());
             EXPECT_FALSE(PortableServiceCredentialStore::exists(folder_.path() / "Harbour Copy.loomwright"));
         }},
        {{"Site", "Create Portable Copy…"}, true,
         [&] {
             scripted_.interaction->alertAnswers.push_back(
                 {.button = 0, .text = QString::fromLatin1(password), .secondText = QString::fromLatin1(password)});
             scripted_.interaction->savePanelAnswers.push_back(folder_.path() / "Harbour Portable.loomwright");
         },
         [&] {
             expectAlertClosesWithEscape(*window, QStringLiteral("Portable copy created"));
             EXPECT_TRUE(PortableServiceCredentialStore::exists(folder_.path() / "Harbour Portable.loomwright"));
         }},
        {{"Site", "Design Site…"}, true, {},
         [&] {
             ASSERT_TRUE(waitUntil([&] { return window->contentView()->screen() == ContentView::Screen::themeStudio; }));
             QWidget* studio = window->contentView()->findChild<QWidget*>(QStringLiteral("theme-studio"));
             ASSERT_NE(studio, nullptr);
             pressEscape(studio);
             EXPECT_TRUE(waitUntil([&] { return window->contentView()->screen() == ContentView::Screen::workspace; }));
             EXPECT_FALSE(model.showingThemeStudio());
         }},
        {{"Site", "Content Library…"}, true, {},
         [&] { expectSheetClosesWithEscape<ContentLibraryView>(*window, &AppModel::showingContentLibrary); }},
        {{"Site", "Media Library…"}, true, {},
         [&] { expectSheetClosesWithEscape<MediaLibraryView>(*window, &AppModel::showingMediaLibrary); }},
        {{"Site", "Check Site…"}, true, {},
         [&] { expectSheetClosesWithEscape<SiteCheckView>(*window, &AppModel::showingSiteCheck); }},
        {{"Site", "Publication Overview…"}, true, {},
         [&] {
             EXPECT_TRUE(waitUntil([&] { return model.publicationOverview().has_value(); }));
             expectSheetClosesWithEscape<PublicationOverviewView>(*window, &AppModel::showingPublicationOverview);
         }},
        {{"Site", "Media Housekeeping…"}, true, {},
         [&] {
             EXPECT_TRUE(waitUntil([&] { return !model.isLoadingMediaLibrary(); }));
             expectSheetClosesWithEscape<MediaHousekeepingView>(*window, &AppModel::showingMediaHousekeeping);
         }},
        // A site made here has no import summary; an imported one has.
        {{"Site", "Import Summary…"}, false},
        {{"Site", "Import Summary…"}, true,
         [&] {
             model.updateSite([](LoomwrightSite& site) {
                 site.importReport = SiteImportReport{.source = SiteImportSource::wordpress, .sourceFilename = "export.xml",
                                                      .posts = 2};
             });
         },
         [&] { expectSheetClosesWithEscape<ImportReportView>(*window, &AppModel::showingImportReport); }},
        {{"Site", "Project History…"}, true, {},
         [&] {
             // Read on the worker, the rows follow the sheet.
             EXPECT_TRUE(waitUntil([&] { return !model.historySnapshots().empty(); }));
             expectSheetClosesWithEscape<ProjectHistoryView>(*window, &AppModel::showingHistory);
         }},
        {{"Site", "Published Versions…"}, true, {},
         [&] {
             EXPECT_TRUE(waitUntil([&] { return model.deployments().size() == hosting_.deploymentCount(); }));
             expectSheetClosesWithEscape<DeploymentHistoryView>(*window, &AppModel::showingDeployments);
         }},
        {{"Site", "Reveal Build"}, true, {},
         [&] {
             ASSERT_FALSE(scripted_.workspace->revealed.empty());
             EXPECT_EQ(scripted_.workspace->revealed.back(), project / ProjectStore::buildDirectoryName);
         }},
        {{"Site", "Open Preview in Browser"}, true, {},
         [&] {
             ASSERT_FALSE(scripted_.workspace->openedURLs.empty());
             const std::string address = scripted_.workspace->openedURLs.back();
             EXPECT_TRUE(address.starts_with("file://")) << address;
             EXPECT_NE(address.find(ProjectStore::previewDirectoryName), std::string::npos) << address;
         }},
        // While the publication runs, neither it nor the published versions can be chosen.
        {{"Site", "Publish to Cloudflare"}, true,
         [&] {
             deploymentsBefore = hosting_.deploymentCount();
             scripted_.interaction->alertAnswers.push_back({.button = 0});
             hosting_.hold("POST", "accounts/" + hosting_.accountID() + "/pages/projects/" + projectName + "/deployments");
         },
         [&] {
             ASSERT_TRUE(waitUntil([&] { return hosting_.heldCount() == 1; }));
             EXPECT_TRUE(model.isWorking());
             for (const char* label : {"Published Versions…", "Publish to Cloudflare"}) {
                 EXPECT_NO_FATAL_FAILURE(take(*window, {{"Site", label}, false}));
             }
             hosting_.release();
             ASSERT_TRUE(waitUntil([&] { return shownSheet<PublishResultView>(*window) != nullptr; }))
                 << model.alertTitle() << ": " << model.alertMessage();
             EXPECT_EQ(scripted_.interaction->alerts.back().message, QStringLiteral("Publish this site?"));
             EXPECT_EQ(hosting_.deploymentCount(), deploymentsBefore + 1);
             expectSheetClosesWithEscape<PublishResultView>(*window, &AppModel::showingPublishResult);
         }},

        aboutRow(),
        {{"Help", "Update to"}, std::nullopt},
        // A newer version: asked at once, "Later" keeps it recorded, and the item offers it.
        {{"Help", "Check for Updates…"}, true, [&] { scripted_.interaction->alertAnswers.push_back({.button = 1}); },
         [&] {
             ASSERT_TRUE(waitUntil([&] { return !model.isCheckingForUpdate(); }));
             EXPECT_EQ(feed_.requests(), 1u);
             EXPECT_EQ(scripted_.interaction->alerts.back().message,
                       QStringLiteral("Brae Loomwright CMS 9.0.0 is available"));
             ASSERT_TRUE(model.availableUpdate());
             EXPECT_EQ(model.availableUpdate()->version, "9.0.0");
             EXPECT_EQ(window->commands()->action(QStringLiteral("Update to"))->text(), QStringLiteral("Update to 9.0.0…"));
         }},
        {{"Help", "Update to"}, true, [&] { scripted_.interaction->alertAnswers.push_back({.button = 0}); },
         [&] {
             ASSERT_TRUE(waitUntil([&] { return installer_->quitRequests == 1; }));
             ASSERT_EQ(installer_->installed().size(), 1u);
             EXPECT_EQ(installer_->installed().front().version, "9.0.0");
             // The installer now closes the windows and quits; until then the item says so.
             QAction* item = window->commands()->action(QStringLiteral("Update to"));
             EXPECT_EQ(item->text(), QStringLiteral("Installing Update…"));
             EXPECT_FALSE(item->isEnabled());
         }},

        // Quit, with an unsaved title and the settings window open: every window closes,
        // the project is saved first, and the program ends with its last window.
        {{"File", "Quit"}, true,
         [&] {
             ASSERT_NO_FATAL_FAILURE(selectFirstRow());
             QLineEdit* field = titleField();
             field->setFocus();
             QTest::keyClick(field, Qt::Key_End);
             QTest::keyClicks(field, QStringLiteral(", saved on quitting"));
             ASSERT_TRUE(model.isDirty());
             typedTitle = model.selectedEntry()->title;
             controller_.openSettings();
             activate(*window, controller_);
             QObject::connect(qApp, &QGuiApplication::lastWindowClosed, window, [this] { lastWindowClosed_ = true; });
         },
         [&] {
             EXPECT_TRUE(controller_.windows().empty());
             EXPECT_FALSE(controller_.settingsHost() && controller_.settingsHost()->isVisible());
             EXPECT_TRUE(lastWindowClosed_);
             const LoomwrightSite saved = ProjectStore::load(project);
             EXPECT_TRUE(std::any_of(saved.entries.begin(), saved.entries.end(),
                                     [&](const SiteEntry& entry) { return entry.title == typedTitle; }))
                 << typedTitle;
         },
         true},
    };
    walk(*window, rows);
}

// The keys of the menu's items reach them while a field of the form has the focus: Ctrl+D
// duplicates the entry, Ctrl+Shift+D opens the Theme Studio.
TEST_F(MenuWalkWithSite, theDuplicateAndDesignKeysReachTheirItemsFromTheForm) {
    const fs::path project = connectedProject("Harbour");
    ProjectWindow* window = controller_.openWindow(ProjectWindowRequest::openingProject(project));
    AppModel& model = window->model();
    ASSERT_TRUE(waitUntil([&] { return model.site() && !model.isLoadingProject() && model.selectedEntry(); }));
    activate(*window, controller_);
    auto* editor = window->contentView()->findChild<EntryEditorView*>();
    ASSERT_NE(editor, nullptr);
    // Found as each row begins: the form shows the new copy after each row.
    const struct {
        const char* field;
        std::function<QWidget*()> widget;
    } rows[] = {
        {"title", [&] { return window->contentView()->findChild<QLineEdit*>(QStringLiteral("title-field")); }},
        {"text", [&] { return editor->textEditor(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        QWidget* widget = row.widget();
        ASSERT_NE(widget, nullptr);
        widget->setFocus();
        ASSERT_TRUE(waitUntil([&] { return widget->hasFocus(); }));
        const std::size_t before = model.site()->entries.size();
        QTest::keyClick(widget, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(model.site()->entries.size(), before + 1);
    }
    QTest::keyClick(editor->textEditor(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->contentView()->screen(), ContentView::Screen::themeStudio);
}

// Quit with changes that cannot be saved (the project folder has become a file): the
// window asks before it lets them go, saying why, in its one alert. Cancel keeps the window
// and the program with no alert left open; "Close Without Saving" ends the program.
TEST_F(MenuWalkWithSite, quitAsksBeforeLosingChangesThatCouldNotBeSaved) {
    const fs::path project = connectedProject("Harbour");
    ProjectWindow* window = controller_.openWindow(ProjectWindowRequest::openingProject(project));
    AppModel& model = window->model();
    ASSERT_TRUE(waitUntil([&] { return model.site() && !model.isLoadingProject(); }));
    activate(*window, controller_);
    model.updateSite([](LoomwrightSite& site) { site.description = "Written before quitting"; });
    ASSERT_TRUE(model.isDirty());
    fs::remove_all(project);
    std::ofstream(project) << "not a folder";

    const auto answer = [this](int button) {
        return [this, button] { scripted_.interaction->alertAnswers.push_back({.button = button}); };
    };
    ASSERT_NO_FATAL_FAILURE(take(*window, {{"File", "Quit"}, true, answer(1), [&] {
                                               ASSERT_EQ(controller_.windows(), std::vector<ProjectWindow*>{window});
                                               ASSERT_FALSE(scripted_.interaction->alerts.empty());
                                               EXPECT_EQ(scripted_.interaction->alerts.back().message,
                                                         QStringLiteral("Close without saving?"));
                                               EXPECT_TRUE(scripted_.interaction->alerts.back().informativeText.startsWith(
                                                   QStringLiteral("The project folder could not be created")))
                                                   << scripted_.interaction->alerts.back().informativeText.toStdString();
                                               EXPECT_TRUE(window->isVisible());
                                               EXPECT_TRUE(model.isDirty());
                                               EXPECT_FALSE(model.showingAlert());
                                               EXPECT_TRUE(!window->contentView()->alert() ||
                                                           !window->contentView()->alert()->isVisible());
                                           }}));
    ASSERT_NO_FATAL_FAILURE(take(*window, {{"File", "Quit"}, true, answer(0),
                                           [&] { EXPECT_TRUE(controller_.windows().empty()); }, true}));
}

}  // namespace
}  // namespace loomwright
