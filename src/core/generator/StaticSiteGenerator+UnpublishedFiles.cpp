#include "core/generator/StaticSiteGenerator+UnpublishedFiles.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/support/HostLimits.h"
#include "core/support/URL.h"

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

constexpr std::string_view assetsFolder = "assets/";

// "post/index.html" is /post/, "index.html" is /, "404.html" is /404.html.
std::string sitePath(const fs::path& relativePath) {
    std::string path = "/" + relativePath.generic_string();
    constexpr std::string_view index = "index.html";
    if (path.ends_with("/" + std::string(index))) path.erase(path.size() - index.size());
    return path;
}

// Why the upload leaves a file out, naming the folder to rename when the hidden name is a
// folder's: renaming the file alone would not publish it.
std::string hiddenReason(std::string_view relativePath) {
    const auto folder = HostLimits::hiddenFolder(relativePath);
    if (!folder) return "the upload leaves out names that begin with a dot.";
    return "the upload leaves out the folder " + GeneratorInternal::quotedName(*folder) +
           ", whose name begins with a dot.";
}

// Why what a link leads to is missing from the output, naming the linked folder when the
// page asks for a file inside it.
std::string linkReason(std::string_view link, std::string_view usedPath) {
    if (link == OutputNames::assets)
        return "the project\u2019s folder \u201CAssets\u201D is a link, which the build does not follow.";
    if (usedPath == link) return "it is a link, which the build does not follow.";
    return "the folder " + GeneratorInternal::quotedName(link) + " is a link, which the build does not follow.";
}

}  // namespace

StaticSiteGenerator::UnpublishedFiles::UnpublishedFiles(const fs::path& output, const ImageCatalog& catalog) {
    std::set<std::string, std::less<>> scaledCopies;
    for (const auto& [name, asset] : catalog.assets) {
        // A scaled copy lies beside its image: "photos/sub.png" has "photos/sub-640.png".
        const std::string folder = std::string(OutputNames::assets) + "/" + name.substr(0, name.rfind('/') + 1);
        for (const ResponsiveVariant& variant : asset.variants) scaledCopies.insert(folder + variant.filename);
    }
    // With "Assets" a link, nothing of it was copied: what "assets" holds is the generator's own.
    const bool assetsLinked = std::ranges::any_of(catalog.links, [](const std::string& link) { return link.empty(); });
    std::error_code error;
    for (fs::recursive_directory_iterator walk(output / OutputNames::assets, error), end; !error && walk != end;
         walk.increment(error)) {
        std::string relativePath = walk->path().lexically_relative(output).generic_string();
        if (assetsLinked) generated_.insert(relativePath);
        // Names alone first: most builds have no such file, and a look at each one costs.
        if (HostLimits::isPublishedFile(relativePath) || scaledCopies.contains(relativePath)) continue;
        std::error_code statusError;
        if (walk->symlink_status(statusError).type() == fs::file_type::regular)
            items_.push_back({.path = std::move(relativePath)});
    }
    for (const std::string& link : catalog.links) {
        std::string path = link.empty() ? std::string(OutputNames::assets) : std::string(assetsFolder) + link;
        items_.push_back({.path = std::move(path), .isLink = true});
    }
    std::sort(items_.begin(), items_.end(), [](const Item& first, const Item& second) { return first.path < second.path; });
    uses_.resize(items_.size());
}

std::optional<std::size_t> StaticSiteGenerator::UnpublishedFiles::itemUsedBy(std::string_view path) const {
    const auto itemAt = [this](std::string_view wanted) -> std::optional<std::size_t> {
        const auto found = std::lower_bound(items_.begin(), items_.end(), wanted,
                                            [](const Item& item, std::string_view text) { return item.path < text; });
        if (found == items_.end() || found->path != wanted) return std::nullopt;
        return static_cast<std::size_t>(found - items_.begin());
    };
    if (const auto index = itemAt(path)) return index;
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash >= assetsFolder.size();
         slash = path.rfind('/', slash - 1)) {
        if (const auto index = itemAt(path.substr(0, slash)); index && items_[*index].isLink) return index;
    }
    // Below a linked "Assets", every file but the generator's own.
    if (path.size() > assetsFolder.size() && !path.ends_with('/') && !generated_.contains(path)) {
        if (const auto index = itemAt(OutputNames::assets); index && items_[*index].isLink) return index;
    }
    return std::nullopt;
}

void StaticSiteGenerator::UnpublishedFiles::noteUses(std::string_view page, const fs::path& relativePath,
                                                     std::string_view entryID) {
    // Each path below "assets/" that the page names is looked up once: a page costs its own
    // length, however many files there are.
    std::vector<std::pair<std::size_t, std::string>> used;  // item, the path the page names
    for (std::size_t start = page.find(assetsFolder); start != std::string_view::npos;
         start = page.find(assetsFolder, start + 1)) {
        if (start > 0 && continuesName(page[start - 1])) continue;
        std::size_t end = start + assetsFolder.size();
        while (end < page.size() && (continuesName(page[end]) || page[end] == '/')) ++end;
        const std::string_view written = page.substr(start, end - start);
        std::string path = written.find('%') == std::string_view::npos
                               ? std::string(written)
                               : percentDecoded(written).value_or(std::string(written));
        const auto index = itemUsedBy(path);
        if (!index || std::ranges::any_of(used, [&](const auto& known) { return known.first == *index; })) continue;
        used.emplace_back(*index, std::move(path));
    }
    if (used.empty()) return;
    const std::string pagePath = sitePath(relativePath);
    const std::lock_guard lock(mutex_);
    for (auto& [index, path] : used) {
        const Place place{.page = pagePath, .usedPath = std::move(path), .entryID = std::string(entryID)};
        Use& use = uses_[index];
        if (use.pages == 0 || place.page < use.first.page) use.first = place;
        if (!entryID.empty() && (use.firstOfEntry.entryID.empty() || place.page < use.firstOfEntry.page))
            use.firstOfEntry = place;
        if (relativePath == OutputNames::notFoundPage) use.onNotFoundPage = true;
        ++use.pages;
    }
}

std::vector<StaticSiteGenerator::UnpublishedFiles::Warning> StaticSiteGenerator::UnpublishedFiles::warnings() const {
    const std::lock_guard lock(mutex_);
    std::vector<Warning> warnings;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        const Use& use = uses_[index];
        if (use.pages == 0) continue;
        // What every page shows is no one entry's doing.
        const bool aboutEntry = !use.onNotFoundPage && !use.firstOfEntry.entryID.empty();
        const Place& named = aboutEntry ? use.firstOfEntry : use.first;
        std::string pages = named.page;
        if (use.pages == 2) pages += " and 1 other page";
        if (use.pages > 2) pages += " and " + GeneratorInternal::decimal(use.pages - 1) + " other pages";
        const Item& item = items_[index];
        warnings.push_back({.message = GeneratorInternal::quotedName(named.usedPath) + " is used by " + pages +
                                       " but is never published: " +
                                       (item.isLink ? linkReason(item.path, named.usedPath) : hiddenReason(item.path)),
                            .entryID = aboutEntry ? named.entryID : std::string()});
    }
    return warnings;
}

}  // namespace loomwright
