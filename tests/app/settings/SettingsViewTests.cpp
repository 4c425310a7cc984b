/*
 * Checks the settings window from the outside in: its tabs and sizes, the host that swaps it as
 * another project becomes active, and the fields of the General and Discovery tabs. SettingsView
 * belongs to one model and builds the form of the selected tab; ProjectSettingsHost makes a new
 * view for each active model and carries the chosen tab over. Edits run from field to model and
 * back, and the tests count siteChanged to catch an edit written twice. Deletions that may come
 * later through the event loop are watched with a QPointer and a bounded wait.
 */
#include "app/settings/SettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/publishing/CloudflareSetupView.h"
#include "app/shell/AppController.h"
#include "app/shell/ProjectSettingsHost.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/window/ContentView.h"
#include "core/generator/StaticSiteGenerator+DiscoveryFiles.h"
#include "core/services/PortableServiceCredentialStore.h"

namespace loomwright {
namespace {

template <typename W>
W* child(QWidget* root, const char* name) {
    W* found = root->findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
}

// The view is held by pointer so that it can be made after the site is set. It is declared after
// the model and is therefore destroyed before it.
struct Fixture {
    testing::ScriptedServices services;
    AppModel model{services.services()};
    std::unique_ptr<SettingsView> view;
    int edits = 0;

    // Passing nullopt gives a window with no site open; leaving the argument out gives a site with
    // one entry.
    explicit Fixture(std::optional<LoomwrightSite> site = testing::siteWith("Field Notes", {testing::entryNamed("A")})) {
        model.setSite(std::move(site));
        view = std::make_unique<SettingsView>(model);
        view->show();
        // Connected after the site is set, so edits starts at zero and counts later changes alone.
        QObject::connect(&model, &AppModel::siteChanged, [this] { ++edits; });
    }

    QTabWidget* tabs() const { return view->findChild<QTabWidget*>(QStringLiteral("settingsTabs")); }
};

TEST(SettingsView, showsFiveTabsInOrderAndBuildsOnlyTheSelectedForm) {
    Fixture fixture;
    QTabWidget* tabs = fixture.tabs();
    ASSERT_EQ(tabs->count(), 5);
    const char* labels[] = {"General", "Structure", "Discovery", "Services", "About"};
    const char* symbols[] = {"gearshape", "list.bullet.indent", "globe.badge.chevron.backward", "network", "info.circle"};
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(tabs->tabText(index), QString::fromLatin1(labels[index]));
        // The tab's data holds the name of its symbol, which can be compared as text; of the icon
        // itself it can be asked just whether there is one.
        EXPECT_EQ(tabs->tabBar()->tabData(index).toString(), QString::fromLatin1(symbols[index]));
        EXPECT_FALSE(tabs->tabIcon(index).isNull()) << labels[index];
    }
    EXPECT_EQ(fixture.view->selectedTab(), SettingsView::Tab::general);
    EXPECT_EQ(fixture.view->size(), QSize(680, 590));
    EXPECT_EQ(fixture.view->currentForm()->objectName(), QStringLiteral("generalSettings"));
    EXPECT_EQ(fixture.view->findChildren<QLineEdit*>(QStringLiteral("siteTitle")).size(), 1);

