/*
 * Sums up a site in counts by running the site check, the media report if there is a project
 * folder, and one pass over the entries for each entry heading. The headings are separate tests
 * rather than a partition: a draft whose visibility is not "public" counts under both drafts and
 * restricted. The overload without a moment passes on the current one.
 */
#include "core/publishing/SitePublicationOverview.h"

#include <algorithm>
#include <exception>

#include "core/content/SiteContentManager.h"
#include "core/publishing/SiteChecker.h"

namespace loomwright {

namespace {

template <typename Predicate>
std::int64_t countEntries(const LoomwrightSite& site, Predicate predicate) {
    return static_cast<std::int64_t>(std::count_if(site.entries.begin(), site.entries.end(), predicate));
}

// The comparison is exact, so "Public" with a capital letter counts as restricted.
bool isPublicWord(const SiteEntry& entry) { return entry.visibility == "public"; }

}  // namespace

SitePublicationOverview SiteContentManager::publicationOverview(
    const LoomwrightSite& site, const std::optional<std::filesystem::path>& projectDirectory, Date at) {
    const SiteCheckReport report = SiteChecker::check(site, projectDirectory, at);
    SitePublicationOverview overview;
    if (projectDirectory) {
        try {
            // The report is complete before the first count is set, so an exception leaves all
            // three at 0 and never a part of them.
            const SiteMediaReport media = mediaReport(site, *projectDirectory);
            overview.missingImages = static_cast<std::int64_t>(media.missingLocalImages.size());
            overview.externalImages = static_cast<std::int64_t>(media.externalImages.size());
            overview.unusedImages = static_cast<std::int64_t>(media.unusedLocalImages.size());
        } catch (const std::exception&) {
            // An unreadable image folder leaves the image counts at 0; the rest still counts.
        }
    }
    overview.published = countEntries(site, [](const SiteEntry& entry) {
        return entry.status == SiteEntryStatus::published && isPublicWord(entry);
    });
    overview.drafts = countEntries(site, [](const SiteEntry& entry) { return entry.status == SiteEntryStatus::draft; });
    overview.scheduled =
        countEntries(site, [](const SiteEntry& entry) { return entry.status == SiteEntryStatus::scheduled; });
    overview.restricted = countEntries(site, [](const SiteEntry& entry) { return !isPublicWord(entry); });
    overview.excludedFromDiscovery =
        countEntries(site, [](const SiteEntry& entry) { return isPublicWord(entry) && !entry.isIndexable(); });
    // Both branches name members of the same type, so the conditional yields the member itself and
    // the increment changes it. Whatever is not an error counts as a warning.
    for (const SiteCheckFinding& finding : report.findings)
        ++(finding.severity == SiteCheckSeverity::error ? overview.blockingProblems : overview.warnings);
    return overview;
}

SitePublicationOverview SiteContentManager::publicationOverview(
    const LoomwrightSite& site, const std::optional<std::filesystem::path>& projectDirectory) {
    return publicationOverview(site, projectDirectory, currentDate());
}

}  // namespace loomwright
