/*
 * Checks the editing calls of AppModel that change site-wide settings: texts, limits,
 * announcement, redirects, tags, topics, authors, discovery and navigation. The fixture puts a
 * small site into the model; a test then calls an edit and compares the stored site with an
 * expected value. A table test also checks that an edit raises the content revision and sets both
 * the dirty flag and the need for a build. Later tests cover optional parts that an edit must
 * first create, links that share an identifier, the change scope sent with siteChanged, and a
 * model without a site.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

// Name and slug derive from the identifier, so "g1" gives "Name g1" and "slug-g1". They read
// tag.id because the parameter has already been moved from.
SiteTag tagNamed(std::string id) {
    SiteTag tag;
    tag.id = std::move(id);
    tag.name = "Name " + tag.id;
    tag.slug = "slug-" + tag.id;
    return tag;
}

class AppModelSiteEdits : public testing::ModelOnProject {
protected:
    void SetUp() override {
        // The optional parts start absent, so an edit to one of them has to create it.
        LoomwrightSite site = siteWith("Site", {entryNamed("A")});
        site.announcement = std::nullopt;
        site.redirects = std::nullopt;
        // The topics hold only "t1" and the tags only "g1", so editing topic "g1" must find
        // nothing rather than fall through to the tags.
        site.topics = std::vector<SiteTag>{tagNamed("t1")};
        // Two tags share one identifier and are otherwise equal; a rename that reached the second,
        // or both, would differ from the expected site.
        site.tags = {tagNamed("g1"), tagNamed("g1")};
        SiteAuthor author;
        author.id = "a1";
        author.name = "Ann";
        author.website = "https://ann.example";
        site.authors = {author};
        model->setSite(std::move(site));
    }
};

// Each edit, applied to the site of SetUp, against the same change made by hand.
TEST_F(AppModelSiteEdits, EachEditChangesWhatItNamesAndCountsAsAnEdit) {
    // Values are expected exactly as passed: 500 and -3 are stored without clamping, and the
    // spaces around a title stay. Typing into an absent announcement creates one that is switched
    // off. An emptied author website becomes absent, while an emptied name stays an empty string.
    // The rows with an unknown identifier expect an equal site, yet still go through the revision
    // and dirty checks below.
    const struct {
        const char* why;
        std::function<void(AppModel&)> edit;
        std::function<void(LoomwrightSite&)> expected;
    } rows[] = {
        {"site text as typed", [](AppModel& m) { m.editSiteText(&LoomwrightSite::title, "  Spaced  "); },
         [](LoomwrightSite& s) { s.title = "  Spaced  "; }},
        {"site text emptied", [](AppModel& m) { m.editSiteText(&LoomwrightSite::description, ""); },
         [](LoomwrightSite& s) { s.description = ""; }},
        {"home-page entry limit", [](AppModel& m) { m.setHomepageEntryLimit(500); },
         [](LoomwrightSite& s) { s.homepageEntryLimit = 500; }},
        {"archive page size", [](AppModel& m) { m.setArchivePageSize(-3); },
         [](LoomwrightSite& s) { s.archivePageSize = -3; }},
        {"home page chosen", [](AppModel& m) { m.setHomepagePage("A"); },
         [](LoomwrightSite& s) { s.homepagePageID = "A"; }},
        {"announcement switched on", [](AppModel& m) { m.setAnnouncementEnabled(true); },
         [](LoomwrightSite& s) { s.announcement = SiteAnnouncement{true, "", "", ""}; }},
        {"announcement typed into", [](AppModel& m) { m.editAnnouncementText(&SiteAnnouncement::message, "Sale"); },
         [](LoomwrightSite& s) { s.announcement = SiteAnnouncement{false, "Sale", "", ""}; }},
        {"announcement link", [](AppModel& m) { m.editAnnouncementText(&SiteAnnouncement::linkURL, "/sale/"); },
         [](LoomwrightSite& s) { s.announcement = SiteAnnouncement{false, "", "", "/sale/"}; }},
        {"Cloudflare field", [](AppModel& m) { m.editCloudflareText(&CloudflareConfiguration::projectName, "blog"); },
         [](LoomwrightSite& s) { s.cloudflare.projectName = "blog"; }},
        {"Cloudflare connection",
         [](AppModel& m) { m.connectCloudflare("acct", "blog", "main", "example.com"); },
         [](LoomwrightSite& s) {
             s.cloudflare.accountID = "acct";
             s.cloudflare.projectName = "blog";
             s.cloudflare.productionBranch = "main";
             s.cloudflare.customDomain = "example.com";
         }},
        {"first tag with the identifier", [](AppModel& m) { m.editTag("g1", &SiteTag::name, "Renamed"); },
         [](LoomwrightSite& s) { s.tags[0].name = "Renamed"; }},
        {"unknown tag", [](AppModel& m) { m.editTag("zz", &SiteTag::name, "Renamed"); }, [](LoomwrightSite&) {}},
        {"topic", [](AppModel& m) { m.editTopic("t1", &SiteTag::slug, "news"); },
         [](LoomwrightSite& s) { (*s.topics)[0].slug = "news"; }},
        {"unknown topic", [](AppModel& m) { m.editTopic("g1", &SiteTag::slug, "news"); }, [](LoomwrightSite&) {}},
        {"author name cleared", [](AppModel& m) { m.editAuthor("a1", &SiteAuthor::name, ""); },
         [](LoomwrightSite& s) { s.authors[0].name = ""; }},
        {"author website cleared", [](AppModel& m) { m.editAuthor("a1", &SiteAuthor::website, ""); },
         [](LoomwrightSite& s) { s.authors[0].website = std::nullopt; }},
        {"author image set", [](AppModel& m) { m.editAuthor("a1", &SiteAuthor::profileImage, "ann.jpg"); },
         [](LoomwrightSite& s) { s.authors[0].profileImage = "ann.jpg"; }},
        {"unknown author", [](AppModel& m) { m.editAuthor("zz", &SiteAuthor::website, ""); }, [](LoomwrightSite&) {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Puts the starting site back for each row, so no row sees the edit of the one before.
        SetUp();
        // Cleared after the site is set, so that only the row's edit can make the dirty check
        // pass.
        model->setIsDirty(false);
        // A copy of the whole site, so an edit that also changed some other field would fail the
        // comparison.
        LoomwrightSite expected = *model->site();
        row.expected(expected);
        const int revision = model->contentRevision();
        row.edit(*model);
        EXPECT_EQ(*model->site(), expected);
        EXPECT_GT(model->contentRevision(), revision);
        EXPECT_TRUE(model->isDirty());
        EXPECT_TRUE(model->buildNeedsUpdate());
    }
}

// The page is chosen first, so the empty string has a value to remove. Here empty means absent,
// unlike the description above, which is stored as an empty string.
TEST_F(AppModelSiteEdits, ClearingTheHomePagePickerMakesItAbsent) {
    model->setHomepagePage("A");
    model->setHomepagePage("");
    EXPECT_EQ(model->site()->homepagePageID, std::nullopt);
}

TEST_F(AppModelSiteEdits, AnnouncementPartsKeepEachOther) {
    // Typed while there is no announcement yet; the text has to survive being switched on, a
    // second text edit and being switched off again.
    model->editAnnouncementText(&SiteAnnouncement::linkText, "More");
    model->setAnnouncementEnabled(true);
    model->editAnnouncementText(&SiteAnnouncement::message, "Hello");
    model->setAnnouncementEnabled(false);
    EXPECT_EQ(model->site()->announcement, (SiteAnnouncement{false, "Hello", "More", ""}));
}

TEST_F(AppModelSiteEdits, EachNewRedirectIsTheSamePlaceholderMadeNow) {
    model->addRedirect();
    model->addRedirect();
    // The scripted clock stands still between the two calls, so both redirects carry the same
    // time. The second is appended although it equals the first.
    const SiteRedirect placeholder{"old-address", "new-address", scripted.clock->time};
    EXPECT_EQ(model->site()->redirects, (std::vector<SiteRedirect>{placeholder, placeholder}));
}

TEST_F(AppModelSiteEdits, TheFirstTopicEditOfAnOlderProjectFillsTopicsFromTheTags) {
    LoomwrightSite site = *model->site();
    // Absent topics, as opposed to an empty list, are what makes the edit copy the tags before it
    // looks for "g2".
    site.topics = std::nullopt;
    site.tags = {tagNamed("g1"), tagNamed("g2")};
    model->setSite(site);
    model->editTopic("g2", &SiteTag::name, "Travel");
    // The topics are a copy: "g2" is renamed at index 1 there, while the tag of the same
    // identifier keeps its name.
    EXPECT_EQ(model->site()->tags, site.tags);
    ASSERT_TRUE(model->site()->topics);
    std::vector<SiteTag> expected = site.tags;
    expected[1].name = "Travel";
    EXPECT_EQ(*model->site()->topics, expected);
}

TEST_F(AppModelSiteEdits, TheFirstDiscoveryEditStoresTheDefaultsWithIt) {
    LoomwrightSite site = *model->site();
    site.discovery = std::nullopt;
    model->setSite(site);
    model->editDiscovery([](SiteDiscoverySettings& settings) { settings.llmsIntroduction = "A"; });
    // Everything but the introduction "A" is a default that the edit had to store along with it.
    SiteDiscoverySettings expected{true, true, false, AIContentUse::reference, true, false, "A", ""};
    EXPECT_EQ(model->site()->discovery, expected);
}

TEST_F(AppModelSiteEdits, LlmsFullTextIsStoredOffWheneverLlmsTextIs) {
    LoomwrightSite site = *model->site();
    // As a hand-edited project file may hold it.
    site.discovery = SiteDiscoverySettings{true, true, false, AIContentUse::full, false, true, "", ""};
    model->setSite(site);
    // Touches an unrelated setting, which shows that the rule is applied after every discovery
    // edit and not just when one of the two switches changes.
    model->editDiscovery([](SiteDiscoverySettings& settings) { settings.aiTraining = true; });
    EXPECT_FALSE(model->site()->discovery->generatesLLMSFullText);
    // Switching the text on does not bring the full text back, because the earlier edit stored it
    // as off.
    model->editDiscovery([](SiteDiscoverySettings& settings) { settings.generatesLLMSText = true; });
    EXPECT_FALSE(model->site()->discovery->generatesLLMSFullText);
    EXPECT_TRUE(model->site()->discovery->generatesLLMSText);
}

// A project edited by hand can hold two links with one identifier: each row edits its own.
TEST_F(AppModelSiteEdits, ALinkEditReachesTheOccurrenceItNames) {
    LoomwrightSite site = *model->site();
    const UUID shared = UUID::random();
    site.navigation = {{shared, "One", "/1/"}, {UUID::random(), "Other", "/o/"}, {shared, "Two", "/2/"}};
    site.secondaryNavigation = {};
    model->setSite(site);
    // The number counts only links with this identifier: occurrence 1 of the shared one is the
    // link at index 2, since "Other" between them has its own.
    model->editNavigationItem(shared, 1, false, &SiteNavigationItem::label, "Second");
    model->editNavigationItem(shared, 0, false, &SiteNavigationItem::url, "/first/");
    // The flag selects the secondary navigation, which is empty, so nothing may change; the first
    // main link keeps "/first/" from the edit before.
    model->editNavigationItem(shared, 0, true, &SiteNavigationItem::url, "/footer/");
    EXPECT_EQ(model->site()->navigation[0].label, "One");
    EXPECT_EQ(model->site()->navigation[0].url, "/first/");
    EXPECT_EQ(model->site()->navigation[2].label, "Second");
    EXPECT_TRUE(model->site()->secondaryNavigation.empty());
}

// A settings edit says it touched the settings alone, and the entry list's memo stands.
TEST_F(AppModelSiteEdits, AChangeSaysWhatItTouched) {
    // Fills the memo before the generation is read; otherwise the first computation could pass for
    // a change.
    const std::vector<const SiteEntry*>& before = model->filteredEntries();
    ASSERT_EQ(before.size(), 1u);
    const int generation = model->filteredEntriesGeneration();
    std::vector<AppModel::SiteChanges> delivered;
    // The scope is read inside the handler because it describes the change only during delivery;
    // the last check finds it back at every change.
    QObject::connect(model.get(), &AppModel::siteChanged, [&] { delivered.push_back(model->siteChangeScope()); });
    model->editSiteText(&LoomwrightSite::title, "New title");
    // Asks for the list again before comparing, so that a memo wrongly dropped would be rebuilt
    // and show as a new generation.
    model->filteredEntries();
    EXPECT_EQ(model->filteredEntriesGeneration(), generation);
    // The general update call names no scope, so its change must include the entries and the list
    // has to be computed anew.
    model->updateSite([](LoomwrightSite& site) { site.entries[0].title = "Changed"; });
    model->filteredEntries();
    EXPECT_NE(model->filteredEntriesGeneration(), generation);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0], AppModel::SiteChanges(AppModel::SiteChange::settings));
    EXPECT_TRUE(delivered[1].testFlag(AppModel::SiteChange::entries));
    EXPECT_EQ(model->siteChangeScope(), AppModel::SiteChanges::fromInt(AppModel::everySiteChange));
}

TEST_F(AppModelSiteEdits, WithoutASiteNoEditDoesAnything) {
    model->setSite(std::nullopt);
    // Cleared after the site is removed, so the last check speaks for the three edits alone.
    model->setIsDirty(false);
    model->editSiteText(&LoomwrightSite::title, "x");
    model->setAnnouncementEnabled(true);
    model->addRedirect();
    EXPECT_FALSE(model->site());
    EXPECT_FALSE(model->isDirty());
}

}  // namespace
}  // namespace loomwright
