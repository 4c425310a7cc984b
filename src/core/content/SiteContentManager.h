#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/SiteMediaReport.h"
#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"

// Operations on the site as a whole that leave it untouched: the caller decides what to do
// with the result. Safe on any thread.
namespace loomwright::SiteContentManager {

// A draft copy of `entry` with a new upper-case UUID, " Copy" after its title ("Untitled
// Copy" for a blank one), a slug ("<slug>-copy", else "untitled-copy", with "-2", "-3", …
// added until no entry of `among` has it), not featured, no publication time, and created
// and updated now (ISO 8601, whole seconds, UTC). Everything else is copied. The copy is
// not inserted anywhere.
SiteEntry duplicate(const SiteEntry& entry, const std::vector<SiteEntry>& among);

// The titles of the entries whose links lead to the slug's address, in the order of the
// site's entries, each title once, leaving out the entry whose id is `excluding`. Relative
// and site-rooted links count once resolved against the linking entry's own address;
// links with a scheme (absolute addresses, mail links) and links to another host do not.
// Query and fragment are ignored; letter case counts. Renders each entry's own Markdown
// (reusable blocks and shared sections are not expanded), else reads its HTML. Never fails.
std::vector<std::string> internalLinks(std::string_view toSlug, const LoomwrightSite& in,
                                       const std::optional<std::string>& excluding = std::nullopt);

// Every image the site refers to (identity images, topic, tag and author images, entries
// of any status with their shared sections and reusable blocks, enabled shared sections)
// compared with the content images in the project's image folder. An image named in the
// code published as written (the active custom theme's stylesheet, templates and files, the
// head and footer code) is in use too, though never reported missing. Names compare exactly,
// while whether a referenced file exists is the file system's answer. A missing image
// folder means every local reference is missing and nothing is unused. Throws
// FileSystemError only when the image folder exists but cannot be listed.
SiteMediaReport mediaReport(const LoomwrightSite& site, const std::filesystem::path& projectDirectory);

}  // namespace loomwright::SiteContentManager
