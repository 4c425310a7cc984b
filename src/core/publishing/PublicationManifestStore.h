#pragma once

#include <filesystem>
#include <string_view>

#include "core/publishing/BuildFileHashes.h"
#include "core/publishing/PublicationChanges.h"

// The project's record of its last successful publication: the SHA-256 of every visible
// file of the build that was published, by its path inside the build folder, kept in
// ".Publication/last-successful-publish.json". It only feeds the counts shown before and
// after publishing; what is uploaded is settled with the host.
namespace loomwright::PublicationManifestStore {

inline constexpr std::string_view directoryName = ".Publication";
inline constexpr std::string_view filename = "last-successful-publish.json";

// Compares a build folder with the stored record. Without a readable record, including one
// that is damaged, every file counts as added: a broken record must not stop a
// publication. Throws FileSystemError when the build folder is missing or a file of it
// cannot be read.
PublicationChanges changes(const std::filesystem::path& buildDirectory, const std::filesystem::path& projectDirectory);
// The same for a build already hashed.
PublicationChanges changes(const BuildFileHashes& build, const std::filesystem::path& projectDirectory);

// Stores the digests of the build folder as the project's record, replacing the earlier
// one in one step (creating ".Publication" when needed). Files that are still as they were
// when `known` was taken keep its digests unread. Throws FileSystemError; a failure leaves
// the earlier record as it was.
void record(const std::filesystem::path& buildDirectory, const std::filesystem::path& projectDirectory,
            const BuildFileHashes& known = {});

// Removes the record, so the next comparison counts every file as added; nothing to do
// when there is none. Throws FileSystemError(cannotRemove).
void clear(const std::filesystem::path& projectDirectory);

}  // namespace loomwright::PublicationManifestStore
