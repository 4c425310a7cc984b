/*
 * Stores images in a project's image folder and maps between the files there and the site paths
 * that name them. An import checks the source first, then makes the folder, picks a filename and
 * hands the bytes to the atomic writer. Identity images take a fixed name per role, while content
 * images get a name folded from the suggested one and numbered until it is free or already holds
 * the same bytes. Looking a path up runs the other way: the text is checked first, then symbolic
 * links are resolved to confirm that the file stays in the folder. No state is kept between calls.
 */
#include "core/project/ProjectAssetStore.h"

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <utility>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/support/AtomicFile.h"

namespace loomwright {

namespace {

namespace fs = std::filesystem;

// Changes only the bytes A to Z, so the result does not depend on the locale and UTF-8 sequences
// pass through unaltered.
std::string asciiLowercased(std::string text) {
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return text;
}

// The match is exact: callers lower-case the extension and drop its dot first.
bool isSupported(std::string_view extension) {
    return std::find(ProjectAssetStore::supportedExtensions.begin(), ProjectAssetStore::supportedExtensions.end(),
                     extension) != ProjectAssetStore::supportedExtensions.end();
}

// The file's extension without its dot, lower-cased; "" when it has none.
std::string lowercasedExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    // A name such as "photo." has the extension ".", which becomes empty here and is then refused
    // as unsupported.
    if (!extension.empty()) extension.erase(0, 1);
    return asciiLowercased(std::move(extension));
}

// The lower-cased extension of an existing, supported image file; throws otherwise.
std::string supportedSourceExtension(const fs::path& source) {
    std::string extension = lowercasedExtension(source);
    std::error_code error;
    // A link to a regular file passes, because the check follows links. A folder, a missing file
    // or a failed query is refused with the same error as a wrong extension.
    if (!isSupported(extension) || !fs::is_regular_file(source, error)) {
        throw ProjectAssetStoreError(ProjectAssetStoreError::Case::unsupportedFile);
    }
    return extension;
}

fs::path createAssetsFolder(const fs::path& projectDirectory) {
    const auto folder = projectDirectory / ProjectAssetStore::assetsDirectoryName;
    std::error_code error;
    // A folder that is already there is not an error, so every import can call this.
    fs::create_directories(folder, error);
    if (error) throw FileSystemError(FileSystemError::Case::cannotCreateFolder, folder, error.message());
    return folder;
}

// A relative path of plain names: nothing that could climb out of the folder or be read
// differently by another file system.
bool isPlainRelativePath(std::string_view path) {
    // A leading "/" would make the rest absolute, and joining it to the folder would then discard
    // the folder.
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
        // The empty segment also rules out a doubled or trailing slash: "a//b" and "a/" both fail
        // here.
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The path with every symbolic link replaced by its target, dangling links included (so a
// link to a place that does not exist yet cannot slip through), or none for a link loop.
std::optional<fs::path> resolvedPath(const fs::path& path) {
    constexpr int maximumLinks = 40;  // the kernel's own limit before ELOOP
    std::error_code error;
    const auto absolutePath = fs::absolute(path, error);
    if (error) return std::nullopt;

    const auto relativePart = absolutePath.relative_path();
    // The components still to visit are kept in reverse, so the next one is always popped from the
    // back.
    std::vector<fs::path> pending(relativePart.begin(), relativePart.end());
    std::reverse(pending.begin(), pending.end());
    fs::path resolved = absolutePath.root_path();
    int linksFollowed = 0;
    while (!pending.empty()) {
        const fs::path component = std::move(pending.back());
        pending.pop_back();
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            // Links before this point are already replaced, so ".." leaves the link's target and
            // not the folder that holds the link.
            resolved = resolved.parent_path();
            continue;
        }
        const auto next = resolved / component;
        // A component that does not exist is no link either and is kept as it stands, so a path to
        // a missing file still resolves.
        if (!fs::is_symlink(fs::symlink_status(next, error))) {
            resolved = next;
            continue;
        }
        if (++linksFollowed > maximumLinks) return std::nullopt;
        const auto target = fs::read_symlink(next, error);
        if (error) return std::nullopt;
        // A relative target continues from the folder holding the link, since `resolved` has not
        // moved on to the link itself.
        if (target.is_absolute()) resolved = target.root_path();
        const auto before = pending.size();
        const auto targetPart = target.relative_path();
        pending.insert(pending.end(), targetPart.begin(), targetPart.end());
        // Only the target's own components are reversed, so they are visited before what followed
        // the link. With "a" linking to "../x", "/p/Assets/a/b" has "b" pending, then "b", "x",
        // "..", and ends as "/p/x/b".
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
    }
    return resolved;
}

// Whether `file`, with every symbolic link resolved, lies strictly below `folder`.
bool liesInside(const fs::path& file, const fs::path& folder) {
    const auto resolvedFolder = resolvedPath(folder);
    const auto resolvedFile = resolvedPath(file);
    if (!resolvedFolder || !resolvedFile) return false;
    // Comparing whole components keeps "/p/Assets-old/x.png" from counting as inside "/p/Assets",
    // which a comparison of text prefixes would allow. Both sides are resolved, so an image folder
    // that is itself a link still works.
    const auto [folderPart, filePart] =
        std::mismatch(resolvedFolder->begin(), resolvedFolder->end(), resolvedFile->begin(), resolvedFile->end());
    return folderPart == resolvedFolder->end() && filePart != resolvedFile->end();
}

// Links are not followed, so a dangling link counts as existing and its name is passed over.
bool somethingExistsAt(const fs::path& path) {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    // Tested before `error`, which may be set for a path that is merely missing.
    if (status.type() == fs::file_type::not_found) return false;
    // Guessing here could loop over candidate names for ever, so a failed look is an error.
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, path, error.message());
    return true;
}

// A file that cannot be read counts as different, so the new image goes under another name.
bool holdsBytes(const fs::path& file, std::string_view bytes) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // The size settles most differences without reading the file.
    if (error || size != bytes.size()) return false;
    try {
        return AtomicFile::read(file) == bytes;
    } catch (const FileSystemError&) {
        return false;
    }
}

