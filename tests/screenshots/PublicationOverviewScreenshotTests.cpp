/*
 * Photographs sheets in the middle of loading by holding back what they wait for. For the overview
 * a promise blocks the model's file worker; for the published versions the fake service holds the
 * GET request. The order is the same in both cases: block, open the sheet, save, release, wait
 * until the model's loading flag falls, save again. Both window sizes get their own fake service,
 * project folder and model, so nothing carries over between them.
 */
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "screenshots/ScreenshotSupport.h"
#include "support/FakeCloudflarePages.h"
#include "support/TestSupport.h"
#include "app/window/ContentView.h"

// The review before publishing and the published versions of a project window, at the
// default window size and at the minimum one, saved under "publishing": the overview while
// it counts and once it has, and the published versions loading, listed and refreshing.
namespace loomwright {
namespace {

using screenshots::grab;
using screenshots::saveDisplay;
using screenshots::showsSomething;

// Mixes published, scheduled, draft and members-only entries so that the overview has different
// kinds to count. The account ID is left for the test to fill in, as it comes from the fake
// service.
LoomwrightSite reviewedSite() {
    std::vector<SiteEntry> entries;
    const struct {
        const char* title;
        SiteEntryStatus status;
        const char* visibility;
    } rows[] = {
        {"A walk along the estuary", SiteEntryStatus::published, "public"},
        {"Notes on sourdough", SiteEntryStatus::published, "public"},
        {"Winter reading", SiteEntryStatus::scheduled, "public"},
        {"Members' letter", SiteEntryStatus::published, "members"},
        {"Half a draft", SiteEntryStatus::draft, "public"},
    };
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        // The row index becomes the entry's ID, so "A walk along the estuary" is "0", the entry
        // the test selects.
        SiteEntry entry = testing::entryNamed(std::to_string(index), rows[index].title);
        entry.status = rows[index].status;
        entry.visibility = rows[index].visibility;
        entry.markdown = "The towpath narrows past the old mill.\n\n![Mill](/assets/mill.jpg)";
        entries.push_back(entry);
    }
    LoomwrightSite site = testing::siteWith("Field Notes", entries);
    site.baseURL = "";  // a blocking problem
    site.importReport = SiteImportReport{};
    site.cloudflare.projectName = "field-notes";
    // The number matches the last of the five deployments the test adds to the fake service; keep
    // the two in step.
    site.cloudflare.lastDeploymentURL = "https://deployment-5.example.pages.dev";
    return site;
}

TEST(Screenshots, publicationOverviewAndPublishedVersionsAtBothSizes) {
    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "publishing";
    std::filesystem::create_directories(out);

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        testing::FakeCloudflarePages fake;
        fake.addProject("field-notes");
        for (int index = 1; index <= 5; ++index) fake.addDeployment("deployment-" + std::to_string(index));
        testing::TemporaryFolder folder;
        const auto project = folder.path() / "Field Notes.loomwright";
        LoomwrightSite site = reviewedSite();
        // Must come before writeProject, since the model gets its site by opening the project from
        // disk.
        site.cloudflare.accountID = fake.accountID();
        testing::writeProject(project, site);

        QWidget host;
        host.setWindowFlag(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        testing::ScriptedServices scripted;
        // Sends the model's API calls to the local fake service. It is set before the model is
        // built from these services.
        scripted.environment->variables[std::string(AppModel::cloudflareAPIURLVariable)] = fake.baseURL();
        AppModel model(scripted.services());
        model.setCloudflareAPIToken(fake.apiToken());
        testing::openAndSettle(model, project);
        // Follows openAndSettle because the ID refers to an entry of the opened project.
        model.setEntrySelection({"0"});
        layout->addWidget(new ContentView(model, {}, &host));
        host.setGeometry(QRect(QPoint(0, 0), size));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const auto save = [&](const std::string& name) {
            saveDisplay(size, out / (name + suffix + ".png"));
        };

        // The worker is held, so that the sheet is seen while it counts.
        std::promise<void> release;
        // Posted before the overview is opened, so this wait is ahead of the counting work.
        // share() turns the move-only future into a copyable one, which lets the lambda be copied
        // if the worker's task type needs that.
        model.projectFileWorker().post([released = release.get_future().share()] { released.wait(); });
        model.openPublicationOverview();
        save("overview-loading");
        // Wakes the worker. The loaded picture must wait for the model's flag, as the counting has
        // still to run after this.
        release.set_value();
        ASSERT_TRUE(testing::waitUntil([&] { return !model.isLoadingPublicationOverview(); }));
        save("overview-loaded");
        model.setShowingPublicationOverview(false);

        // Both holds use this one path, built from the same account and project name that the site
        // was written with.
        const std::string list = "accounts/" + fake.accountID() + "/pages/projects/field-notes/deployments";
        fake.hold("GET", list);
        model.openDeployments();
        // One held request proves that the model has asked for the list, so the picture is taken
        // during a real wait.
        ASSERT_TRUE(testing::waitUntil([&] { return fake.heldCount() == 1; }));
        save("versions-loading");
        fake.release();
        ASSERT_TRUE(testing::waitUntil([&] { return !model.isLoadingDeployments(); }));
        save("versions-list");
        // Held again for the refresh. The first load has finished by now, so this picture shows a
        // reload and not a first load.
        fake.hold("GET", list);
        model.refreshDeployments();
        ASSERT_TRUE(testing::waitUntil([&] { return fake.heldCount() == 1; }));
        save("versions-refreshing");
        fake.release();
        // Lets the refresh finish before the pass ends and its model and fake service are
        // destroyed.
        ASSERT_TRUE(testing::waitUntil([&] { return !model.isLoadingDeployments(); }));
        model.setShowingDeployments(false);
    }
}

}  // namespace
}  // namespace loomwright
