/*
 * Walks the Cloudflare setup sheet through a wrong token, the right one, an existing project and a
 * new project that fails, saving the display along the way. Each window size gets its own fake
 * service, project folder, model and window, so nothing typed or created at one size reaches the
 * next. The order matters: the destination controls are used after the right token was submitted,
 * and the refusal is scripted before the press that meets it.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/model/AppModel.h"
#include "app/publishing/CloudflareSetupView.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "screenshots/ScreenshotSupport.h"
#include "support/FakeCloudflarePages.h"
#include "support/TestSupport.h"
#include "app/widgets/BraeDisclosureStyle.h"
#include "app/window/ContentView.h"

// The Cloudflare connection sheet over a project window, against the local stand-in of the
// hosting service, at the default window size and at the minimum one, saved under
// "publishing": the token step, the token step with its error line, the destination step
// with an existing project, and a new project whose domain was refused.
namespace loomwright {
namespace {

using screenshots::grab;
using screenshots::saveDisplay;
using screenshots::showsSomething;

// Replaces whatever the field holds, so the right token does not end up appended to the wrong one;
// an empty text just leaves the field cleared.
void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // One key press carrying the whole text, as an input method sends it: letters outside
    // ASCII included.
    if (text.isEmpty()) return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    // sendEvent delivers the event before it returns, which is why an event on the stack will do
    // here; a posted one would have to live on the heap.
    QCoreApplication::sendEvent(field, &press);
}

TEST(Screenshots, cloudflareSetupAtBothSizes) {
    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "publishing";
    std::filesystem::create_directories(out);

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        // For example "-1440x900", which gives "cloudflare-token-1440x900.png" and also names the
        // size in a failure message.
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        testing::FakeCloudflarePages fake;
        fake.addAccount("account-1", "Field Notes Studio");
        fake.addAccount("account-2", "Orchard & Vine <Studio>");
        fake.addProject("field-notes", "main", {"field-notes.pages.dev", "www.fieldnotes.example"});
        fake.addProject("field-notes-archive", "archive");
        testing::TemporaryFolder folder;
        const auto project = folder.path() / "Field Notes.loomwright";
        LoomwrightSite site = testing::siteWith("Field Notes", {testing::entryNamed("a", "A walk along the estuary")});
        site.baseURL = "https://www.fieldnotes.example/";
        testing::writeProject(project, site);

        QWidget host;
        host.setWindowFlag(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        testing::ScriptedServices scripted;
        // Set before the model is made, so that the fake's address is in place whenever the
        // variable is read.
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = fake.baseURL();
        AppModel model(scripted.services());
        testing::openAndSettle(model, project);
        model.setEntrySelection({"a"});
        layout->addWidget(new ContentView(model, {}, &host));
        host.setGeometry(QRect(QPoint(0, 0), size));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const auto save = [&](const std::string& name) {
            saveDisplay(size, out / (name + suffix + ".png"));
        };
        const auto open = [&] {
            auto* sheet = new CloudflareSetupView(model, &host);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->setWindowModality(Qt::WindowModal);
            // open() returns at once, unlike exec(), so the test can go on to drive the sheet.
            sheet->open();
            return sheet;
        };
        const auto press = [&](CloudflareSetupView* sheet) {
            sheet->findChild<QPushButton*>(QStringLiteral("primary"))->click();
            // The click may start work that ends later; waiting for it makes the next picture show
            // the outcome and not the busy state.
            ASSERT_TRUE(testing::waitUntil([&] { return !sheet->isWorking(); }));
        };

        CloudflareSetupView* sheet = open();
        // The sheet deletes itself on close, and this pointer then turns null, where the plain one
        // would dangle.
        QPointer<CloudflareSetupView> guard(sheet);
        save("cloudflare-token");
        type(sheet->findChild<QLineEdit*>(QStringLiteral("apiToken")), QStringLiteral("not-the-token"));
        press(sheet);
        save("cloudflare-token-error");

        type(sheet->findChild<QLineEdit*>(QStringLiteral("apiToken")), QString::fromStdString(fake.apiToken()));
        press(sheet);
        // Picking the project fills the empty domain field from it.
        auto* projects = sheet->findChild<QComboBox*>(QStringLiteral("projectPicker"));
        projects->setCurrentIndex(0);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
        // emitted by hand.
        emit projects->activated(0);
        sheet->findChild<BraeDisclosureGroup*>(QStringLiteral("publishingDetails"))->setExpanded(true);
        save("cloudflare-destination");

        // Looked up by its label, since its position depends on how many projects are listed; the
        // text must match exactly, or the result is -1.
        const int create = projects->findText(QStringLiteral("Create a new project…"));
        projects->setCurrentIndex(create);
        emit projects->activated(create);
        // The reply is tied to this method and path, so both the account and the project name must
        // be the ones the sheet asks for. It answers the request that attaches the domain with
        // status 400 and an error body.
        fake.script("POST", "accounts/account-1/pages/projects/fieldnotes-example/domains",
                    {400, nlohmann::json{{"success", false},
                                         {"errors", {{{"code", 8000018}, {"message", "The domain www.fieldnotes.example "
                                                                                     "is already in use by another "
                                                                                     "project."}}}}}
                              .dump()});
        press(sheet);
        // Checked before the sheet is used again, in case it closed itself during the press.
        ASSERT_FALSE(guard.isNull());
        save("cloudflare-new-project-error");
        sheet->close();
    }
}

}  // namespace
}  // namespace loomwright
