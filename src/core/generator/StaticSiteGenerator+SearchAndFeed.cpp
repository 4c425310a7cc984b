#include "core/generator/StaticSiteGenerator+SearchAndFeed.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/content/SiteContentComposer.h"
#include "core/generator/GeneratorInternal.h"
#include "core/generator/OutputNames.h"
#include "core/generator/StaticSiteGenerator+Collections.h"
#include "core/generator/StaticSiteGenerator+Document.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/support/DateFormatting.h"
#include "core/support/HeapPages.h"
#include "core/support/ISO8601.h"
#include "core/support/JSONWriter.h"
#include "core/support/ParallelWork.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

using GeneratorInternal::appendEscaped;
using GeneratorInternal::prefixCharacters;

constexpr std::size_t searchExcerptLength = 220;
constexpr std::size_t feedDescriptionLength = 300;
constexpr std::size_t feedItemLimit = 30;

// The names of a site list (topics, tags or authors) that an entry refers to by id, in the
// site's order. Built once per call so that naming costs one lookup per id an entry holds,
// not a walk over the whole list for every entry.
class NameLookup {
public:
    template <typename Item>
    explicit NameLookup(const std::vector<Item>& items) {
        names_.reserve(items.size());
        positionsByID_.reserve(items.size());
        for (std::size_t position = 0; position < items.size(); ++position) {
            names_.push_back(items[position].name);
            positionsByID_[items[position].id].push_back(position);
        }
    }

    // Every item whose id is among `ids` once, in site order, however often its id repeats.
    std::vector<std::string> names(std::span<const std::string> ids) const {
        if (ids.empty() || names_.empty()) return {};
        std::vector<std::size_t> positions;
        for (const std::string& id : ids) {
            const auto found = positionsByID_.find(id);
            if (found != positionsByID_.end())
                positions.insert(positions.end(), found->second.begin(), found->second.end());
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        std::vector<std::string> result;
        result.reserve(positions.size());
        for (const std::size_t position : positions) result.emplace_back(names_[position]);
        return result;
    }

private:
    std::vector<std::string_view> names_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> positionsByID_;
};

// The lookups of one site, made once for all entries of a call: the names of topics, tags
// and authors, and the reusable blocks a text read from Markdown takes in.
struct SiteNames {
    NameLookup topics;
    NameLookup tags;
    NameLookup authors;
    SiteContentComposer::BlockIndex blocks;