    // Leaving a tab drops its form; coming back makes it afresh.
    QPointer<QWidget> services;
    fixture.view->setSelectedTab(SettingsView::Tab::services);
    services = fixture.view->currentForm();
    // Checked without running the event loop: the General form has to leave the view within the
    // tab change itself.
    EXPECT_TRUE(fixture.view->findChildren<QLineEdit*>(QStringLiteral("siteTitle")).isEmpty());
    fixture.view->setSelectedTab(SettingsView::Tab::about);
    // The pointer is null as soon as the tab has changed, so a form is really deleted and not kept
    // hidden.
    EXPECT_TRUE(services.isNull());
    fixture.view->setSelectedTab(SettingsView::Tab::services);
    EXPECT_NE(fixture.view->currentForm(), nullptr);
    EXPECT_EQ(fixture.view->currentForm()->objectName(), QStringLiteral("servicesSettings"));
}

TEST(SettingsView, withoutASiteTheSiteTabsSayNoSiteIsOpenUntilOneOpens) {
    Fixture fixture(std::nullopt);
    EXPECT_EQ(fixture.view->size(), QSize(680, 360));
    // These four edit a site and share one replacement form while none is open; About does not
    // need a site and is checked apart below.
    for (SettingsView::Tab tab : {SettingsView::Tab::general, SettingsView::Tab::structure,
                                  SettingsView::Tab::discovery, SettingsView::Tab::services}) {
        fixture.view->setSelectedTab(tab);
        EXPECT_EQ(fixture.view->currentForm()->objectName(), QStringLiteral("noProjectSettings")) << int(tab);
    }
    fixture.view->setSelectedTab(SettingsView::Tab::about);
    EXPECT_EQ(fixture.view->currentForm()->objectName(), QStringLiteral("aboutSettings"));
    QStringList texts;
    // Selected last on purpose: it is the tab that has to show its real form once a site opens
    // below.
    fixture.view->setSelectedTab(SettingsView::Tab::discovery);
    for (QLabel* label : fixture.view->currentForm()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No site is open")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Open a site project to edit its settings.")));
    EXPECT_GE(fixture.view->currentForm()->minimumHeight(), 220);

    // Opening a site changes both form and height at once, from 360 to 590, and keeps the selected
    // tab. Closing it below takes the same way back.
    fixture.model.setSite(testing::siteWith("Opened", {}));
    EXPECT_EQ(fixture.view->size(), QSize(680, 590));
    EXPECT_EQ(fixture.view->currentForm()->objectName(), QStringLiteral("discoverySettings"));
    fixture.model.setSite(std::nullopt);
    EXPECT_EQ(fixture.view->size(), QSize(680, 360));
    EXPECT_EQ(fixture.view->currentForm()->objectName(), QStringLiteral("noProjectSettings"));
}

TEST(SettingsView, theCloudflareSheetShowsOverTheSettingsAndClosesBackToServices) {
    Fixture fixture;
    // The program's own sheet is the connection sheet over the window's model.
    fixture.view->setShowingCloudflareSetup(true);
    EXPECT_TRUE(fixture.view->showingCloudflareSetup());
    QPointer<CloudflareSetupView> connection = fixture.view->findChild<CloudflareSetupView*>();
    ASSERT_FALSE(connection.isNull());
    EXPECT_TRUE(connection->isVisible());
    connection->reject();
    // The flag falls as soon as the sheet is dismissed, while the sheet itself is deleted later,
    // hence the wait that follows.
    EXPECT_FALSE(fixture.view->showingCloudflareSetup());
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection.isNull(); }, 5000));
    // Without a sheet to show, the flag does not stay up.
    fixture.view->setCloudflareSetupMaker([](AppModel&, QWidget*) -> QDialog* { return nullptr; });
    fixture.view->setShowingCloudflareSetup(true);
    EXPECT_FALSE(fixture.view->showingCloudflareSetup());
    QPointer<QDialog> presented;
    fixture.view->setCloudflareSetupMaker([&](AppModel& model, QWidget* parent) {
        // The maker must be handed the model of this window, because the connection it sets up
        // belongs to that site.
        EXPECT_EQ(&model, &fixture.model);
        presented = new QDialog(parent);
        return presented.data();
    });
    fixture.view->setSelectedTab(SettingsView::Tab::services);
    fixture.view->setShowingCloudflareSetup(true);
    ASSERT_FALSE(presented.isNull());
    EXPECT_TRUE(presented->isVisible());
    // Window modal blocks the settings under the sheet while leaving unrelated windows of the
    // program usable, which application modal would not.
    EXPECT_EQ(presented->windowModality(), Qt::WindowModal);
    presented->reject();
    EXPECT_FALSE(fixture.view->showingCloudflareSetup());
    // Opening and dismissing the sheet must not move the user off the tab it was opened from.
    EXPECT_EQ(fixture.view->selectedTab(), SettingsView::Tab::services);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presented.isNull(); }, 5000));
}

