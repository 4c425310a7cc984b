#include "core/generator/StaticSiteGenerator+UnpublishedFiles.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/support/HostLimits.h"

namespace loomwright {

namespace {

namespace fs = std::filesystem;

// Whether the byte may continue a file name in an address, so that a path found next to
// it is only part of a longer name ("assets/.dot.png" inside "assets/.dot.png-old").
bool continuesName(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x80) return true;  // a letter of a UTF-8 name
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) return true;
    return byte == '-' || byte == '_' || byte == '.' || byte == '~' || byte == '%';
}

bool holdsAsWholeName(std::string_view text, std::string_view path) {
    for (std::size_t found = text.find(path); found != std::string_view::npos; found = text.find(path, found + 1)) {
        const std::size_t end = found + path.size();
        if ((found == 0 || !continuesName(text[found - 1])) && (end == text.size() || !continuesName(text[end])))
            return true;
    }
    return false;
}

// "post/index.html" is /post/, "index.html" is /, "404.html" is /404.html.
std::string sitePath(const fs::path& relativePath) {
    std::string path = "/" + relativePath.generic_string();
    constexpr std::string_view index = "index.html";
    if (path.ends_with("/" + std::string(index))) path.erase(path.size() - index.size());
    return path;
}

// Why the upload leaves a file out, naming the folder to rename when the hidden name is a
// folder's: renaming the file alone would not publish it.
std::string reason(std::string_view relativePath) {
    const auto folder = HostLimits::hiddenFolder(relativePath);
    if (!folder) return "the upload leaves out names that begin with a dot.";
    return "the upload leaves out the folder " + GeneratorInternal::quotedName(*folder) +
           ", whose name begins with a dot.";
}

std::string decimal(std::int64_t number) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

}  // namespace

StaticSiteGenerator::UnpublishedFiles::UnpublishedFiles(const fs::path& output, const ImageCatalog& catalog) {
    std::set<std::string, std::less<>> scaledCopies;
    for (const auto& [name, asset] : catalog.assets) {
        // A scaled copy lies beside its image: "photos/sub.png" has "photos/sub-640.png".
        const std::string folder = std::string(OutputNames::assets) + "/" + name.substr(0, name.rfind('/') + 1);
        for (const ResponsiveVariant& variant : asset.variants) scaledCopies.insert(folder + variant.filename);
    }
    std::error_code error;
    for (fs::recursive_directory_iterator walk(output / OutputNames::assets, error), end; !error && walk != end;
         walk.increment(error)) {
        const std::string relativePath = walk->path().lexically_relative(output).generic_string();
        // Names alone first: most builds have no such file, and a look at each one costs.
        if (HostLimits::isPublishedFile(relativePath) || scaledCopies.contains(relativePath)) continue;
        std::error_code statusError;
        if (walk->symlink_status(statusError).type() == fs::file_type::regular) files_.push_back(relativePath);
    }
    std::sort(files_.begin(), files_.end());
    uses_.resize(files_.size());
}

void StaticSiteGenerator::UnpublishedFiles::noteUses(std::string_view page, const fs::path& relativePath) {
    for (std::size_t index = 0; index < files_.size(); ++index) {
        if (!holdsAsWholeName(page, files_[index])) continue;
        std::string path = sitePath(relativePath);
        const std::lock_guard lock(mutex_);
        Use& use = uses_[index];
        if (use.pages == 0 || path < use.firstPage) use.firstPage = std::move(path);
        ++use.pages;
    }
}

std::vector<std::string> StaticSiteGenerator::UnpublishedFiles::warnings() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> warnings;
    for (std::size_t index = 0; index < files_.size(); ++index) {
        const Use& use = uses_[index];
        if (use.pages == 0) continue;
        std::string pages = use.firstPage;
        if (use.pages == 2) pages += " and 1 other page";
        if (use.pages > 2) pages += " and " + decimal(use.pages - 1) + " other pages";
        warnings.push_back(GeneratorInternal::quotedName(files_[index]) + " is used by " + pages +
                           " but is never published: " + reason(files_[index]));
    }
    return warnings;
}

}  // namespace loomwright
