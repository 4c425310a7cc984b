/*
 * Builds a six-entry site in memory and a temporary folder with two images, then compares the
 * result of publicationOverview with counts worked out by hand. The two problem counts are instead
 * taken from a SiteChecker report on the same site, folder and date, so they follow the checker's
 * rules without restating them here. A second call without a folder shows which counts depend on
 * the disk.
 */
#include "core/publishing/SitePublicationOverview.h"

#include <gtest/gtest.h>

#include <string>

#include "core/publishing/SiteChecker.h"
#include "core/support/ISO8601.h"
#include "support/TestSupport.h"

namespace loomwright {
namespace {

using testing::TemporaryFolder;
using testing::writeFile;

SiteEntry entry(std::string id, SiteEntryStatus status, std::string visibility, std::optional<bool> excluded = {}) {
    SiteEntry result;
    // Slug and title copy the id first, because the move further down leaves the parameter with an
    // unspecified value.
    result.slug = id;
    result.title = id;
    result.id = std::move(id);
    result.status = status;
    result.visibility = std::move(visibility);
    result.excludeFromIndex = excluded;
    result.markdown = "";
    result.publishedAt = "2020-01-01T00:00:00Z";
    return result;
}

TEST(SitePublicationOverviewTest, CountsStoredStatusesImagesAndCheckFindings) {
    TemporaryFolder project;
    writeFile(project / "Assets" / "used.png", "png");
    writeFile(project / "Assets" / "unused.png", "png");
    LoomwrightSite site;
    site.locale = "en";
    site.entries = {
        entry("published", SiteEntryStatus::published, "public"),
        entry("members", SiteEntryStatus::published, "members"),
        entry("capital", SiteEntryStatus::published, "Public"),
        entry("hidden-draft", SiteEntryStatus::draft, "public", true),
        entry("draft", SiteEntryStatus::draft, "public", false),
        entry("past-schedule", SiteEntryStatus::scheduled, " public"),
    };
    // One reference for each outcome: used.png is on disk, gone.png is not, and the example.com
    // address is external. unused.png is on disk but not mentioned, which gives the one unused
    // image.
    site.entries[0].markdown = "![](/assets/used.png) ![](/assets/gone.png) ![](https://example.com/a.png)";
    const Date at = *ISO8601::parse("2026-01-01T00:00:00Z");

    const SitePublicationOverview overview = SiteContentManager::publicationOverview(site, project.path(), at);
    const SiteCheckReport report = SiteChecker::check(site, project.path(), at);
    // Visibility is compared exactly: "members", "Public" and " public" make up the three
    // restricted entries, so only one of the three entries with published status counts as
    // published. The past-schedule entry still counts as scheduled although its date lies before
    // the given one.
    EXPECT_EQ(overview, (SitePublicationOverview{
                            .published = 1,
                            .drafts = 2,
                            .scheduled = 1,
                            .restricted = 3,
                            .excludedFromDiscovery = 1,
                            .missingImages = 1,
                            .externalImages = 1,
                            .unusedImages = 1,
                            .blockingProblems = static_cast<std::int64_t>(report.errors().size()),
                            .warnings = static_cast<std::int64_t>(report.warnings().size()),
                        }));
    // Equality with the report would also hold if both sides were zero, so these checks make sure
    // the site really has findings.
    EXPECT_GT(overview.blockingProblems, 0);
    EXPECT_GT(overview.warnings, 0);

    const SitePublicationOverview withoutFolder = SiteContentManager::publicationOverview(site, std::nullopt, at);
    EXPECT_EQ(withoutFolder.missingImages + withoutFolder.externalImages + withoutFolder.unusedImages, 0);
    EXPECT_EQ(withoutFolder.published, 1);
}

}  // namespace
}  // namespace loomwright
