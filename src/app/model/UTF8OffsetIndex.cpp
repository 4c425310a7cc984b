/*
 * Turns UTF-16 offsets into byte offsets by counting lead bytes from the closest stored pair at or
 * before the target. Building the index decodes the whole text once, so look-ups can classify
 * bytes without validating them. Look-ups add pairs where they read far, and edits drop or shift
 * pairs, so an edit must be recorded before the next look-up in the changed text.
 */
#include "app/model/UTF8OffsetIndex.h"

#include <algorithm>

#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

// UTF-16 units of the character whose lead byte is `lead`; 0 for a continuation byte.
std::size_t unitsOfLead(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    // Two- and three-byte characters take one unit, four-byte ones two: "é" is C3 A9 and counts 1
    // + 0.
    if (lead < 0xF0) return 1;
    return 2;
}

std::size_t unitsOf(std::string_view text) {
    std::size_t units = 0;
    for (const char byte : text) units += unitsOfLead(static_cast<unsigned char>(byte));
    return units;
}

}  // namespace

std::optional<UTF8OffsetIndex> UTF8OffsetIndex::make(std::string_view text) {
    UTF8OffsetIndex index;
    Mark at;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        if (UnicodeText::decodeNext(text, position) < 0) return std::nullopt;
        at.units += unitsOfLead(static_cast<unsigned char>(text[start]));
        at.bytes = position;
        if (at.bytes - index.marks_.back().bytes >= spacing) index.marks_.push_back(at);
    }
    return index;
}

std::optional<std::size_t> UTF8OffsetIndex::byteOffset(std::string_view text, std::size_t units) {
    auto next = std::upper_bound(marks_.begin(), marks_.end(), units,
                                 [](std::size_t wanted, const Mark& mark) { return wanted < mark.units; });
    // The mark at 0 is never past `units`, so `next` is never begin() and has a predecessor.
    Mark at = *std::prev(next);
    if (at.bytes > text.size()) return std::nullopt;
    // Marks found on the way fill a gap that a long insertion left.
    std::vector<Mark> found;
    std::size_t lastMark = at.bytes;
    while (at.units < units) {
        if (at.bytes >= text.size()) return std::nullopt;
        at.units += unitsOfLead(static_cast<unsigned char>(text[at.bytes]));
        ++at.bytes;
        while (at.bytes < text.size() && unitsOfLead(static_cast<unsigned char>(text[at.bytes])) == 0) ++at.bytes;
        if (at.bytes - lastMark >= spacing && at.units <= units) {
            found.push_back(at);
            lastMark = at.bytes;
        }
    }
    // A four-byte character adds 2 at once, so asking for unit 1 of a leading emoji overshoots to
    // 2.
    if (at.units != units) return std::nullopt;
    // The found marks all lie between the starting mark and `next`, so one insertion point keeps
    // the order.
    marks_.insert(std::upper_bound(marks_.begin(), marks_.end(), found.empty() ? 0 : found.front().units,
                                   [](std::size_t wanted, const Mark& mark) { return wanted < mark.units; }),
                  found.begin(), found.end());
    return at.bytes;
}

void UTF8OffsetIndex::replace(std::size_t byteStart, std::size_t byteEnd, std::size_t unitStart,
                              std::size_t unitEnd, std::string_view replacement) {
    const std::size_t addedUnits = unitsOf(replacement);
    // Marks inside the replaced bytes are gone; the first one, at the start of the text, stays.
    std::erase_if(marks_, [&](const Mark& mark) { return mark.bytes > byteStart && mark.bytes < byteEnd; });
    for (Mark& mark : marks_) {
        // A mark exactly at `byteEnd` moves too: when 4 bytes replace [10, 20), a mark at 20 goes
        // to 14. The one at 0 stays even when text is inserted before everything.
        if (mark.bytes < byteEnd || mark.bytes == 0) continue;
        mark.bytes = mark.bytes - (byteEnd - byteStart) + replacement.size();
        mark.units = mark.units - (unitEnd - unitStart) + addedUnits;
    }
}

}  // namespace loomwright