    explicit SiteNames(const LoomwrightSite& site)
        : topics(site.resolvedTopics()), tags(site.resolvedTags()), authors(site.authors),
          blocks(site.resolvedReusableBlocks()) {}
};

// The text a record searches: the plain text, else the Markdown, else Markdown made from
// the HTML into `converted`; Markdown with its block markers expanded, as its page shows
// it. A view, so that a cut text copies only what it keeps.
std::string_view searchText(const SiteEntry& entry, const SiteContentComposer::BlockIndex& blocks,
                            std::string& converted) {
    if (!entry.plainText.empty()) return entry.plainText;
    if (!entry.markdown) converted = HTMLMarkdownConverter::markdown(entry.html);
    const std::string_view markdown = entry.markdown ? std::string_view(*entry.markdown) : converted;
    if (!SiteContentComposer::containsMarker(markdown)) return markdown;
    converted = SiteContentComposer::compose(markdown, blocks).markdown;
    return converted;
}

StaticSiteGenerator::SearchRecord searchRecord(const SiteEntry& entry, const LoomwrightSite& site,
                                               const SiteNames& names, std::optional<std::size_t> textLimit = {}) {
    const std::vector<std::string>& tagIDs = entry.resolvedTagIDs();
    std::string converted;
    std::string_view whole = searchText(entry, names.blocks, converted);
    std::string text(textLimit ? prefixCharacters(whole, *textLimit) : whole);
    return {
        .title = entry.title,
        .url = StaticSiteGenerator::encodedRoute(entry, site),
        .excerpt = entry.excerpt.empty() ? std::string(prefixCharacters(entry.plainText, searchExcerptLength))
                                         : entry.excerpt,
        .text = std::move(text),
        .topics = names.topics.names(entry.resolvedTopicIDs()),
        .tags = names.tags.names(tagIDs),
        .authors = names.authors.names(entry.authorIDs),
    };
}

void writeTexts(JSONTextWriter& writer, const std::vector<std::string>& texts) {
    writer.beginArray();
    for (const std::string& text : texts) writer.string(text);
    writer.endArray();
}

// Members in the order of their keys' bytes, as the sorted-key form asks.
void writeRecord(JSONTextWriter& writer, const StaticSiteGenerator::SearchRecord& record) {
    writer.beginObject();
    writer.key("authors");
    writeTexts(writer, record.authors);
    writer.key("excerpt");
    writer.string(record.excerpt);
    writer.key("tags");
    writeTexts(writer, record.tags);
    writer.key("text");
    writer.string(record.text);
    writer.key("title");
    writer.string(record.title);
    writer.key("topics");
    writeTexts(writer, record.topics);
    writer.key("url");
    writer.string(record.url);
    writer.endObject();
}

// ---- Feed -----------------------------------------------------------------------------------

// XML 1.0 allows tab, line feed, carriage return and every other code point from U+0020 on,
// except the surrogates and U+FFFE and U+FFFF. One stray control character in an imported
// title would otherwise make the whole feed unreadable to every reader.
bool isXMLCharacter(std::int32_t codePoint) {
    if (codePoint < 0x20) return codePoint == 0x09 || codePoint == 0x0A || codePoint == 0x0D;
    if (codePoint < 0xD800) return true;
    if (codePoint < 0xE000) return false;
    if (codePoint < 0xFFFE) return true;
    return codePoint >= 0x10000 && codePoint <= 0x10FFFF;
}

// Appends the value escaped, without the characters XML cannot hold (malformed UTF-8
// included).
void appendXMLValue(std::string& document, std::string_view value) {
    std::size_t kept = 0;
    std::size_t position = 0;
    while (position < value.size()) {
        const auto byte = static_cast<unsigned char>(value[position]);
        if (byte >= 0x20 && byte < 0x80) {
            ++position;
            continue;
        }
        const std::size_t start = position;
        if (isXMLCharacter(UnicodeText::decodeNext(value, position))) continue;
        appendEscaped(document, value.substr(kept, start - kept));
        kept = position;
    }
    appendEscaped(document, value.substr(kept));
}

void appendElement(std::string& document, std::string_view name, std::string_view value) {
    document.push_back('<');
    document.append(name);
    document.push_back('>');
    appendXMLValue(document, value);
    document.append("</");
    document.append(name);
    document.push_back('>');
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string result;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        if (index > 0) result.append(separator);
        result.append(texts[index]);
    }
    return result;
}

DateFormatter rssDateFormatter() {
    return DateFormatter::pattern("EEE, dd MMM yyyy HH:mm:ss 'GMT'", "en_US_POSIX", "GMT");
}

std::optional<std::string> formattedRSSDate(const std::optional<std::string>& publishedAt, const DateFormatter& dates) {
    if (!publishedAt) return std::nullopt;
    const std::optional<Date> date = ISO8601::parse(*publishedAt);
    if (!date) return std::nullopt;
    return dates.format(*date);
}

