#include "core/generator/StaticSiteGenerator+Images.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <thread>
#include <set>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/generator/GeneratorInternal.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/support/AtomicFile.h"
#include "core/support/Cancellation.h"
#include "core/support/URL.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

constexpr std::string_view loadingAttributes = " loading=\"lazy\" decoding=\"async\"";
constexpr std::string_view sizesAttribute =
    "\" sizes=\"(max-width: 760px) 100vw, (max-width: 1200px) 75vw, 1200px\"";

bool isRemoteSource(std::string_view source) {
    return source.starts_with("http://") || source.starts_with("https://");
}

// The last component of an image address read as a file path ("../assets/photo.jpg"
// gives "photo.jpg"); empty for an address ending in "/".
std::string_view lastPathComponent(std::string_view source) {
    const std::size_t slash = source.rfind('/');
    return slash == std::string_view::npos ? source : source.substr(slash + 1);
}

// The name under which the catalog knows the image an address shows, as a host finds it:
// its path below the site's assets folder ("../assets/photos/a.jpg" and "/assets/a.jpg"
// give "photos/a.jpg" and "a.jpg"), or else its last component, with escapes decoded
// ("my%20photo.jpg" names "my photo.jpg"), or as written when an escape is malformed.
std::string catalogNameOf(std::string_view source) {
    std::string_view path = source;
    for (;;) {
        if (path.starts_with('/')) {
            path.remove_prefix(1);
        } else if (path.starts_with("./")) {
            path.remove_prefix(2);
        } else if (path.starts_with("../")) {
            path.remove_prefix(3);
        } else {
            break;
        }
    }
    constexpr std::string_view assetsFolder = "assets/";
    const std::string_view name =
        path.starts_with(assetsFolder) ? path.substr(assetsFolder.size()) : lastPathComponent(source);
    if (name.find('%') == std::string_view::npos) return std::string(name);
    return percentDecoded(name).value_or(std::string(name));
}

// Whether every "/"-separated name of a path below "Assets" is a plain file name: no
// empty name, no "." or "..", so that it stays inside the folder.
bool isPathOfPlainNames(std::string_view path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!StaticSiteGenerator::isPlainFileName(path.substr(start, end - start))) return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

// Attributes go before the closing ">", or before the "/" of a closing "/>".
void insertAtClosing(std::string& tag, std::string_view attributes) {
    const std::size_t position = tag.ends_with("/>") ? tag.size() - 2 : tag.size() - 1;
    tag.insert(position, attributes);
}

void appendNumber(std::string& text, int number) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

// A candidate's address ends at white space: each is encoded as the image's own address is.
std::string sourceSet(std::string_view source, std::size_t nameLength,
                      const StaticSiteGenerator::ResponsiveAsset& asset) {
    using StaticSiteGenerator::encodedImageAddress;
    const std::string folder = encodedImageAddress(source.substr(0, source.size() - nameLength));
    std::string attribute = " srcset=\"";
    attribute += encodedImageAddress(source);
    attribute += ' ';
    appendNumber(attribute, asset.originalWidth);
    attribute += 'w';
    for (const StaticSiteGenerator::ResponsiveVariant& variant : asset.variants) {
        attribute += ", ";
        attribute += folder;
        GeneratorInternal::appendEscaped(attribute, encodedImageAddress(variant.filename));
        attribute += ' ';
        appendNumber(attribute, variant.width);
        attribute += 'w';
    }
    attribute += sizesAttribute;
    return attribute;
}

void appendEnhancedTag(std::string& html, std::string_view tagText, std::string_view source,
                       const StaticSiteGenerator::ImageCatalog& catalog) {
    std::string tag(tagText);
    if (tag.find("loading=") == std::string::npos) insertAtClosing(tag, loadingAttributes);
    if (!isRemoteSource(source)) {
        const auto found = catalog.assets.find(catalogNameOf(source));
        if (found != catalog.assets.end() && tag.find("srcset=") == std::string::npos) {
            insertAtClosing(tag, sourceSet(source, lastPathComponent(source).size(), found->second));
        }
    }
    html += tag;
}

// Every HTML file below the folder, in a fixed order; links are never followed, so a
// linked file or folder is left alone.
std::vector<std::filesystem::path> htmlFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator walk(folder, error), end; !error && walk != end;
         walk.increment(error)) {
        if (walk->symlink_status(error).type() != std::filesystem::file_type::regular) continue;
        std::string extension = walk->path().extension().string();
        if (extension.size() != 5) continue;
        for (char& character : extension) {
            if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
        }
        if (extension == ".html") files.push_back(walk->path());
    }
    if (error) throw FileSystemError(FileSystemError::Case::cannotRead, folder, error.message());
    std::sort(files.begin(), files.end());
    return files;
}

