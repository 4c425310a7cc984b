/*
 * Checks when AppModel notifies its observers, what state it starts in, and what it reads from the
 * keychain and the settings while it is being created. Each test has its own scripted services.
 * Stored values have to be put there before the model is built, because the constructor reads
 * them. The scripted keychain and settings record calls and writes, which lets the tests check how
 * a value was obtained as well as the value itself.
 */
#include "app/model/AppModel.h"

#include <memory>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/model/KeychainStore.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"

namespace loomwright {
namespace {

using testing::ScriptedServices;
using testing::waitUntil;

// Setting a property to the value it already holds must not emit its signal. The first three calls
// repeat the initial values; after that, each new value is set twice and counted once.
TEST(AppModelObservation, AnEqualValueNotifiesNobody) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    QSignalSpy dirty(&model, &AppModel::isDirtyChanged);
    QSignalSpy title(&model, &AppModel::alertTitleChanged);
    QSignalSpy folder(&model, &AppModel::contentFolderFilterIDChanged);

    model.setIsDirty(false);
    model.setAlertTitle("");
    model.setContentFolderFilterID(std::nullopt);
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent.
    EXPECT_EQ(dirty.count() + title.count() + folder.count(), 0);

    model.setIsDirty(true);
    model.setIsDirty(true);
    model.setAlertTitle("Could not open project");
    model.setAlertTitle("Could not open project");
    model.setContentFolderFilterID(std::string(AppModel::unfiledFolderID));
    model.setContentFolderFilterID(std::string(AppModel::unfiledFolderID));
    EXPECT_EQ(dirty.count(), 1);
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(folder.count(), 1);
    EXPECT_TRUE(model.isDirty());
}

// The revision counts assignments while the signal reports changes, so the two drift apart: three
// assignments with one repeat give revision 3 and two signals.
TEST(AppModelObservation, EveryAssignmentOfTheSiteRaisesTheContentRevision) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    QSignalSpy changed(&model, &AppModel::siteChanged);
    const LoomwrightSite site = testing::siteWith("Harbour Notes", {testing::entryNamed("A")});

    // Creating a model assigns no site, so counting starts at 0.
    EXPECT_EQ(model.contentRevision(), 0);
    model.setSite(site);
    EXPECT_EQ(model.contentRevision(), 1);
    EXPECT_EQ(changed.count(), 1);

    model.setSite(site);  // equal: counted, not notified
    EXPECT_EQ(model.contentRevision(), 2);
    EXPECT_EQ(changed.count(), 1);

    LoomwrightSite renamed = site;
    renamed.title = "Harbour Letters";
    model.setSite(renamed);
    EXPECT_EQ(model.contentRevision(), 3);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.site()->title, "Harbour Letters");
}

TEST(AppModelCreation, StartsWithTheInitialState) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    EXPECT_FALSE(model.site());
    EXPECT_FALSE(model.projectURL());
    EXPECT_EQ(model.contentFilter(), AppModel::ContentFilter::all);
    EXPECT_EQ(model.loadingProjectTitle(), "Loading site…");
    EXPECT_EQ(model.unsplashDestination(), AppModel::MediaDestination::featureImage);
    EXPECT_EQ(model.previewRefreshCadence(), AppModel::PreviewRefreshCadence::balanced);
    EXPECT_FALSE(model.isWorking());
    EXPECT_FALSE(model.isLoadingProject());
    EXPECT_FALSE(model.showingAlert());
    EXPECT_TRUE(model.siteCheckReport().findings.empty());
    EXPECT_EQ(model.previewGeneration(), 0);
    EXPECT_EQ(model.cloudflareAPIToken(), "");
    EXPECT_EQ(rawValue(AppModel::ContentFilter::restricted), "Restricted");
    // Raw names must match in letter case too: "Drafts" is a filter, "drafts" gives nullopt.
    EXPECT_EQ(fromRaw<AppModel::ContentFilter>("Drafts"), AppModel::ContentFilter::drafts);
    EXPECT_EQ(fromRaw<AppModel::ContentFilter>("drafts"), std::nullopt);
}

