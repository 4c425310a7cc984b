#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/support/ModelOnProject.h"
#include "model/AppModel.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

class AppModelEditing : public testing::ModelOnProject {};

SiteCustomTheme themeNamed(std::string id) {
    SiteCustomTheme theme;
    theme.id = std::move(id);
    theme.name = "Theme " + theme.id;
    theme.accentColor = "#111111";
    theme.headingScale = 1.2;
    return theme;
}

TEST_F(AppModelEditing, WithoutASiteNoFunnelDoesAnything) {
    const std::pair<const char*, std::function<void(AppModel&)>> funnels[] = {
        {"updateSite", [](AppModel& model) { model.updateSite([](LoomwrightSite&) {}); }},
        {"updateEntry", [](AppModel& model) { model.updateEntry([](SiteEntry&) {}); }},
        {"updateSelectedEntries", [](AppModel& model) { model.updateSelectedEntries([](SiteEntry&) {}); }},
        {"updateSelectedContent", [](AppModel& model) { model.updateSelectedContent("text"); }},
    };
    for (const auto& [name, funnel] : funnels) {
        SCOPED_TRACE(name);
        model->setSelectedEntryID("A");
        model->setSelectedEntryIDs({"A"});
        const int revision = model->contentRevision();
        funnel(*model);
        EXPECT_EQ(model->contentRevision(), revision);
        EXPECT_FALSE(model->isDirty());
        EXPECT_FALSE(model->buildNeedsUpdate());
        EXPECT_FALSE(model->hasPendingPreviewChanges());
        EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
    }
}

TEST_F(AppModelEditing, TheEntryFunnelsNeedASelection) {
    model->setSite(siteWith("Site", {entryNamed("A"), entryNamed("B")}));
    model->setSelectedEntryID(std::nullopt);
    model->setSelectedEntryIDs({});
    const int revision = model->contentRevision();
    model->updateEntry([](SiteEntry& entry) { entry.title = "Changed"; });
    model->updateSelectedEntries([](SiteEntry& entry) { entry.title = "Changed"; });
    model->updateSelectedContent("text");
    EXPECT_EQ(model->contentRevision(), revision);
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);

    // Identifiers that match no entry still count as an edit of the site.
    model->setSelectedEntryIDs({"gone"});
    model->updateSelectedEntries([](SiteEntry& entry) { entry.title = "Changed"; });
    EXPECT_EQ(model->contentRevision(), revision + 1);
    EXPECT_TRUE(model->isDirty());
    EXPECT_TRUE(model->buildNeedsUpdate());
    EXPECT_EQ(model->pendingPreviewScope(), AppModel::PreviewScope::fullSite());
    EXPECT_EQ(model->site()->entries[0].title, "Entry A");
}

TEST_F(AppModelEditing, EachFunnelMarksTheChangeAndSchedulesItsPreview) {
    struct Row {
        const char* name;
        std::function<void(AppModel&)> edit;
        AppModel::PreviewScope scope;
    };
    const Row rows[] = {
        {"updateSite, changing nothing", [](AppModel& m) { m.updateSite([](LoomwrightSite&) {}); },
         AppModel::PreviewScope::fullSite()},
        {"updateEntry", [](AppModel& m) { m.updateEntry([](SiteEntry& e) { e.title = "New"; }); },
         AppModel::PreviewScope::fullSite()},
        {"updateSelectedEntries", [](AppModel& m) { m.updateSelectedEntries([](SiteEntry& e) { e.title = "New"; }); },
         AppModel::PreviewScope::fullSite()},
        {"markContentChanged", [](AppModel& m) { m.markContentChanged(); }, AppModel::PreviewScope::fullSite()},
        {"updateSelectedContent", [](AppModel& m) { m.updateSelectedContent("Body"); },
         AppModel::PreviewScope::entry("B")},
    };
    open({entryNamed("A"), entryNamed("B")}, "B");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model->setIsDirty(false);
        model->setBuildNeedsUpdate(false);
        advance(20);  // whatever the previous row scheduled has run
        ASSERT_FALSE(model->hasPendingPreviewChanges());
        const int revision = model->contentRevision();
        row.edit(*model);
        EXPECT_EQ(model->contentRevision(), revision + (row.name == std::string("markContentChanged") ? 0 : 1));
        EXPECT_TRUE(model->isDirty());
        EXPECT_TRUE(model->buildNeedsUpdate());
        EXPECT_EQ(model->pendingPreviewScope(), row.scope);
        // The preview and the autosave wait, nothing else.
        EXPECT_EQ(scripted.scheduler->pendingCount(), 2u);
    }
    EXPECT_EQ(stored("B").title, "New");
    EXPECT_EQ(stored("B").markdown, "Body");
    EXPECT_EQ(stored("A").title, "Entry A");
}

