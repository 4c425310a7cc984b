#pragma once

#include <cstdint>

// What the publishing host takes of a site, known below both the generator, which must make
// no file the host refuses, and the publisher, which checks before it uploads.
namespace loomwright::HostLimits {

// The largest file one deployment may hold: 25 MiB; a file of exactly this size is fine.
inline constexpr std::int64_t maximumFileSize = 26214400;

}  // namespace loomwright::HostLimits
