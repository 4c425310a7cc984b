#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "app/design/ThemesArea.h"
#include "app/design/ThemeStudioTypes.h"
#include "app/design/ThemeStudioView.h"
#include "app/editor/EntryEditorView.h"
#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/support/ScriptedUpdateInstaller.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectHistoryStore.h"
#include "screenshots/ScreenshotSupport.h"
#include "app/settings/SettingsView.h"
#include "app/shell/AppController.h"
#include "app/shell/ProjectSettingsHost.h"
#include "core/services/PortableServiceCredentialStore.h"
#include "support/LocalWebServer.h"
#include "support/TestCertificate.h"
#include "support/TestSupport.h"
#include "app/editor/ContentLibraryView.h"
#include "app/updates/SelfUpdater.h"
#include "app/views/EntrySidebarView.h"
#include "app/views/PreviewPaneView.h"
#include "app/views/WebPreview.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/window/ContentView.h"

// Every screen of a project window, at the default window size and at the minimum one,
// saved under "every-screen" in the screenshot folder for a person to look through: each
// content filter, the editor with its sections open, the bulk popover, each sheet, the
// working overlay and the preview at each device width; then the screens that the other
// files here do not save: Theme Studio once its design changed, the import under way and
// its summaries, the alerts, prompts and panels of the newer operations at their own size,
// the settings window without a site, and a dark desktop scheme.
namespace loomwright {
namespace {

using screenshots::grab;
using screenshots::saveDisplay;
using screenshots::showFramelessAt;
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
        ASSERT_TRUE(showFramelessAt(window, size));
        const auto save = [&](const std::string& name, int settle = 400) {
            saveDisplay(size, out / (name + suffix + ".png"), settle);
        };

        // The browser engine draws the page a while after the pane is shown, later still on a
        // busy machine: shots of the preview wait until its area holds more than a background.
        WebPreview* page = window.findChild<PreviewPaneView*>()->webPreview();
        ASSERT_NE(page, nullptr);
        const auto pagePainted = [&] {
            const QPoint corner = page->mapToGlobal(QPoint(0, 0));
            return showsSomething(QGuiApplication::primaryScreen()
                                      ->grabWindow(0, corner.x(), corner.y(), page->width(), page->height())
                                      .toImage());
        };
        EXPECT_TRUE(QTest::qWaitFor(pagePainted, 60'000)) << "the preview never drew its page";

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
            EXPECT_TRUE(QTest::qWaitFor(pagePainted, 60'000)) << device << ": the preview never drew its page";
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


std::filesystem::path everyScreenFolder() {
    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "every-screen";
    std::filesystem::create_directories(out);
    return out;
}

void saveWidget(QWidget& widget, const std::string& name) {
    const QImage image = widget.grab().toImage();
    EXPECT_TRUE(showsSomething(image)) << name;
    EXPECT_TRUE(image.save(QString::fromStdString((everyScreenFolder() / (name + ".png")).string()))) << name;
}

// One modal dialog an operation is expected to raise: `prepare` fills it in, it is saved
// at its own size under `name` (none: not saved), and `respond` ends it.
struct ExpectedDialog {
    std::string name;
    std::function<void(QDialog&)> respond;
    std::function<void(QDialog&)> prepare = {};
};

std::function<void(QDialog&)> press(const QString& title) {
    return [title](QDialog& dialog) {
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
            if (button->text().remove(u'&') != title) continue;
            button->click();
            return;
        }
        ADD_FAILURE() << dialog.windowTitle().toStdString() << ": no button " << title.toStdString();
        dialog.reject();
    };
}

// Types into the prompt's password fields, the confirmation (if any) after the first.
std::function<void(QDialog&)> typePasswords(const QString& password, const QString& confirmation = {}) {
    return [password, confirmation](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QString::fromLatin1(QtUserInteraction::alertTextFieldName))->setText(password);
        if (auto* second = dialog.findChild<QLineEdit*>(QString::fromLatin1(QtUserInteraction::alertSecondTextFieldName)))
            second->setText(confirmation);
    };
}

// A file panel showing `folder`, ended by choosing `file` in it.
ExpectedDialog filePanel(std::string name, const std::filesystem::path& folder, const std::filesystem::path& file) {
    return {std::move(name),
            [file](QDialog& dialog) {
                // Typed, as a person would: the panel ignores a selection made by code while
                // its name field has the focus.
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name) {
                    ADD_FAILURE() << "the panel has no name field";
                    return dialog.reject();
                }
                name->setText(QString::fromStdString(file.string()));
                // The panel's own accept, as its Open or Save button runs it.
                QMetaObject::invokeMethod(&dialog, "accept");
            },
            [folder](QDialog& dialog) {
                static_cast<QFileDialog&>(dialog).setDirectory(QString::fromStdString(folder.string()));
            }};
}

// Runs `operation` and meets the modal dialogs it raises, now or from the work it starts,
// in the order given, until each has been seen.
void meetDialogs(std::vector<ExpectedDialog> expected, const std::function<void()>& operation) {
    std::size_t next = 0;
    QElapsedTimer sinceMet;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (dialog->property("met").toBool()) {
            // An answer that did not close its dialog would hold the test in its loop.
            if (sinceMet.elapsed() < 20'000) return;
            ADD_FAILURE() << "a dialog stayed open after its answer: " << dialog->windowTitle().toStdString();
            dialog->reject();
            return;
        }
        if (next >= expected.size()) return;
        dialog->setProperty("met", true);
        sinceMet.start();
        const ExpectedDialog& meeting = expected[next++];
        if (meeting.prepare) meeting.prepare(*dialog);
        if (!meeting.name.empty()) {
            QTest::qWait(150);
            saveWidget(*dialog, meeting.name);
        }
        meeting.respond(*dialog);
    });
    poll.start();
    operation();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next == expected.size(); }, 60'000))
        << "met " << next << " of " << expected.size() << " dialogs";
    // The last one closes and hands its answer back before the next operation starts.
    QTest::qWait(200);
}

// The newer screens that stand in a project window, at the default and the minimum size:
// Theme Studio once another theme was picked (marked as modified) with its revert
// question, an import under way, and the import summary of a WordPress import and of a
// site that was not imported.
TEST(Screenshots, newerScreensInTheWindowAtBothSizes) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    writeFeatureImage(project);
    LoomwrightSite site = testing::writeProject(project, everyScreenSite());
    StaticSiteGenerator::preview(site, project);
    const std::filesystem::path out = everyScreenFolder();

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        testing::ScriptedServices services;
        AppModel model(services.services());
        model.setSite(site);
        model.setProjectURL(project);
        model.setEntrySelection({"long"});
        ContentView window(model, {});
        ASSERT_TRUE(showFramelessAt(window, size));
        const auto save = [&](const std::string& name, int settle = 400) {
            saveDisplay(size, out / (name + suffix + ".png"), settle);
        };