// The distinct paths below "Assets" of a page's local images, in order of first appearance.
std::vector<std::string> localImageNames(std::string_view html) {
    std::vector<std::string> names;
    std::set<std::string, std::less<>> seen;
    for (const RegularExpressionMatch& match : StaticSiteGenerator::imageTagExpression().allMatches(html)) {
        const std::string_view source = match.group(1, html);
        if (isRemoteSource(source) || source.starts_with("data:")) continue;
        std::string name = catalogNameOf(source);
        if (!isPathOfPlainNames(name) || seen.contains(name)) continue;
        seen.emplace(name);
        names.push_back(std::move(name));
    }
    return names;
}

bool isFolder(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isAnything(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Whether each folder on the way from `folder` to the file at `path` below it is a folder
// and not a link: followed, a link would publish whatever it points to.
bool isReachedWithoutLinks(const std::filesystem::path& folder, std::string_view path) {
    std::filesystem::path reached = folder;
    for (std::size_t slash = path.find('/'), start = 0; slash != std::string_view::npos;
         start = slash + 1, slash = path.find('/', start)) {
        reached /= path.substr(start, slash - start);
        if (!isFolder(reached)) return false;
    }
    return true;
}

// Takes away what an earlier run left in `output` where a folder on the way to the file at
// `path` below it now goes (a file, or a link, which followed would lead the copy out of
// the folder): the copy then makes the folders it needs. A folder where the file itself
// goes is the copy's to replace.
void clearFoldersOnTheWay(const std::filesystem::path& output, std::string_view path) {
    std::filesystem::path reached = output;
    for (std::size_t slash = path.find('/'), start = 0; slash != std::string_view::npos;
         start = slash + 1, slash = path.find('/', start)) {
        reached /= path.substr(start, slash - start);
        struct stat status {};
        if (::lstat(reached.c_str(), &status) != 0) return;
        if (S_ISDIR(status.st_mode)) continue;
        // Whatever stays is named by the copy that fails after it.
        ::unlink(reached.c_str());
        return;
    }
}

}  // namespace

const RegularExpression& StaticSiteGenerator::imageTagExpression() {
    static const RegularExpression expression(R"pattern(<img\b[^>]*\bsrc="([^"]+)"[^>]*>)pattern",
                                              RegularExpression::Options::caseInsensitive);
    return expression;
}

namespace {

std::string enhanced(std::string_view html, const std::vector<RegularExpressionMatch>& matches,
                     const StaticSiteGenerator::ImageCatalog& catalog, const std::stop_token& stop) {
    std::string result;
    result.reserve(html.size() + matches.size() * (loadingAttributes.size() + sizesAttribute.size() + 160));
    std::size_t copied = 0;
    // Tags are independent of each other, so handling them front to back gives the same text
    // as rewriting them from the last one backwards.
    for (const RegularExpressionMatch& match : matches) {
        throwIfCancelled(stop);
        result.append(html, copied, match.offset - copied);
        appendEnhancedTag(result, html.substr(match.offset, match.length), match.group(1, html), catalog);
        copied = match.end();
    }
    result.append(html, copied);
    return result;
}

}  // namespace

std::string StaticSiteGenerator::enhancingImages(std::string_view html, const ImageCatalog& catalog,
                                                 std::stop_token stop) {
    return enhanced(html, imageTagExpression().allMatches(html), catalog, stop);
}

void StaticSiteGenerator::enhanceImages(std::string& html, const ImageCatalog& catalog, std::stop_token stop) {
    const std::vector<RegularExpressionMatch> matches = imageTagExpression().allMatches(html);
    if (matches.empty()) return;
    // The finished tags first, then the page grows in place with each stretch between tags
    // moved once, back to front: the search page's tens of megabytes are not copied for the
    // tag of a logo. Tags only gain attributes.
    std::vector<std::string> tags;
    tags.reserve(matches.size());
    std::size_t growth = 0;
    for (const RegularExpressionMatch& match : matches) {
        throwIfCancelled(stop);
        std::string& tag = tags.emplace_back();
        appendEnhancedTag(tag, std::string_view(html).substr(match.offset, match.length), match.group(1, html), catalog);
        growth += tag.size() - match.length;
    }
    std::size_t sourceEnd = html.size();
    std::size_t targetEnd = html.size() + growth;
    html.resize(targetEnd);
    char* const bytes = html.data();
    for (std::size_t index = matches.size(); index-- > 0;) {
        const std::size_t stretchStart = matches[index].end();
        targetEnd -= sourceEnd - stretchStart;
        std::memmove(bytes + targetEnd, bytes + stretchStart, sourceEnd - stretchStart);
        targetEnd -= tags[index].size();
        std::memcpy(bytes + targetEnd, tags[index].data(), tags[index].size());
        sourceEnd = matches[index].offset;
    }
}

void StaticSiteGenerator::enhanceGeneratedImages(const std::filesystem::path& in, const ImageCatalog& catalog,
                                                 std::stop_token stop) {
    for (const std::filesystem::path& file : htmlFiles(in)) {
        throwIfCancelled(stop);
        const std::string html = AtomicFile::read(file);
        if (!UnicodeText::isValidUTF8(html)) {
            throw FileSystemError(FileSystemError::Case::cannotRead, file, "it is not UTF-8 text");
        }
        requireInside(in, file);
        write(enhancingImages(html, catalog, stop), file);
    }
}

void StaticSiteGenerator::enhanceGeneratedImages(const std::filesystem::path& in, const ImageCatalog& catalog,
                                                 std::stop_token stop, unsigned threadCount) {
    const std::vector<std::filesystem::path> files = htmlFiles(in);
    std::vector<std::exception_ptr> errors(files.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t index = next++; index < files.size(); index = next++) {
            if (stop.stop_requested()) return;
            try {
                const std::string html = AtomicFile::read(files[index]);
                if (!UnicodeText::isValidUTF8(html))
                    throw FileSystemError(FileSystemError::Case::cannotRead, files[index], "it is not UTF-8 text");
                requireInside(in, files[index]);
                std::string enhanced = enhancingImages(html, catalog, stop);
                if (enhanced != html) write(enhanced, files[index]);
            } catch (...) {
                errors[index] = std::current_exception();
            }
        }
    };
    const std::size_t helpers = std::min<std::size_t>(std::max(1u, threadCount), files.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t helper = 1; helper < helpers; ++helper) threads.emplace_back(work);
        work();
    }
    for (std::size_t index = 0; index < files.size(); ++index) {
        throwIfCancelled(stop);
        if (errors[index]) std::rethrow_exception(errors[index]);
    }
}

