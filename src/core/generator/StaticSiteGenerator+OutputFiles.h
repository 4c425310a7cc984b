#pragma once

// How generated files reach the output folder: the one writer of generated text files,
// the copy of the project's images with their scaled copies (reusing those of the previous
// output when an image has not changed), and the files of the active custom theme.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/LoomwrightSite.h"

namespace loomwright::StaticSiteGenerator {

// One scaled copy of an image, beside the full-size copy in the same folder.
struct ResponsiveVariant {
    std::string filename;  // "photo-640.jpg"
    int width = 0;         // the width it was made for: 640, 1280 or 1920

    bool operator==(const ResponsiveVariant&) const = default;
};

// A copied image that has at least one scaled copy in place.
struct ResponsiveAsset {
    int originalWidth = 0;  // stored pixel width, before any orientation is applied
    std::vector<ResponsiveVariant> variants;  // increasing width

    bool operator==(const ResponsiveAsset&) const = default;
};

// What a copy of project images produced: the images with scaled copies, by the
// full-size file's path below the assets folder ("photo.jpg", "photos/sub.png"), and a warning for every file that was published
// without scaled copies because it could not be read as an image or was refused (too
// large, a link, not a plain file), or without a scaled copy whose name another file
// holds, so that the build report can name it.
struct ImageCatalog {
    std::map<std::string, ResponsiveAsset, std::less<>> assets;
    std::vector<std::string> warnings;  // in the order met
    // The links to files or folders the copy refused, by path below the assets folder
    // ("linked.png", "photos/elsewhere"; empty when "Assets" itself is one): a page that
    // shows what they lead to shows a broken image once published.
    std::vector<std::string> links;

    bool operator==(const ImageCatalog&) const = default;
};

// File names, looked up by text.
using FileNames = std::set<std::string, std::less<>>;

// The widths of the scaled copies, in the order they are made.
inline constexpr int variantWidths[] = {640, 1280, 1920};

// The name of a scaled copy: base name + "-" + width + "." + extension; the dot is always
// written, so "photo" gives "photo-640.".
std::string variantFilename(const std::filesystem::path& filename, int width);

// The longest name, in bytes, a file system holds.
inline constexpr std::size_t maximumFileNameBytes = 255;
// What the scratch copy of an output file adds to its name: "." + a UUID + "-".
inline constexpr std::size_t scratchNamePrefixBytes = 38;

// Whether a name from a project or a theme may become a file of the output: not empty,
// not "." or "..", without "/", "\" or NUL, so it can only name a file directly inside the
// folder it is joined to, and short enough that the scratch copy written before it (at
// most 217 bytes) still fits a file system's longest name.
bool isPlainFileName(std::string_view name);

// Whether an image of the project's Assets folder may be published under this name: a
// plain file name whose every scaled copy (`variantFilename`) is a plain file name too.
bool isPublishableImageName(std::string_view name);

// Throws FileSystemError(cannotWrite) unless `path`, read lexically, names something
// strictly inside `folder`. Every file this share writes or removes passes it first.
void requireInside(const std::filesystem::path& folder, const std::filesystem::path& path);

// Writes a generated text file: the missing parent folders are created, then the UTF-8
// bytes go to a scratch file beside it that is renamed over it, so a reader sees the old
// file or the whole new one. Not flushed to disk file by file: a generation's safety is the
// swap of its staging folder. Counts nothing; callers count. Throws FileSystemError.
void write(std::string_view text, const std::filesystem::path& to);

// Writes a generated text file into a folder that nothing reads before it is complete (a
// staging folder): the missing parent folders are created and the bytes go straight to
// the file, replacing one of the same name, without the scratch file and rename of `write`.
// A link at the file's place is refused. Counts nothing. Throws FileSystemError.
void writeUnpublished(std::string_view text, const std::filesystem::path& to);

// An earlier output folder whose unchanged files a generation takes again, held open for
// as long as this lives. Its files are found one name at a time from the folder itself,
// never through a link: a folder that has lived on disk between runs may hold links a
// hand left there (a page's folder pointing elsewhere), and nothing they lead to may be
// read or put into a new output.
class PreviousOutput {
public:
    // Opens the folder; a link, or anything but a folder, leaves none open. Never throws.
    explicit PreviousOutput(const std::filesystem::path& folder) noexcept;
    ~PreviousOutput();
    PreviousOutput(const PreviousOutput&) = delete;
    PreviousOutput& operator=(const PreviousOutput&) = delete;

    bool isOpen() const noexcept { return descriptor_ >= 0; }

