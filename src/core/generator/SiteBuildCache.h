#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/generator/StaticSiteGenerator+Driver.h"
#include "core/model/LoomwrightSite.h"

namespace loomwright {

// What the last build of a project wrote, so that building the same site again finds the
// work already done. A project window keeps one and hands it to every build of its
// project. A build is reused only when the site, the entries public at the build's moment,
// the footer's year, the project's images (by inode, size, modification and status-change
// time) and every file and folder of "Build" (by inode, size and modification time) are
// exactly as they were; anything else builds afresh. Not
// for use by two threads at once; copies share what they remember.
class SiteBuildCache {
public:
    SiteBuildCache();
    ~SiteBuildCache();
    SiteBuildCache(const SiteBuildCache&);
    SiteBuildCache& operator=(const SiteBuildCache&);

    // The report of the remembered build when it may stand for a build of `site` into
    // `projectDirectory`'s "Build" with these public entries and footer year. Reads the
    // file system's metadata only; never throws.
    std::optional<StaticSiteGenerator::SiteBuildReport> reusableReport(const LoomwrightSite& site,
                                                                       const std::filesystem::path& projectDirectory,
                                                                       const std::vector<std::size_t>& publicPositions,
                                                                       int footerYear) const noexcept;

    // Remembers the build that has just been swapped into place. A "Build" that cannot be
    // read back leaves nothing remembered. Never throws.
    void remember(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                  std::vector<std::size_t> publicPositions, int footerYear,
                  const StaticSiteGenerator::SiteBuildReport& report) noexcept;

    void forget() noexcept;

    struct Snapshot;

private:
    std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace loomwright
