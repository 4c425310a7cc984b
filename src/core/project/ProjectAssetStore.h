#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/LoomwrightError.h"
#include "core/support/RawValue.h"

namespace loomwright {

// The site's two identity images. The raw value is the base name of the stored file.
enum class SiteAssetRole { logo, icon };

template <>
struct EnumTable<SiteAssetRole> {
    static constexpr std::array cases{
        EnumCase<SiteAssetRole>{SiteAssetRole::logo, "site-logo"},
        EnumCase<SiteAssetRole>{SiteAssetRole::icon, "site-icon"},
    };
};

enum class ProjectAssetStoreErrorCase { unsupportedFile };

// An image that cannot be imported: a missing file, an unsupported extension or no bytes.
class ProjectAssetStoreError : public CaseError<ProjectAssetStoreErrorCase> {
public:
    explicit ProjectAssetStoreError(Case errorCase);
};

// The project's image folder, "Assets", and the site paths ("/assets/…") that refer to its
// files. Imports throw ProjectAssetStoreError for an unusable source, before anything is
// written, and FileSystemError for a failed read, write or replace; an existing target is
// never left half-written.
namespace ProjectAssetStore {

inline constexpr std::string_view assetsDirectoryName = "Assets";
inline constexpr std::string_view sitePathPrefix = "/assets/";

// Compared with a file's extension after lower-casing it.
// The longest name, in bytes, a content image is given in the Assets folder: a build adds to
// it (a scaled copy's width, a scratch copy's prefix) and must still find a name a file
// system holds, so a longer suggested name is cut.
inline constexpr std::size_t maximumImageFilenameBytes = 200;
inline constexpr std::array<std::string_view, 7> supportedExtensions{"png", "jpg", "jpeg", "gif", "webp", "svg", "ico"};

// The file in the project's image folder that a site path names, or none when either
// argument is absent or the path does not begin with "/assets/". Percent escapes are not
// decoded. The result always lies inside the image folder: a path whose rest is empty,
// begins with "/", holds an empty, "." or ".." segment, a backslash or a NUL gives none,
// and so does one that reaches outside the folder through a symbolic link (the only
// reason this looks at the disk).
std::optional<std::filesystem::path> localURL(const std::optional<std::string>& sitePath,
                                              const std::optional<std::filesystem::path>& projectDirectory);

// Stores an image file as the logo or icon ("site-logo.png", "site-icon.ico"), replacing
// the one of the same role and extension. Returns its site path.
std::string importImage(const std::filesystem::path& at, SiteAssetRole role,
                        const std::filesystem::path& projectDirectory);

// Stores an image file as a content image named after the file. Returns its site path.
std::string importContentImage(const std::filesystem::path& at, const std::filesystem::path& projectDirectory);

// Stores image bytes as a content image named after `suggestedName`; the same bytes under
// the same name are stored once, different bytes get "-2", "-3", … Returns its site path.
std::string importContentImage(std::string_view data, std::string_view suggestedName,
                               std::string_view extensionName, const std::filesystem::path& projectDirectory);

// The site paths of the content images in the folder (identity images, whose names begin
// with "site-", left out), sorted by plain string comparison.
std::vector<std::string> contentImagePaths(const std::filesystem::path& projectDirectory);

}  // namespace ProjectAssetStore

}  // namespace loomwright
