#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/project/ProjectStore.h"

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

// A design change on a site whose preview stands: the stylesheet and the pages in view are
// shown first, then the whole site follows with the bytes of a whole preview.
class AppModelPreviewAhead : public testing::ModelOnProject {
protected:
    void SetUp() override {
        auto post = [](const std::string& id, const std::string& at, bool featured = false) {
            SiteEntry entry = entryNamed(id);
            entry.markdown = "Some **bold** words about " + id + ".\n\n> A quote.";
            entry.publishedAt = at;
            entry.featured = featured;
            return entry;
        };
        SiteEntry page = entryNamed("p");
        page.kind = SiteEntryKind::page;
        page.markdown = "About *us*.";
        SiteEntry draft = post("d", "2024-05-01T10:00:00Z");
        draft.status = SiteEntryStatus::draft;
        // The home page shows one post besides the featured old one.
        open({post("a", "2024-04-01T10:00:00Z"), post("b", "2024-03-01T10:00:00Z"),
              post("f", "2023-01-01T10:00:00Z", true), page, draft},
             "b");
        model->updateSite([](LoomwrightSite& site) { site.homepageEntryLimit = 1; });
        advance(5);
        model->applyAccentColor("#A23B3B");
    }

    fs::path preview() const { return folder / ProjectStore::previewDirectoryName; }

    static std::string read(const fs::path& file) {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    static std::map<std::string, std::string> contents(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& item : fs::recursive_directory_iterator(folder))
            if (item.is_regular_file()) files[item.path().lexically_relative(folder).string()] = read(item.path());
        return files;
    }

    // A whole preview of the model's site, written into a project of its own.
    std::map<std::string, std::string> wholePreview() {
        const fs::path other = temporary.path() / "Reference.loomwright";
        const LoomwrightSite site = testing::writeProject(other, *model->site());
        return contents(StaticSiteGenerator::preview(site, other));
    }

