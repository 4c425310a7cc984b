#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/model/LoomwrightSite.h"
#include "core/support/Date.h"

namespace loomwright {

// The counts shown for review before a build or publication. Entry counts read the stored
// status and visibility word only (no publication rule, no dates), so one entry may count
// under several headings. Never stored.
struct SitePublicationOverview {
    std::int64_t published = 0;              // status published, visibility exactly "public"
    std::int64_t drafts = 0;                 // status draft
    std::int64_t scheduled = 0;              // status scheduled
    std::int64_t restricted = 0;             // visibility other than exactly "public"
    std::int64_t excludedFromDiscovery = 0;  // visibility "public" and kept out of search indexing
    std::int64_t missingImages = 0;
    std::int64_t externalImages = 0;
    std::int64_t unusedImages = 0;
    std::int64_t blockingProblems = 0;       // errors of the site check
    std::int64_t warnings = 0;               // warnings of the site check

    bool operator==(const SitePublicationOverview&) const = default;
};

namespace SiteContentManager {

// Runs the site check and the media report and counts. Without a project folder, or when
// its image folder cannot be listed, the three image counts are 0. Never throws; writes
// nothing. `at` is the moment the site check judges publication by.
SitePublicationOverview publicationOverview(const LoomwrightSite& site,
                                            const std::optional<std::filesystem::path>& projectDirectory, Date at);
SitePublicationOverview publicationOverview(const LoomwrightSite& site,
                                            const std::optional<std::filesystem::path>& projectDirectory);

}  // namespace SiteContentManager

}  // namespace loomwright