TEST_F(AppModelEditing, TheBodyGoesToMarkdownUnlessTheEntryIsHTMLOnly) {
    SiteEntry htmlOnly = entryNamed("html");
    htmlOnly.html = "<p>Imported</p>";
    SiteEntry plain = entryNamed("plain");
    plain.html = "just words";
    SiteEntry markdown = entryNamed("markdown");
    markdown.html = "<p>Old</p>";
    markdown.markdown = "Old";
    model->setSite(siteWith("Site", {htmlOnly, plain, markdown}));

    const struct {
        const char* id;
        std::string html;
        std::optional<std::string> markdown;
    } rows[] = {
        {"html", "<p>Typed</p>", std::nullopt},
        {"plain", "just words", "<p>Typed</p>"},
        {"markdown", "<p>Old</p>", "<p>Typed</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        select(row.id);
        const SiteEntry before = stored(row.id);
        model->updateSelectedContent("<p>Typed</p>");
        SiteEntry expected = before;
        expected.html = row.html;
        expected.markdown = row.markdown;
        EXPECT_EQ(stored(row.id), expected);  // no other field, not the update time
    }
}

TEST_F(AppModelEditing, AnUnchangedTextRaisesTheRevisionButNotifiesNobody) {
    SiteEntry entry = entryNamed("A");
    entry.markdown = "Same";
    model->setSite(siteWith("Site", {entry}));
    select("A");
    QSignalSpy siteChanged(model.get(), &AppModel::siteChanged);
    const int revision = model->contentRevision();
    model->updateSelectedContent("Same");
    model->updateEntry([](SiteEntry&) {});
    EXPECT_EQ(siteChanged.count(), 0);
    EXPECT_EQ(model->contentRevision(), revision + 2);
    model->updateSelectedContent("Other");
    EXPECT_EQ(siteChanged.count(), 1);
    EXPECT_TRUE(model->isDirty());
}

TEST_F(AppModelEditing, OnlyTheSiteFunnelKeepsTheActiveThemeInStep) {
    LoomwrightSite site = siteWith("Site", {entryNamed("A")});
    site.customThemes = std::vector{themeNamed("one"), themeNamed("two")};
    site.accentColor = "#000000";
    const auto changeAccent = [](AppModel& m) { m.updateSite([](LoomwrightSite& s) { s.accentColor = "#ABCDEF"; }); };
    const auto changeEntry = [](AppModel& m) { m.updateEntry([](SiteEntry& e) { e.title = "Changed"; }); };
    const struct {
        const char* name;
        std::optional<std::string> active;
        std::function<void(AppModel&)> edit;
        std::string oneAccent, twoAccent;
    } rows[] = {
        {"the active theme follows", "two", changeAccent, "#111111", "#ABCDEF"},
        {"an active theme that does not exist", "missing", changeAccent, "#111111", "#111111"},
        {"no active theme", std::nullopt, changeAccent, "#111111", "#111111"},
        {"an entry edit", "two", changeEntry, "#111111", "#111111"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        site.activeCustomThemeID = row.active;
        model->setSite(site);
        select("A");
        row.edit(*model);
        EXPECT_EQ(model->site()->customThemes->at(0).accentColor, row.oneAccent);
        EXPECT_EQ(model->site()->customThemes->at(1).accentColor, row.twoAccent);
    }
}

TEST_F(AppModelEditing, TheThemeHookCopiesTheAppearanceButNotTheScales) {
    LoomwrightSite site = siteWith("Site", {});
    site.customThemes = std::vector{themeNamed("one")};
    site.activeCustomThemeID = "one";
    site.headingScale = 1.5;
    site.brandFontSize = 30;
    site.bodyFontSize = 19;
    site.contentWidth = SiteContentWidth{};
    site.accentColor = "#123456";
    AppModel::synchronizeActiveCustomThemeAppearance(site);
    const SiteCustomTheme& theme = site.customThemes->front();
    EXPECT_EQ(theme.accentColor, "#123456");
    EXPECT_EQ(theme.brandFontSize, 30);
    EXPECT_EQ(theme.contentWidth, site.contentWidth);
    EXPECT_EQ(theme.headingScale, 1.2);
    EXPECT_EQ(theme.bodyFontSize, std::nullopt);
    EXPECT_EQ(theme.name, "Theme one");
}

TEST_F(AppModelEditing, TypingFollowsTheEditedEntryWhenTheListChanges) {
    model->setSite(siteWith("Site", {entryNamed("A"), entryNamed("B"), entryNamed("C")}));
    select("C");
    model->updateSelectedContent("C once");
    const struct {
        const char* name;
        std::function<void(LoomwrightSite&)> change;
    } rows[] = {
        {"reversed", [](LoomwrightSite& site) { std::ranges::reverse(site.entries); }},
        {"one added in front", [](LoomwrightSite& site) { site.entries.insert(site.entries.begin(), entryNamed("D")); }},
        {"that one removed again", [](LoomwrightSite& site) { site.entries.erase(site.entries.begin()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model->updateSite(row.change);
        model->updateSelectedContent(std::string("C after ") + row.name);
        EXPECT_EQ(stored("C").markdown, std::string("C after ") + row.name);
        for (const SiteEntry& entry : model->site()->entries) {
            if (entry.id == "C") continue;
            EXPECT_EQ(entry.markdown, std::nullopt) << entry.id;
        }
    }
    select("gone");
    const int revision = model->contentRevision();
    model->updateSelectedContent("nowhere");
    EXPECT_EQ(model->contentRevision(), revision);
}

}  // namespace
}  // namespace loomwright
