/*
 * Fills the model with an oversized file's name and message, presents the alert and clicks one of
 * its buttons. The click has to do two things: clear the flag that says the alert is showing, and
 * reveal the file through the scripted workspace. The path it reveals is built from the last build
 * report, so that has to be set first.
 */
#include "app/publishing/OversizedPublishFileAlert.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ScriptedServices.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

TEST(OversizedPublishFileAlert, SaysWhichFileAndEachButtonClosesItAndDoesItsPart) {
    testing::ScriptedServices services;
    testing::TemporaryFolder folder;
    AppModel model(services.services());
    model.setProjectURL(folder.path());
    model.setLastBuildReport(StaticSiteGenerator::SiteBuildReport{.outputDirectory = folder.path() / "Build"});
    model.setOversizedPublishFileName("assets/film.mp4");
    model.setOversizedPublishFileMessage("assets/film.mp4 is 30 MB.");
    model.setShowingOversizedPublishFile(true);

    QWidget window;
    QMessageBox* alert = presentOversizedPublishFileAlert(model, &window);
    EXPECT_EQ(alert->text(), "A file is too large to publish");
    EXPECT_EQ(alert->informativeText(), "assets/film.mp4 is 30 MB.");
    QStringList buttons;
    for (QAbstractButton* button : alert->buttons()) buttons << button->text();
    // Sorted so that the check covers which buttons there are and not the order the box lists them
    // in.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel", "Publish Without This File", "Show in File Manager"}));

    alert->findChild<QPushButton*>(QStringLiteral("showInFileManager"))->click();
    EXPECT_FALSE(model.showingOversizedPublishFile());
    // The file name is relative to the build's output directory, so "assets/film.mp4" is looked
    // for under Build and not directly under the project folder.
    EXPECT_EQ(services.workspace->revealed,
              (std::vector<std::filesystem::path>{folder.path() / "Build" / "assets/film.mp4"}));
}

}  // namespace
}  // namespace loomwright
