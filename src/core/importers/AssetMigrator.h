#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/LoomwrightSite.h"

namespace loomwright {

struct AssetMigrationResult {
    LoomwrightSite site;                // every reference to a downloaded address rewritten
    std::int64_t downloaded = 0;        // distinct addresses whose file was written
    // The addresses that failed, in the order tried; or only the description of the error
    // that kept the Assets folder from being created.
    std::vector<std::string> failures;
    // Which address became which site path, so that a caller whose site changed while the
    // downloads ran can apply the same rewriting to the site it holds now.
    std::map<std::string, std::string> replacements;

    bool operator==(const AssetMigrationResult&) const = default;
};

// How far one download may go before it counts as failed.
struct AssetDownloadLimits {
    std::chrono::milliseconds idleTimeout{45000};   // no byte for this long
    std::size_t maximumBytes = 512u * 1024u * 1024u;
    int maximumRedirects = 16;

    bool operator==(const AssetDownloadLimits&) const = default;
};

// Copies the images and media a site refers to on other web servers into the project's
// Assets folder and points the site at the copies ("/assets/" + file name).
namespace AssetMigrator {

// The User-Agent of every download.
inline constexpr std::string_view userAgent = "Brae Loomwright CMS/0.1";

// Every distinct web address ("http://" or "https://", exactly so written) the site refers
// to: logo and icon, feature images of entries, topics and tags, profile images of
// authors, and what the scanners find in the entries' HTML and Markdown, links to web
// pages included. Reads no file, makes no request.
std::set<std::string> remoteAssetURLs(const LoomwrightSite& site);

// The part of `remoteAssetURLs` that is images and media, which is what a migration
// downloads: the whole-field images, and the scanners' media addresses. Outbound links to
// web pages are not among them, so they are never copied and never counted as failures.
std::set<std::string> mediaAssetURLs(const LoomwrightSite& site);

// Downloads every address of `mediaAssetURLs` in ascending order, one after the other, into
// `<projectDirectory>/Assets` (created when missing), and returns the site with the
// downloaded addresses rewritten. Never throws: a failed request, a status outside 200 to
// 299, an empty body, a body that is no media type the program knows by its bytes (a web
// page, a script, an SVG that could run script; see `localFilename`), a body over the
// limit, a stall longer than the idle limit, more redirects than allowed or a failed write
// makes that address a failure, and the run goes on. A stop request makes each remaining
// address fail at once. Files land only inside Assets, whatever the address holds.
AssetMigrationResult migrateRemoteAssets(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                                         const AssetDownloadLimits& limits = {}, std::stop_token stop = {});

// The file name under which a downloaded body is kept: the first 16 lower-case hex digits
// of the SHA-256 of the address, ".", and the extension of what the body is by its own
// bytes (MediaSignature::extension), never the address's extension or a claimed type, so
// that the site serves the copy as the media it is. None when the body is no image, audio,
// video, font or PDF the program knows, nor an SVG free of script.
std::optional<std::string> localFilename(std::string_view address, std::string_view body);

// Whether the address's path ends in an extension of an image, audio, video, font or PDF.
bool hasMediaExtension(std::string_view address);

// The site with the recorded addresses replaced by their site paths: whole fields (logo,
// icon, feature and profile images) when equal to an address, and every occurrence in
// the entries' HTML and Markdown. Where one address begins another, the longer is applied
// first, and an occurrence followed by more of a longer address is left alone.
LoomwrightSite replacingAssets(const LoomwrightSite& site, const std::map<std::string, std::string>& replacements);

}  // namespace AssetMigrator

}  // namespace loomwright