void appendItem(std::string& document, const SiteEntry& post, const LoomwrightSite& site, const SiteNames& names,
                const DateFormatter& dates) {
    document.append("<item>");
    appendElement(document, "title", post.title);
    appendElement(document, "link",
                  StaticSiteGenerator::absoluteURL(StaticSiteGenerator::encodedRoute(post, site), site));
    document.append("<guid isPermaLink=\"false\">");
    appendXMLValue(document, post.id);
    document.append("</guid>");
    appendElement(document, "description",
                  post.excerpt.empty() ? prefixCharacters(post.plainText, feedDescriptionLength)
                                       : std::string_view(post.excerpt));
    if (const auto published = formattedRSSDate(post.publishedAt, dates)) appendElement(document, "pubDate", *published);
    const std::string creator = joined(names.authors.names(post.authorIDs), ", ");
    if (!creator.empty()) appendElement(document, "dc:creator", creator);
    for (const std::string& topic : names.topics.names(post.resolvedTopicIDs()))
        appendElement(document, "category", topic);
    const std::vector<std::string>& tagIDs = post.resolvedTagIDs();
    for (const std::string& tag : names.tags.names(tagIDs)) appendElement(document, "category", tag);
    document.append("</item>");
}

}  // namespace

std::vector<StaticSiteGenerator::SearchRecord> StaticSiteGenerator::searchRecords(const std::vector<SiteEntry>& entries,
                                                                                  const LoomwrightSite& site) {
    return searchRecords(GeneratorInternal::pointersTo(entries), site);
}

template <typename>
std::vector<StaticSiteGenerator::SearchRecord> StaticSiteGenerator::searchRecords(
    std::span<const SiteEntry* const> entries, const LoomwrightSite& site) {
    const SiteNames names(site);
    std::vector<SearchRecord> records;
    records.reserve(entries.size());
    for (const SiteEntry* entry : entries) records.push_back(searchRecord(*entry, site, names));
    return records;
}

template std::vector<StaticSiteGenerator::SearchRecord> StaticSiteGenerator::searchRecords<>(
    std::span<const SiteEntry* const>, const LoomwrightSite&);

std::string StaticSiteGenerator::searchIndex(const std::vector<SiteEntry>& entries, const LoomwrightSite& site) {
    return searchIndex(GeneratorInternal::pointersTo(entries), site);
}

template <typename>
std::string StaticSiteGenerator::searchIndex(std::span<const SiteEntry* const> entries, const LoomwrightSite& site) {
    return searchIndex(entries, site, 1, std::nullopt);
}

namespace {

std::string writtenIndex(std::span<const SiteEntry* const> entries, const LoomwrightSite& site,
                         std::optional<std::size_t> textLimit) {
    const SiteNames names(site);
    std::string text;
    std::size_t estimate = 2;
    for (const SiteEntry* entry : entries) estimate += entry->plainText.size() + entry->excerpt.size() + 256;
    text.reserve(estimate);
    JSONTextWriter writer([&](std::string_view bytes) { text.append(bytes); },
                          {JSONWriter::Layout::pretty, JSONWriter::Slashes::unescaped});
    writer.beginArray();
    // One record at a time, so the records never stand in memory all together.
    for (const SiteEntry* entry : entries) writeRecord(writer, searchRecord(*entry, site, names, textLimit));
    writer.endArray();
    writer.flush();
    return text;
}

}  // namespace

template std::string StaticSiteGenerator::searchIndex<>(std::span<const SiteEntry* const>, const LoomwrightSite&);

std::string StaticSiteGenerator::searchIndex(std::span<const SiteEntry* const> entries, const LoomwrightSite& site,
                                             unsigned threadCount) {
    return searchIndex(entries, site, threadCount, std::nullopt);
}