    static ino_t inode(const fs::path& file) {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    // Holds the worker until released, so that the whole render waits behind it.
    void holdWorker() {
        model->projectFileWorker().post([held = gate.get_future().share()] { held.wait(); });
        held = true;
    }

    void release() {
        if (std::exchange(held, false)) gate.set_value();
    }

    void TearDown() override { release(); }

    std::promise<void> gate;
    bool held = false;
};

TEST_F(AppModelPreviewAhead, PagesInViewComeFirstAndTheWholeSiteEndsByteForByteAsAWholePreview) {
    const int revision = model->previewRevision();
    const ino_t feedBefore = inode(preview() / "rss.xml");
    const std::string otherPostBefore = read(preview() / "entry-a" / "index.html");
    scripted.scheduler->advance(5);
    holdWorker();
    ASSERT_TRUE(testing::waitUntil([&] { return model->previewRevision() == revision + 1; }));

    const auto expected = wholePreview();
    for (const std::string file : {"assets/site.css", "index.html", "entry-b/index.html"})
        EXPECT_EQ(read(preview() / file), expected.at(file)) << file;
    EXPECT_NE(read(preview() / "assets/site.css").find("#A23B3B"), std::string::npos);
    // The rest waits behind the held worker; what the views show is no longer pending.
    EXPECT_EQ(read(preview() / "entry-a" / "index.html"), otherPostBefore);
    EXPECT_FALSE(model->hasPendingPreviewChanges());
    EXPECT_TRUE(model->pendingPreviewScope());

    release();
    settle();
    EXPECT_EQ(contents(preview()), expected);
    EXPECT_FALSE(model->pendingPreviewScope());
    // Nobody waited for a page: the pages in view were shown already.
    EXPECT_EQ(model->previewRevision(), revision + 1);
    // A file whose bytes did not change was not written again.
    EXPECT_EQ(inode(preview() / "rss.xml"), feedBefore);
}

TEST_F(AppModelPreviewAhead, APageAskedForBeforeItsTurnGetsTheNewBytesOrWaitsForTheWholeSite) {
    const int revision = model->previewRevision();
    scripted.scheduler->advance(5);
    holdWorker();
    ASSERT_TRUE(testing::waitUntil([&] { return model->previewRevision() == revision + 1; }));
    const auto expected = wholePreview();

    // An entry's page is written at once; the draft is shown in the preview too.
    for (const std::string file : {"entry-a/index.html", "entry-d/index.html", "entry-p/index.html"}) {
        EXPECT_TRUE(model->preparePreviewFile(preview() / file)) << file;
        EXPECT_EQ(read(preview() / file), expected.at(file)) << file;
    }
    EXPECT_TRUE(model->preparePreviewFile(preview() / "index.html"));
    // A file outside the preview is none of its business.
    EXPECT_TRUE(model->preparePreviewFile(temporary.path() / "elsewhere.html"));
    // Any other page waits for the whole site, whose end then moves the revision on.
    const std::string archive = "archive/index.html";
    ASSERT_TRUE(expected.contains(archive));
    EXPECT_FALSE(model->preparePreviewFile(preview() / archive));

    release();
    settle();
    EXPECT_EQ(model->previewRevision(), revision + 2);
    EXPECT_EQ(contents(preview()), expected);
    // With the render over, every page opens as it is.
    EXPECT_TRUE(model->preparePreviewFile(preview() / archive));
}

// A change that leaves the pages in view as they were (a colour lives in the stylesheet)
// moves the preview revision alone; one that changes their markup moves the page revision
// with it, so that views load those pages again.
TEST_F(AppModelPreviewAhead, AColourMovesThePreviewRevisionAloneAndAPageChangeBoth) {
    const struct {
        const char* what;
        std::function<void(AppModel&)> change;
        bool onlyStylesheet;
    } rows[] = {
        {"an accent colour", [](AppModel& model) { model.applyAccentColor("#A23B3B"); }, true},
        {"another accent colour", [](AppModel& model) { model.applyAccentColor("#18794E"); }, true},
        {"a heading font from the web", [](AppModel& model) { model.applyHeadingFont(SiteFontStyle::manrope); }, false},
        {"the site's title",
         [](AppModel& model) { model.updateSite([](LoomwrightSite& site) { site.title = "Another Title"; }); }, false},
        {"a body font size", [](AppModel& model) { model.applyBodyFontSize(19); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int revision = model->previewRevision();
        const int pageRevision = model->previewPageRevision();
        row.change(*model);
        advance(5);
        EXPECT_EQ(model->previewRevision(), revision + 1);
        EXPECT_EQ(model->previewPageRevision(), row.onlyStylesheet ? pageRevision : revision + 1);
    }
    EXPECT_EQ(contents(preview()), wholePreview());
}

// A design change made while a build runs: the preview the build copies from its own pages
// has the design the build started with, and the change is shown after it, not under it.
TEST_F(AppModelPreviewAhead, ADesignChangeDuringABuildIsShownOverTheBuildsPreview) {
    advance(5);
    holdWorker();
    std::optional<bool> dirtyAfterBuild;
    model->saveAndBuild([&] { dirtyAfterBuild = model->isDirty(); });
    model->applyAccentColor("#18794E");
    const int revision = model->previewRevision();
    scripted.scheduler->advance(5);
    release();
    ASSERT_TRUE(testing::waitUntil([&] { return !model->isWorking(); }));
    settle();
    settle();

    EXPECT_FALSE(model->pendingPreviewScope());
    EXPECT_FALSE(model->hasPendingPreviewChanges());
    EXPECT_GT(model->previewRevision(), revision);
    EXPECT_NE(read(preview() / "assets/site.css").find("#18794E"), std::string::npos);
    EXPECT_EQ(contents(preview()), wholePreview());
    // The change came after the save the build made: the build leaves it unsaved (its own
    // autosave follows) and still to be built.
    EXPECT_EQ(dirtyAfterBuild, true);
    EXPECT_TRUE(model->buildNeedsUpdate());
}

}  // namespace
}  // namespace loomwright