StaticSiteGenerator::ImageCatalog StaticSiteGenerator::synchronizeEntryAssets(
    std::string_view referencedBy, const std::filesystem::path& projectDirectory,
    const std::filesystem::path& output, std::int64_t& filesWritten, std::stop_token stop) {
    return synchronizeEntryAssets(referencedBy, projectDirectory, output, filesWritten, FileNames{}, std::move(stop));
}

StaticSiteGenerator::ImageCatalog StaticSiteGenerator::synchronizeEntryAssets(
    std::string_view referencedBy, const std::filesystem::path& projectDirectory,
    const std::filesystem::path& output, std::int64_t& filesWritten, const FileNames& themeNames,
    std::stop_token stop) {
    static const FileNames noNames;
    ImageCatalog catalog;
    const std::filesystem::path assetFolder = projectDirectory / "Assets";
    // A linked "Assets" counts as none: followed, it would publish whatever it points to.
    if (!isFolder(assetFolder)) return catalog;
    const std::filesystem::path outputAssetFolder = output / "assets";
    requireInside(output, outputAssetFolder);
    // "assets" itself, the first folder on the way to every file.
    clearFoldersOnTheWay(output, "assets/");
    std::error_code error;
    std::filesystem::create_directories(outputAssetFolder, error);
    if (error) {
        throw FileSystemError(FileSystemError::Case::cannotCreateFolder, outputAssetFolder, error.message());
    }
    for (const std::string& name : localImageNames(referencedBy)) {
        throwIfCancelled(stop);
        const std::filesystem::path source = assetFolder / name;
        if (!isReachedWithoutLinks(assetFolder, name) || !isAnything(source) || isFolder(source)) continue;
        // The preview's stylesheet, or the theme's folder, stands there.
        if (name.find('/') == std::string::npos) {
            if (auto warning = GeneratorInternal::generatedPlaceWarning(name, false, themeNames)) {
                catalog.warnings.push_back(std::move(*warning));
                continue;
            }
        }
        const bool inThemeFolder = name.rfind('/') == GeneratorInternal::themeFolderName.size() &&
                                   name.starts_with(GeneratorInternal::themeFolderName);
        if (inThemeFolder && themeNames.contains(lastPathComponent(name))) {
            catalog.warnings.push_back(GeneratorInternal::takenByThemeWarning(name));
            continue;
        }
        // The output is updated in place: an earlier run may have left anything there.
        clearFoldersOnTheWay(outputAssetFolder, name);
        const std::filesystem::path destination = (outputAssetFolder / name).parent_path();
        auto asset = GeneratorInternal::synchronizeAssetInFolder(source, name, destination, destination, filesWritten,
                                                                 catalog.warnings, inThemeFolder ? themeNames : noNames,
                                                                 stop);
        if (asset) catalog.assets.insert_or_assign(name, std::move(*asset));
    }
    return catalog;
}

}  // namespace loomwright
