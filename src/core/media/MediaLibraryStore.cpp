/*
 * Keeps the image records of a project in one JSON file and works on that file directly: each call
 * loads the whole list, and no state survives between calls. Listing merges the stored records
 * with defaults made up for unrecorded images, and leaves the merged list out of the file.
 * Recording loads the list, changes or adds one entry and writes everything back, so it stores no
 * defaults of its own.
 */
#include "core/media/MediaLibraryStore.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <unordered_set>

#include "core/project/ProjectAssetStore.h"
#include "core/support/AtomicFile.h"

namespace loomwright {

namespace {

namespace fs = std::filesystem;

// Far above the records of any image folder; a larger file is not a library.
constexpr std::uintmax_t maximumLibraryFileSize = 256'000'000;

std::vector<MediaAssetRecord> readRecords(const fs::path& projectDirectory) {
    const fs::path file = projectDirectory / MediaLibraryStore::filename;
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link goes on to the read instead
    // of passing for an empty library. Any status other than not found, a failed check included,
    // does the same.
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found) return {};
    return decodeJSON<std::vector<MediaAssetRecord>>(AtomicFile::readLimited(file, maximumLibraryFileSize));
}

void save(const std::vector<MediaAssetRecord>& records, const fs::path& projectDirectory) {
    const std::string text =
        encodeJSONText(records, {JSONWriter::Layout::pretty, JSONWriter::Slashes::escaped});
    AtomicFile::write(projectDirectory / MediaLibraryStore::filename, text);
}

// "sea-view-2.jpg" gives "sea view 2": the name without its last extension, dashes as spaces.
std::string defaultAltText(std::string_view sitePath) {
    std::string text = fs::path(sitePath).stem().string();
    std::replace(text.begin(), text.end(), '-', ' ');
    return text;
}

}  // namespace

std::vector<MediaAssetRecord> MediaLibraryStore::assets(const std::filesystem::path& in) {
    std::vector<MediaAssetRecord> records = readRecords(in);
    // Should a hand-edited file name one image twice, its first record counts, as in `record`.
    std::unordered_set<std::string> known;
    std::vector<MediaAssetRecord> result;
    result.reserve(records.size());
    for (auto& record : records) {
        if (known.insert(record.sitePath).second) result.push_back(std::move(record));
    }
    for (const std::string& sitePath : ProjectAssetStore::contentImagePaths(in)) {
        if (known.contains(sitePath)) continue;
        result.push_back({.sitePath = sitePath, .altText = defaultAltText(sitePath), .importedAt = currentDate()});
    }
    // Stable, so records of equal time keep the file's order, with stored ones ahead of defaults.
    std::stable_sort(result.begin(), result.end(), [](const MediaAssetRecord& left, const MediaAssetRecord& right) {
        return left.importedAt > right.importedAt;
    });
    return result;
}

void MediaLibraryStore::record(const MediaAssetRecord& record, const std::filesystem::path& in) {
    std::vector<MediaAssetRecord> records = readRecords(in);
    // Only the first match is replaced; later duplicates stay in the file, where `assets` skips
    // them.
    const auto existing = std::find_if(records.begin(), records.end(), [&](const MediaAssetRecord& candidate) {
        return candidate.sitePath == record.sitePath;
    });
    if (existing != records.end()) {
        *existing = record;
    } else {
        records.push_back(record);
    }
    save(records, in);
}

}  // namespace loomwright
