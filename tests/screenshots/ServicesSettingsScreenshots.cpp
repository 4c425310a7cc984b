/*
 * Shows the Services settings in one state after another and saves a picture of each. A single
 * test carries one AppModel and one SettingsView forward: credentials are set, a section is
 * opened, a credential file is written, so the order of the steps decides what each picture shows.
 * The last step blocks inside a modal prompt, which a timer started beforehand photographs and
 * cancels.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "screenshots/ScreenshotSupport.h"
#include "app/settings/SettingsView.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "core/services/PortableServiceCredentialStore.h"

// The Services tab not connected, connected with its advanced fields open, and with a
// credential file in the project, then the portable copy's password prompt, each at its
// own size, saved as PNGs in the build folder for a person to look at.
namespace loomwright {
namespace {


// Grabs the widget itself, so the picture has the widget's own size. Pending events and a short
// wait come first, so that the last change has been laid out and painted.
void save(QWidget* widget, const std::string& name) {
    QApplication::processEvents();
    QTest::qWait(100);
    const std::filesystem::path out(LOOMWRIGHT_SCREENSHOTS);
    std::filesystem::create_directories(out);
    const QImage image = widget->grab().toImage();
    EXPECT_TRUE(screenshots::showsSomething(image)) << name;
    EXPECT_TRUE(image.save(QString::fromStdString((out / (name + ".png")).string()))) << name;
}

// Brings the child with the object name `section` near the top of the current tab. When it is
// missing, the ASSERT leaves this helper alone and the calling test carries on.
void scrollTo(SettingsView& view, const char* section) {
    QApplication::processEvents();
    QTest::qWait(100);
    auto* form = view.currentForm()->findChild<QScrollArea*>();
    QWidget* target = view.currentForm()->findChild<QWidget*>(QString::fromLatin1(section));
    ASSERT_NE(target, nullptr) << section;
    // Leaves 30 pixels above the section: one that starts at 400 scrolls to 370. The scroll bar
    // limits values outside its range.
    form->verticalScrollBar()->setValue(target->mapTo(form->widget(), QPoint(0, 0)).y() - 30);
}

TEST(Screenshots, servicesSettingsTab) {
    testing::TemporaryFolder project;
    testing::ScriptedServices services;
    AppServices wired = services.services();
    auto host = std::make_unique<QWidget>();
    // Replaces the scripted interaction with the real Qt one, so that the password prompt really
    // opens as a dialog.
    wired.interaction = std::make_shared<QtUserInteraction>(host.get());
    AppModel model(wired);
    LoomwrightSite site = testing::siteWith("Field Notes", {testing::entryNamed("A")});
    site.cloudflare.accountID = "3f9a0c5e71b24d6e8a1f2c3b4d5e6f70";
    site.cloudflare.projectName = "field-notes";
    site.cloudflare.productionBranch = "main";
    model.setSite(site);
    model.setProjectURL(project.path());

    SettingsView view(model);
    view.setSelectedTab(SettingsView::Tab::services);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    save(&view, "settings-services-not-connected-680x590");

    model.setCloudflareAPIToken("token-typed-here");
    model.setUnsplashAccessKey("unsplash-key");
    view.currentForm()->findChild<BraeDisclosureGroup*>(QStringLiteral("cloudflareAdvancedSetup"))->header()->click();
    save(&view, "settings-services-connected-680x590");
    scrollTo(view, "cloudflareAdvancedSetup");
    save(&view, "settings-services-advanced-setup-680x590");

    PortableServiceCredentialStore::write(model.portableServiceCredentials(), "secret", project.path(), 1);
    // The file was written without going through the view, so the tab is left and entered again to
    // have it shown anew.
    view.setSelectedTab(SettingsView::Tab::about);
    view.setSelectedTab(SettingsView::Tab::services);
    scrollTo(view, "movingSection");
    save(&view, "settings-services-credential-file-680x590");

    // The password prompt is modal: it is shot and cancelled from inside its own loop.
    bool shot = false;
    QTimer answer;
    answer.setInterval(100);
    // Ticks until a message box is the active modal widget. `shot` is set before saving because
    // save runs the event loop, where a further tick could otherwise enter here again.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || shot) return;
        shot = true;
        answer.stop();
        save(box, "portable-copy-password-prompt");
        box->reject();
    });
    // Has to run before createPortableCopy, which does not return until the prompt is closed.
    answer.start();
    model.createPortableCopy();
    // Fails when no prompt appeared at all.
    EXPECT_TRUE(shot);
}

}  // namespace
}  // namespace loomwright
