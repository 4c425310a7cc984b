/*
 * Keeps a record of the last publication in the project folder, as JSON that maps each relative
 * path to its content digest, and compares a build against it. Comparing hashes the build, loads
 * the stored digests and counts the differences; recording replaces the stored digests, and
 * clearing deletes them. The file on disk is the only state these functions share. A record that
 * is missing or unreadable counts as empty, so every file of the build is then reported as added.
 */
#include "core/publishing/PublicationManifestStore.h"

#include <map>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "core/support/AtomicFile.h"
#include "core/support/JSONCoding.h"

namespace loomwright {

namespace {

using Digests = std::map<std::string, std::string>;

// The file's one key. Readers accept "/" escaped or not; it is written escaped, as the
// record has always been.
struct Manifest {
    Digests files;
    bool operator==(const Manifest&) const = default;
};

}  // namespace

// An explicit specialization cannot stand inside the unnamed namespace, which is why that is
// closed and reopened around it. It must also come before the first encoding or decoding of a
// Manifest.
template <>
struct JSONFields<Manifest> {
    static constexpr auto fields = std::make_tuple(jsonField("files", &Manifest::files));
};

namespace {

std::filesystem::path manifestFile(const std::filesystem::path& projectDirectory) {
    return projectDirectory / PublicationManifestStore::directoryName / PublicationManifestStore::filename;
}

// The SHA-256 of every visible regular file of the folder, by relative path.
Digests digests(const BuildFileHashes& hashes) {
    Digests result;
    // The end hint only saves time when the hashes arrive in path order; the result is right in
    // any order.
    for (const auto& [path, hash] : hashes) result.emplace_hint(result.end(), path, hash.digest);
    return result;
}

// The stored digests; none when there is no record or it cannot be read or understood.
Digests storedDigests(const std::filesystem::path& projectDirectory) {
    const std::filesystem::path file = manifestFile(projectDirectory);
    std::error_code error;
    // The overload with an error code gives false on failure instead of throwing.
    if (!std::filesystem::is_regular_file(file, error)) return {};
    try {
        return decodeJSON<Manifest>(AtomicFile::read(file)).files;
    } catch (const LoomwrightError&) {
        return {};
    }
}

}  // namespace

PublicationChanges PublicationManifestStore::changes(const std::filesystem::path& buildDirectory,
                                                     const std::filesystem::path& projectDirectory) {
    return changes(BuildFileHashing::hashFolder(buildDirectory), projectDirectory);
}

PublicationChanges PublicationManifestStore::changes(const BuildFileHashes& hashes,
                                                     const std::filesystem::path& projectDirectory) {
    const Digests build = digests(hashes);
    const Digests stored = storedDigests(projectDirectory);
    PublicationChanges changes;
    // With a, b, c stored and a build of a (same digest), b (another digest) and d, this pass
    // counts one unchanged, one changed and one added; the pass below finds c removed. A renamed
    // file counts as one added and one removed.
    for (const auto& [path, digest] : build) {
        const auto previous = stored.find(path);
        if (previous == stored.end()) {
            ++changes.added;
        } else if (previous->second == digest) {
            ++changes.unchanged;
        } else {
            ++changes.changed;
        }
    }
    for (const auto& [path, digest] : stored)
        if (!build.contains(path)) ++changes.removed;
    return changes;
}

void PublicationManifestStore::record(const std::filesystem::path& buildDirectory,
                                      const std::filesystem::path& projectDirectory, const BuildFileHashes& known) {
    const std::filesystem::path folder = projectDirectory / directoryName;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that already exists is no error, so only the code is tested, not the returned bool.
    if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, folder, error.message());
    // Hashing comes before the write, so a build that cannot be read leaves the earlier record in
    // place.
    const Manifest manifest{.files = digests(BuildFileHashing::hashFolder(buildDirectory, known))};
    AtomicFile::write(manifestFile(projectDirectory),
                      encodeJSONText(manifest, {JSONWriter::Layout::compact, JSONWriter::Slashes::escaped}));
}

void PublicationManifestStore::clear(const std::filesystem::path& projectDirectory) {
    const std::filesystem::path file = manifestFile(projectDirectory);
    std::error_code error;
    // Removing a file that is not there sets no error, so clearing twice is harmless.
    std::filesystem::remove(file, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotRemove, file, error.message());
}

}  // namespace loomwright
