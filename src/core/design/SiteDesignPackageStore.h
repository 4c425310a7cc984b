#pragma once

#include <filesystem>
#include <string>

#include "core/design/SiteDesignPackage.h"
#include "core/support/LoomwrightError.h"

// The design package file (".loomwright-theme"): one pretty-printed JSON object with
// sorted keys, one key per field of the package.
namespace loomwright::SiteDesignPackageStore {

enum class PackageErrorCase { invalidColor, newerFormat };

class PackageError : public CaseError<PackageErrorCase> {
public:
    // `offendingText` is the colour exactly as it stood in the file (invalidColor only).
    explicit PackageError(Case errorCase, std::string offendingText = {});

    const std::string& offendingText() const noexcept { return offendingText_; }

private:
    std::string offendingText_;
};

// Writes the package atomically; the extension of `to` is not looked at. Throws
// JSONEncodingError or FileSystemError, leaving any earlier file at `to` as it was.
void save(const SiteDesignPackage& package, const std::filesystem::path& to);

// Reads a package written by this or an earlier version. Throws FileSystemError when the
// file cannot be read, JSONDecodingError when it is not a package, PackageError(newerFormat)
// for a later format and PackageError(invalidColor) for the first accent or custom colour
// that is not "#" and six hexadecimal digits. Custom-theme assets whose names could lead
// outside the theme's folder (empty, ".", "..", a slash, a backslash or a NUL) are left out.
SiteDesignPackage load(const std::filesystem::path& from);

}  // namespace loomwright::SiteDesignPackageStore
