#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/media/MediaAssetRecord.h"

// The media library file of a project folder, "media.json": the records of the project's
// images, kept as a pretty-printed JSON array with sorted keys and escaped slashes.
//
// A missing file is an empty library. A file that cannot be read or decoded makes every
// operation throw (FileSystemError or JSONDecodingError) and is never overwritten, so a
// damaged library is not replaced by a shorter one; image files are never touched.
namespace loomwright::MediaLibraryStore {

inline constexpr std::string_view filename = "media.json";

// Every record of the file, whether or not its image still exists, and a default record
// (alternative text from the file name, no credit, imported now) for each content image in
// "Assets" that has none; newest first. Writes nothing. Throws when the file cannot be
// read or decoded, or the image folder cannot be listed.
std::vector<MediaAssetRecord> assets(const std::filesystem::path& in);

// Replaces the record of the same site path in its place, or appends the record, and
// writes the file atomically. Throws when the file cannot be read or decoded (writing
// nothing) or the write fails (leaving the previous file as it was).
void record(const MediaAssetRecord& record, const std::filesystem::path& in);

}  // namespace loomwright::MediaLibraryStore
