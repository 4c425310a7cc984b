#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/support/ModelOnProject.h"
#include "model/AppModel.h"
#include "project/ProjectStore.h"

namespace loomwright {
namespace {

namespace fs = std::filesystem;
using Cadence = AppModel::PreviewRefreshCadence;
using Scope = AppModel::PreviewScope;
using testing::entryNamed;

class AppModelPreview : public testing::ModelOnProject {
protected:
    void openTwo() { open({entryNamed("A"), entryNamed("B")}, "A"); }

    // Advances to just before `seconds` and checks nothing rendered, then to it.
    void expectRenderAfter(double seconds, const Scope& scope) {
        const int revision = model->previewRevision();
        EXPECT_EQ(model->pendingPreviewScope(), scope);
        advance(seconds - 0.01);
        EXPECT_EQ(model->previewRevision(), revision) << "rendered early";
        EXPECT_TRUE(model->hasPendingPreviewChanges());
        advance(0.01);
        EXPECT_EQ(model->previewRevision(), revision + 1);
        EXPECT_FALSE(model->hasPendingPreviewChanges());
        EXPECT_FALSE(model->pendingPreviewScope());
    }

    fs::path page(const std::string& slug) const {
        return folder / ProjectStore::previewDirectoryName / slug / "index.html";
    }
};

TEST_F(AppModelPreview, TheScopesMerge) {
    const struct {
        const char* name;
        std::optional<Scope> before;
        std::optional<std::string> request;
        Scope after;
    } rows[] = {
        {"nothing, then the site", std::nullopt, std::nullopt, Scope::fullSite()},
        {"nothing, then an entry", std::nullopt, "X", Scope::entry("X")},
        {"the site, then an entry", Scope::fullSite(), "X", Scope::fullSite()},
        {"an entry, then the site", Scope::entry("X"), std::nullopt, Scope::fullSite()},
        {"an entry twice", Scope::entry("X"), "X", Scope::entry("X")},
        {"two entries", Scope::entry("X"), "Y", Scope::fullSite()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AppModel fresh(scripted.services());
        if (row.before) fresh.schedulePreview(row.before->entryID);
        fresh.schedulePreview(row.request);
        EXPECT_EQ(fresh.pendingPreviewScope(), row.after);
        EXPECT_TRUE(fresh.hasPendingPreviewChanges());
    }
}

TEST_F(AppModelPreview, TypingInOneEntryRendersThatEntryTwoSecondsAfterTheLastKeystroke) {
    openTwo();
    fs::remove(page("entry-B"));
    for (int keystroke = 0; keystroke < 10; ++keystroke) {
        model->updateSelectedContent("Typed body " + std::to_string(keystroke));
        advance(1);
    }
    model->updateSelectedContent("Typed body, the end");
    expectRenderAfter(2, Scope::entry("A"));
    EXPECT_NE(testing::readFile(page("entry-A")).find("Typed body, the end"), std::string::npos);
    EXPECT_FALSE(fs::exists(page("entry-B")));  // only the edited entry's page was written
}

TEST_F(AppModelPreview, EditsOfTwoEntriesRenderTheWholeSite) {
    openTwo();
    model->updateSelectedContent("In A");
    advance(1);
    select("B");
    model->updateSelectedContent("In B");
    fs::remove(page("entry-A"));
    expectRenderAfter(5, Scope::fullSite());
    EXPECT_TRUE(fs::exists(page("entry-A")));
}

TEST_F(AppModelPreview, ASiteWideChangeTurnsAPendingEntryRenderIntoAWholeSiteRender) {
    openTwo();
    model->updateSelectedContent("Typed");
    model->updateSite([](LoomwrightSite& site) { site.title = "Renamed"; });
    model->updateSelectedContent("Typed more");
    expectRenderAfter(5, Scope::fullSite());
}

TEST_F(AppModelPreview, TheDelaysFollowTheCadence) {
    const struct {
        Cadence cadence;
        bool wholeSite;
        double delay;
    } rows[] = {
        {Cadence::balanced, false, 2}, {Cadence::balanced, true, 5}, {Cadence::fast, false, 0.6},
        {Cadence::fast, true, 2.2},    {Cadence::relaxed, false, 5}, {Cadence::relaxed, true, 10},
    };
    openTwo();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.cadence)) + (row.wholeSite ? " site" : " entry"));
        model->setPreviewRefreshCadence(row.cadence);
        if (row.wholeSite)
            model->updateEntry([](SiteEntry& entry) { entry.title += "!"; });
        else
            model->updateSelectedContent("Body for " + std::string(rawValue(row.cadence)));
        expectRenderAfter(row.delay, row.wholeSite ? Scope::fullSite() : Scope::entry("A"));
        advance(5);  // the autosave
    }
}

