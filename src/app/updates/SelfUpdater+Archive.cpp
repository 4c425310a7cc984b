#include "app/updates/SelfUpdater.h"

#include <memory>
#include <string_view>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

namespace loomwright {

namespace {

using Case = UpdateError::Case;

struct ReaderDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterDeleter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

// The path's parts, "." dropped; none when it is absolute, empty or holds "..".
std::optional<std::vector<std::string_view>> relativeParts(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::nullopt;
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

// Whether a link at `linkParts` whose text is `target` stays inside the unpacked folder,
// read as text (the links are resolved on disk again once everything is written).
bool staysInside(const std::vector<std::string_view>& linkParts, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    std::size_t depth = linkParts.size() - 1;  // the folder that holds the link
    for (std::size_t start = 0; start <= target.size();) {
        const std::size_t slash = std::min(target.find('/', start), target.size());
        const std::string_view part = target.substr(start, slash - start);
        if (part == "..") {
            if (depth == 0) return false;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = slash + 1;
    }
    return true;
}

bool isAllowedEntry(archive_entry* entry) {
    const auto parts = relativeParts(archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "");
    if (!parts) return false;
    if (archive_entry_hardlink(entry) != nullptr) return false;
    if ((archive_entry_mode(entry) & (S_ISUID | S_ISGID | S_ISVTX)) != 0) return false;
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
        case AE_IFDIR: return true;
        case AE_IFLNK: {
            const char* target = archive_entry_symlink(entry);
            return target != nullptr && staysInside(*parts, target);
        }
        default: return false;
    }
}

void copyData(archive* reader, archive* writer) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return;
        if (status != ARCHIVE_OK) throw UpdateError(Case::unpack);
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) throw UpdateError(Case::unpack);
    }
}

// Every link, resolved on disk, must end inside the folder: a link through another link
// can lead where its text alone does not say.
void checkLinksOnDisk(const std::filesystem::path& root) {
    for (auto item = std::filesystem::recursive_directory_iterator(root); item != std::filesystem::end(item); ++item) {
        if (!item->is_symlink()) continue;
        // Resolved from the folder that holds it: a dangling link counts by where it points.
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(item->path().parent_path() / std::filesystem::read_symlink(item->path()));
        const auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        if (rootEnd != root.end()) throw UpdateError(Case::unpack);
    }
}

}  // namespace

void SelfUpdater::unpack(const std::filesystem::path& archivePath, const std::filesystem::path& into) {
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer) throw UpdateError(Case::unpack);
    archive_read_support_format_zip(reader.get());
    // Nothing is ever written through a link on disk or outside the folder.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_TIME);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        throw UpdateError(Case::unpack);
    }
    std::filesystem::create_directory(into);
    // Links in the folder's own path would make the secure-symlink check refuse everything.
    const std::filesystem::path root = std::filesystem::canonical(into);

    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) throw UpdateError(Case::unpack);
        if (!isAllowedEntry(entry)) throw UpdateError(Case::unpack);
        const std::filesystem::path destination = root / archive_entry_pathname(entry);
        archive_entry_set_pathname(entry, destination.c_str());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) throw UpdateError(Case::unpack);
        if (archive_entry_size(entry) > 0) copyData(reader.get(), writer.get());
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) throw UpdateError(Case::unpack);
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) throw UpdateError(Case::unpack);
    checkLinksOnDisk(root);
}

}  // namespace loomwright
