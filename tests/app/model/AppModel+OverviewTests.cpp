/*
 * Checks how the model counts a site's entries for the publication overview: the sheet opens at
 * once, the count runs on the project file worker, and the result is applied later. Tests put a
 * site in place with open(), ask for the overview, then call settle() before reading the counts.
 * Two of them first block the worker, so that the model can change while a count is still queued.
 */
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/model/ProjectFileWorker.h"
#include "app/support/ModelOnProject.h"
#include "app/support/ProjectFolders.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::waitUntil;

class AppModelOverview : public testing::ModelOnProject {};

// Leaving out `excluded` stores nullopt, which is distinct from an explicit false.
SiteEntry entry(const std::string& id, SiteEntryStatus status, const std::string& visibility,
                std::optional<bool> excluded = std::nullopt) {
    SiteEntry made = entryNamed(id);
    made.status = status;
    made.visibility = visibility;
    made.excludeFromIndex = excluded;
    return made;
}

TEST_F(AppModelOverview, WithoutASiteTheSheetOpensAndNothingIsCounted) {
    model->openPublicationOverview();
    EXPECT_TRUE(model->showingPublicationOverview());
    EXPECT_FALSE(model->isLoadingPublicationOverview());
    EXPECT_FALSE(model->publicationOverview());
}

TEST_F(AppModelOverview, CountsACopyOfTheSiteOnTheWorkerAndAppliesThem) {
    // A and B give two published, and B alone is excluded. C is the one draft and, being for
    // members, the one restricted entry; D is the one scheduled.
    open({entry("A", SiteEntryStatus::published, "public"), entry("B", SiteEntryStatus::published, "public", true),
          entry("C", SiteEntryStatus::draft, "members"), entry("D", SiteEntryStatus::scheduled, "public")});
    int applied = 0;
    // Adds 1 only when the signal arrives with counts present, so a notification sent while they
    // are empty adds 0.
    QObject::connect(model.get(), &AppModel::publicationOverviewChanged, [&] { applied += model->publicationOverview().has_value(); });

    model->openPublicationOverview();
    EXPECT_TRUE(model->showingPublicationOverview());
    EXPECT_TRUE(model->isLoadingPublicationOverview());
    EXPECT_FALSE(model->publicationOverview());
    settle();

    EXPECT_FALSE(model->isLoadingPublicationOverview());
    ASSERT_TRUE(model->publicationOverview());
    const SitePublicationOverview& overview = *model->publicationOverview();
    EXPECT_EQ(overview.published, 2);
    EXPECT_EQ(overview.drafts, 1);
    EXPECT_EQ(overview.scheduled, 1);
    EXPECT_EQ(overview.restricted, 1);
    EXPECT_EQ(overview.excludedFromDiscovery, 1);
    // The same count made directly, with the same folder and the scripted time, must agree in
    // every compared field.
    EXPECT_EQ(overview, SiteContentManager::publicationOverview(*model->site(), folder, scripted.clock->now()));
    EXPECT_EQ(applied, 1);
}

TEST_F(AppModelOverview, ACountForAProjectFolderNoLongerOpenIsDropped) {
    open({entryNamed("A")});
    std::promise<void> release;
    // Occupies the worker until the promise is set, so the count queued next cannot finish before
    // the folder changes. The shared future keeps the lambda copyable.
    model->projectFileWorker().post([released = release.get_future().share()] { released.wait(); });
    model->openPublicationOverview();
    model->setProjectURL(temporary.path() / "Other.loomwright");
    release.set_value();
    settle();
    EXPECT_FALSE(model->publicationOverview());
    EXPECT_TRUE(model->isLoadingPublicationOverview());  // until the overview is opened again
}

TEST_F(AppModelOverview, OpeningAnotherProjectForgetsTheCountsOfTheOneBefore) {
    open({entry("A", SiteEntryStatus::draft, "public")});
    model->openPublicationOverview();
    settle();
    // Without counts here, their absence after the switch would prove nothing.
    ASSERT_TRUE(model->publicationOverview());

    const std::filesystem::path other = temporary.path() / "Other.loomwright";
    testing::writeProject(other, testing::siteWith("Other", {entryNamed("B")}));
    testing::openAndSettle(*model, other);
    EXPECT_EQ(model->projectURL(), other);
    EXPECT_FALSE(model->publicationOverview());
}

TEST_F(AppModelOverview, TwoQuickOpeningsEndWithTheCountsOfTheSecond) {
    open({entry("A", SiteEntryStatus::draft, "public")});
    std::promise<void> release;
    model->projectFileWorker().post([released = release.get_future().share()] { released.wait(); });
    model->openPublicationOverview();
    // The first opening saw one draft and the second sees two, so a final 2 can only come from the
    // second.
    model->updateSite([](LoomwrightSite& site) { site.entries.push_back(entry("B", SiteEntryStatus::draft, "public")); });
    model->openPublicationOverview();
    release.set_value();
    settle();
    ASSERT_TRUE(model->publicationOverview());
    EXPECT_EQ(model->publicationOverview()->drafts, 2);
    EXPECT_FALSE(model->isLoadingPublicationOverview());
}

}  // namespace
}  // namespace loomwright
