/*
 * Drives a real top bar through changes to its model and reads back what its widgets show: texts,
 * colours, enabled states, symbols. Each test builds its own Fixture, sets values on the AppModel
 * and finds the widgets by object name. Expectations follow the setters with no turn of the event
 * loop between, so the bar has to update synchronously. Clicks and triggered actions are checked
 * the other way round, by the flags they leave on the model.
 */
#include "app/window/TopBar.h"

#include <fstream>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "app/widgets/StatusPill.h"
#include "app/widgets/Symbols.h"

namespace loomwright {
namespace {

using testing::ScriptedServices;

// Members are built from top to bottom and destroyed in reverse, so the bar goes before the model
// it was given, and the model before its services.
struct Fixture {
    ScriptedServices services;
    testing::TemporaryFolder project;
    AppModel model{services.services()};
    TopBar bar{model, {}};
    Fixture() {
        model.setSite(testing::siteWith("Field Notes", {testing::entryNamed("A")}));
        model.setProjectURL(project.path());
        // A child widget counts as visible only when its parents are shown, so the isVisible
        // checks need this.
        bar.show();
    }
    template <typename T>
    T* find(const char* name) const {
        // Both type and object name must match, at any depth below the bar. Otherwise the result
        // is null, so a widget renamed there must be renamed in these tests too.
        return bar.findChild<T*>(QString::fromUtf8(name));
    }
};

TEST(TopBar, showsTheSiteAndItsCounts) {
    Fixture fixture;
    EXPECT_EQ(fixture.find<QLabel>("siteTitle")->text(), QStringLiteral("Field Notes"));
    EXPECT_EQ(fixture.find<QLabel>("statusText")->text(), QString::fromStdString(fixture.model.statusText()));
    EXPECT_EQ(fixture.bar.height(), 60);
}

// Each row drops the flag that won the row before: with all three set autosaving wins, then dirty,
// then an outdated build. Every row sets all three flags, so one fixture serves them all.
TEST(TopBar, workspaceStatusTakesTheFirstCaseThatHolds) {
    const struct {
        bool autosaving, dirty, buildNeeded;
        const char* shown;
    } rows[] = {
        {true, true, true, "Saving"},
        {false, true, true, "Edited"},
        {false, false, true, "Build needed"},
        {false, false, false, "Up to date"},
    };
    Fixture fixture;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        fixture.model.setIsAutosaving(row.autosaving);
        fixture.model.setIsDirty(row.dirty);
        fixture.model.setBuildNeedsUpdate(row.buildNeeded);
        EXPECT_EQ(fixture.bar.workspaceStatus(), QString::fromUtf8(row.shown));
        auto* pill = fixture.find<StatusPill>("statusPill");
        EXPECT_EQ(pill->isVisible(), !row.autosaving);
        EXPECT_EQ(fixture.find<QWidget>("saving")->isVisible(), row.autosaving);
        if (!row.autosaving) {
            EXPECT_EQ(pill->text(), QString::fromUtf8(row.shown));
            // Orange stands for edited or outdated (rows two and three), green for the last row,
            // where no flag is set.
            EXPECT_EQ(pill->colour(), row.dirty || row.buildNeeded ? QColor(255, 149, 0) : QColor(52, 199, 89));
        }
    }
}

TEST(TopBar, previewNeedsACurrentBuild) {
    Fixture fixture;
    auto* preview = fixture.find<QToolButton>("Preview");
    EXPECT_FALSE(preview->isEnabled());  // no Build/index.html

    std::filesystem::create_directories(fixture.project.path() / "Build");
    std::ofstream(fixture.project.path() / "Build" / "index.html") << "<!doctype html>";
    // The page now exists but is marked outdated, so preview stays off. Clearing the flag is then
    // the one change that turns it on.
    fixture.model.setBuildNeedsUpdate(true);
    EXPECT_FALSE(preview->isEnabled());
    fixture.model.setBuildNeedsUpdate(false);
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_TRUE(fixture.find<QToolButton>("Build")->isEnabled());
    EXPECT_EQ(fixture.find<QToolButton>("Build")->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
}

TEST(TopBar, moreMenuFollowsTheModel) {
    Fixture fixture;
    auto* more = fixture.find<QToolButton>("More");
    QStringList texts;
    // A separator is an action with empty text, hence the "" before "Settings…" in the expected
    // list.
    for (QAction* action : more->menu()->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Reveal Build in File Manager", "Project History…", "Duplicate Site…",
                                  "Create Portable Copy…", "Media Housekeeping…", "Import Summary…",
                                  "Published Versions…", "", "Settings…"}));
    // Fetched once and read again after the model changes, so the menu has to update this action
    // in place, not replace it.
    auto* reveal = fixture.find<QAction>("Reveal Build in File Manager");
    auto* importSummary = fixture.find<QAction>("Import Summary…");
    EXPECT_FALSE(reveal->isEnabled());
    EXPECT_FALSE(importSummary->isEnabled());  // never imported
    EXPECT_FALSE(fixture.find<QAction>("Published Versions…")->isEnabled());
    EXPECT_FALSE(fixture.find<QPushButton>("Publish")->isEnabled());  // canPublish is false
    EXPECT_EQ(reveal->property(Symbols::propertyName).toString(), QStringLiteral("folder"));

    // An empty report is enough: the action depends on there being one, not on what it holds.
    fixture.model.setLastBuildReport(StaticSiteGenerator::SiteBuildReport{});
    EXPECT_TRUE(reveal->isEnabled());

    fixture.find<QAction>("Project History…")->trigger();
    EXPECT_TRUE(fixture.model.showingHistory());
    fixture.find<QAction>("Media Housekeeping…")->trigger();
    EXPECT_TRUE(fixture.model.showingMediaHousekeeping());
}

TEST(TopBar, reviewWarnsOnlyWithBlockingProblems) {
    Fixture fixture;
    auto* review = fixture.find<QToolButton>("Review");
    // Reads the property afresh on each call, so every expectation sees the symbol as it is after
    // the latest overview.
    const auto symbol = [&] { return review->property(Symbols::propertyName).toString(); };
    EXPECT_EQ(symbol(), QStringLiteral("checkmark.circle"));
    SitePublicationOverview overview;
    overview.blockingProblems = 2;
    fixture.model.setPublicationOverview(overview);
    EXPECT_EQ(symbol(), QStringLiteral("exclamationmark.triangle"));
    overview.blockingProblems = 0;
    fixture.model.setPublicationOverview(overview);
    EXPECT_EQ(symbol(), QStringLiteral("checkmark.circle"));
    EXPECT_EQ(review->toolTip(), QStringLiteral("Review Before Publishing"));
    EXPECT_TRUE(review->isEnabled());
    // A disabled button ignores click(), which is why the enabled state is checked first.
    review->click();
    EXPECT_TRUE(fixture.model.showingPublicationOverview());
}

}  // namespace
}  // namespace loomwright
