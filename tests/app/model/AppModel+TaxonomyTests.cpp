/*
 * Exercises changes to a site's topics, tags, authors and navigation links through AppModel's add,
 * remove and move calls. Before each test the fixture gives the model a site with two entries; a
 * test then installs the lists it needs with setSite, calls the model and reads site() again to
 * compare. Most expectations compare whole lists of slugs, ids or positions, so they check order
 * as well as content. The last test takes the site away and expects the same kind of calls to do
 * nothing.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ModelOnProject.h"
#include "core/support/UUID.h"

namespace loomwright {
namespace {

using testing::entryNamed;
using testing::siteWith;

// The name is built from tag.id because the id parameter has already been moved from at that
// point.
SiteTag tagNamed(std::string id, std::string slug) {
    SiteTag tag;
    tag.id = std::move(id);
    tag.name = "Name " + tag.id;
    tag.slug = std::move(slug);
    return tag;
}

SiteAuthor authorNamed(std::string id, std::string slug) {
    SiteAuthor author;
    author.id = std::move(id);
    author.name = "Name " + author.id;
    author.slug = std::move(slug);
    return author;
}

// Takes topics, tags and authors alike, since it needs only a slug field. List order is kept, so a
// comparison also shows where a new record was put.
std::vector<std::string> slugsOf(const auto& records) {
    std::vector<std::string> slugs;
    for (const auto& record : records) slugs.push_back(record.slug);
    return slugs;
}

// Parses the id and formats it again: it passes only if it is spelled exactly as uuidString()
// spells it. A valid UUID in another spelling fails, as does text that does not parse.
bool isUpperCaseUUID(const std::string& id) {
    const std::optional<UUID> parsed = UUID::parse(id);
    return parsed && parsed->uuidString() == id;
}

class AppModelTaxonomy : public testing::ModelOnProject {
protected:
    void SetUp() override { model->setSite(siteWith("Site", {entryNamed("A"), entryNamed("B")})); }

    // Edits a copy and hands the whole site back through setSite, so the model sees one assignment
    // however many fields the edit touches. The model must hold a site, because the optional is
    // dereferenced unchecked.
    void change(const std::function<void(LoomwrightSite&)>& edit) {
        LoomwrightSite site = *model->site();
        edit(site);
        model->setSite(std::move(site));
    }
};

TEST_F(AppModelTaxonomy, NewRecordsGetTheirNameAndASlugUniqueInTheirOwnList) {
    LoomwrightSite edited = *model->site();
    // Three topics with a gap at 3. The new one is numbered by list size plus one, not by the
    // first free number: 3 + 1 gives topic-4, which is taken, so it becomes topic-4-2.
    edited.topics = std::vector<SiteTag>{tagNamed("t1", "topic-1"), tagNamed("t2", "topic-2"), tagNamed("t4", "topic-4")};
    edited.tags = {};
    edited.authors = {authorNamed("a1", "topic-4")};  // another list's slug does not count
    model->setSite(edited);
    // Lowers the flag after the setup, so the check at the end of the test can be met only by the
    // additions.
    model->setIsDirty(false);

    model->addTopic();
    model->addTag();
    model->addTag();
    model->addAuthor();
    model->addAuthor();

    const LoomwrightSite& site = *model->site();
    EXPECT_EQ(slugsOf(*site.topics), (std::vector<std::string>{"topic-1", "topic-2", "topic-4", "topic-4-2"}));
    EXPECT_EQ(slugsOf(site.tags), (std::vector<std::string>{"tag-1", "tag-2"}));
    // One author is present, so the numbering starts at author-2, although author-1 is free.
    EXPECT_EQ(slugsOf(site.authors), (std::vector<std::string>{"topic-4", "author-2", "author-3"}));

    const SiteTag& topic = site.topics->back();
    EXPECT_EQ(topic.name, "New Topic");
    EXPECT_TRUE(isUpperCaseUUID(topic.id));
    EXPECT_EQ(topic.description, "");
    EXPECT_EQ(topic.featureImage, std::nullopt);
    EXPECT_EQ(topic.metaTitle, std::nullopt);
    EXPECT_EQ(topic.metaDescription, std::nullopt);
    EXPECT_EQ(site.tags[0].name, "New Tag");
    EXPECT_TRUE(isUpperCaseUUID(site.tags[0].id));
    EXPECT_NE(site.tags[0].id, site.tags[1].id);
    const SiteAuthor& author = site.authors.back();
    EXPECT_EQ(author.name, "New Author");
    EXPECT_TRUE(isUpperCaseUUID(author.id));
    EXPECT_EQ(author.bio, "");
    EXPECT_EQ(author.profileImage, std::nullopt);
    EXPECT_EQ(author.website, std::nullopt);
    EXPECT_TRUE(model->isDirty());
}

// An absent topic list is not the same as an empty one: the first topic change fills it with a
// copy of the tags and then applies itself. The tags must come out unchanged.
TEST_F(AppModelTaxonomy, TopicsOfAProjectFromBeforeTopicsStartFromItsTags) {
    change([](LoomwrightSite& site) {
        site.topics = std::nullopt;
        site.tags = {tagNamed("old1", "one"), tagNamed("old2", "two")};
    });
    const std::vector<SiteTag> tags = model->site()->tags;

    model->addTopic();
    ASSERT_TRUE(model->site()->topics);
    // The two copied tags count towards the number, so the new topic is the third.
    EXPECT_EQ(slugsOf(*model->site()->topics), (std::vector<std::string>{"one", "two", "topic-3"}));
    EXPECT_EQ(model->site()->tags, tags);

    // Makes the list absent again, so the removal has to copy the tags by itself: one and two are
    // copied, then old1 is taken out and two remains.
    change([](LoomwrightSite& site) { site.topics = std::nullopt; });
    model->removeTopic("old1");
    EXPECT_EQ(slugsOf(*model->site()->topics), (std::vector<std::string>{"two"}));
    EXPECT_EQ(model->site()->tags, tags);
}

// The id x stands for a topic, a tag and an author at once, so a removal that reached into another
// kind's list would show up.
TEST_F(AppModelTaxonomy, RemovingARecordDetachesItFromEveryEntry) {
    LoomwrightSite edited = *model->site();
    edited.topics = std::vector<SiteTag>{tagNamed("x", "x"), tagNamed("y", "y")};
    edited.tags = {tagNamed("x", "tx"), tagNamed("z", "tz")};
    edited.authors = {authorNamed("x", "ax"), authorNamed("w", "aw")};
    // Holds x twice, and z, which is no topic's id. Removing x must drop both copies, leave the
    // unknown z alone and keep the order: y, x, z, x becomes y, z.
    edited.entries[0].topicIDs = std::vector<std::string>{"y", "x", "z", "x"};
    edited.entries[0].tagIDs = {"x", "z"};
    edited.entries[0].authorIDs = {"x", "w"};
    edited.entries[1].topicIDs = std::nullopt;  // from before topics: stays absent
    // The ids are in the reverse order of the first entry's, so x is removed once from the front
    // and once from the back.
    edited.entries[1].tagIDs = {"z", "x"};
    edited.entries[1].authorIDs = {"w", "x"};
    model->setSite(edited);

    model->removeTopic("x");
    EXPECT_EQ(slugsOf(*model->site()->topics), (std::vector<std::string>{"y"}));
    EXPECT_EQ(model->site()->entries[0].topicIDs, (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(model->site()->entries[1].topicIDs, std::nullopt);
    EXPECT_EQ(model->site()->tags, edited.tags);  // a topic removal leaves tags alone
    EXPECT_EQ(model->site()->entries[0].tagIDs, edited.entries[0].tagIDs);

    model->removeTag("x");
    EXPECT_EQ(slugsOf(model->site()->tags), (std::vector<std::string>{"tz"}));
    EXPECT_EQ(model->site()->entries[0].tagIDs, (std::vector<std::string>{"z"}));
    EXPECT_EQ(model->site()->entries[1].tagIDs, (std::vector<std::string>{"z"}));
    EXPECT_EQ(model->site()->entries[0].topicIDs, (std::vector<std::string>{"y", "z"}));

    model->removeAuthor("x");
    EXPECT_EQ(slugsOf(model->site()->authors), (std::vector<std::string>{"aw"}));
    EXPECT_EQ(model->site()->entries[0].authorIDs, (std::vector<std::string>{"w"}));
    EXPECT_EQ(model->site()->entries[1].authorIDs, (std::vector<std::string>{"w"}));
    EXPECT_EQ(model->site()->entries.size(), 2u);
}

TEST_F(AppModelTaxonomy, NavigationLinksAreAddedRemovedAndMovedInTheChosenList) {
    change([](LoomwrightSite& site) {
        site.navigation = {};
        site.secondaryNavigation = {};
    });
    model->addNavigationItem(false);
    model->addNavigationItem(false);
    model->addNavigationItem(false);
    model->addNavigationItem(true);
    // A copy, not a reference: it keeps the starting order while the model's own list is
    // rearranged, and later gives each link its number.
    const std::vector<SiteNavigationItem> links = model->site()->navigation;
    ASSERT_EQ(links.size(), 3u);
    ASSERT_EQ(model->site()->secondaryNavigation.size(), 1u);
    EXPECT_EQ(links[0].label, "New link");
    EXPECT_EQ(links[0].url, "/");
    EXPECT_NE(links[0].id, links[1].id);

    // Describes the current list by each link's index in the starting copy, so {1, 0, 2} means the
    // second link now comes first. A link that had changed in any compared field would not be
    // found and would show as 3.
    const auto order = [&] {
        std::vector<int> positions;
        for (const SiteNavigationItem& link : model->site()->navigation)
            positions.push_back(static_cast<int>(std::ranges::find(links, link) - links.begin()));
        return positions;
    };
    // The rows run on the same list without a reset, so each starts from the order the one before
    // left. From {1, 0, 2}, moving link 2 up one gives {1, 2, 0}, and moving link 0 up two
    // restores {0, 1, 2}. Reordering the rows changes what they expect.
    const struct {
        const char* why;
        int link;
        int offset;
        std::vector<int> expected;
    } rows[] = {
        {"first up: nothing", 0, -1, {0, 1, 2}},
        {"last down: nothing", 2, 1, {0, 1, 2}},
        {"first down one", 0, 1, {1, 0, 2}},
        {"last up one", 2, -1, {1, 2, 0}},
        {"two places up", 0, -2, {0, 1, 2}},
        {"far past the end: nothing", 0, 7, {0, 1, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const int revision = model->contentRevision();
        // row.link is an index into the starting copy, not the link's present place.
        model->moveNavigationItem(links[row.link].id, false, row.offset);
        EXPECT_EQ(order(), row.expected);
        EXPECT_GT(model->contentRevision(), revision);  // the funnel runs anyway
    }
    model->moveNavigationItem(UUID::random(), false, 1);
    model->moveNavigationItem(links[0].id, true, 1);  // not in the secondary list
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));

    model->removeNavigationItem(links[1].id, true);  // the wrong list
    EXPECT_EQ(model->site()->navigation.size(), 3u);
    model->removeNavigationItem(links[1].id, false);
    // The numbers still refer to the three links of the copy, hence the gap where link 1 was.
    EXPECT_EQ(order(), (std::vector<int>{0, 2}));
    EXPECT_EQ(model->site()->secondaryNavigation.size(), 1u);
}

TEST_F(AppModelTaxonomy, WithoutASiteNothingHappens) {
    // Replaces the site from SetUp with none. The calls below must neither create one nor raise
    // the dirty flag, nor leave work waiting in the scheduler.
    model->setSite(std::nullopt);
    model->addTopic();
    model->addTag();
    model->addAuthor();
    model->removeTopic("x");
    model->addNavigationItem(false);
    EXPECT_FALSE(model->site());
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(scripted.scheduler->pendingCount(), 0u);
}

}  // namespace
}  // namespace loomwright