std::string StaticSiteGenerator::searchIndex(std::span<const SiteEntry* const> entries, const LoomwrightSite& site,
                                             unsigned threadCount, std::optional<std::size_t> textLimit) {
    constexpr std::size_t recordsPerPiece = 256;
    if (threadCount <= 1 || entries.size() <= recordsPerPiece) return writtenIndex(entries, site, textLimit);
    // Each piece is written as an array of its own; the pieces' records, without their
    // brackets, are what one writer would have put between its brackets, joined by ",\n".
    const std::size_t pieceCount = (entries.size() + recordsPerPiece - 1) / recordsPerPiece;
    std::vector<std::string> pieces(pieceCount);
    ParallelWork::forEachIndex(pieceCount, threadCount, {}, [&](std::size_t index) {
        const std::size_t first = index * recordsPerPiece;
        pieces[index] =
            writtenIndex(entries.subspan(first, std::min(recordsPerPiece, entries.size() - first)), site, textLimit);
    });
    constexpr std::string_view opening = "[\n";
    constexpr std::string_view closing = "\n]";
    std::size_t size = opening.size() + closing.size();
    for (const std::string& piece : pieces) size += piece.size() + 2;
    std::string text;
    text.reserve(size);
    HeapPages::preferHugePages(text.data(), text.capacity());
    text.append(opening);
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::string_view piece = pieces[index];
        if (index > 0) text.append(",\n");
        text.append(piece.substr(opening.size(), piece.size() - opening.size() - closing.size()));
    }
    text.append(closing);
    return text;
}

namespace {

// What one record's plain text costs in the search index: its grapheme count, and the byte
// offset and the bytes of its JSON-escaped text before every `step`-th grapheme. Escaping
// works character by character, so the cost of a prefix is the sum of its pieces' costs.
struct TextCost {
    static constexpr std::size_t step = 64;
    std::size_t graphemes = 0;
    std::vector<std::size_t> offsets;  // of the first grapheme of each piece
    std::vector<std::size_t> escaped;  // escaped[k]: the first k pieces; last: the whole text