TEST(SettingsHost, followsTheActiveModelWithANewViewForEach) {
    testing::ScriptedServices services;
    // The controller takes a function that supplies services for a window; here each call returns
    // the same scripted set.
    AppController controller([&](QWidget*) { return services.services(); });
    ProjectSettingsHost host(controller);
    host.show();
    EXPECT_TRUE(host.showsPlaceholder());
    EXPECT_EQ(host.findChild<QWidget*>(QStringLiteral("noProjectWindow"))->size(), QSize(560, 300));

    // Held by pointer so that the test can destroy the model while it is the active one.
    auto first = std::make_unique<AppModel>(services.services());
    controller.setActiveModel(first.get());
    EXPECT_FALSE(host.showsPlaceholder());
    QPointer<SettingsView> firstView = host.settingsView();
    ASSERT_FALSE(firstView.isNull());
    EXPECT_EQ(&firstView->model(), first.get());
    // The model has no site yet, so its view has the smaller size.
    EXPECT_EQ(firstView->size(), QSize(680, 360));

    AppModel second(services.services());
    controller.setActiveModel(&second);
    // With nothing running in the old view it is gone by the time the switch returns; no wait is
    // needed.
    EXPECT_TRUE(firstView.isNull());
    EXPECT_EQ(&host.settingsView()->model(), &second);

    // A model that goes takes its view with it.
    controller.setActiveModel(first.get());
    QPointer<SettingsView> view = host.settingsView();
    // The active model is destroyed without the controller being told first. View and placeholder
    // may follow through the event loop, so both are waited for.
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.showsPlaceholder(); }, 5000));
}

// Another project window becoming active keeps the tab chosen; the Cloudflare sheet, made
// for the project before, goes.
TEST(SettingsHost, keepsTheChosenTabForTheNextProjectAndClosesTheSheetOfTheOneBefore) {
    testing::ScriptedServices services;
    AppController controller([&](QWidget*) { return services.services(); });
    ProjectSettingsHost host(controller);
    host.show();
    // Destroyed halfway through, as when its project window closes; the second model outlives
    // that.
    auto first = std::make_unique<AppModel>(services.services());
    first->setSite(testing::siteWith("First", {}));
    AppModel second(services.services());
    second.setSite(testing::siteWith("Second", {}));

    controller.setActiveModel(first.get());
    host.settingsView()->setSelectedTab(SettingsView::Tab::services);
    host.settingsView()->setShowingCloudflareSetup(true);
    // Searched from the host, since the sheet hangs somewhere below it and not at a place the test
    // should know.
    QPointer<CloudflareSetupView> sheet = host.findChild<CloudflareSetupView*>();
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(sheet->isVisible());

    controller.setActiveModel(&second);
    EXPECT_EQ(&host.settingsView()->model(), &second);
    EXPECT_EQ(host.settingsView()->selectedTab(), SettingsView::Tab::services);
    EXPECT_EQ(host.settingsView()->currentForm()->objectName(), QStringLiteral("servicesSettings"));
    // Either outcome is accepted right after the switch, deleted or merely hidden, as long as the
    // user no longer sees it; the deletion is awaited next.
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 5000));
    // The new view starts with its own flag down: the chosen tab is carried over, an open sheet is
    // not.
    EXPECT_FALSE(host.settingsView()->showingCloudflareSetup());

    // The tab chosen last stays chosen also when the window before closes.
    controller.setActiveModel(first.get());
    // Chosen in the first project's view, although the second was last seen on Services. Finding
    // Discovery at the end proves that the choice is kept by the host and not per project.
    host.settingsView()->setSelectedTab(SettingsView::Tab::discovery);
    first.reset();
    // With no model active the host has no settings view at all, so the tab has to survive this
    // gap too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.showsPlaceholder(); }, 5000));
    controller.setActiveModel(&second);
    EXPECT_EQ(host.settingsView()->selectedTab(), SettingsView::Tab::discovery);
}

