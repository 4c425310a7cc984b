/*
 * Checks the small stored records of a site: folder identifiers, placement and import-source
 * words, equality of links and redirects, and the JSON form of records with optional members. Each
 * test builds its own values and shares nothing with the others.
 */
#include "core/model/SiteContentRecords.h"

#include <gtest/gtest.h>

#include "core/model/ModelJSON.h"

namespace loomwright {
namespace {

TEST(SiteContentRecords, defaultFoldersAndTheirIdentifiers) {
    EXPECT_EQ(SiteContentFolder::defaultID(SiteEntryKind::page), "brae-pages");
    EXPECT_EQ(SiteContentFolder::defaultID(SiteEntryKind::post), "brae-posts");
    // The comparison covers order too: posts come before pages.
    const std::vector<SiteContentFolder> expected = {{"brae-posts", "Posts"}, {"brae-pages", "Pages"}};
    EXPECT_EQ(SiteContentFolder::defaultEditorialFolders(), expected);
}

TEST(SiteContentRecords, placementsHaveTheirLabels) {
    EXPECT_EQ(label(SiteGlobalSectionPlacement::homepageTop), "Homepage · Above entries");
    EXPECT_EQ(label(SiteGlobalSectionPlacement::footer), "Footer · Above footer links");
    EXPECT_EQ(rawValue(SiteGlobalSectionPlacement::afterEntry), "afterEntry");
    EXPECT_EQ(allCases<SiteGlobalSectionPlacement>().size(), 5u);
}

TEST(SiteContentRecords, importSourcesAreStoredWithCapitals) {
    EXPECT_EQ(rawValue(SiteImportSource::ghost), "Ghost");
    EXPECT_EQ(rawValue(SiteImportSource::wordpress), "WordPress");
    // Raw values match by exact spelling, so the lower-case word finds no case even though "Ghost"
    // does.
    EXPECT_EQ(fromRaw<SiteImportSource>("ghost"), std::nullopt);
    EXPECT_EQ(name(AIContentUse::full), "Use the complete content");
}

TEST(SiteContentRecords, newNavigationLinksAreDistinct) {
    // Both items get the same label and url yet must differ, so a member left to its default has
    // to take part in equality.
    const SiteNavigationItem first{.label = "Home", .url = "/"};
    const SiteNavigationItem second{.label = "Home", .url = "/"};
    EXPECT_NE(first, second);
}

TEST(SiteContentRecords, redirectsWithOneSourceCanDiffer) {
    const SiteRedirect first{.from = "/a/", .to = "/b/"};
    const SiteRedirect second{.from = "/a/", .to = "/c/"};
    EXPECT_EQ(first.from, second.from);
    EXPECT_NE(first, second);
}

TEST(SiteContentRecords, optionalMembersAreLeftOutAndReadBack) {
    const SiteTag tag{.id = "t", .name = "Tools", .slug = "tools", .description = ""};
    const auto document = encodeJSON(tag);
    // Four members are set and four keys come out; an unset member written as null would raise the
    // count.
    EXPECT_EQ(document.size(), 4u);
    EXPECT_EQ(decodeJSON<SiteTag>(document), tag);

    const CloudflareConfiguration target{.accountID = "a", .projectName = "p", .productionBranch = "main"};
    const auto stored = encodeJSON(target);
    // An unset time leaves no key at all.
    EXPECT_FALSE(stored.contains("lastPublishedAt"));
    EXPECT_EQ(decodeJSON<CloudflareConfiguration>(stored), target);
}

}  // namespace
}  // namespace loomwright
