#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/model/LoomwrightSite.h"
#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class ProjectStoreErrorCase { cannotCreateFolder, cannotEncode, cannotWrite, cannotReplace, cannotRead, cannotDecode, tooLarge };

// A project that could not be saved or opened. The text says which step failed and why;
// for a file that could not be decoded it names the key path of the offending value.
class ProjectStoreError : public CaseError<ProjectStoreErrorCase> {
public:
    // `reason` is a sentence of its own (a lower-level error's text); it is joined to the
    // step's headline. `keyPath` is set only for cannotDecode ("" for the whole document).
    ProjectStoreError(Case errorCase, std::string_view reason, std::string keyPath = {});

    const std::string& keyPath() const noexcept { return keyPath_; }

private:
    std::string keyPath_;
};

// The project file of a site project folder: its fixed names, its exact text form, saving
// without ever losing the previous file, and reading with the load-time migrations that
// bring older files up to the current schema.
namespace ProjectStore {

inline constexpr std::string_view projectFilename = "site.loomwright.json";
inline constexpr std::string_view buildDirectoryName = "Build";
inline constexpr std::string_view previewDirectoryName = ".Preview";

// The scratch name every save writes before swapping it into place. Two saves into the
// same folder at once would share it, so callers run saves of one project one at a time.
// A project file that is a symbolic link is saved where the link leads: the scratch file is
// made beside the file it names, under this name or, for a file of another name, that name
// between a leading "." and ".tmp".
inline constexpr std::string_view temporaryProjectFilename = ".site.loomwright.json.tmp";

// The largest project file or snapshot that is opened, and so the largest that is saved:
// whatever is saved must open again. Opening holds the file and the decoded site at once,
// and a window keeps copies of the site for its jobs, so the limit follows the memory of
// the machine: an eighth of it, and never less than 256 MB. A larger file (or a hostile one,
// a sparse file of many gigabytes say) is refused before it is read.
std::uintmax_t projectFileSizeLimit(std::uintmax_t physicalMemory);
// The limit for this machine's physical memory.
std::uintmax_t maximumProjectFileSize();

// Reads and migrates a project file or history snapshot, as `site` decodes bytes. A file
// larger than `maximumSize`, or a device, pipe or socket (which a read would never finish
// or would wait on for ever) is left unread: ProjectStoreError(cannotRead). Throws
// FileSystemError when the file cannot be read, ProjectStoreError(cannotDecode).
LoomwrightSite siteInFile(const std::filesystem::path& file);
LoomwrightSite siteInFile(const std::filesystem::path& file, std::uintmax_t maximumSize);

// Writes the site as the project file of the folder `to`, creating the folder (and its
// parents) when needed. A project file that is a symbolic link stays one: the file it names
// gets the new version, in its own folder (AtomicFile::destination). The previous project
// file stays byte for byte as it was unless the final rename succeeds; a read-only one, or one in a read-only folder, is not replaced
// (see checkCanSave). Scratch files that earlier saves, killed midway, left in the
// folder are removed first. A file that would be larger than `maximumSize` could not be
// opened again: it is not written (ProjectStoreError(tooLarge)) and the previous one stays.
// Throws ProjectStoreError with the case of the step that failed.
void save(const LoomwrightSite& site, const std::filesystem::path& to);
void save(const LoomwrightSite& site, const std::filesystem::path& to, std::uintmax_t maximumSize);
// The same for bytes that `data` gave, so that a caller who needs them need not encode twice.
void save(std::string_view data, const std::filesystem::path& to);
void save(std::string_view data, const std::filesystem::path& to, std::uintmax_t maximumSize);

// Throws ProjectStoreError(cannotWrite) when a save into the folder `to` is not to write:
// the folder or its project file is read-only (AtomicFile::isReadOnly); for a project file
// that is a link, the file it names or that file's folder is read-only or missing, or the
// links lead round in a circle. The rename that puts
// a save in place would replace even a file made read-only, so `save` asks this first; so
// does a save with history, before it keeps a snapshot for a save that would not happen.
void checkCanSave(const std::filesystem::path& to);

// The exact bytes `save` writes: pretty-printed, keys sorted, slashes unescaped, dates to
// whole seconds. Throws ProjectStoreError(cannotEncode) for a number that is not finite.
std::string data(const LoomwrightSite& site);

// The bytes a custom theme takes in the project file, as one element of the site's custom
// themes with its separator: what adding it adds, and what removing it saves. Read without
// keeping the encoded text, so that a theme of hundreds of megabytes costs no copy.
std::uintmax_t customThemeSize(const SiteCustomTheme& theme);

// Reads and migrates the project file of the folder `from`. Throws ProjectStoreError
// (cannotRead, also for what siteInFile refuses, or cannotDecode); nothing on disk changes.
LoomwrightSite load(const std::filesystem::path& from);
LoomwrightSite load(const std::filesystem::path& from, std::uintmax_t maximumSize);

// Decodes the bytes of a project file or history snapshot and applies the migrations.
// Throws ProjectStoreError(cannotDecode), also for a schema version newer than this
// program's, whose unknown fields a save would lose; no partial site is returned.
LoomwrightSite site(std::string_view bytes);

}  // namespace ProjectStore

}  // namespace loomwright
