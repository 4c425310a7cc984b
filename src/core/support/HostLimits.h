#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// What the publishing host takes of a site, known below both the generator, which must make
// no file the host refuses, and the publisher, which checks before it uploads.
namespace loomwright::HostLimits {

// The largest file one deployment may hold: 25 MiB; a file of exactly this size is fine.
inline constexpr std::int64_t maximumFileSize = 26214400;

// The files at the root of a build that the host reads as its own settings, never as files
// of the site: the upload leaves them out ("_headers" and "_redirects" travel with the
// deployment request instead).
inline constexpr std::array<std::string_view, 4> reservedRootFiles{"_headers", "_redirects", "_worker.js",
                                                                   "_routes.json"};

// Whether a file or folder of this name is hidden: its name begins with ".". The upload
// leaves hidden files out and never enters a hidden folder.
bool isHiddenName(std::string_view name);

// The first "/"-separated name of `path` that is hidden ("notes/.draft/x" gives ".draft").
std::optional<std::string_view> firstHiddenName(std::string_view path);

// The folder that keeps the file at `path` out of the upload: `path` up to and with its
// first hidden name when that name is a folder's ("photos/.old/in.png" gives
// "photos/.old"); none when no name is hidden, or only the file's own. Renaming the file
// alone would not publish it.
std::optional<std::string_view> hiddenFolder(std::string_view path);

// Whether the upload publishes the file at `relativePath` of a build folder ("/" between
// names): not when any of its names is hidden, so nothing inside a hidden folder either,
// nor a reserved root file. A page that uses a file this refuses shows it missing once
// published. The one rule of what is left out: the upload asks it, and so do the build's
// warnings and the site check.
bool isPublishedFile(std::string_view relativePath);

}  // namespace loomwright::HostLimits