TEST_F(AppModelPreview, TheManualCadenceWaitsForTheRefreshCommand) {
    openTwo();
    model->updateSelectedContent("Typed");
    model->setPreviewRefreshCadence(Cadence::manual);  // cancels the pending render
    EXPECT_EQ(scripted.settings->value("LoomwrightPreviewRefreshCadence").toString(), "manual");
    model->updateSelectedContent("Typed more");
    const int revision = model->previewRevision();
    advance(600);
    EXPECT_EQ(model->previewRevision(), revision);
    EXPECT_TRUE(model->hasPendingPreviewChanges());
    EXPECT_EQ(model->pendingPreviewScope(), Scope::entry("A"));

    model->queuePendingPreviewRender(true);
    EXPECT_EQ(model->previewRevision(), revision);  // starts on the next turn, not inside the call
    advance(0);
    EXPECT_EQ(model->previewRevision(), revision + 1);
    EXPECT_FALSE(model->hasPendingPreviewChanges());
}

TEST_F(AppModelPreview, LeavingTheManualCadenceStartsThePendingRenderWithTheNewDelay) {
    openTwo();
    model->setPreviewRefreshCadence(Cadence::manual);
    model->updateSelectedContent("Typed");
    advance(10);
    model->setPreviewRefreshCadence(Cadence::fast);
    expectRenderAfter(0.6, Scope::entry("A"));

    model->setPreviewRefreshCadence(Cadence::manual);
    model->markContentChanged();
    advance(10);
    model->setPreviewRefreshCadence(Cadence::fast);
    expectRenderAfter(2.2, Scope::fullSite());
}

TEST_F(AppModelPreview, AssigningTheSameCadenceRestartsNothing) {
    openTwo();
    model->updateSelectedContent("Typed");
    advance(1.5);
    scripted.settings->remove("LoomwrightPreviewRefreshCadence");
    model->setPreviewRefreshCadence(Cadence::balanced);
    EXPECT_FALSE(scripted.settings->value("LoomwrightPreviewRefreshCadence").isValid());
    expectRenderAfter(0.5, Scope::entry("A"));
}

TEST_F(AppModelPreview, AStoredCadenceIsRestoredAndAnUnknownOneIsBalanced) {
    const struct {
        const char* stored;
        Cadence expected;
    } rows[] = {{"relaxed", Cadence::relaxed}, {"manual", Cadence::manual}, {"speedy", Cadence::balanced},
                {nullptr, Cadence::balanced}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "nothing stored");
        if (row.stored)
            scripted.settings->setValue("LoomwrightPreviewRefreshCadence", QString(row.stored));
        else
            scripted.settings->remove("LoomwrightPreviewRefreshCadence");
        EXPECT_EQ(AppModel(scripted.services()).previewRefreshCadence(), row.expected);
    }
}

TEST_F(AppModelPreview, AFailedRenderIsNotShownAndClearsThePendingState) {
    openTwo();
    const int revision = model->previewRevision();
    // Two entries at one address: the generator refuses the site.
    model->updateSite([](LoomwrightSite& site) { site.entries[1].slug = site.entries[0].slug; });
    advance(5);
    EXPECT_EQ(model->previewRevision(), revision);
    EXPECT_FALSE(model->hasPendingPreviewChanges());
    EXPECT_FALSE(model->pendingPreviewScope());
    EXPECT_FALSE(model->showingAlert());
}

TEST_F(AppModelPreview, ARenderOvertakenByANewerRequestChangesNothing) {
    openTwo();
    const int revision = model->previewRevision();
    model->updateSelectedContent("One");
    scripted.scheduler->advance(2);  // the render is on the worker
    model->updateSelectedContent("Two");
    settle();
    EXPECT_EQ(model->previewRevision(), revision);
    EXPECT_TRUE(model->hasPendingPreviewChanges());
    expectRenderAfter(2, Scope::entry("A"));
}

TEST_F(AppModelPreview, WithoutAProjectFolderTheRequestStaysPending) {
    model->setSite(testing::siteWith("Loose", {entryNamed("A")}));
    select("A");
    model->updateSelectedContent("Typed");
    advance(10);
    EXPECT_TRUE(model->hasPendingPreviewChanges());
    EXPECT_EQ(model->pendingPreviewScope(), Scope::entry("A"));
    EXPECT_EQ(model->previewRevision(), 0);
}

}  // namespace
}  // namespace loomwright