// The filename goes in without percent-escaping, which matches the lookup in localURL.
std::string sitePath(std::string_view filename) {
    return std::string(ProjectAssetStore::sitePathPrefix) + std::string(filename);
}

// Decomposing splits "é" into "e" and a combining accent, and the accent is dropped. Composing
// again rejoins what was split but not stripped, such as Korean syllables. If ICU fails, the text
// comes back less processed instead of the import failing.
icu::UnicodeString withoutDiacritics(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString decomposed = decomposition->normalize(text, status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString stripped;
    for (int32_t index = 0; index < decomposed.length();) {
        const UChar32 character = decomposed.char32At(index);
        if (u_charType(character) != U_NON_SPACING_MARK) stripped.append(character);
        index += U16_LENGTH(character);
    }
    const icu::UnicodeString composed = composition->normalize(stripped, status);
    return U_FAILURE(status) ? stripped : composed;
}

// Marks stay with their letters: scripts whose vowels are spacing marks would otherwise
// fall apart into single letters.
bool isWordCharacter(UChar32 character) {
    return (U_GET_GC_MASK(character) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// "Café Menü (2)" becomes "cafe-menu-2": folded, lower-cased, words joined by hyphens.
std::string filenameComponent(std::string_view suggestedName) {
    icu::UnicodeString text =
        withoutDiacritics(icu::UnicodeString::fromUTF8(icu::StringPiece(suggestedName.data(), static_cast<int32_t>(suggestedName.size()))));
    // Folding goes further than lower-casing: "Straße" becomes "strasse".
    text.foldCase();
    text.toLower(icu::Locale::getDefault());

    icu::UnicodeString joined;
    bool pendingSeparator = false;
    for (int32_t index = 0; index < text.length();) {
        const UChar32 character = text.char32At(index);
        index += U16_LENGTH(character);
        if (!isWordCharacter(character)) {
            // Nothing is written yet, so a run of other characters yields one hyphen, and those at
            // either end yield none: "  My -- Photo!" becomes "my-photo".
            pendingSeparator = !joined.isEmpty();
            continue;
        }
        if (pendingSeparator) joined.append(u'-');
        pendingSeparator = false;
        joined.append(character);
    }
    if (joined.isEmpty()) return "image";
    std::string result;
    return joined.toUTF8String(result);
}

// At most `bytes` bytes of the name, never ending inside a UTF-8 sequence nor on a hyphen.
std::string cutName(const std::string& name, std::size_t bytes) {
    if (name.size() <= bytes) return name;
    // The byte at `end` is the first one dropped. If it continues a sequence, the cut moves back
    // to that sequence's start: "aé" cut to 2 bytes becomes "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    while (end > 0 && name[end - 1] == '-') --end;
    return end == 0 ? std::string("image") : name.substr(0, end);
}

// The suffix is built first so that the base gives way to it: "-12.webp" takes 8 of the 200 bytes
// and leaves 192. The number and extension therefore survive any cut.
std::string candidateName(const std::string& base, int number, const std::string& extension) {
    std::string suffix = number == 1 ? std::string() : "-" + std::to_string(number);
    suffix += "." + extension;
    return cutName(base, ProjectAssetStore::maximumImageFilenameBytes - suffix.size()) + suffix;
}

// Tries "photo.png", "photo-2.png" and so on, stopping at the first name that is free or holds the
// same bytes. If "photo.png" differs but "photo-2.png" matches, the latter's path is returned and
// nothing is written.
std::string storeContentImage(std::string_view data, std::string_view suggestedName, const std::string& extension,
                              const fs::path& projectDirectory) {
    const auto folder = createAssetsFolder(projectDirectory);
    const std::string base = filenameComponent(suggestedName);
    for (int number = 1;; ++number) {
        const std::string name = candidateName(base, number, extension);
        const auto file = folder / name;
        if (!somethingExistsAt(file)) {
            AtomicFile::write(file, data);
            return sitePath(name);
        }
        if (holdsBytes(file, data)) return sitePath(name);
    }
}

}  // namespace

// The message is chosen by a lambda called on the spot, because the base class needs it before the
// constructor body runs.
ProjectAssetStoreError::ProjectAssetStoreError(Case errorCase)
    : CaseError(errorCase, [errorCase] {
          switch (errorCase) {
              case Case::unsupportedFile:
                  return "This file cannot be used as an image. Choose a PNG, JPEG, GIF, WebP, SVG or ICO file.";
          }
          return "This file cannot be used as an image.";
      }()) {}

// The file need not exist: a well-formed path to a missing image still gives a result. What is
// returned is the plain joined path, not the one with its links resolved.
std::optional<std::filesystem::path> ProjectAssetStore::localURL(
    const std::optional<std::string>& sitePath, const std::optional<std::filesystem::path>& projectDirectory) {
    if (!sitePath || !projectDirectory || !sitePath->starts_with(sitePathPrefix)) return std::nullopt;
    const std::string_view rest = std::string_view(*sitePath).substr(sitePathPrefix.size());
    if (!isPlainRelativePath(rest)) return std::nullopt;
    const auto folder = *projectDirectory / assetsDirectoryName;
    auto file = folder / rest;
    if (!liesInside(file, folder)) return std::nullopt;
    return file;
}

std::string ProjectAssetStore::importImage(const std::filesystem::path& at, SiteAssetRole role,
                                           const std::filesystem::path& projectDirectory) {
    const std::string extension = supportedSourceExtension(at);
    // Reading comes before the folder is made, so an unreadable source leaves the project
    // untouched.
    const std::string bytes = AtomicFile::read(at);
    const auto folder = createAssetsFolder(projectDirectory);
    const std::string name = std::string(rawValue(role)) + "." + extension;
    // The atomic writer replaces an earlier image of this role in one step.
    AtomicFile::write(folder / name, bytes);
    return sitePath(name);
}

std::string ProjectAssetStore::importContentImage(const std::filesystem::path& at,
                                                  const std::filesystem::path& projectDirectory) {
    const std::string extension = supportedSourceExtension(at);
    const std::string bytes = AtomicFile::read(at);
    // The stem leaves the extension out of the name: "Team Photo.JPG" is stored as
    // "team-photo.jpg".
    return storeContentImage(bytes, at.stem().string(), extension, projectDirectory);
}

std::string ProjectAssetStore::importContentImage(std::string_view data, std::string_view suggestedName,
                                                  std::string_view extensionName,
                                                  const std::filesystem::path& projectDirectory) {
    const std::string extension = asciiLowercased(std::string(extensionName));
    // The extension is expected without its dot, so ".png" is refused.
    if (!isSupported(extension) || data.empty()) {
        throw ProjectAssetStoreError(ProjectAssetStoreError::Case::unsupportedFile);
    }
    return storeContentImage(data, suggestedName, extension, projectDirectory);
}

std::vector<std::string> ProjectAssetStore::contentImagePaths(const std::filesystem::path& projectDirectory) {
    const auto folder = projectDirectory / assetsDirectoryName;
    std::error_code error;
    // A project without an image folder has no images, which is not a failure.
    if (fs::status(folder, error).type() == fs::file_type::not_found) return {};

    std::vector<std::string> paths;
    for (auto iterator = fs::directory_iterator(folder, error); !error && iterator != fs::directory_iterator();
         iterator.increment(error)) {
        const fs::path& file = iterator->path();
        if (!isSupported(lowercasedExtension(file))) continue;
        if (file.stem().string().starts_with("site-")) continue;
        paths.push_back(sitePath(file.filename().string()));
    }
    // A listing that breaks off midway is thrown, so a partial list is never returned.
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, folder, error.message());
    // Directory order is unspecified. Comparison is by bytes, so "B.png" comes before "a.png".
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace loomwright
