#pragma once

// The finishing of image tags in generated pages: lazy loading and asynchronous decoding
// for every image, and a choice of sizes for project images that have scaled copies.

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/support/RegularExpression.h"

namespace loomwright::StaticSiteGenerator {

// An `img` tag up to its first ">" whose src stands in double quotes, in any letter case;
// group 1 is the src value. Compiled once, on first use.
const RegularExpression& imageTagExpression();

// The HTML with " loading=\"lazy\" decoding=\"async\"" added to every image tag that has
// no "loading=", and a srcset of the full-size image and its scaled copies plus a fixed
// sizes rule added to tags of local images the catalog names (unless they have a srcset).
// The attributes go before the tag's closing ">" or "/>". Checks `stop` before each tag;
// throws CancellationError.
std::string enhancingImages(std::string_view html, const ImageCatalog& catalog, std::stop_token stop = {});

// The same in place; a page without image tags keeps its bytes where they are, uncopied.
void enhanceImages(std::string& html, const ImageCatalog& catalog, std::stop_token stop = {});

// Rewrites every ".html" file (extension in any letter case) below the folder, hidden
// folders included, through `enhancingImages`, atomically, whether or not it changed.
// Links are not followed. Checks `stop` before each file; throws CancellationError and the
// first FileSystemError, leaving the remaining files as they are. Counts nothing.
void enhanceGeneratedImages(const std::filesystem::path& in, const ImageCatalog& catalog, std::stop_token stop = {});
// The same on `threadCount` threads (at least one), leaving a file that comes out unchanged
// as it is rather than writing it again. The error thrown is the one of the first file, in
// the order above, that fails; others may have been rewritten by then.
void enhanceGeneratedImages(const std::filesystem::path& in, const ImageCatalog& catalog, std::stop_token stop,
                            unsigned threadCount);

// Copies the project images that one page shows (local image sources under "assets/", or
// else by their file name, that name a plain file of "Assets" or of its folders, reached
// without a link), each once, with their scaled copies to the same paths below
// "<output>/assets", keeping files there that are already current and replacing whatever
// else an earlier run left in their places or in the way of their folders (a folder where
// a file now goes, a file or a link where a folder now goes). Returns their catalog;
// empty, creating nothing, when the project has no "Assets" folder. Checks `stop` before
// each image; throws CancellationError and FileSystemError.
ImageCatalog synchronizeEntryAssets(std::string_view referencedBy, const std::filesystem::path& projectDirectory,
                                    const std::filesystem::path& output, std::int64_t& filesWritten,
                                    std::stop_token stop = {});
// The same beside the active theme's files (`themeAssetNames`): an image of the folder
// "theme" of Assets whose name the theme takes is not copied, and no scaled copy there takes
// such a name, as in `copyLocalAssets`.
ImageCatalog synchronizeEntryAssets(std::string_view referencedBy, const std::filesystem::path& projectDirectory,
                                    const std::filesystem::path& output, std::int64_t& filesWritten,
                                    const FileNames& themeNames, std::stop_token stop = {});

}  // namespace loomwright::StaticSiteGenerator
