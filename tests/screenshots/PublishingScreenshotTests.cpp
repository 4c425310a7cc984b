/*
 * Takes a project through one complete publication against a fake service, saving a picture at
 * each stop. Every stage sets up the next: connecting the account, viewing check results,
 * confirming, skipping the oversized file, uploading, and editing after the result, so the
 * pictures cannot be reordered freely. A repeating timer answers the modal confirmation, and a
 * held upload request keeps the progress view on screen. The whole run is repeated with new
 * objects for the second window size.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/platform/QtUserInteraction.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "screenshots/ScreenshotSupport.h"
#include "support/FakeCloudflarePages.h"
#include "support/TestSupport.h"
#include "app/window/ContentView.h"

// The publishing screens of a project window against the local stand-in of the hosting
// service, at the default window size and at the minimum one, saved under "publishing":
// the publish card in each state, the site check sheet with findings and without, the
// confirmation, the upload under way, the result sheet and the file-too-large alert.
namespace loomwright {
namespace {

using screenshots::grab;
using screenshots::saveDisplay;
using screenshots::showsSomething;

// Has no account, project name or public address. The test relies on that for its first picture
// and adds them later, the address just before publishing.
LoomwrightSite publishingSite() {
    std::vector<SiteEntry> entries;
    const char* titles[] = {"A walk along the estuary", "Notes on sourdough", "About", "Reading list"};
    // The limit must match the number of titles, and the index becomes the ID by which the test
    // selects entries "0" and "1".
    for (int index = 0; index < 4; ++index) {
        SiteEntry entry = testing::entryNamed(std::to_string(index), titles[index]);
        entry.markdown = "The towpath narrows past the old mill, where the water runs fast and brown.";
        entries.push_back(entry);
    }
    LoomwrightSite site = testing::siteWith("Field Notes", entries);
    site.baseURL = "";
    return site;
}

// Written by hand and not computed from publishingSite(): entry-title-9, for instance, belongs to
// no entry there, whose IDs run from 0 to 3. It mixes three errors with three warnings and
// includes long texts.
SiteCheckReport reportWithFindings() {
    return {{{"public-address", SiteCheckSeverity::error, "Public address is missing",
              "Add the web address used for canonical links, the sitemap and RSS."},
             {"entry-title-9", SiteCheckSeverity::error, "A published item has no title",
              "Add a title before publishing /reading-list-draft-with-a-rather-long-address-name/."},
             {"navigation", SiteCheckSeverity::warning, "Primary navigation is empty",
              "Add the links visitors should always be able to reach."},
             {"linked-asset-walk-0", SiteCheckSeverity::error,
              "A walk along the estuary uses an image that will not be published",
              "The build does not follow links. Replace the link \u201Clock\u201D in the project\u2019s Assets folder, which "
              "holds /assets/lock/dusk.png, with a copy of the folder it leads to, or choose another image."},
             {"logo", SiteCheckSeverity::warning, "No site logo", "The site name will be used as text instead."},
             {"icon", SiteCheckSeverity::warning, "No browser icon",
              "Add a small square image for browser tabs and bookmarks."}}};
}

TEST(Screenshots, publishingAtBothSizes) {
    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "publishing";
    std::filesystem::create_directories(out);

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        testing::FakeCloudflarePages fake;
        fake.addProject("field-notes");
        testing::TemporaryFolder folder;
        const auto project = folder.path() / "Field Notes.loomwright";
        testing::writeProject(project, publishingSite());
        // Created empty first because resize_file needs an existing file.
        testing::writeFile(project / "Assets" / "talk.mp4", "");
        // One byte more than 25 MiB (25 * 1,048,576 = 26,214,400), which makes the publication
        // stop at the oversized-file alert awaited below. Growing the file this way avoids
        // building its contents in memory.
        std::filesystem::resize_file(project / "Assets" / "talk.mp4", 26'214'401);

        QWidget host;
        host.setWindowFlag(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        testing::ScriptedServices scripted;
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = fake.baseURL();
        AppServices services = scripted.services();
        // Swapped in before the model is built, so that publishing opens a real message box for
        // the timer below to find.
        services.interaction = std::make_shared<QtUserInteraction>(&host);
        AppModel model(services);
        testing::openAndSettle(model, project);
        model.setEntrySelection({"0"});
        auto* window = new ContentView(model, {}, &host);
        layout->addWidget(window);
        host.setGeometry(QRect(QPoint(0, 0), size));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const auto save = [&](const std::string& name, int settle = 400) {
            saveDisplay(size, out / (name + suffix + ".png"), settle);
        };
        // Changes a copy and hands it back through setSite, so the model is told of the edit. It
        // dereferences the current site, so a project must be open.
        const auto editSite = [&](const std::function<void(LoomwrightSite&)>& change) {
            LoomwrightSite site = *model.site();
            change(site);
            model.setSite(site);
        };

        // Taken before the account, project name and token are supplied; the next card picture
        // needs all three.
        save("card-not-connected");
        editSite([&](LoomwrightSite& site) {
            site.cloudflare.accountID = fake.accountID();
            site.cloudflare.projectName = "field-notes";
        });
        model.setCloudflareAPIToken(fake.apiToken());
        save("card-not-published");

        model.setSiteCheckReport(reportWithFindings());
        model.setShowingSiteCheck(true);
        save("site-check-findings");
        model.setShowingSiteCheck(false);
        // An empty report gives the clear state. The sheet is closed while the reports are
        // exchanged, then opened afresh.
        model.setSiteCheckReport({});
        model.setShowingSiteCheck(true);
        save("site-check-clear");
        model.setShowingSiteCheck(false);

        // The confirmation is the model's own alert, run modally: it is saved, then answered.
        bool confirmed = false;
        // Polls because the moment the alert appears is not known in advance.
        QTimer answer;
        answer.setInterval(100);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a message box yet, the next tick tries again. The flag is set before the
            // picture is saved, so a tick arriving during that save cannot answer a second time.
            if (!box || confirmed) return;
            confirmed = true;
            answer.stop();
            save("publish-confirmation");
            // Finds the button by its exact text, so a changed label has to be changed here too.
            // The timer has already stopped, and there is no second attempt.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Publish")) button->click();
        });
        // Must be running before publish(), because the alert's modal loop holds up the code that
        // opened it and only events such as this timer get through.
        answer.start();
        // Set before publishing starts, so that the upload cannot slip past before its progress is
        // photographed.
        fake.hold("POST", "pages/assets/upload");
        // Fills in the public address that publishingSite() left empty.
        editSite([](LoomwrightSite& site) { site.baseURL = "https://fieldnotes.example"; });
        model.publish();
        // Ends on either event, a held upload or the alert; the next wait then insists on the
        // alert.
        ASSERT_TRUE(testing::waitUntil([&] { return fake.heldCount() > 0 || model.showingOversizedPublishFile(); }));
        // The first attempt meets the oversized file before anything is uploaded.
        ASSERT_TRUE(testing::waitUntil([&] { return model.showingOversizedPublishFile(); }));
        save("oversized-file-alert");
        // Found by object name, not by its label, and checked before the click.
        auto* skip = window->oversizedPublishFileAlert()->findChild<QPushButton*>(QStringLiteral("publishWithoutThisFile"));
        ASSERT_NE(skip, nullptr);
        skip->click();
        // With the large file left out, the publication goes on to the upload, where the fake
        // service holds the request.
        ASSERT_TRUE(testing::waitUntil([&] { return fake.heldCount() > 0; }));
        save("publish-progress");
        // Lets the upload be answered; the result sheet then marks the end of the publication.
        fake.release();
        ASSERT_TRUE(testing::waitUntil([&] { return model.showingPublishResult(); }));
        save("publish-result");
        model.setShowingPublishResult(false);
        save("card-published");

        // The selection comes first because updateSelectedContent acts on the selected entry. The
        // new text differs from what was just published, which leaves the card with changes
        // waiting.
        model.setEntrySelection({"1"});
        model.updateSelectedContent("A fresh paragraph after the publication.");
        save("card-changes-waiting");
    }
}

}  // namespace
}  // namespace loomwright
