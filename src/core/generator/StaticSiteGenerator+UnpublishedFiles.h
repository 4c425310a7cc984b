#pragma once

// The files a build puts in its output that the upload then leaves out (hidden names), the
// links of the project's Assets folder that the build refused to follow, and the pages that
// use them: such a page shows the file in the preview, or the image the link leads to, and
// lacks it once published, so the build names each of them among its warnings.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/generator/StaticSiteGenerator+OutputFiles.h"

namespace loomwright::StaticSiteGenerator {

class UnpublishedFiles {
public:
    // One warning, and the entry it is about (empty when it is about no one entry).
    struct Warning {
        std::string message;
        std::string entryID;

        bool operator==(const Warning&) const = default;
    };

    // The files below "<output>/assets" that `HostLimits::isPublishedFile` refuses: the
    // project's and the theme's files are the only ones a build copies in under names it did
    // not make itself (every page's route is checked). The scaled copies of a catalogued
    // image are left aside, since a page that shows one names its full-size image too. A
    // folder that cannot be read holds none. Then the catalog's links, each a file or a
    // folder that the page may reach into. Never throws.
    UnpublishedFiles(const std::filesystem::path& output, const ImageCatalog& catalog);

    bool empty() const noexcept { return items_.empty(); }

    // Notes which of the files the page at `relativePath` of the output refers to: those
    // whose path below the output stands in its text as a whole name, its escapes decoded
    // ("../assets/.dot.png" and "https://example.com/assets/%2Edot.png" hold
    // "assets/.dot.png"), and for a link also any path below it. `entryID` names the entry
    // whose page it is, if any. Safe to call from several threads at once.
    void noteUses(std::string_view page, const std::filesystem::path& relativePath, std::string_view entryID = {});

    // One warning for each file a page uses, in the order of their paths, the same whatever
    // order the pages were written in. It names the first entry page that uses the file,
    // and is about that entry, unless the 404 page uses it too: then it is shown by what
    // every page shares (the navigation, a logo), and it names the first page by site path.
    std::vector<Warning> warnings() const;

private:
    struct Item {
        std::string path;  // "assets/.dot.png", "assets/linked"
        bool isLink = false;
    };

    // Where a file was found in use: the least site path of those pages, byte by byte, and
    // the path that page uses (below a linked folder, the file it asks for).
    struct Place {
        std::string page;
        std::string usedPath;
        std::string entryID;
    };

    struct Use {
        Place first;
        Place firstOfEntry;
        std::int64_t pages = 0;
        bool onNotFoundPage = false;
    };

    // The item a path of the output ("assets/linked/photo.png") is, or lies below a link of.
    std::optional<std::size_t> itemUsedBy(std::string_view path) const;

    std::vector<Item> items_;  // sorted by path; "assets" for a linked "Assets" folder
    // With "Assets" a link, the files of "<output>/assets", which the generator wrote.
    std::set<std::string, std::less<>> generated_;
    mutable std::mutex mutex_;
    std::vector<Use> uses_;  // one per item
};

}  // namespace loomwright::StaticSiteGenerator
