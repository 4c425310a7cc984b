/*
 * Puts together the Markdown of an entry, a homepage area or the footer from the site's enabled
 * sections, and replaces each block marker in it with that block's text. The public functions
 * gather pieces as views, join them and pass the result to compose(), where expand() and
 * insertBlock() call each other to resolve markers inside blocks. One Composition carries the
 * output, the chain of open blocks and the byte count through the whole recursion. Markers that
 * cannot be filled leave no text behind; their identifiers are returned as missing or cyclic.
 */
#include "core/content/SiteContentComposer.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

constexpr std::string_view markerOpening = "{{block:";
constexpr std::string_view markerClosing = "}}";

using UnicodeText::decodeNext;

// Identifiers run up to the first closing brace or white space (Unicode White_Space, as
// `\s` reads in a Unicode-aware pattern).
std::size_t endOfIdentifier(std::string_view text, std::size_t position) {
    while (position < text.size()) {
        // Comparing a single byte is sound here, since in UTF-8 no byte of a multi-byte character
        // equals an ASCII one.
        if (text[position] == '}') return position;
        auto next = position;
        const auto codePoint = decodeNext(text, next);
        // A negative result is not looked up as a character; the bytes it stands for stay part of
        // the identifier.
        if (codePoint >= 0 && u_isUWhiteSpace(codePoint)) return position;
        position = next;
    }
    return position;
}

// The offsets cover the whole marker, with `end` one past it: in "a {{block:x}} b" start is 2, end
// is 13 and the identifier is the x at 10. The identifier is a view into the scanned text and must
// not outlive it.
struct BlockMarker {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view identifier;
};

// The first marker starting at or after `from`. Scanned by hand rather than with a
// pattern: this runs over every entry of every build. It finds what
// "\{\{block:([^}\s]+)\}\}" finds, including identifiers that hold "{" or ":".
std::optional<BlockMarker> nextMarker(std::string_view text, std::size_t from) {
    for (auto start = text.find(markerOpening, from); start != std::string_view::npos;
         start = text.find(markerOpening, start + 1)) {
        const auto identifierStart = start + markerOpening.size();
        const auto identifierEnd = endOfIdentifier(text, identifierStart);
        // "{{block:}}" names nothing and stays in the text as written.
        if (identifierEnd == identifierStart) continue;
        // An identifier ended by white space or by the end of the text fails here, and the search
        // goes on one byte after the failed opening. So "{{block:a {{block:b}}" yields b.
        if (text.substr(identifierEnd, markerClosing.size()) != markerClosing) continue;
        return BlockMarker{start, identifierEnd + markerClosing.size(),
                           text.substr(identifierStart, identifierEnd - identifierStart)};
    }
    return std::nullopt;
}

// One run of `compose`: the blocks by identifier, the blocks being expanded (innermost
// last) and the text written so far.
struct Composition {
    const std::unordered_map<std::string_view, const SiteReusableBlock*>& blocksByID;
    std::vector<std::string_view> expanding;
    // Sets list an identifier once however often it fails, and give the result a sorted order.
    std::set<std::string, std::less<>> missing;
    std::set<std::string, std::less<>> cyclic;
    std::string output;
    // Counts the starting text plus the full size of each block each time it is inserted, and
    // never goes down. This bounds the work when blocks that hold other blocks twice would
    // multiply the text.
    std::size_t bytesTakenIn = 0;

    bool isExpanding(std::string_view identifier) const {
        return std::find(expanding.begin(), expanding.end(), identifier) != expanding.end();
    }

    bool hasRoomFor(const SiteReusableBlock& block) const {
        if (expanding.size() >= SiteContentComposer::maximumExpansionDepth) return false;
        // The starting text is counted without being checked, so it can exceed the limit by
        // itself. Without this test the unsigned subtraction below would wrap round to a huge
        // allowance.
        if (bytesTakenIn > SiteContentComposer::maximumComposedSize) return false;
        return block.markdown.size() <= SiteContentComposer::maximumComposedSize - bytesTakenIn;
    }
};

void expand(std::string_view text, Composition& composition);

void insertBlock(std::string_view identifier, Composition& composition) {
    // Tested before the lookup, so that a block reached again from inside itself is reported as
    // cyclic and not expanded again.
    if (composition.isExpanding(identifier)) {
        composition.cyclic.emplace(identifier);
        return;
    }
    const auto found = composition.blocksByID.find(identifier);
    // A block that exists but would pass the depth or size limit is reported together with the
    // unknown ones.
    if (found == composition.blocksByID.end() || !composition.hasRoomFor(*found->second)) {
        composition.missing.emplace(identifier);
        return;
    }
    const auto& block = *found->second;
    composition.bytesTakenIn += block.markdown.size();
    // Only blocks still open are on this list. Popping afterwards lets the same block appear twice
    // side by side, which is no cycle.
    composition.expanding.push_back(identifier);
    expand(block.markdown, composition);
    composition.expanding.pop_back();
}

// Copies `text` to the output with each marker replaced by its block. Recursion is bounded
// by `maximumExpansionDepth`.
void expand(std::string_view text, Composition& composition) {
    std::size_t copiedUpTo = 0;
    // The search resumes after the marker in this text, not in what was inserted, so a marker
    // formed by a block's edge and its surroundings is not recognised. With x holding "X", "a
    // {{block:x}} b" is written as "a ", "X" and " b".
    for (auto marker = nextMarker(text, 0); marker; marker = nextMarker(text, marker->end)) {
        composition.output.append(text.substr(copiedUpTo, marker->start - copiedUpTo));
        copiedUpTo = marker->end;
        insertBlock(marker->identifier, composition);
    }
    composition.output.append(text.substr(copiedUpTo));
}

