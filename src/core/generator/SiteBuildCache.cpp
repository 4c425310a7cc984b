#include "core/generator/SiteBuildCache.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/project/ProjectStore.h"

namespace loomwright {

namespace {

// How a file or folder is recognised as the one seen before without reading it.
struct FileIdentity {
    std::string path;  // relative to the folder walked
    mode_t type = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds of the status change, when compared

    bool operator==(const FileIdentity&) const = default;
};

// Whether a walk compares the status-change time of what it finds. A project's image
// replaced by another of the same size with the old one's time (`cp -p`, `touch -r`, an
// archive restored, written in place so its inode stays) differs from it in that time
// alone, which nothing can set back. The files of "Build" do not compare it: the preview
// that follows a build shares them as hard links, which changes it, and a build after
// every preview would build anew.
enum class StatusChange { compared, ignored };

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

FileIdentity identityOf(std::string path, const struct stat& status, StatusChange statusChange) {
    return {.path = std::move(path),
            .type = status.st_mode & S_IFMT,
            .inode = status.st_ino,
            .size = S_ISDIR(status.st_mode) ? 0 : status.st_size,
            .modified = nanoseconds(status.st_mtim),
            .changed = statusChange == StatusChange::compared ? nanoseconds(status.st_ctim) : 0};
}

// Every item below `folder` (links not followed), by relative path, in a fixed order; none
// when the folder cannot be read to the end.
std::optional<std::vector<FileIdentity>> identitiesBelow(const std::filesystem::path& folder,
                                                         StatusChange statusChange) {
    std::vector<FileIdentity> identities;
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        const std::filesystem::path directory = relative.empty() ? folder : folder / relative;
        const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) return std::nullopt;
        DIR* listing = ::fdopendir(descriptor);
        if (listing == nullptr) {
            ::close(descriptor);
            return std::nullopt;
        }
        bool failed = false;
        while (const dirent* item = ::readdir(listing)) {
            const std::string_view name = item->d_name;
            if (name == "." || name == "..") continue;
            struct stat status {};
            if (::fstatat(descriptor, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                failed = true;
                break;
            }
            std::string path = relative.empty() ? std::string(name) : relative + "/" + std::string(name);
            if (S_ISDIR(status.st_mode)) pending.push_back(path);
            identities.push_back(identityOf(std::move(path), status, statusChange));
        }
        ::closedir(listing);
        if (failed) return std::nullopt;
    }
    std::sort(identities.begin(), identities.end(),
              [](const FileIdentity& left, const FileIdentity& right) { return left.path < right.path; });
    return identities;
}

// The project's image folder as a build sees it: the folder itself and everything below it,
// since the build copies the files of its folders too (a file changed in place leaves its
// folder's time as it was). An absent folder has one entry, the folder's absence.
std::optional<std::vector<FileIdentity>> projectImages(const std::filesystem::path& projectDirectory) {
    const std::filesystem::path folder = projectDirectory / "Assets";
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return std::vector<FileIdentity>{{.path = "-"}};
    std::vector<FileIdentity> identities{identityOf(".", status, StatusChange::compared)};
    if (!S_ISDIR(status.st_mode)) return identities;
    auto contents = identitiesBelow(folder, StatusChange::compared);
    if (!contents) return std::nullopt;
    identities.insert(identities.end(), contents->begin(), contents->end());
    return identities;
}

}  // namespace

struct SiteBuildCache::Snapshot {
    LoomwrightSite site;
    std::filesystem::path projectDirectory;
    std::vector<std::size_t> publicPositions;
    int footerYear = 0;
    std::vector<FileIdentity> images;
    std::vector<FileIdentity> output;
    StaticSiteGenerator::SiteBuildReport report;
};

SiteBuildCache::SiteBuildCache() = default;
SiteBuildCache::~SiteBuildCache() = default;
SiteBuildCache::SiteBuildCache(const SiteBuildCache&) = default;
SiteBuildCache& SiteBuildCache::operator=(const SiteBuildCache&) = default;

std::optional<StaticSiteGenerator::SiteBuildReport> SiteBuildCache::reusableReport(
    const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
    const std::vector<std::size_t>& publicPositions, int footerYear) const noexcept {
    try {
        const std::shared_ptr<const Snapshot> snapshot = snapshot_;
        if (!snapshot || snapshot->projectDirectory != projectDirectory || snapshot->footerYear != footerYear ||
            snapshot->publicPositions != publicPositions || !(snapshot->site == site))
            return std::nullopt;
        if (projectImages(projectDirectory) != snapshot->images) return std::nullopt;
        const auto output = identitiesBelow(projectDirectory / ProjectStore::buildDirectoryName, StatusChange::ignored);
        if (!output || *output != snapshot->output) return std::nullopt;
        return snapshot->report;
    } catch (...) {
        return std::nullopt;
    }
}

void SiteBuildCache::remember(const LoomwrightSite& site, const std::filesystem::path& projectDirectory,
                              std::vector<std::size_t> publicPositions, int footerYear,
                              const StaticSiteGenerator::SiteBuildReport& report) noexcept {
    try {
        snapshot_.reset();
        auto images = projectImages(projectDirectory);
        auto output = identitiesBelow(projectDirectory / ProjectStore::buildDirectoryName, StatusChange::ignored);
        if (!images || !output) return;
        snapshot_ = std::make_shared<const Snapshot>(Snapshot{.site = site,
                                                              .projectDirectory = projectDirectory,
                                                              .publicPositions = std::move(publicPositions),
                                                              .footerYear = footerYear,
                                                              .images = std::move(*images),
                                                              .output = std::move(*output),
                                                              .report = report});
    } catch (...) {
        snapshot_.reset();
    }
}

void SiteBuildCache::forget() noexcept {
    snapshot_.reset();
}

}  // namespace loomwright