// Each account is read on its own: the synchronised item first, then a local one, which is
// moved to a synchronised item (or put back when that is refused).
TEST(AppModelCreation, ReadsTheThreeKeysAndMovesLocalItemsToSynchronisedOnes) {
    using Items = std::map<std::pair<std::string, bool>, std::string>;
    const std::string pexels = KeychainStore::pexelsAccount;
    // An item's key is its account and a flag that is true for the synchronised copy. Before and
    // after are compared as whole maps, so a leftover or lost item fails the row. In the last row
    // no insert can succeed, yet the local key has to be both in use and still stored at the end.
    const struct {
        const char* name;
        Items before;
        bool refusesSynchronized;
        bool refusesLocal;
        std::string key;
        Items after;
    } rows[] = {
        {"no item", {}, false, false, "", {}},
        {"synchronised only", {{{pexels, true}, "sync-key"}}, false, false, "sync-key", {{{pexels, true}, "sync-key"}}},
        {"both: the synchronised one wins, both stay",
         {{{pexels, true}, "sync-key"}, {{pexels, false}, "local-key"}}, false, false, "sync-key",
         {{{pexels, true}, "sync-key"}, {{pexels, false}, "local-key"}}},
        {"local only: moved", {{{pexels, false}, "local-key"}}, false, false, "local-key",
         {{{pexels, true}, "local-key"}}},
        {"local only, synchronised refused: put back", {{{pexels, false}, "local-key"}}, true, false, "local-key",
         {{{pexels, false}, "local-key"}}},
        {"local only, both refused: still used and kept", {{{pexels, false}, "local-key"}}, true, true, "local-key",
         {{{pexels, false}, "local-key"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServices scripted;
        scripted.keychain->items = row.before;
        scripted.keychain->refusesSynchronizedInserts = row.refusesSynchronized;
        scripted.keychain->refusesLocalInserts = row.refusesLocal;
        AppModel model(scripted.services());
        EXPECT_EQ(model.pexelsAPIKey(), row.key);
        EXPECT_EQ(scripted.keychain->items, row.after);
        // A refused insert is kept quiet: the user sees neither kind of alert.
        EXPECT_FALSE(model.showingAlert());
        EXPECT_TRUE(scripted.interaction->alerts.empty());
    }
}

TEST(AppModelCreation, ReadsTheAccountsInOrder) {
    ScriptedServices scripted;
    // Gives each account a different path: one has only a local item, one only a synchronised
    // item, and the third has none.
    scripted.keychain->items = {{{"cloudflare-api-token", false}, "cf"}, {{"unsplash-access-key", true}, "un"}};
    AppModel model(scripted.services());
    EXPECT_EQ(model.cloudflareAPIToken(), "cf");
    EXPECT_EQ(model.unsplashAccessKey(), "un");
    EXPECT_EQ(model.pexelsAPIKey(), "");
    // A synchronised hit ends the search after one call, and a miss leads on to the local item.
    // When that is found, the synchronised copy is written before the local one is removed, so the
    // key is stored somewhere at each step.
    const std::vector<std::string> expected{
        "load sync cloudflare-api-token", "load local cloudflare-api-token", "replace sync cloudflare-api-token",
        "remove local cloudflare-api-token", "load sync unsplash-access-key", "load sync pexels-api-key",
        "load local pexels-api-key"};
    EXPECT_EQ(scripted.keychain->calls, expected);
}

// A stored cadence other than the initial balanced one is written back once when it is restored.
// Balanced itself, a missing value and unknown text cause no write; "Fast" counts as unknown
// because of its capital letter.
TEST(AppModelCreation, RestoresThePreviewCadence) {
    const struct {
        std::optional<std::string> stored;
        AppModel::PreviewRefreshCadence cadence;
        int writes;
    } rows[] = {
        {std::nullopt, AppModel::PreviewRefreshCadence::balanced, 0},
        {"balanced", AppModel::PreviewRefreshCadence::balanced, 0},
        {"fast", AppModel::PreviewRefreshCadence::fast, 1},
        {"manual", AppModel::PreviewRefreshCadence::manual, 1},
        {"Fast", AppModel::PreviewRefreshCadence::balanced, 0},
        {"sometimes", AppModel::PreviewRefreshCadence::balanced, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored.value_or("(none)"));
        ScriptedServices scripted;
        if (row.stored) scripted.settings->setValue("LoomwrightPreviewRefreshCadence", QString::fromStdString(*row.stored));
        // Resets the counter after the stored value was put in place, so only the model's own
        // writes are counted.
        scripted.settings->writes = 0;
        AppModel model(scripted.services());
        EXPECT_EQ(model.previewRefreshCadence(), row.cadence);
        EXPECT_EQ(scripted.settings->writes, row.writes);
    }
}

TEST(AppModelCreation, AChangedCadenceIsRemembered) {
    ScriptedServices scripted;
    AppModel model(scripted.services());
    model.setPreviewRefreshCadence(AppModel::PreviewRefreshCadence::relaxed);
    EXPECT_EQ(scripted.settings->value("LoomwrightPreviewRefreshCadence").toString(), "relaxed");
    // Cleared after the first change was saved, so the zero below shows that setting the same
    // cadence again does not touch the settings.
    scripted.settings->writes = 0;
    model.setPreviewRefreshCadence(AppModel::PreviewRefreshCadence::relaxed);
    EXPECT_EQ(scripted.settings->writes, 0);
}

}  // namespace
}  // namespace loomwright