std::string joined(const std::vector<std::string_view>& pieces, std::string_view separator) {
    std::size_t size = 0;
    // Counts one separator too many, which only reserves a little extra: "ab" and "c" with a
    // two-byte separator reserve 7 bytes and use 5.
    for (const auto piece : pieces) size += piece.size() + separator.size();
    std::string text;
    text.reserve(size);
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0) text.append(separator);
        text.append(pieces[index]);
    }
    return text;
}

std::vector<std::string_view> enabledSectionMarkdown(const LoomwrightSite& site,
                                                     SiteGlobalSectionPlacement placement) {
    // The pieces are views of the sections' text, in the site's order, and are valid only as long
    // as that text is.
    std::vector<std::string_view> pieces;
    for (const auto& section : site.resolvedGlobalSections()) {
        if (section.isEnabled && section.placement == placement) pieces.push_back(section.markdown);
    }
    return pieces;
}

}  // namespace

SiteContentCompositionResult SiteContentComposer::entryMarkdown(const SiteEntry& entry,
                                                                const LoomwrightSite& site) {
    // The converted text needs a variable of its own because `body` is only a view. Markdown that
    // is present but empty counts as present, so the HTML is not converted then.
    const std::string convertedBody = entry.markdown ? std::string() : HTMLMarkdownConverter::markdown(entry.html);
    const std::string_view body = entry.markdown ? std::string_view(*entry.markdown) : convertedBody;

    std::vector<std::string_view> pieces = enabledSectionMarkdown(site, SiteGlobalSectionPlacement::beforeEntry);
    pieces.push_back(body);
    for (const auto piece : enabledSectionMarkdown(site, SiteGlobalSectionPlacement::afterEntry)) pieces.push_back(piece);
    // Only truly empty pieces go: a piece of blanks still separates its neighbours.
    std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
    // Joining first means that sections and body share one size limit and one list of missing
    // blocks.
    return compose(joined(pieces, "\n\n"), site.resolvedReusableBlocks());
}

bool SiteContentComposer::showsMarkdownAsWritten(const SiteEntry& entry, const LoomwrightSite& site) {
    if (!entry.markdown || nextMarker(*entry.markdown, 0)) return false;
    // Any enabled section before or after the entry makes the answer false, even one whose text is
    // empty.
    return std::none_of(site.resolvedGlobalSections().begin(), site.resolvedGlobalSections().end(),
                        [](const SiteGlobalSection& section) {
                            return section.isEnabled && (section.placement == SiteGlobalSectionPlacement::beforeEntry ||
                                                         section.placement == SiteGlobalSectionPlacement::afterEntry);
                        });
}

SiteContentCompositionResult SiteContentComposer::homepageMarkdown(SiteGlobalSectionPlacement placement,
                                                                   const LoomwrightSite& site) {
    // Empty pieces are kept here, unlike in entryMarkdown(), so an enabled section without text
    // still adds its separator.
    return compose(joined(enabledSectionMarkdown(site, placement), "\n\n"), site.resolvedReusableBlocks());
}

SiteContentCompositionResult SiteContentComposer::footerMarkdown(const LoomwrightSite& site) {
    return homepageMarkdown(SiteGlobalSectionPlacement::footer, site);
}

SiteContentComposer::BlockIndex::BlockIndex(const std::vector<SiteReusableBlock>& blocks) {
    blocksByID.reserve(blocks.size());
    // The first of several blocks with the same identifier wins. The index holds views and
    // pointers into `blocks`, which must stay alive and unchanged while it is used.
    for (const auto& block : blocks) blocksByID.try_emplace(block.id, &block);
}

SiteContentCompositionResult SiteContentComposer::compose(std::string_view markdown,
                                                          const std::vector<SiteReusableBlock>& blocks) {
    // The temporary index lives until the call returns, and the result owns its strings, so
    // nothing in it points back to the index.
    return compose(markdown, BlockIndex(blocks));
}

SiteContentCompositionResult SiteContentComposer::compose(std::string_view markdown, const BlockIndex& blocks) {
    Composition composition{.blocksByID = blocks.blocksByID};
    composition.output.reserve(markdown.size());
    composition.bytesTakenIn = markdown.size();
    expand(markdown, composition);
    return {
        .markdown = std::move(composition.output),
        .missingBlockIDs = {composition.missing.begin(), composition.missing.end()},
        .cyclicBlockIDs = {composition.cyclic.begin(), composition.cyclic.end()},
    };
}

bool SiteContentComposer::containsMarker(std::string_view text) {
    return nextMarker(text, 0).has_value();
}

std::vector<std::string> SiteContentComposer::blockIDs(std::string_view in) {
    std::vector<std::string> identifiers;
    // Lists identifiers in order of appearance with repeats kept, and does not look inside the
    // blocks they name.
    for (auto marker = nextMarker(in, 0); marker; marker = nextMarker(in, marker->end))
        identifiers.emplace_back(marker->identifier);
    return identifiers;
}

// The text reads back as this block only if its identifier is not empty and holds neither a
// closing brace nor white space, the characters at which endOfIdentifier() stops.
std::string SiteContentComposer::marker(const SiteReusableBlock& block) {
    std::string text;
    text.reserve(markerOpening.size() + block.id.size() + markerClosing.size());
    text.append(markerOpening).append(block.id).append(markerClosing);
    return text;
}

}  // namespace loomwright