    // For a limit that is a multiple of `step`, or beyond the text.
    std::size_t escapedUpTo(std::size_t limit) const {
        if (limit >= graphemes) return escaped.back();
        return escaped[limit / step];
    }
};

std::size_t escapedLength(std::string_view text) {
    return JSONTextWriter::escapedSize(text, JSONWriter::Slashes::unescaped);
}

TextCost textCost(std::string_view text) {
    TextCost cost;
    cost.offsets.push_back(0);
    cost.escaped.push_back(0);
    UnicodeText::GraphemeClusters clusters(text);
    std::size_t start = 0;
    std::size_t total = 0;
    for (std::size_t taken = clusters.skip(TextCost::step); taken > 0; taken = clusters.skip(TextCost::step)) {
        cost.graphemes += taken;
        if (taken < TextCost::step) break;
        total += escapedLength(text.substr(start, clusters.offset() - start));
        start = clusters.offset();
        cost.offsets.push_back(start);
        cost.escaped.push_back(total);
    }
    cost.escaped.push_back(total + escapedLength(text.substr(start)));
    return cost;
}

// The bytes of the escaped text up to each of the `step` graphemes from the start of piece
// `piece` on: element j counts piece * step + j graphemes.
std::vector<std::size_t> pieceCosts(std::string_view text, const TextCost& cost, std::size_t piece) {
    std::vector<std::size_t> costs;
    costs.reserve(TextCost::step);
    if (piece >= cost.offsets.size()) return std::vector<std::size_t>(TextCost::step, cost.escaped.back());
    std::size_t running = cost.escaped[piece];
    const std::string_view rest = text.substr(cost.offsets[piece]);
    UnicodeText::GraphemeClusters clusters(rest);
    costs.push_back(running);
    for (std::size_t start = 0; costs.size() < TextCost::step && clusters.skip(1) == 1; start = clusters.offset()) {
        running += escapedLength(rest.substr(start, clusters.offset() - start));
        costs.push_back(running);
    }
    costs.resize(TextCost::step, cost.escaped.back());
    return costs;
}

// What one record's whole plain text adds to the index (its JSON-escaped bytes) and to the
// page (the same, and what keeping it safe inside a script element adds).
struct WholeText {
    std::size_t escaped = 0;
    std::size_t scriptSafeGrowth = 0;
};

std::vector<WholeText> wholeTexts(std::span<const SiteEntry* const> entries,
                                  const SiteContentComposer::BlockIndex& blocks, unsigned threadCount) {
    std::vector<WholeText> texts(entries.size());
    ParallelWork::forEachIndex(entries.size(), std::max(1u, threadCount), {}, [&](std::size_t index) {
        std::string converted;
        const std::string_view text = searchText(*entries[index], blocks, converted);
        texts[index] = {.escaped = escapedLength(text), .scriptSafeGrowth = GeneratorInternal::scriptSafeGrowth(text)};
    });
    return texts;
}

std::vector<TextCost> textCosts(std::span<const SiteEntry* const> entries,
                                const SiteContentComposer::BlockIndex& blocks, unsigned threadCount) {
    std::vector<TextCost> costs(entries.size());
    ParallelWork::forEachIndex(entries.size(), std::max(1u, threadCount), {},
                               [&](std::size_t index) {
                                   std::string converted;
                                   costs[index] = textCost(searchText(*entries[index], blocks, converted));
                               });
    return costs;
}

std::size_t longestText(const std::vector<TextCost>& costs) {
    std::size_t longest = 0;
    for (const TextCost& cost : costs) longest = std::max(longest, cost.graphemes);
    return longest;
}

// What the texts cut to one limit add to the records: their JSON-escaped bytes together,
// and whether each record's text stays within the room its record has.
struct TextSpend {
    std::size_t total = 0;
    bool recordsFit = true;
};

// The largest number of graphemes to cut every text to for which `fits` accepts what the
// texts then add; `fits` must accept no text at all, and accept fewer graphemes wherever
// it accepts more. `rooms` holds the most each record's text may add, or is empty for no
// such bound. At or beyond the longest text's length, every text is whole.
template <typename Fits>
std::size_t largestTextLimit(std::span<const SiteEntry* const> entries, const SiteContentComposer::BlockIndex& blocks,
                             const std::vector<TextCost>& costs,
                             const std::vector<std::size_t>& rooms, unsigned threadCount, const Fits& fits) {
    const auto exceedsRoom = [&](std::size_t index, std::size_t text) {
        return !rooms.empty() && text > rooms[index];
    };
    // Whole pieces first: the largest number of them that fits for every text.
    const auto piecesSpend = [&](std::size_t pieces) {
        TextSpend spend;
        for (std::size_t index = 0; index < costs.size(); ++index) {
            const std::size_t text = costs[index].escapedUpTo(pieces * TextCost::step);
            spend.total += text;
            if (exceedsRoom(index, text)) spend.recordsFit = false;
        }
        return spend;
    };
    std::size_t low = 0;
    std::size_t high = longestText(costs) / TextCost::step + 1;
    while (low + 1 < high) {
        const std::size_t middle = low + (high - low) / 2;
        (fits(piecesSpend(middle)) ? low : high) = middle;
    }
    // Then the graphemes of the next piece, counted one by one in each text, a few hundred
    // texts to a share of the work; the shares' sums are added up in their order.
    constexpr std::size_t textsPerShare = 256;
    using Spends = std::array<TextSpend, TextCost::step>;
    const std::size_t shareCount = (entries.size() + textsPerShare - 1) / textsPerShare;
    std::vector<Spends> shares(shareCount);
    ParallelWork::forEachIndex(shareCount, std::max(1u, threadCount), {}, [&](std::size_t share) {
        const std::size_t end = std::min(entries.size(), (share + 1) * textsPerShare);
        for (std::size_t index = share * textsPerShare; index < end; ++index) {
            std::string converted;
            const std::vector<std::size_t> piece =
                pieceCosts(searchText(*entries[index], blocks, converted), costs[index], low);
            for (std::size_t j = 0; j < TextCost::step; ++j) {
                shares[share][j].total += piece[j];
                if (exceedsRoom(index, piece[j])) shares[share][j].recordsFit = false;
            }
        }
    });
    Spends within{};
    for (const Spends& share : shares)
        for (std::size_t j = 0; j < TextCost::step; ++j) {
            within[j].total += share[j].total;
            within[j].recordsFit = within[j].recordsFit && share[j].recordsFit;
        }
    std::size_t extra = 0;
    while (extra + 1 < TextCost::step && fits(within[extra + 1])) ++extra;
    return low * TextCost::step + extra;
}

// The records of a search index, each with the separator before it: "[\n" + records
// joined by ",\n" + "\n]". Each record ends in a line "  }": strings hold no raw line
// break, and a record holds no object but itself.
std::vector<std::string_view> recordsOf(std::string_view index) {
    constexpr std::string_view opening = "[\n";
    constexpr std::string_view recordEnd = "\n  }";
    std::vector<std::string_view> records;
    std::size_t start = opening.size();
    for (std::size_t end = index.find(recordEnd, start); end != std::string_view::npos;
         end = index.find(recordEnd, start)) {
        end += recordEnd.size();
        records.push_back(index.substr(start, end - start));
        start = end + 2;  // past ",\n"
    }
    return records;
}

// Record files of at most `limit` bytes each (a record larger than that alone in its own),
// and the list of their addresses.
StaticSiteGenerator::SearchFiles searchRecordFiles(std::string_view index, const LoomwrightSite& site,
                                                   const GeneratorInternal::SharedDocumentParts& shared,
                                                   std::size_t limit) {
    constexpr std::size_t frame = 4;  // "[\n" and "\n]"
    constexpr std::size_t separator = 2;
    const std::vector<std::string_view> records = recordsOf(index);
    StaticSiteGenerator::SearchFiles files;
    std::string list;
    JSONTextWriter writer([&](std::string_view bytes) { list.append(bytes); },
                          {JSONWriter::Layout::pretty, JSONWriter::Slashes::unescaped});
    writer.beginArray();
    std::size_t first = 0;
    while (first < records.size()) {
        std::size_t size = frame + records[first].size();
        std::size_t end = first + 1;
        while (end < records.size() && size + separator + records[end].size() <= limit)
            size += separator + records[end++].size();
        // The records stand in the index as one file of them would hold them.
        const char* begin = records[first].data();
        const char* last = records[end - 1].data() + records[end - 1].size();
        std::string text;
        text.reserve(size);
        text.append("[\n").append(begin, last).append("\n]");
        std::string path =
            std::string(OutputNames::search) + "/records-" + std::to_string(files.recordFiles.size() + 1) + ".json";
        writer.string("/" + path);
        files.recordFiles.push_back({std::move(path), std::move(text)});
        first = end;
    }
    writer.endArray();
    writer.flush();
    files.page = StaticSiteGenerator::searchPageWithRecordFiles(site, list, shared);
    files.index = std::move(list);
    return files;
}

// Record files holding every text cut evenly to fit `textBudget` together (texts shorter
// than the common cut stay whole), each record with room in a file of its own; a cut too
// short to be of use leaves the texts out.
StaticSiteGenerator::SearchFiles searchRecordFilesWithTexts(std::span<const SiteEntry* const> entries,
                                                            const SiteContentComposer::BlockIndex& blocks,
                                                            const LoomwrightSite& site,
                                                            const GeneratorInternal::SharedDocumentParts& shared,
                                                            unsigned threadCount,
                                                            const std::string& textlessIndex,
                                                            const std::vector<TextCost>& costs,
                                                            std::size_t fileSizeLimit, std::size_t textBudget) {
    constexpr std::size_t frame = 4;  // "[\n" and "\n]"
    const std::vector<std::string_view> records = recordsOf(textlessIndex);
    // A record that passes the limit even without its text has a file to itself anyway; its
    // text is held to the common cut like any other.
    std::vector<std::size_t> rooms(records.size(), std::numeric_limits<std::size_t>::max());
    for (std::size_t index = 0; index < records.size(); ++index)
        if (records[index].size() + frame <= fileSizeLimit) rooms[index] = fileSizeLimit - frame - records[index].size();
    const auto fits = [textBudget](const TextSpend& spend) { return spend.recordsFit && spend.total <= textBudget; };
    std::size_t limit = largestTextLimit(entries, blocks, costs, rooms, threadCount, fits);
    const std::size_t longest = longestText(costs);
    if (limit < longest && limit < StaticSiteGenerator::searchTextUsefulLength) limit = 0;
    if (limit == 0) {
        StaticSiteGenerator::SearchFiles files = searchRecordFiles(textlessIndex, site, shared, fileSizeLimit);
        files.leavesOutTexts = longest > 0;
        return files;
    }
    return searchRecordFiles(StaticSiteGenerator::searchIndex(entries, site, threadCount, limit), site, shared,
                             fileSizeLimit);
}

// `StaticSiteGenerator::searchFiles`, the page around the header, announcement and footer given.
StaticSiteGenerator::SearchFiles searchFilesAround(std::span<const SiteEntry* const> entries,
                                                   const LoomwrightSite& site,
                                                   const GeneratorInternal::SharedDocumentParts& shared,
                                                   unsigned threadCount, std::size_t fileSizeLimit,
                                                   std::size_t textBudget) {
    using namespace StaticSiteGenerator;
    // Only the index is made for each trial: the page's size follows from it, and the page
    // is made once, for the index chosen.
    const SearchPageFrame pageFrame = searchPageFrame(site, shared);
    const auto indexFor = [&](std::optional<std::size_t> textLimit) {
        return searchIndex(entries, site, threadCount, textLimit);
    };
    const auto fits = [fileSizeLimit](std::size_t indexSize, std::size_t pageSize) {
        return indexSize <= fileSizeLimit && pageSize <= fileSizeLimit;
    };
    const auto indexFits = [&](const std::string& index) {
        return fits(index.size(), searchPageSize(pageFrame, index));
    };
    const auto filesWith = [&](std::string index) {
        SearchFiles files;
        files.page = searchPageWithIndex(pageFrame, index);
        files.index = std::move(index);
        return files;
    };
    // The texts that fall back to Markdown take in the site's blocks.
    const SiteContentComposer::BlockIndex blocks(site.resolvedReusableBlocks());
    const std::string textlessIndex = indexFor(0);
    if (!indexFits(textlessIndex))
        return searchRecordFilesWithTexts(entries, blocks, site, shared, threadCount, textlessIndex,
                                          textCosts(entries, blocks, threadCount), fileSizeLimit, textBudget);

    // The whole files' sizes without writing them, which on a big site means twice tens of
    // megabytes: the files with every text left out, plus what each text adds in JSON and
    // inside the page's script element.
    const std::vector<WholeText> texts = wholeTexts(entries, blocks, threadCount);
    std::size_t wholeText = 0;
    std::size_t textGrowth = 0;
    for (const WholeText& text : texts) {
        wholeText += text.escaped;
        textGrowth += text.scriptSafeGrowth;
    }
    const std::size_t wholeIndexSize = textlessIndex.size() + wholeText;
    const std::size_t wholePageSize = searchPageSize(pageFrame, textlessIndex) + wholeText + textGrowth;
    if (fits(wholeIndexSize, wholePageSize)) {
        std::string whole = indexFor(std::nullopt);
        if (indexFits(whole)) return filesWith(std::move(whole));
    }

    // Writing the files for every trial limit would take seconds on a big site. The index's
    // size for a limit is worked out instead from what each text costs in JSON up to every
    // 64th grapheme; the page adds its fixed frame and at most what the whole index needed
    // to be safe inside a script element.
    const std::vector<TextCost> costs = textCosts(entries, blocks, threadCount);
    const std::size_t longest = longestText(costs);
    const std::size_t frame = wholePageSize - std::min(wholePageSize, wholeIndexSize);
    const std::size_t textless = wholeIndexSize - wholeText;
    std::size_t limit = largestTextLimit(entries, blocks, costs, {}, threadCount, [&](const TextSpend& spend) {
        const std::size_t indexSize = textless + spend.total;
        return indexSize <= fileSizeLimit && indexSize + frame <= fileSizeLimit;
    });
    // One file cannot hold a useful share of every text: files of their own can.
    if (limit < searchTextUsefulLength)
        return searchRecordFilesWithTexts(entries, blocks, site, shared, threadCount, textlessIndex, costs,
                                          fileSizeLimit, textBudget);
    std::string best = indexFor(limit);
    // Only an escape of "</script" or "<!--" makes the frame smaller for a shorter text; then a
    // few longer limits may fit too, and they are tried with the files themselves.
    const bool escapes = textGrowth > 0 || GeneratorInternal::scriptSafeGrowth(textlessIndex) > 0;
    std::size_t high = escapes ? std::min(limit + TextCost::step, longest) + 1 : limit + 1;
    while (limit + 1 < high) {
        const std::size_t middle = limit + (high - limit) / 2;
        std::string trial = indexFor(middle);
        if (indexFits(trial)) {
            limit = middle;
            best = std::move(trial);
        } else {
            high = middle;
        }
    }
    return filesWith(std::move(best));
}

}  // namespace