        model.setShowingThemeStudio(true);
        auto* studio = window.findChild<ThemeStudioView*>();
        ASSERT_NE(studio, nullptr);
        studio->setStudioArea(ThemeStudioArea::themes);
        ThemeCard* journal = studio->themesArea()->themeCard(SiteTheme::journal);
        ASSERT_NE(journal, nullptr);
        journal->click();
        // The preview of the new design is rendered after the edit's delay.
        services.scheduler->advance(10);
        testing::settleWorker(model);
        save("studio-theme-picked", 1500);
        auto* revert = studio->findChild<QToolButton*>(QStringLiteral("studio-revert"));
        ASSERT_NE(revert, nullptr);
        ASSERT_TRUE(revert->isEnabled());
        revert->click();
        save("studio-revert-confirmation");
        auto* confirmation = studio->findChild<QMessageBox*>(QStringLiteral("revert-confirmation"));
        ASSERT_NE(confirmation, nullptr);
        press(QStringLiteral("Revert"))(*confirmation);
        services.scheduler->advance(10);
        testing::settleWorker(model);
        save("studio-reverted", 1500);
        model.setShowingThemeStudio(false);

        model.setWorkTitle("Importing WordPress site");
        model.setWorkDetail("Copying referenced images and media to the project…");
        model.setIsWorking(true);
        save("import-progress");
        model.setIsWorking(false);

        LoomwrightSite imported = *model.site();
        imported.importReport = SiteImportReport{.source = SiteImportSource::wordpress,
                                                 .importedAt = Date(std::chrono::milliseconds(1'780'000'000'000)),
                                                 .sourceFilename = "fieldnotes.WordPress.2026-05-01.xml",
                                                 .posts = 412, .pages = 9, .drafts = 31};
        model.setSite(imported);
        model.setShowingImportReport(true);
        save("import-summary-wordpress");
        model.setShowingImportReport(false);
        imported.importReport.reset();
        model.setSite(imported);
        model.setShowingImportReport(true);
        save("import-summary-not-imported");
        model.setShowingImportReport(false);
    }
}

