#pragma once

// The files a build puts in its output that the upload then leaves out (hidden names), and
// the pages that use them: such a page shows the file in the preview and lacks it once
// published, so the build names each of them among its warnings.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/generator/StaticSiteGenerator+OutputFiles.h"

namespace loomwright::StaticSiteGenerator {

class UnpublishedFiles {
public:
    // The files below "<output>/assets" that `HostLimits::isPublishedFile` refuses: the
    // project's and the theme's files are the only ones a build copies in under names it did
    // not make itself (every page's route is checked). The scaled copies of a catalogued
    // image are left aside, since a page that shows one names its full-size image too. A
    // folder that cannot be read holds none. Never throws.
    UnpublishedFiles(const std::filesystem::path& output, const ImageCatalog& catalog);

    bool empty() const noexcept { return files_.empty(); }

    // Notes which of the files the page at `relativePath` of the output refers to: those
    // whose path below the output stands in its text as a whole name ("../assets/.dot.png"
    // and "https://example.com/assets/.dot.png" hold "assets/.dot.png"). Safe to call from
    // several threads at once.
    void noteUses(std::string_view page, const std::filesystem::path& relativePath);

    // One warning for each file a page uses, in the order of their paths, naming the first
    // of those pages by site path: the same whatever order the pages were written in.
    std::vector<std::string> warnings() const;

private:
    struct Use {
        std::string firstPage;  // the least site path, byte by byte
        std::int64_t pages = 0;
    };

    std::vector<std::string> files_;  // "assets/.dot.png", sorted
    mutable std::mutex mutex_;
    std::vector<Use> uses_;  // one per file
};

}  // namespace loomwright::StaticSiteGenerator