StaticSiteGenerator::SearchFiles StaticSiteGenerator::searchFiles(std::span<const SiteEntry* const> entries,
                                                                  const LoomwrightSite& site, Date now,
                                                                  unsigned threadCount, std::size_t fileSizeLimit,
                                                                  std::size_t textBudget) {
    return searchFilesAround(entries, site, GeneratorInternal::sharedDocumentParts(site, now), threadCount,
                             fileSizeLimit, textBudget);
}

StaticSiteGenerator::SearchFiles StaticSiteGenerator::searchFiles(std::span<const SiteEntry* const> entries,
                                                                  const LoomwrightSite& site,
                                                                  const GeneratorInternal::GenerationContext& context,
                                                                  unsigned threadCount, std::size_t fileSizeLimit,
                                                                  std::size_t textBudget) {
    return searchFilesAround(entries, site, context.document, threadCount, fileSizeLimit, textBudget);
}

std::string StaticSiteGenerator::feed(const LoomwrightSite& site, const std::vector<SiteEntry>& posts) {
    return feed(site, GeneratorInternal::pointersTo(posts));
}

template <typename>
std::string StaticSiteGenerator::feed(const LoomwrightSite& site, std::span<const SiteEntry* const> posts) {
    const std::span<const SiteEntry* const> items = posts.first(std::min(posts.size(), feedItemLimit));
    const SiteNames names(site);
    const DateFormatter dates = rssDateFormatter();

    std::string document;
    std::size_t estimate = 1024 + site.title.size() + site.description.size();
    for (const SiteEntry* post : items) estimate += 512 + post->title.size() + post->excerpt.size();
    document.reserve(estimate);
    document.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\""
                    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>");
    appendElement(document, "title", site.title);
    appendElement(document, "link", absoluteURL("/", site));
    document.append("<atom:link href=\"");
    appendXMLValue(document, absoluteURL("/rss.xml", site));
    document.append("\" rel=\"self\" type=\"application/rss+xml\"/>");
    appendElement(document, "description", site.description);
    appendElement(document, "language", site.locale);
    for (const SiteEntry* post : items) appendItem(document, *post, site, names, dates);
    document.append("</channel></rss>");
    return document;
}

template std::string StaticSiteGenerator::feed<>(const LoomwrightSite&, std::span<const SiteEntry* const>);

std::optional<std::string> StaticSiteGenerator::rssDate(const std::optional<std::string>& publishedAt) {
    if (!publishedAt) return std::nullopt;
    return formattedRSSDate(publishedAt, rssDateFormatter());
}

}  // namespace loomwright
