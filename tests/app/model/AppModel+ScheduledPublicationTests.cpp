/*
 * Checks when a model waits for a scheduled entry to come due and then marks its build out of
 * date. Tests put a site in the model, declare the build current and arm the wait, or let opening
 * a project do so. They then read the scripted scheduler's pending count and next delay, or
 * advance it by seconds and watch the build flag. Entry times are offsets from the scripted clock,
 * so the expected delays are exact and no test sits through them.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectStore.h"
#include "core/support/ISO8601.h"

namespace loomwright {
namespace {

using namespace std::chrono_literals;
using testing::entryNamed;

class AppModelScheduledPublication : public testing::ModelOnProject {
protected:
    SiteEntry due(std::string id, std::chrono::milliseconds fromNow, SiteEntryStatus status = SiteEntryStatus::scheduled,
                  std::string visibility = "public") const {
        SiteEntry entry = entryNamed(std::move(id));
        entry.status = status;
        entry.visibility = std::move(visibility);
        // A negative offset gives a time already past, and zero gives the present moment.
        entry.publishedAt = ISO8601::format(scripted.clock->now() + fromNow);
        return entry;
    }

    // Shows a site whose build is current, and arms the wait.
    void showCurrent(std::vector<SiteEntry> entries) {
        model->setSite(testing::siteWith("Site", std::move(entries)));
        // The flag must be cleared before arming, since an out-of-date build arms no wait.
        model->setBuildNeedsUpdate(false);
        model->scheduleNextPublication();
    }
};

TEST_F(AppModelScheduledPublication, OnlyAFutureScheduledPublicEntryArmsTheWait) {
    const struct {
        const char* name;
        SiteEntry entry;
    } rows[] = {
        {"members only", due("A", 10min, SiteEntryStatus::scheduled, "members")},
        {"a draft", due("A", 10min, SiteEntryStatus::draft)},
        {"already due", due("A", -1min)},
        {"due right now", due("A", 0min)},
        {"no time", [] {
             SiteEntry entry = entryNamed("A");
             entry.status = SiteEntryStatus::scheduled;
             return entry;
         }()},
    };
    // All rows share one model, so a wait armed by an earlier row and not cleared would also show
    // up here.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        showCurrent({row.entry});
        EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
    }
    showCurrent({});
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
}

TEST_F(AppModelScheduledPublication, TheEarliestEntryIsWaitedForAndThenTheBuildIsOutOfDate) {
    // The later entry comes first, so list order can't pick the winner, and counting the draft
    // would give 300 seconds instead of 600.
    showCurrent({due("later", 20min), due("sooner", 10min), due("draft", 5min, SiteEntryStatus::draft)});
    ASSERT_EQ(scripted.scheduler->pendingCount(), 1u);
    EXPECT_DOUBLE_EQ(*scripted.scheduler->nextDelay(), 600);
    scripted.scheduler->advance(599.9);
    EXPECT_FALSE(model->buildNeedsUpdate());
    scripted.scheduler->advance(0.1);
    EXPECT_TRUE(model->buildNeedsUpdate());
    // The later entry waits for the next build.
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
}

TEST_F(AppModelScheduledPublication, AWaitLongerThanATimerHoldsStillFires) {
    // Ninety days: far beyond the 2^31 milliseconds (under 25 days) of one timer.
    showCurrent({due("A", std::chrono::hours(24 * 90))});
    // Ninety days is 7,776,000 seconds; stopping one second short shows that no partial wait marks
    // the build early.
    scripted.scheduler->advance(90.0 * 24 * 3600 - 1);
    EXPECT_FALSE(model->buildNeedsUpdate());
    scripted.scheduler->advance(1);
    EXPECT_TRUE(model->buildNeedsUpdate());
}

TEST_F(AppModelScheduledPublication, AnOutOfDateBuildEndsTheWaitAndArmsNone) {
    showCurrent({due("A", 10min)});
    model->setBuildNeedsUpdate(true);
    model->scheduleNextPublication();
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
    // With the flag cleared again, the absent site is the only reason left for arming nothing.
    model->setSite(std::nullopt);
    model->setBuildNeedsUpdate(false);
    model->scheduleNextPublication();
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
}

TEST_F(AppModelScheduledPublication, OpeningAProjectWithACurrentBuildArmsTheWait) {
    folder = temporary.path() / "Scheduled.loomwright";
    const LoomwrightSite site = testing::writeProject(folder, testing::siteWith("Site", {entryNamed("A"), due("B", 1h)}));
    // Built while B is still an hour away, so the project opens with a current build.
    StaticSiteGenerator::build(site, folder, scripted.clock->now());
    StaticSiteGenerator::preview(site, folder);
    model->openProject(folder, "Loading site…");
    ASSERT_TRUE(testing::waitUntil([&] { return !model->isLoadingProject(); }));
    settle();
    ASSERT_FALSE(model->buildNeedsUpdate());
    EXPECT_DOUBLE_EQ(*scripted.scheduler->nextDelay(), 3600);
    scripted.scheduler->advance(3600);
    EXPECT_TRUE(model->buildNeedsUpdate());
}

TEST_F(AppModelScheduledPublication, AClosedWindowIsNotWokenUp) {
    showCurrent({due("A", 10min)});
    model.reset();
    // Runs well past the 600-second due time, so a callback left behind would fire after the model
    // is destroyed.
    scripted.scheduler->advance(3600);  // nothing to crash into
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
}

}  // namespace
}  // namespace loomwright