// The alerts, password prompts and file panels of the newer operations, each at its own
// size, raised by the real operations of a window's model on an open project: the
// WordPress confirmation, the analytics panel and its failure, restoring a published
// version, moving unused images to the Trash, the portable copy (without keys, each
// refusal of a password, the save panel and the report), the credential import (the
// offer, a wrong password and the answer to it, success), removing the credential file,
// and every alert of the update check and installation.
TEST(Screenshots, newerAlertsPromptsAndPanels) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    testing::writeProject(project, testing::siteWith("Field Notes", {testing::entryNamed("a", "A walk")}));
    testing::writeFile(folder.path() / "members.csv", "\xff\xfe not text");

    // The update server over HTTPS, with a certificate made for the test.
    testing::TemporaryFolder certificates;
    const testing::TestCertificate certificate(certificates.path());
    std::atomic<int> manifestStatus = 200;
    const testing::LocalWebServer updateServer(certificate, [&](httplib::Server& server) {
        server.Get("/latest.json", [&](const httplib::Request&, httplib::Response& response) {
            response.status = manifestStatus;
            response.set_content(R"({"version": "0.5.88", "url": "https://example.com/Loomwright.zip"})",
                                 "application/json");
        });
    });
    auto installer = std::make_shared<testing::ScriptedUpdateInstaller>(certificate.authority);
    installer->failure = UpdateError(UpdateErrorCase::readOnlyLocation).what();

    QWidget host;
    host.setWindowFlag(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    testing::ScriptedServices scripted;
    AppServices services = scripted.services();
    services.interaction = std::make_shared<QtUserInteraction>(&host);
    services.updates = installer;
    AppModel model(services, updateServer.url("/latest.json"));
    testing::openAndSettle(model, project);
    layout->addWidget(new ContentView(model, {}, &host));
    host.setGeometry(QRect(QPoint(0, 0), QSize(1440, 900)));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const auto windowAlertClosed = [&] { return QTest::qWaitFor([&] { return !model.showingAlert(); }, 10'000); };

    WordPressImportReport wordPress{.posts = 412, .pages = 9, .drafts = 31, .scheduled = 2, .restricted = 4,
                                    .categories = 12, .tags = 86, .authors = 3, .remoteImages = 230,
                                    .commentsSkipped = 1204, .shortcodesToReview = 17};
    meetDialogs({{"import-confirmation-wordpress", press(QStringLiteral("Cancel"))}},
                [&] { EXPECT_EQ(model.confirmWordPressImport(wordPress), std::nullopt); });

    meetDialogs({filePanel("analytics-open-panel", folder.path(), folder.path() / "members.csv"),
                 {"analytics-import-failed", press(QStringLiteral("OK"))}},
                [&] { model.attachAnalytics(); });
    ASSERT_TRUE(windowAlertClosed());

    meetDialogs({{"versions-restore-confirmation", press(QStringLiteral("Cancel"))}},
                [&] { model.rollback({.id = "deployment-2", .url = "https://deployment-2.field-notes.pages.dev"}); });

    model.setMediaReport({.unusedLocalImages = {"/assets/nets.png", "/assets/tide-table.png", "/assets/old.jpg"}});
    meetDialogs({{"media-move-to-trash-confirmation", press(QStringLiteral("Cancel"))}},
                [&] { model.moveUnusedImagesToTrash(); });

    meetDialogs({{"portable-copy-without-keys", press(QStringLiteral("Cancel"))}}, [&] { model.createPortableCopy(); });

    model.setCloudflareAPIToken("cloudflare-token");
    model.setUnsplashAccessKey("unsplash-key");
    const QString password = QStringLiteral("estuary at low tide");
    meetDialogs({{"", press(QStringLiteral("Continue"))},
                 {"portable-copy-password-empty", press(QStringLiteral("OK"))},
                 {"", press(QStringLiteral("Continue")), typePasswords(QStringLiteral("heron"), QStringLiteral("heron"))},
                 {"portable-copy-password-too-short", press(QStringLiteral("OK"))},
                 {"", press(QStringLiteral("Continue")), typePasswords(password, QStringLiteral("estuary at high tide"))},
                 {"portable-copy-passwords-differ", press(QStringLiteral("OK"))},
                 {"", press(QStringLiteral("Continue")), typePasswords(password, password)},
                 filePanel("portable-copy-save-panel", folder.path(), folder.path() / "Field Notes Portable.loomwright"),
                 {"portable-copy-created", press(QStringLiteral("OK"))}},
                [&] { model.createPortableCopy(); });
    ASSERT_TRUE(windowAlertClosed());

    PortableServiceCredentialStore::write({.cloudflareAPIToken = "cloudflare-token", .unsplashAccessKey = "unsplash-key"},
                                          password.toStdString(), project, 1);
    for (auto clear : {&AppModel::setCloudflareAPIToken, &AppModel::setUnsplashAccessKey, &AppModel::setPexelsAPIKey})
        (model.*clear)("");
    meetDialogs({{"credentials-import-offer", press(QStringLiteral("Import Credentials…"))},
                 {"credentials-import-password", press(QStringLiteral("Import")), typePasswords(QStringLiteral("egret"))},
                 {"credentials-import-failed", press(QStringLiteral("Try Again"))},
                 {"", press(QStringLiteral("Import")), typePasswords(password)},
                 {"credentials-imported", press(QStringLiteral("OK"))}},
                [&] { model.offerCredentialImportIfNeeded(project); });
    ASSERT_TRUE(windowAlertClosed());
    EXPECT_EQ(model.cloudflareAPIToken(), "cloudflare-token");
    meetDialogs({{"credentials-remove-confirmation", press(QStringLiteral("Cancel"))}},
                [&] { model.removePortableServiceCredentials(); });

    // Asked without buttons, the alert has one OK like every other alert's: on this desktop
    // the box's own standard OK carries an icon that no other button has.
    meetDialogs({{"update-up-to-date",
                  [](QDialog& dialog) {
                      const auto buttons = static_cast<QMessageBox&>(dialog).buttons();
                      ASSERT_EQ(buttons.size(), 1);
                      EXPECT_TRUE(buttons.front()->icon().isNull());
                      press(QStringLiteral("OK"))(dialog);
                  }}},
                [&] { model.checkForUpdates(true); });
    manifestStatus = 503;
    meetDialogs({{"update-check-failed", press(QStringLiteral("OK"))}}, [&] { model.checkForUpdates(true); });
    ASSERT_TRUE(windowAlertClosed());
    model.setAvailableUpdate(UpdateInfo{.version = "0.5.89",
                                        .downloadURL = "https://example.com/Loomwright.zip",
                                        .notes = "Faster publishing of large sites, and the Theme Studio opens "
                                                 "where it was left."});
    meetDialogs({{"update-question", press(QStringLiteral("Update Now"))},
                 {"update-install-failed", press(QStringLiteral("OK"))}},
                [&] { model.promptForUpdate(); });
    ASSERT_TRUE(windowAlertClosed());
}

// The settings window without a site, each tab at its own size, and the About tab while a
// check for updates runs, with a site and without.
TEST(Screenshots, settingsWithoutASiteAndWhileCheckingForUpdates) {
    testing::ScriptedServices services;
    AppController controller([&](QWidget*) { return services.services(); });
    ProjectSettingsHost host(controller);
    AppModel model(services.services());
    controller.setActiveModel(&model);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    SettingsView& view = *host.settingsView();
    const auto save = [&](const std::string& name) {
        QTest::qWait(150);
        saveWidget(host, name + "-" + std::to_string(host.width()) + "x" + std::to_string(host.height()));
    };
    const struct {
        SettingsView::Tab tab;
        const char* name;
    } tabs[] = {{SettingsView::Tab::general, "general"},     {SettingsView::Tab::structure, "structure"},
                {SettingsView::Tab::discovery, "discovery"}, {SettingsView::Tab::services, "services"},
                {SettingsView::Tab::about, "about"}};
    for (const auto& tab : tabs) {
        view.setSelectedTab(tab.tab);
        save(std::string("settings-no-site-") + tab.name);
    }
    model.setIsCheckingForUpdate(true);
    save("settings-about-checking-no-site");
    model.setSite(testing::siteWith("Field Notes", {testing::entryNamed("a")}));
    save("settings-about-checking");
    model.setIsCheckingForUpdate(false);
}

// A dark desktop scheme, as a dark theme of the desktop hands it to the program; the
// program's own palette is put back when it goes.
class DarkScheme {
public:
    DarkScheme() : light_(QApplication::palette()) {
        QPalette dark;
        const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xec, 0xec, 0xee);
        const QColor dim(0x8a, 0x8a, 0x8f);
        for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
                 {QPalette::Window, window}, {QPalette::WindowText, text}, {QPalette::Base, base},
                 {QPalette::AlternateBase, QColor(0x33, 0x33, 0x36)}, {QPalette::Text, text},
                 {QPalette::Button, QColor(0x3a, 0x3a, 0x3d)}, {QPalette::ButtonText, text},
                 {QPalette::Light, QColor(0x4a, 0x4a, 0x4e)}, {QPalette::Midlight, QColor(0x40, 0x40, 0x44)},
                 {QPalette::Mid, QColor(0x25, 0x25, 0x27)}, {QPalette::Dark, QColor(0x18, 0x18, 0x1a)},
                 {QPalette::Shadow, Qt::black}, {QPalette::Highlight, QColor(0x2f, 0x7d, 0xe1)},
                 {QPalette::HighlightedText, Qt::white}, {QPalette::ToolTipBase, window},
                 {QPalette::ToolTipText, text}, {QPalette::PlaceholderText, dim},
                 {QPalette::Link, QColor(0x6c, 0xb0, 0xff)}, {QPalette::BrightText, Qt::white}})
            dark.setColor(role, colour);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(QPalette::Disabled, role, dim);
        QApplication::setPalette(dark);
    }
    ~DarkScheme() { QApplication::setPalette(light_); }
    DarkScheme(const DarkScheme&) = delete;
    DarkScheme& operator=(const DarkScheme&) = delete;

