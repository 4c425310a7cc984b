#pragma once

// Helpers that the generator's page writers share and that are no business of anyone
// outside the generator. Defined in StaticSiteGenerator+Document.cpp, next to `escape`.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/generator/OutputNames.h"
#include "core/generator/StaticSiteGenerator+EntryPages.h"
#include "core/generator/StaticSiteGenerator+HostingFiles.h"
#include "core/generator/StaticSiteGenerator+OutputFiles.h"
#include "core/model/LoomwrightSite.h"
#include "core/model/SiteEntry.h"
#include "core/support/Date.h"

namespace loomwright::StaticSiteGenerator {
struct PageDocument;
}

namespace loomwright::GeneratorInternal {

// Appends the text escaped exactly as StaticSiteGenerator::escape escapes it, without a
// temporary string.
void appendEscaped(std::string& markup, std::string_view text);

// One placeholder of a theme template: written "{{" + key + "}}" in the template.
struct TemplateValue {
    std::string_view key;
    std::string_view value;
};

// The template with every placeholder of a given key replaced by its value, in one pass
// from left to right. Inserted values are never read again, so a title that itself reads
// "{{entry.content}}" stays that text; a double-brace text of no given key stays as
// written. Of two values with the same key the first wins.
std::string fillTemplate(std::string_view templateText, std::span<const TemplateValue> values);

// Whether a browser following or loading the address would run script or open a document
// made from the address itself: the schemes javascript:, vbscript: and data: (except image
// data), read as a browser reads them (any letter case, leading control characters and
// spaces skipped, tabs and line breaks ignored).
bool isUnsafeURL(std::string_view url);
// A user's address for an href: "#" in place of an unsafe one, otherwise the address.
std::string_view safeLinkURL(std::string_view url);
// A user's image address for a src (or an icon's href): the empty text in place of an
// unsafe one, otherwise the address as every file of the build holds it
// (`StaticSiteGenerator::encodedImageAddress`).
std::string safeSourceURL(std::string_view url);

// The first `count` user-perceived characters (grapheme clusters) of UTF-8 text; the whole
// text when it is shorter.
std::string_view prefixCharacters(std::string_view text, std::size_t count);

// A name as a warning shows it: between typographic quotes, with control characters (a NUL
// above all), which would cut or garble the line, read as "?". Defined in
// StaticSiteGenerator+OutputFiles.cpp, beside the warnings of the asset copy.
std::string quotedName(std::string_view name);
// `number` in decimal digits, whatever the locale.
std::string decimal(std::int64_t number);

// `StaticSiteGenerator::synchronizeLocalAsset` for a file that may lie in a folder of
// "Assets": its warnings name it by `pathInAssets` ("photos/sub.png"), as its address does.
// No scaled copy takes one of `takenNames`, the names other files take in `destination`
// (the theme's). Defined in StaticSiteGenerator+OutputFiles.cpp.
std::optional<StaticSiteGenerator::ResponsiveAsset> synchronizeAssetInFolder(
    const std::filesystem::path& source, std::string_view pathInAssets, const std::filesystem::path& destination,
    const std::filesystem::path& reusableAssets, std::int64_t& filesWritten, std::vector<std::string>& warnings,
    const StaticSiteGenerator::FileNames& takenNames, std::stop_token stop);

// The folder of "Assets" whose files share "assets/theme" with the theme's files.
inline constexpr std::string_view themeFolderName = OutputNames::themeFiles;

// The warning for a file of the folder "theme" of Assets, by its path below "Assets", left
// out because a file of the theme takes its name.
std::string takenByThemeWarning(std::string_view pathInAssets);

// The warning for an item directly in "Assets" whose name the generator's own files take
// in "assets": "site.css", the stylesheet, and "theme" unless it is a folder (`isFolder`,
// not a link) when the theme has files (`themeNames` not empty), whose folder goes there.
// None for any other name: the item is copied as usual.
std::optional<std::string> generatedPlaceWarning(std::string_view name, bool isFolder,
                                                 const StaticSiteGenerator::FileNames& themeNames);

// The offset of the first occurrence of `needle` at or after `from`, ASCII letters
// compared without regard to case; npos when there is none.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// What making a search index safe inside the search page's script element adds to `text`:
// a byte for each "</script" in any letter case, five for each "<!--". Neither holds a
// byte that JSON escapes, so a JSON string's contents grow as its raw text would.
// Defined in StaticSiteGenerator+Collections.cpp, beside the rewriting itself.
std::size_t scriptSafeGrowth(std::string_view text);

// The key of the newest-first order: the ISO 8601 text of `publishedAt`, else of
// `updatedAt`, else empty; compared as text, larger first.
inline std::string_view recencyKey(const SiteEntry& entry) {
    if (entry.publishedAt) return *entry.publishedAt;
    if (entry.updatedAt) return *entry.updatedAt;
    return {};
}

// What a card says of an entry: its excerpt, else the first `length` characters of its
// plain text.
inline std::string_view cardSummary(const SiteEntry& entry, std::size_t length) {
    if (!entry.excerpt.empty()) return entry.excerpt;
    return prefixCharacters(entry.plainText, length);
}

// The parts of every page's document that depend on the site, the build's moment and its moved addresses alone
// (header, footer with its rendered markdown, fonts, custom code): worked out once per build
// instead of once per page.
struct SharedDocumentParts {
    std::string fonts;
    std::string siteStructuredData;
    std::string headCode;
    std::string announcement;
    std::string bodyClasses;
    std::string header;
    std::string footer;
    std::string footerCode;
};

// Positions in one of the site's record lists (authors, topics, tags) by identifier, so that
// an entry's records cost its own identifiers and not a pass over the list.
using RecordPositions = std::unordered_map<std::string_view, std::vector<std::size_t>>;

// What every page of one build shares, made once before the pages and read (never changed)
// by every page writer, on any thread. Refers into the site, which must outlive it.
struct GenerationContext {
    const LoomwrightSite* site = nullptr;
    Date now;
    SharedDocumentParts document;
    // The site's entries by their non-empty translation group, in site order.
    std::unordered_map<std::string_view, std::vector<const SiteEntry*>> translationGroups;
    RecordPositions authors;
    RecordPositions topics;
    RecordPositions tags;
    // The collections that have pages in this generation's output, the only ones its pages
    // link.
    StaticSiteGenerator::CollectionPages collectionPages;
    // Where the pages' links to an address the redirect rules moved lead in this output.
    StaticSiteGenerator::MovedAddresses movedAddresses;
};

// Defined in StaticSiteGenerator+Document.cpp. The links of the navigation, the
// announcement and the footer sections to an address the redirect rules moved lead where
// `movedAddresses` says (all as written when it is null).
SharedDocumentParts sharedDocumentParts(const LoomwrightSite& site, Date now,
                                        const StaticSiteGenerator::MovedAddresses* movedAddresses = nullptr);
// The document as StaticSiteGenerator::document writes it, with the shared parts given and
// the hreflang links as ready markup in place of `page.alternateEntries`.
std::string document(const StaticSiteGenerator::PageDocument& page, const LoomwrightSite& site,
                     const SharedDocumentParts& shared, std::string_view alternateLinks);
// The document as StaticSiteGenerator::document writes it, its shared parts following
// `movedAddresses` as for `sharedDocumentParts`.
std::string document(const StaticSiteGenerator::PageDocument& page, const LoomwrightSite& site, Date now,
                     const StaticSiteGenerator::MovedAddresses* movedAddresses);
// One hreflang link per entry, as the document's head carries them.
std::string alternateLinks(std::span<const SiteEntry* const> entries, const LoomwrightSite& site);

// The entries as pointers in their order, for the writers that take a span of pointers so
// that the build can hand them its one resolved copy of each entry.
inline std::vector<const SiteEntry*> pointersTo(const std::vector<SiteEntry>& entries) {
    std::vector<const SiteEntry*> pointers;
    pointers.reserve(entries.size());
    for (const SiteEntry& entry : entries) pointers.push_back(&entry);
    return pointers;
}

// Defined in StaticSiteGenerator+EntryPages.cpp.
GenerationContext makeGenerationContext(const LoomwrightSite& site, Date now,
                                        StaticSiteGenerator::CollectionPages collectionPages,
                                        StaticSiteGenerator::MovedAddresses movedAddresses);

}  // namespace loomwright::GeneratorInternal
