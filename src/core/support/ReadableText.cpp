#include "core/support/ReadableText.h"

#include <algorithm>

namespace loomwright {

namespace {

bool isASCIIWhiteSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\f' || character == '\r';
}

// The bytes of white space that start at `index`: ASCII white space or U+00A0, else 0.
std::size_t collapsibleWhiteSpaceAt(std::string_view text, std::size_t index) {
    if (isASCIIWhiteSpace(text[index])) return 1;
    const bool isNoBreakSpace = text[index] == '\xC2' && index + 1 < text.size() && text[index + 1] == '\xA0';
    return isNoBreakSpace ? 2 : 0;
}

bool isUnicodeWhiteSpace(char32_t codePoint) {
    return (codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x20 || codePoint == 0x85 || codePoint == 0xA0 ||
           codePoint == 0x1680 || (codePoint >= 0x2000 && codePoint <= 0x200A) || codePoint == 0x2028 ||
           codePoint == 0x2029 || codePoint == 0x202F || codePoint == 0x205F || codePoint == 0x3000;
}

// The code point of the (valid) UTF-8 sequence that starts at `index`.
char32_t codePointAt(std::string_view text, std::size_t index, std::size_t length) {
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(text[index + offset]); };
    switch (length) {
        case 1: return byte(0);
        case 2: return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        case 3: return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        default: return ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
    }
}

std::size_t sequenceLength(unsigned char leadByte) {
    if (leadByte < 0x80) return 1;
    if (leadByte >= 0xF0) return 4;
    if (leadByte >= 0xE0) return 3;
    return 2;
}

// Collapsing leaves at most one ASCII space at either end, but other Unicode spaces (an em
// space, an ideographic space) can stand there too. gumbo's text is valid UTF-8.
void trimUnicodeWhiteSpace(std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[start])), text.size() - start);
        if (!isUnicodeWhiteSpace(codePointAt(text, start, length))) break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0u) == 0x80u) --lead;
        if (!isUnicodeWhiteSpace(codePointAt(text, lead, end - lead))) break;
        end = lead;
    }
    text.erase(end);
    text.erase(0, start);
}

}  // namespace

void ReadableText::append(std::string_view data) {
    // Collapsing never makes the text longer than the data and the one space that may be
    // pending, so it is written in place, a byte at a time: pieces of text are mostly single
    // words, and appending each on its own costs more than reading it.
    const std::size_t written = text_.size();
    text_.resize(written + data.size() + 1);
    char* const start = text_.data();
    char* end = start + written;
    bool pendingSpace = pendingSpace_;
    for (std::size_t index = 0; index < data.size();) {
        if (const std::size_t length = collapsibleWhiteSpaceAt(data, index); length > 0) {
            pendingSpace = true;
            index += length;
            continue;
        }
        if (pendingSpace && end != start) *end++ = ' ';
        pendingSpace = false;
        *end++ = data[index++];
    }
    text_.resize(static_cast<std::size_t>(end - start));
    pendingSpace_ = pendingSpace;
}

std::string ReadableText::take() {
    trimUnicodeWhiteSpace(text_);
    pendingSpace_ = false;
    return std::move(text_);
}

}  // namespace loomwright