private:
    QPalette light_;
};

// The newer screens under a dark desktop scheme at the default window size, where a colour
// written for a light window shows: the workspace with its publishing card, the site check,
// the import summary, the media library, Theme Studio's themes and colours, and the
// settings window's Services and About tabs.
TEST(Screenshots, newerScreensInADarkScheme) {
    testing::TemporaryFolder folder;
    const auto project = folder.path() / "Field Notes.loomwright";
    writeFeatureImage(project);
    LoomwrightSite site = everyScreenSite();
    site.cloudflare.accountID = "3f9a0c5e71b24d6e8a1f2c3b4d5e6f70";
    site.cloudflare.projectName = "field-notes";
    site.importReport = SiteImportReport{.source = SiteImportSource::ghost,
                                         .importedAt = Date(std::chrono::milliseconds(1'780'000'000'000)),
                                         .sourceFilename = "field-notes.ghost.2026-05-01.json",
                                         .posts = 128, .pages = 6, .drafts = 14, .scheduled = 2, .restricted = 9,
                                         .remoteImages = 37, .notes = {"Members-only posts keep their access level."}};
    site = testing::writeProject(project, site);
    StaticSiteGenerator::preview(site, project);
    const std::filesystem::path out = everyScreenFolder();
    const DarkScheme dark;

    const QSize size(1440, 900);
    testing::ScriptedServices services;
    AppModel model(services.services());
    model.setCloudflareAPIToken("token");
    model.setSite(site);
    model.setProjectURL(project);
    model.setEntrySelection({"long"});
    ContentView window(model, {});
    ASSERT_TRUE(showFramelessAt(window, size));
    const auto save = [&](const std::string& name, int settle = 600) {
        saveDisplay(size, out / ("dark-" + name + "-1440x900.png"), settle);
    };

    save("workspace", 1500);
    model.setSiteCheckReport({{{"public-address", SiteCheckSeverity::error, "Public address is missing",
                                "Add the web address used for canonical links, the sitemap and RSS."},
                               {"logo", SiteCheckSeverity::warning, "No site logo",
                                "The site name will be used as text instead."}}});
    model.setShowingSiteCheck(true);
    save("site-check");
    model.setShowingSiteCheck(false);
    model.setShowingImportReport(true);
    save("import-summary");
    model.setShowingImportReport(false);
    MediaAssetRecord estuary;
    estuary.sitePath = "/assets/estuary.jpg";
    estuary.altText = "Mud flats at low tide";
    estuary.sourceName = "Unsplash";
    model.setMediaAssets({estuary});
    model.setShowingMediaLibrary(true);
    save("media-library", 900);
    model.setShowingMediaLibrary(false);

    model.setShowingThemeStudio(true);
    auto* studio = window.findChild<ThemeStudioView*>();
    ASSERT_NE(studio, nullptr);
    studio->setStudioArea(ThemeStudioArea::themes);
    save("studio-themes", 1500);
    studio->setStudioArea(ThemeStudioArea::colors);
    save("studio-colors");
    model.setShowingThemeStudio(false);

    SettingsView settings(model);
    for (const auto& [tab, name] : {std::pair{SettingsView::Tab::services, "settings-services"},
                                    std::pair{SettingsView::Tab::about, "settings-about"}}) {
        settings.setSelectedTab(tab);
        settings.show();
        QTest::qWait(200);
        saveWidget(settings, std::string("dark-") + name + "-680x590");
    }
}

}  // namespace
}  // namespace loomwright