    // Gives `target` the file at `relativePath` below the folder when that is a plain file
    // holding exactly `text`, reached without a link: a hard link, so that an unchanged file
    // costs no bytes written; missing folders of `target` are made. Otherwise nothing is left
    // at `target`: an earlier file of the same name may be such a link, and the write that
    // follows must never truncate a file the previous output shares. Returns whether the
    // file was taken again. Never throws.
    bool reuseIdenticalFile(const std::filesystem::path& relativePath, std::string_view text,
                            const std::filesystem::path& target) const noexcept;

private:
    int descriptor_ = -1;
};

// Copies `of` to "." + random UUID + "-" + the target's name beside `at` and renames it
// over `at`, so the target is either the old file or the complete new one. The copy takes
// `modified` as its modification time, set while it is still the scratch file, or else
// keeps the source's, so that a scaled copy taken again keeps its stamp (see
// `synchronizeLocalAsset`). A source that is a link or not a plain file is refused. The
// scratch file never outlives the call. Throws FileSystemError.
void replaceCopy(const std::filesystem::path& of, const std::filesystem::path& at,
                 const struct timespec* modified = nullptr);

// Copies one image into `destination` with its scaled copies at the variant widths below
// its pixel width. A scaled copy whose name a file beside the source holds is left out with
// a warning: the owner's file of that name is published, never a copy of another picture;
// so is one of "Pic." whose name the copy of "Pic" beside it takes. Each copy carries in
// its modification time, within the image's own second, a stamp of the image's name, size,
// modification and status-change times and inode and of the copy's name. When
// `reusableAssets` holds a full-size copy with this image's stamp from an earlier run, its
// scaled copies are copied instead of encoded, each only when it carries the stamp of this
// image's own copy (a file that merely held its name there, such as the owner's since
// deleted, or a copy of a picture since replaced by another of the same size and time, is
// made anew); when it is the destination itself, the copies with their stamps stay where
// they are and are not counted, and a folder an earlier run left where a copy now goes is
// replaced by it; when it is empty, nothing is reused. A file that cannot be read as an
// image is still copied, gets no record and, when it looks like an image or is refused, a
// warning in `warnings`. Adds one to `filesWritten` per file written.
// Checks `stop` before each scaled copy; throws CancellationError and FileSystemError.
std::optional<ResponsiveAsset> synchronizeLocalAsset(const std::filesystem::path& source,
                                                     const std::filesystem::path& destination,
                                                     const std::filesystem::path& reusableAssets,
                                                     std::int64_t& filesWritten, std::vector<std::string>& warnings,
                                                     std::stop_token stop = {});

// Copies the plain files of the project's "Assets" folder and of its folders, at any depth
// (hidden ones too, which the upload leaves out; never links or special files), to the same
// paths below "<output>/assets", reusing the scaled copies in "<reusableOutput>/assets" of
// images that have not changed, unless a folder there is a link. Without an "Assets" folder it returns an empty catalog and creates nothing. Checks
// `stop` before each file and each scaled copy; throws CancellationError and
// FileSystemError, leaving what was written so far.
ImageCatalog copyLocalAssets(const std::filesystem::path& projectDirectory, const std::filesystem::path& output,
                             const std::filesystem::path& reusableOutput, std::int64_t& filesWritten,
                             std::stop_token stop = {});
// The same beside the active theme's files (`themeAssetNames`), which take their names in
// "<output>/assets/theme" before a folder "theme" of Assets: a file or folder there of a
// name the theme takes is not copied, and no scaled copy takes such a name, each with a
// warning naming the project's file, so that every address shows one picture. Likewise
// "site.css" of Assets, the stylesheet's place, and a "theme" of Assets that is not a
// folder while the theme has files, are not copied, with a warning.
ImageCatalog copyLocalAssets(const std::filesystem::path& projectDirectory, const std::filesystem::path& output,
                             const std::filesystem::path& reusableOutput, std::int64_t& filesWritten,
                             const FileNames& themeNames, std::stop_token stop = {});

// The names the active custom theme's files take in "assets/theme", as `copyThemeAssets`
// writes them; none without such a theme or files.
FileNames themeAssetNames(const LoomwrightSite& site);

// Writes the asset files of the site's active custom theme into "<output>/assets/theme",
// each under the last component of its file name (a later asset of the same name wins;
// both count). Creates nothing when the theme is absent or has no assets. Returns a warning
// for each asset skipped because its name could escape the folder. Checks `stop` before
// each asset; throws CancellationError and FileSystemError.
std::vector<std::string> copyThemeAssets(const LoomwrightSite& site, const std::filesystem::path& output,
                                         std::int64_t& filesWritten, std::stop_token stop = {});

}  // namespace loomwright::StaticSiteGenerator