// Another project becomes active (a second launch opens it) while an alert runs from a button
// of the settings before: the alert goes, answered as Cancel, the window shows the other
// project at once, and the view before goes only once its button's slot has returned.
TEST(SettingsHost, keepsTheViewBeforeUntilTheAlertRunFromItsButtonHasReturned) {
    testing::ScriptedServices services;
    AppController controller([&](QWidget*) { return services.services(); });
    ProjectSettingsHost host(controller);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    testing::TemporaryFolder folder;
    // Written before the first view is made, so that its Services tab offers the remove button
    // with something behind it.
    PortableServiceCredentialStore::write({"token", "", ""}, "secret", folder.path(), 1);
    // The first model alone gets the real Qt interaction, because the case needs a true message
    // box with its own nested event loop. The second model keeps the scripted one.
    AppServices firstServices = services.services();
    firstServices.interaction = std::make_shared<QtUserInteraction>(&host);
    AppModel first(firstServices);
    first.setSite(testing::siteWith("First", {}));
    first.setProjectURL(folder.path());
    AppModel second(services.services());
    second.setSite(testing::siteWith("Second", {}));
    controller.setActiveModel(&first);
    host.settingsView()->setSelectedTab(SettingsView::Tab::services);
    const QPointer<SettingsView> firstView = host.settingsView();

    QPointer<QMessageBox> alert;
    bool switched = false;
    // Runs inside the alert's nested event loop, while the slot of the button is still on the
    // stack. Without an alert it returns and switched stays false, which the assertion after the
    // click reports.
    const auto switchUnderTheAlert = [&] {
        alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert) return;
        switched = true;
        // The switch may already close the alert and clear the pointer, so the pointer is tested
        // again before use.
        controller.setActiveModel(&second);
        // Answered here, for a window that would leave it standing.
        if (alert) alert->reject();
    };
    // Queued before the click, because click() does not return until the alert is answered. The
    // timer then fires within the alert's own loop.
    QTimer::singleShot(0, switchUnderTheAlert);
    // Starts as false and stays so if the button is deleted before its later slot can run, which
    // makes the failure show up without touching a dead object.
    bool viewBeforeLivedThroughTheSlot = false;
    auto* remove = firstView->findChild<QPushButton*>(QStringLiteral("removeCredentials"));
    ASSERT_NE(remove, nullptr);
    // Runs after the tab's own slot, the one that asked; only while the button still exists.
    QObject::connect(remove, &QPushButton::clicked, [&] { viewBeforeLivedThroughTheSlot = !firstView.isNull(); });
    // Returns only after the alert has gone, and so after the switch to the second project has
    // taken place.
    remove->click();

    ASSERT_TRUE(switched) << "no alert came up";
    EXPECT_TRUE(alert.isNull()) << "the alert stayed";
    // The old view still exists here, as its deletion waits for the event loop; deleting it in the
    // switch would have pulled the button away from under its running slot.
    EXPECT_NE(firstView.data(), nullptr);
    EXPECT_TRUE(viewBeforeLivedThroughTheSlot);
    // Removal needs a confirmed answer, so a file still in place means that the alert was
    // dismissed as Cancel.
    EXPECT_TRUE(PortableServiceCredentialStore::exists(folder.path())) << "not answered as Cancel";
    EXPECT_EQ(&host.settingsView()->model(), &second);
    // A search from the host reaches the new view, not the one waiting to be deleted, so lookups
    // cannot land in the old project's form.
    EXPECT_EQ(host.findChild<SettingsView*>(), host.settingsView());
    EXPECT_EQ(host.settingsView()->selectedTab(), SettingsView::Tab::services);
    EXPECT_FALSE(host.showsPlaceholder());
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstView.isNull(); }, 5000));
    EXPECT_TRUE(host.settingsView()->isVisible());
}

TEST(SettingsHost, escapeAndControlWCloseTheWindow) {
    testing::ScriptedServices services;
    AppController controller([&](QWidget*) { return services.services(); });
    ProjectSettingsHost host(controller);
    AppModel model(services.services());
    model.setSite(testing::siteWith("Field Notes", {}));
    controller.setActiveModel(&model);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } rows[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The key of the row before has hidden the window. It is shown again as the same window,
        // so closing must not destroy it.
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        // From a field being typed in, too.
        QLineEdit* title = child<QLineEdit>(&host, "siteTitle");
        title->setFocus();
        // Sent to the focused field and not to the window, which proves that the field does not
        // swallow the key.
        QTest::keyClick(title, row.key, row.modifiers);
        EXPECT_FALSE(host.isVisible());
        // The shortcut must neither type a letter nor undo or clear what the field holds.
        EXPECT_EQ(model.site()->title, "Field Notes");
    }
}

