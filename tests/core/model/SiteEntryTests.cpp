/*
 * Checks the rules a site entry applies to its own members: how a status word from Ghost is read,
 * when the entry may be indexed, and how topics and tags are told apart. The entries start from
 * their defaults and are changed step by step within a test.
 */
#include "core/model/SiteEntry.h"

#include <gtest/gtest.h>

namespace loomwright {
namespace {

TEST(SiteEntry, statusFromGhostValueOnlyTrustsExactWords) {
    const struct { std::string_view word; SiteEntryStatus expected; } rows[] = {
        {"published", SiteEntryStatus::published},
        {"scheduled", SiteEntryStatus::scheduled},
        {"draft", SiteEntryStatus::draft},
        {"Published", SiteEntryStatus::draft},
        {"sent", SiteEntryStatus::draft},
        {" published", SiteEntryStatus::draft},
        {"", SiteEntryStatus::draft},
    };
    // Anything but the three exact words becomes a draft, so an unfamiliar status such as "sent"
    // does not count as published.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(statusFromGhostValue(row.word), row.expected);
    }
}

TEST(SiteEntry, isIndexableUnlessExcluded) {
    SiteEntry entry;
    EXPECT_TRUE(entry.isIndexable());
    // Unset and false mean the same; only an explicit true excludes.
    entry.excludeFromIndex = false;
    EXPECT_TRUE(entry.isIndexable());
    entry.excludeFromIndex = true;
    EXPECT_FALSE(entry.isIndexable());
}

TEST(SiteEntry, tagsStandForTopicsUntilTopicsExist) {
    SiteEntry entry;
    entry.tagIDs = {"a", "b"};
    EXPECT_EQ(entry.resolvedTopicIDs(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(entry.resolvedTagIDs().empty());

    // An empty list is not an unset one: once it is present, tagIDs turn back into tags.
    entry.topicIDs = std::vector<std::string>{};
    EXPECT_TRUE(entry.resolvedTopicIDs().empty());
    EXPECT_EQ(entry.resolvedTagIDs(), (std::vector<std::string>{"a", "b"}));
}

TEST(SiteEntry, kindsAndStatusesReadOnlyTheirExactRawValues) {
    EXPECT_EQ(fromRaw<SiteEntryKind>("page"), SiteEntryKind::page);
    EXPECT_EQ(fromRaw<SiteEntryKind>("Page"), std::nullopt);
    EXPECT_EQ(fromRaw<SiteEntryStatus>("scheduled"), SiteEntryStatus::scheduled);
    EXPECT_EQ(allCases<SiteEntryStatus>(),
              (std::array{SiteEntryStatus::draft, SiteEntryStatus::published, SiteEntryStatus::scheduled}));
}

}  // namespace
}  // namespace loomwright
