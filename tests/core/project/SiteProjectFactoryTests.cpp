/*
 * Checks what the factory puts into a new site and what a save and load then changes. The tests
 * share one helper with fixed arguments, so sites from separate calls should differ only in
 * generated identifiers. Expected values are built field by field and compared as whole objects,
 * so a changed default shows up as a mismatch.
 */
#include "core/project/SiteProjectFactory.h"

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include "core/project/ProjectStore.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

// The 750 ms matter: the factory must keep them, while the reload test expects 08:30:00 exactly.
const Date creation = *ISO8601::parse("2025-03-01T08:30:00.750Z");

LoomwrightSite harbourSite() {
    return SiteProjectFactory::newSite("  Harbour Notes ", "Tides and boats", "not a web address", "de_CH",
                                       "Europe/Zurich", SiteTheme::journal, creation);
}

TEST(SiteProjectFactory, MakesANewSiteWithTheDefaults) {
    const auto site = harbourSite();

    LoomwrightSite expected;
    // Generated on each call, so it is copied from the result; the same goes for the navigation
    // item's id below.
    expected.id = site.id;
    expected.title = "  Harbour Notes ";  // stored as given
    expected.description = "Tides and boats";
    expected.baseURL = "not a web address";
    expected.locale = "de_CH";
    expected.timezone = "Europe/Zurich";
    expected.accentColor = "#1473E6";
    expected.theme = SiteTheme::journal;
    // Must stop the test on failure, because the next line indexes element 0.
    ASSERT_EQ(site.navigation.size(), 1u);
    expected.navigation = {SiteNavigationItem{site.navigation[0].id, "Home", "/"}};
    expected.contentFolders = std::vector<SiteContentFolder>{{"brae-posts", "Posts"}, {"brae-pages", "Pages"}};
    expected.topics = std::vector<SiteTag>{};
    expected.source = GhostSource{creation, "Created locally", std::nullopt, std::nullopt};
    expected.cloudflare = CloudflareConfiguration{"", "", "main", "", std::nullopt, std::nullopt};
    EXPECT_EQ(site, expected);
    EXPECT_EQ(site.schemaVersion, 16);
}

TEST(SiteProjectFactory, GivesEverySiteAndLinkItsOwnIdentifier) {
    const auto first = harbourSite();
    const auto second = harbourSite();
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.navigation[0].id, second.navigation[0].id);
    EXPECT_NE(first.id, first.navigation[0].id);
}

TEST(SiteProjectFactory, ANewSiteComesBackFromDiskMigrated) {
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale is process-wide; English is set because the expected language name is
    // "German", and the saved one is put back at the end.
    icu::Locale::setDefault(icu::Locale("en_US"), status);

    testing::TemporaryFolder folder;
    auto site = harbourSite();
    site.tags = {SiteTag{.id = "A", .name = "Boats"}};
    ProjectStore::save(site, folder.path());
    const auto loaded = ProjectStore::load(folder.path());

    EXPECT_NE(loaded, site);
    auto expected = site;
    expected.source.importedAt = *ISO8601::parse("2025-03-01T08:30:00Z");
    // Derived on load from the locale: de_CH gives the code "de", without the region.
    expected.languages = std::vector<SiteLanguage>{{"de", "German"}};
    expected.reusableBlocks.emplace();
    expected.globalSections.emplace();
    EXPECT_EQ(loaded, expected);  // topics stay empty: the tag is not taken for a topic

    icu::Locale::setDefault(saved, status);
}

}  // namespace
}  // namespace loomwright
