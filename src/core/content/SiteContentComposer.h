#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/LoomwrightSite.h"

namespace loomwright {

// What a composition produced: the Markdown to publish and the block markers that could
// not be expanded. Each list holds an identifier once, in ascending order.
struct SiteContentCompositionResult {
    std::string markdown;
    std::vector<std::string> missingBlockIDs;
    std::vector<std::string> cyclicBlockIDs;

    bool operator==(const SiteContentCompositionResult&) const = default;
};

// Turns the Markdown a person wrote into the Markdown that is published: enabled shared
// sections are placed around it and reusable-block markers ("{{block:" id "}}") are
// replaced by their blocks, recursively. A marker that cannot be expanded leaves no text
// and its identifier is reported. Every operation is pure, never fails and may run on
// any thread.
namespace SiteContentComposer {

// Blocks nest at most this deep; a marker met deeper is removed and reported missing, so
// a long chain of blocks cannot exhaust the stack.
inline constexpr std::size_t maximumExpansionDepth = 32;

// The composed text may take in at most this many bytes of Markdown, the starting text
// and every block's text each time it is expanded. A marker whose block no longer fits is
// removed and reported missing, so blocks that multiply each other cannot exhaust memory
// or time.
inline constexpr std::size_t maximumComposedSize = 16 * 1024 * 1024;

// The entry's body (its Markdown, or its HTML converted when it has none) between the
// enabled sections placed before and after entries; empty pieces are left out.
SiteContentCompositionResult entryMarkdown(const SiteEntry& entry, const LoomwrightSite& site);

// Whether `entryMarkdown` gives the entry's own Markdown as it stands: the entry has
// Markdown, no enabled section stands before or after entries, and the Markdown names no
// block. Costs a look for a block marker, not a composition.
bool showsMarkdownAsWritten(const SiteEntry& entry, const LoomwrightSite& site);

// The enabled sections of one placement, joined by a blank line. Empty sections still
// take part, so two of them give "\n\n" while none gives the empty text.
SiteContentCompositionResult homepageMarkdown(SiteGlobalSectionPlacement placement,
                                              const LoomwrightSite& site);

// The enabled footer sections, composed as `homepageMarkdown` composes a placement.
SiteContentCompositionResult footerMarkdown(const LoomwrightSite& site);

// Blocks by identifier, the first of several with one identifier winning: made once for
// many compositions with the same blocks (every entry of a build), so that none of them
// goes through the whole list again. It refers to the blocks, which must outlive it.
struct BlockIndex {
    explicit BlockIndex(const std::vector<SiteReusableBlock>& blocks);

    std::unordered_map<std::string_view, const SiteReusableBlock*> blocksByID;
};

// Expands every block marker in `markdown`. Of several blocks with one identifier the
// first in `blocks` wins. A marker met while its own block is being expanded is removed
// and reported cyclic.
SiteContentCompositionResult compose(std::string_view markdown, const std::vector<SiteReusableBlock>& blocks);
SiteContentCompositionResult compose(std::string_view markdown, const BlockIndex& blocks);

// Whether `text` holds a block marker: what `compose` would change, at the cost of a search.
bool containsMarker(std::string_view text);

// The identifiers of every marker in `text`, in text order, repeats included.
std::vector<std::string> blockIDs(std::string_view in);

std::string marker(const SiteReusableBlock& block);

}  // namespace SiteContentComposer

}  // namespace loomwright
