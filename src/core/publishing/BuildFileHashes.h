#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace loomwright {

// What a file was when its bytes were read: while all of it is unchanged, so are the bytes.
// Any write moves the change time, which no one can set back, and a file put in its place
// has another inode.
struct BuildFileStamp {
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    std::uintmax_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const BuildFileStamp&) const = default;
};

// The two hashes publishing needs of one file of a build, read together in one pass.
struct BuildFileHash {
    BuildFileStamp stamp;
    std::string digest;     // SHA-256 of the bytes, as the record of a publication keeps it
    std::string assetHash;  // the host's content address of the file

    bool operator==(const BuildFileHash&) const = default;
};

// The hashes of a build's files by relative path ("/" between components). Hashing a big
// build takes seconds, so the comparison before a publication hashes it once and the
// upload and the record after it reuse what they find unchanged.
using BuildFileHashes = std::map<std::string, BuildFileHash>;

namespace BuildFileHashing {

// The host's content address of bytes at `relativePath`: the first 32 hexadecimal digits
// of the SHA-256 of their Base64 text followed by the lower-cased extension.
std::string assetHash(std::string_view bytes, std::string_view relativePath);

// The lower-cased extension of the last component, without its dot; empty without one.
std::string extensionOf(std::string_view relativePath);

struct File {
    std::filesystem::path path;
    std::string relativePath;
};

// Hashes the files on all cores but one, so that the window keeps its turn, in the order
// given. A file whose stamp is that of its entry in `known` is not read again. Throws
// FileSystemError(cannotRead) for a file that cannot be opened or read, the error of the
// first such file in the list, and CancellationError when `stop` is requested.
std::vector<BuildFileHash> hash(const std::vector<File>& files, const BuildFileHashes& known = {},
                                std::stop_token stop = {});

// Every visible regular file of a build folder (as the host and the record see them),
// hashed as above.
BuildFileHashes hashFolder(const std::filesystem::path& buildDirectory, const BuildFileHashes& known = {},
                           std::stop_token stop = {});

}  // namespace BuildFileHashing

}  // namespace loomwright
