#include <filesystem>
#include <string>

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/window/ContentView.h"
#include "screenshots/ScreenshotSupport.h"
#include "support/TestSupport.h"

// The project window after a build that raised warnings, with the list of them open, and
// with an entry of one long line selected, at the default window size and at the minimum
// one, saved under "window".
namespace loomwright {
namespace {

using screenshots::saveDisplay;

TEST(Screenshots, windowAfterABuildWithWarningsAndWithALongLine) {
    const std::filesystem::path out = std::filesystem::path(LOOMWRIGHT_SCREENSHOTS) / "window";
    std::filesystem::create_directories(out);

    for (const QSize size : {QSize(1440, 900), ContentView::minimumWindowSize}) {
        const std::string suffix = "-" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(suffix);
        testing::TemporaryFolder folder;
        const auto project = folder.path() / "Field Notes.loomwright";
        SiteEntry walk = testing::entryNamed("walk", "A walk along the estuary");
        walk.markdown = "The towpath narrows past the old mill. [Tide tables](/assets/.tides.pdf) are kept "
                        "in the lock keeper's hut.\n\n![The lock at dusk](/assets/lock/dusk.png)";
        SiteEntry untitled = testing::entryNamed("untitled");
        untitled.title = "";
        untitled.slug = "notes-from-the-lock";
        SiteEntry brackets = testing::entryNamed("brackets", "One long line");
        brackets.markdown = std::string(1'000'000, '[');
        testing::writeProject(project, testing::siteWith("Field Notes", {walk, untitled, brackets}));
        testing::writeFile(project / "Assets" / ".tides.pdf", "%PDF-1.4");
        testing::writeFile(folder.path() / "Photos" / "dusk.png", "a picture kept elsewhere");
        std::filesystem::create_symlink(folder.path() / "Photos", project / "Assets" / "lock");

        QWidget host;
        host.setWindowFlag(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        testing::ScriptedServices scripted;
        AppModel model(scripted.services());
        testing::openAndSettle(model, project);
        model.setEntrySelection({"walk"});
        layout->addWidget(new ContentView(model, {}, &host));
        host.setGeometry(QRect(QPoint(0, 0), size));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

        model.saveAndBuild();
        ASSERT_TRUE(testing::waitUntil([&] { return !model.isWorking(); }));
        ASSERT_FALSE(model.showingAlert()) << model.alertMessage();
        // The untitled entry, the one too costly to render as written, the file left out, the
        // linked folder and the image the walk shows from it.
        EXPECT_EQ(model.lastBuildReport()->warnings.size(), 5u);
        saveDisplay(size, out / ("built-with-warnings" + suffix + ".png"));
        model.setShowingBuildWarnings(true);
        saveDisplay(size, out / ("build-warnings-sheet" + suffix + ".png"));
        model.setShowingBuildWarnings(false);

        model.setEntrySelection({"brackets"});
        saveDisplay(size, out / ("one-long-line" + suffix + ".png"));
    }
}

}  // namespace
}  // namespace loomwright