TEST(GeneralSettingsTab, eachKeystrokeIsOneEditOfItsFieldAndTheFieldKeepsItsCaret) {
    Fixture fixture;
    const struct {
        const char* field;
        std::string LoomwrightSite::*stored;
    } rows[] = {
        {"siteTitle", &LoomwrightSite::title},
        {"siteBaseURL", &LoomwrightSite::baseURL},
        {"siteLocale", &LoomwrightSite::locale},
        {"siteTimezone", &LoomwrightSite::timezone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        QLineEdit* field = child<QLineEdit>(fixture.view.get(), row.field);
        field->setFocus();
        field->clear();
        // Brings the stored text to empty whatever the clearing did, so that each field starts
        // from the same state. The count is read after this, to leave these changes out.
        fixture.model.editSiteText(row.stored, "");
        const int before = fixture.edits;
        QTest::keyClicks(field, QStringLiteral(" ab "));
        EXPECT_EQ(*fixture.model.site().*row.stored, " ab ");
        // Four keys, the two spaces included, make four changes: none is lost, joined with another
        // or reported twice.
        EXPECT_EQ(fixture.edits - before, 4);
        EXPECT_EQ(field->cursorPosition(), 4);
        // Setting a line edit's text from code clears its undo history. History that survives
        // shows that the model's answer to each key did not rewrite the field.
        EXPECT_TRUE(field->isUndoAvailable());
    }
    auto* description = child<QPlainTextEdit>(fixture.view.get(), "siteDescription");
    description->setFocus();
    QTest::keyClicks(description, QStringLiteral("Walks"));
    EXPECT_EQ(qstring(fixture.model.site()->description), description->toPlainText());
    // The text is searched for and not compared whole, as the description may hold something
    // before the typing starts.
    EXPECT_TRUE(description->toPlainText().contains(QStringLiteral("Walks")));
    // The same sign as for the line edits: replacing the plain text from code would have emptied
    // the undo history.
    EXPECT_TRUE(description->document()->isUndoAvailable());

    // A change made elsewhere shows without being written back.
    const int before = fixture.edits;
    fixture.model.editSiteText(&LoomwrightSite::title, "From elsewhere");
    EXPECT_EQ(child<QLineEdit>(fixture.view.get(), "siteTitle")->text(), QStringLiteral("From elsewhere"));
    // The one change is the call above. A field that wrote the new text back would make it two.
    EXPECT_EQ(fixture.edits - before, 1);
}

// A settings keystroke cannot change which entries the list shows: with the project window
// open beside the settings, the list keeps what it worked out and nobody counts the entries.
TEST(GeneralSettingsTab, aKeystrokeLeavesTheEntryListAsItWorkedItOut) {
    Fixture fixture;
    fixture.model.setSelectedEntryID(std::string("A"));
    // Brings a second listener to the same model, which could ask for the list again at each
    // change.
    ContentView window(fixture.model, {});
    window.show();
    // Asked for once before the number is read, so that the number belongs to a list already
    // worked out.
    fixture.model.filteredEntries();
    const int generation = fixture.model.filteredEntriesGeneration();
    QLineEdit* title = child<QLineEdit>(fixture.view.get(), "siteTitle");
    QTest::keyClicks(title, QStringLiteral("xyz"));
    // Asked for again before comparing: had the keys made the list stale, this would work it out
    // anew and the number would differ.
    fixture.model.filteredEntries();
    EXPECT_EQ(fixture.model.filteredEntriesGeneration(), generation);
    // An entry edit that can move the entry in the list reads it again.
    fixture.model.updateEntry([](SiteEntry& entry) { entry.publishedAt = "2030-01-01T00:00:00Z"; });
    fixture.model.filteredEntries();
    EXPECT_NE(fixture.model.filteredEntriesGeneration(), generation);
}

TEST(GeneralSettingsTab, theFirstAnnouncementEditMakesASwitchedOffAnnouncement) {
    LoomwrightSite site = testing::siteWith("Site", {});
    // The site starts without any announcement, which is not the same as one that is switched off.
    site.announcement = std::nullopt;
    Fixture fixture(site);
    auto* enabled = child<QAbstractButton>(fixture.view.get(), "announcementEnabled");
    EXPECT_FALSE(enabled->isChecked());
    QTest::keyClicks(child<QPlainTextEdit>(fixture.view.get(), "announcementMessage"), QStringLiteral("S"));
    // Typing a message makes the announcement but leaves it switched off, so a half-written text
    // is not put on the site by the first key.
    EXPECT_EQ(fixture.model.site()->announcement, (SiteAnnouncement{false, "S", "", ""}));
    // On and off again: the message must survive both, and the result equals the announcement as
    // it was before.
    enabled->click();
    enabled->click();
    EXPECT_EQ(fixture.model.site()->announcement, (SiteAnnouncement{false, "S", "", ""}));
    EXPECT_EQ(child<QLineEdit>(fixture.view.get(), "announcementLinkText")->placeholderText(),
              QStringLiteral("Optional"));
}

TEST(DiscoverySettingsTab, showsTheDefaultsKeepsLlmsFullOffWithLlmsAndPreviewsTheRobotsFile) {
    LoomwrightSite site = testing::siteWith("Site", {});
    // With no discovery settings stored, what the tab shows are the defaults.
    site.discovery = std::nullopt;
    Fixture fixture(site);
    fixture.view->setSelectedTab(SettingsView::Tab::discovery);
    QWidget* tab = fixture.view->currentForm();
    const struct {
        const char* toggle;
        bool shown;
    } defaults[] = {{"searchIndexing", true}, {"aiAnswers", true}, {"aiTraining", false},
                    {"generatesLLMSText", true}, {"generatesLLMSFullText", false}};
    for (const auto& row : defaults) EXPECT_EQ(child<QAbstractButton>(tab, row.toggle)->isChecked(), row.shown) << row.toggle;
    auto* reuse = child<QComboBox>(tab, "aiContentUse");
    // An assertion, because the item texts are read by index next.
    ASSERT_EQ(reuse->count(), 3);
    EXPECT_EQ(reuse->itemText(0), QStringLiteral("Answer the current request"));
    EXPECT_EQ(reuse->itemText(1), QStringLiteral("Quote and reference"));
    EXPECT_EQ(reuse->itemText(2), QStringLiteral("Use the complete content"));
    EXPECT_EQ(reuse->currentIndex(), 1);
    // Showing the defaults must not store them: merely looking at the tab is no edit.
    EXPECT_FALSE(fixture.model.site()->discovery.has_value());

    auto* fullText = child<QAbstractButton>(tab, "generatesLLMSFullText");
    fullText->click();
    // The first click creates the stored settings; until then there is nothing to read through
    // this pointer.
    EXPECT_TRUE(fixture.model.site()->discovery->generatesLLMSFullText);
    // Switching the short text off also clears the full text in the site, not just in the tab, and
    // locks its switch.
    child<QAbstractButton>(tab, "generatesLLMSText")->click();
    EXPECT_FALSE(fixture.model.site()->discovery->generatesLLMSFullText);
    EXPECT_FALSE(fullText->isChecked());
    EXPECT_FALSE(fullText->isEnabled());
    child<QAbstractButton>(tab, "generatesLLMSText")->click();
    // The switch is usable again but stays off: the earlier choice was dropped, not remembered.
    EXPECT_FALSE(fullText->isChecked());
    EXPECT_TRUE(fullText->isEnabled());

    auto* group = tab->findChild<BraeDisclosureGroup*>(QStringLiteral("robotsPreviewGroup"));
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->isExpanded());
    group->header()->click();
    auto* preview = child<QLabel>(tab, "robotsPreview");
    // The expected text comes from the generator itself, so the preview is held to the same
    // function and not to a copy of its wording.
    EXPECT_EQ(preview->text().toStdString(), StaticSiteGenerator::robotsFile(*fixture.model.site()));
    // Changed while the preview is open, so the last comparison also proves that the preview
    // follows later edits.
    child<QAbstractButton>(tab, "searchIndexing")->click();
    auto* rules = child<QPlainTextEdit>(tab, "customRobotsRules");
    // Return is sent as a key of its own, and the empty first line it makes is kept in the stored
    // rules.
    QTest::keyClick(rules, Qt::Key_Return);
    QTest::keyClicks(rules, QStringLiteral("User-agent: X"));
    EXPECT_EQ(fixture.model.site()->discovery->customRobotsRules, "\nUser-agent: X");
    EXPECT_EQ(preview->text().toStdString(), StaticSiteGenerator::robotsFile(*fixture.model.site()));
}

}  // namespace
}  // namespace loomwright
