/*
 * Checks the bindings between an entry's form fields and the model. The tests build a model around
 * one site, make bindings over the selected entry, write through them and read the stored entry
 * back, so a binding holds no value of its own that could hide a lost write. The bindings that
 * deal in dates take the clock as a function, which lets the tests pin the current time. The time
 * zone is changed for the whole process and must be put back when a case ends.
 */
#include "app/editor/EntryFieldBindings.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "app/model/AppModel.h"
#include "app/support/ProjectFolders.h"
#include "app/support/ScriptedServices.h"
#include "core/support/ISO8601.h"

namespace loomwright {
namespace {

using namespace EntryFieldBindings;
using testing::ScriptedServices;

// A machine time zone far from UTC, so that a local-time slip shows in the stored text.
class OtherTimeZone {
public:
    explicit OtherTimeZone(const char* zone) {
        // The value is copied into a string at once, because the storage getenv points to may be
        // changed by the setenv that follows.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~OtherTimeZone() {
        // An unset TZ and an empty one mean different things to the C library, so an absent value
        // is restored by unsetting it. tzset then makes the library take up the change.
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

struct Fixture {
    // Members are built in the order they are declared, so the services must stand before the
    // model that is made from them.
    ScriptedServices services;
    AppModel model{services.services()};
    Fixture(std::vector<SiteEntry> entries = {testing::entryNamed("a")}) {
        model.setSite(testing::siteWith("Site", std::move(entries)));
        model.setSelectedEntryID(std::string("a"));
        model.setSelectedEntryIDs({"a"});
    }
    // Dereferences the selection without a check, so it may be called only while an entry is
    // selected. The test that clears the selection compares the whole site instead.
    const SiteEntry& entry() const { return *model.selectedEntry(); }
    template <typename Change>
    void edit(Change change) {
        model.updateEntry(change);
    }
};

// The .750 is there to show how fractions are stored: switching a date on must give 14:20:20Z,
// neither keeping the fraction nor rounding up to 14:20:21Z.
const Date fixedNow = *ISO8601::parse("2026-12-09T14:20:20.750Z");
Date now() { return fixedNow; }

TEST(EntryFieldBindings, writeOnlyTheirFieldAndNeverTouchUpdatedAt) {
    Fixture fixture;
    fixture.edit([](SiteEntry& entry) { entry.updatedAt = "2020-01-01T00:00:00Z"; });
    // A copy, since entry() refers to the model's own entry, which the writes below change.
    const SiteEntry before = fixture.entry();

    entryBinding(fixture.model, &SiteEntry::title, std::string("x")).set("  Spaced title ");
    entryBinding(fixture.model, &SiteEntry::status, SiteEntryStatus::draft).set(SiteEntryStatus::scheduled);
    entryBinding(fixture.model, &SiteEntry::featured, false).set(true);

    SiteEntry expected = before;
    expected.title = "  Spaced title ";
    expected.status = SiteEntryStatus::scheduled;  // no date comes with it
    expected.featured = true;
    // Whole entries are compared, so a binding that also changed a neighbouring field or refreshed
    // the old updatedAt fails here.
    EXPECT_EQ(fixture.entry(), expected);
    EXPECT_TRUE(fixture.model.isDirty());
    EXPECT_TRUE(fixture.model.buildNeedsUpdate());
}

TEST(EntryFieldBindings, fallBackAndDropWritesWithoutASelectedEntry) {
    Fixture fixture;
    fixture.model.setSelectedEntryID(std::nullopt);
    const LoomwrightSite site = *fixture.model.site();

    EXPECT_EQ(entryBinding(fixture.model, &SiteEntry::title, std::string("Fallback")).get(), "Fallback");
    EXPECT_EQ(optionalEntryBinding(fixture.model, &SiteEntry::metaTitle).get(), "");
    EXPECT_TRUE(includeInDiscoveryBinding(fixture.model).get());
    EXPECT_FALSE(hasPublishedDateBinding(fixture.model, now).get());
    EXPECT_EQ(publishedDateBinding(fixture.model, now).get(), fixedNow);
    EXPECT_FALSE(membershipBinding(fixture.model, "x", &SiteEntry::authorIDs).get());
    EXPECT_FALSE(topicMembershipBinding(fixture.model, "x").get());

    // With no entry selected these writes have nowhere to go. Comparing the site with its earlier
    // copy shows that they did not land on entry "a" either.
    entryBinding(fixture.model, &SiteEntry::title, std::string()).set("Lost");
    optionalEntryBinding(fixture.model, &SiteEntry::metaTitle).set("Lost");
    topicMembershipBinding(fixture.model, "x").set(true);
    hasPublishedDateBinding(fixture.model, now).set(true);
    EXPECT_EQ(*fixture.model.site(), site);
}

TEST(EntryFieldBindings, optionalTextBecomesAbsentOnlyWhenEmpty) {
    Fixture fixture;
    Binding<std::string> seo = optionalEntryBinding(fixture.model, &SiteEntry::metaTitle);
    struct Case {
        std::string typed;
        std::optional<std::string> stored;
    };
    // A single space is text and is stored as typed; the empty string alone is stored as absent,
    // and reads back as "".
    for (const Case& c : {Case{"Title", "Title"}, Case{" ", " "}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.typed);
        seo.set(c.typed);
        EXPECT_EQ(fixture.entry().metaTitle, c.stored);
        EXPECT_EQ(seo.get(), c.typed);
    }
}

TEST(EntryFieldBindings, discoveryStoresOnlyAbsentOrTrue) {
    Fixture fixture;
    // Starts from a stored false, a value the binding itself does not write. The binding is the
    // inverse of the field: false stores true, and true removes the value instead of storing
    // false.
    fixture.edit([](SiteEntry& entry) { entry.excludeFromIndex = false; });
    Binding<bool> discovery = includeInDiscoveryBinding(fixture.model);
    EXPECT_TRUE(discovery.get());
    discovery.set(false);
    EXPECT_EQ(fixture.entry().excludeFromIndex, std::optional(true));
    EXPECT_FALSE(discovery.get());
    discovery.set(true);
    EXPECT_EQ(fixture.entry().excludeFromIndex, std::nullopt);
}

TEST(EntryFieldBindings, datesAreWholeSecondUTCWhateverTheTimeZone) {
    // Kiritimati is 14 hours ahead of UTC and St. John's is off by a half hour as well, so a slip
    // into local time would move the hours or the minutes.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "America/St_Johns"}) {
        SCOPED_TRACE(zone);
        OtherTimeZone other(zone);
        Fixture fixture;
        Binding<bool> hasDate = hasPublishedDateBinding(fixture.model, now);
        Binding<Date> date = publishedDateBinding(fixture.model, now);

        hasDate.set(true);
        EXPECT_EQ(fixture.entry().publishedAt, std::optional<std::string>("2026-12-09T14:20:20Z"));

        struct Case {
            const char* stored;
            bool hasDate;
            const char* reads;  // null: the current time
            const char* afterSwitchingOn;
        };
        // Reading keeps a fraction and converts an offset, so 09:00:05+01:00 reads as 08:00:05Z. A
        // text without a time or without a zone still counts as a date, but reads as the current
        // time, and switching on replaces it with that time.
        const Case cases[] = {
            {"2024-03-01T08:00:00.500Z", true, "2024-03-01T08:00:00.500Z", "2024-03-01T08:00:00Z"},
            {"2024-03-01T09:00:05+01:00", true, "2024-03-01T08:00:05Z", "2024-03-01T08:00:05Z"},
            {"2024-03-01", true, nullptr, "2026-12-09T14:20:20Z"},
            {"2024-03-01T08:00:00", true, nullptr, "2026-12-09T14:20:20Z"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stored);
            fixture.edit([&](SiteEntry& entry) { entry.publishedAt = c.stored; });
            EXPECT_EQ(hasDate.get(), c.hasDate);
            EXPECT_EQ(date.get(), c.reads ? *ISO8601::parse(c.reads) : fixedNow);
            hasDate.set(true);
            EXPECT_EQ(fixture.entry().publishedAt, std::optional<std::string>(c.afterSwitchingOn));
        }

        date.set(*ISO8601::parse("2025-06-30T23:59:59Z"));
        EXPECT_EQ(fixture.entry().publishedAt, std::optional<std::string>("2025-06-30T23:59:59Z"));
        // Switching the date off clears publishedAt and leaves the status as it was.
        hasDate.set(false);
        EXPECT_EQ(fixture.entry().publishedAt, std::nullopt);
        EXPECT_EQ(fixture.entry().status, SiteEntryStatus::published);
    }
}

TEST(EntryFieldBindings, membershipsAppendOnceAndRemoveEveryCopy) {
    Fixture fixture;
    // "x" is stored twice on purpose. Switching it on again changes nothing, while switching it
    // off removes both copies; "z" is appended after "y".
    fixture.edit([](SiteEntry& entry) { entry.authorIDs = {"x", "y", "x"}; });
    Binding<bool> x = membershipBinding(fixture.model, "x", &SiteEntry::authorIDs);
    Binding<bool> z = membershipBinding(fixture.model, "z", &SiteEntry::authorIDs);
    EXPECT_TRUE(x.get());
    x.set(true);
    EXPECT_EQ(fixture.entry().authorIDs, (std::vector<std::string>{"x", "y", "x"}));
    z.set(true);
    x.set(false);
    EXPECT_EQ(fixture.entry().authorIDs, (std::vector<std::string>{"y", "z"}));
}

TEST(EntryFieldBindings, topicTogglesAlwaysWriteTopicIDsAndLeaveTags) {
    struct Case {
        const char* id;
        bool on;
        std::vector<std::string> topicIDs;
    };
    // Just the tags are set below, yet "a" and "b" read as on. The first write puts the resulting
    // list into topicIDs, even in the last case, where switching on "a" changes no membership.
    for (const Case& c : {Case{"a", false, {"b"}}, Case{"c", true, {"a", "b", "c"}}, Case{"a", true, {"a", "b"}}}) {
        SCOPED_TRACE(std::string(c.id) + (c.on ? " on" : " off"));
        Fixture fixture;
        fixture.edit([](SiteEntry& entry) { entry.tagIDs = {"a", "b"}; });
        Binding<bool> topic = topicMembershipBinding(fixture.model, c.id);
        EXPECT_EQ(topic.get(), std::string(c.id) != "c");
        topic.set(c.on);
        EXPECT_EQ(fixture.entry().topicIDs, std::optional(c.topicIDs));
        EXPECT_EQ(fixture.entry().tagIDs, (std::vector<std::string>{"a", "b"}));
    }
}

TEST(EntryFieldBindings, assignmentSummaryFollowsTheSitesOrder) {
    const std::vector<std::pair<std::string, std::string>> names{{"A", "Alpha"}, {"B", "Beta"}, {"C", "Gamma"}};
    struct Case {
        std::vector<std::string> ids;
        std::string summary;
    };
    // The order comes from the names and not from the ids, so {"B", "A"} gives "Alpha, Beta". Ids
    // without a name are dropped, and the placeholder appears when none is left.
    const Case cases[] = {
        {{"B", "A"}, "Alpha, Beta"},
        {{"C", "deleted"}, "Gamma"},
        {{"deleted"}, "Choose Topics"},
        {{}, "Choose Topics"},
        {{"a"}, "Choose Topics"},  // exact text comparison
    };
    for (const Case& c : cases) EXPECT_EQ(assignmentSummary(c.ids, names, "Choose Topics"), c.summary);
}

}  // namespace
}  // namespace loomwright
