/*
 * Reads JSON by pulling: one cursor moves forward over borrowed text and the caller asks for each
 * value in turn. Inside a container, callers repeat hasNextMember or hasNextElement until it
 * returns false, and in an object readKey comes before each value. Strings take two passes: a scan
 * checks escapes and UTF-8 and measures the result, then an unescaping pass relies on those checks
 * and makes none of its own. The container stack and the first-item flag carry nesting and comma
 * state from call to call. Malformed text ends in failAt, which throws with a byte position.
 */
#include "core/support/JSONReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/support/JSONCoding.h"

namespace loomwright {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Multiplying by a one in each byte repeats the value eight times without carries: 0x22 becomes
// 0x2222222222222222.
constexpr std::uint64_t everyByte(unsigned char byte) {
    return 0x0101010101010101ull * byte;
}

// Marks, in the high bit of each byte of eight, the bytes a string scan must stop at: the
// quote, the backslash, control characters and every byte of a multi-byte character. A
// borrow can mark a plain byte above a marked one, never below it, so the lowest mark
// is always exact.
std::uint64_t bytesNeedingAttention(std::uint64_t word) {
    // XOR turns a matching byte into zero, and subtracting one from zero borrows into the high
    // bit. A quote gives 0x22 ^ 0x22 = 0, then 0 - 1 = 0xFF, whose high bit is the mark.
    const std::uint64_t quote = word ^ everyByte('"');
    const std::uint64_t backslash = word ^ everyByte('\\');
    // A byte below 0x20 goes negative and sets its high bit: 0x1F - 0x20 = 0xFF, while a space
    // gives 0 and stays unmarked.
    const std::uint64_t control = (word - everyByte(0x20)) & ~word;
    const std::uint64_t quoteFound = (quote - everyByte(1)) & ~quote;
    const std::uint64_t backslashFound = (backslash - everyByte(1)) & ~backslash;
    return (quoteFound | backslashFound | control | word) & everyByte(0x80);
}

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

// Accepts either letter case. The -1 for any other character is what scanEscape tests to refuse a
// bad digit.
int hexDigitValue(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::size_t utf8Length(std::uint32_t codePoint) {
    if (codePoint < 0x80) return 1;
    if (codePoint < 0x800) return 2;
    if (codePoint < 0x10000) return 3;
    return 4;
}

// Puts the top bits in the lead byte and six bits in each following byte. U+20AC takes the
// three-byte case and becomes E2 82 AC.
void appendUTF8(std::uint32_t codePoint, std::string& into) {
    char bytes[4];
    switch (utf8Length(codePoint)) {
        case 1:
            into.push_back(static_cast<char>(codePoint));
            return;
        case 2:
            bytes[0] = static_cast<char>(0xC0 | codePoint >> 6);
            bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
            into.append(bytes, 2);
            return;
        case 3:
            bytes[0] = static_cast<char>(0xE0 | codePoint >> 12);
            bytes[1] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
            into.append(bytes, 3);
            return;
        default:
            bytes[0] = static_cast<char>(0xF0 | codePoint >> 18);
            bytes[1] = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
            into.append(bytes, 4);
            return;
    }
}

// Four hex digits already checked by the scan.
std::uint32_t checkedHexUnit(const char* digits) {
    std::uint32_t unit = 0;
    for (int index = 0; index < 4; ++index) unit = unit << 4 | static_cast<std::uint32_t>(hexDigitValue(digits[index]));
    return unit;
}

// Appends the text between the quotes of a string the scan has checked, resolving escapes.
// Only backslashes need finding: everything else is copied as it stands.
void appendUnescaped(const char* position, const char* end, std::string& into) {
    while (position < end) {
        const auto* backslash =
            static_cast<const char*>(std::memchr(position, '\\', static_cast<std::size_t>(end - position)));
        if (backslash == nullptr) {
            into.append(position, end);
            return;
        }
        into.append(position, backslash);
        // Reading past the backslash needs no bounds check, because scanEscape has already refused
        // an escape cut short by the end of the text.
        const char escaped = backslash[1];
        position = backslash + 2;
        switch (escaped) {
            case 'b': into.push_back('\b'); continue;
            case 'f': into.push_back('\f'); continue;
            case 'n': into.push_back('\n'); continue;
            case 'r': into.push_back('\r'); continue;
            case 't': into.push_back('\t'); continue;
            case 'u': break;
            default: into.push_back(escaped); continue;  // the quote, backslash and slash stand for themselves
        }
        std::uint32_t codePoint = checkedHexUnit(position);
        position += 4;
        if (isHighSurrogate(codePoint)) {
            const std::uint32_t low = checkedHexUnit(position + 2);
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            position += 6;
        }
        appendUTF8(codePoint, into);
    }
}

}  // namespace

// Keeps pointers into the text and copies nothing, so the text must outlive the reader and every
// view it hands out.
JSONReader::JSONReader(std::string_view text)
    : begin_(text.data()), cursor_(text.data()), end_(text.data() + text.size()) {
    // Offsets keep counting from the file's first byte, mark included.
    if (text.starts_with(byteOrderMark)) cursor_ += byteOrderMark.size();
    containers_.reserve(16);
}

// Copies the reader, open containers included, and moves only the copy. The offset counts from the
// first byte of the text and is clamped to its end, where the next read fails. Setting
// atFirstItem_ lets the copy's first hasNextElement accept the element without asking for a comma
// before it.
JSONReader JSONReader::atElement(std::size_t elementOffset) const {
    JSONReader piece(*this);
    piece.cursor_ = begin_ + std::min(elementOffset, static_cast<std::size_t>(end_ - begin_));
    piece.atFirstItem_ = true;
    return piece;
}

// skipValue applies the full grammar while discarding values, and finish then refuses anything but
// whitespace after the one value.
void JSONReader::validate(std::string_view text) {
    JSONReader reader(text);
    reader.skipValue();
    reader.finish();
}

// Positions count from one, so empty text fails "at byte 1" and "[1,]" fails at byte 4, the
// bracket. It always throws, and callers rely on that: they go on as if the check had passed.
void JSONReader::failAt(const char* position) const {
    const auto byte = static_cast<std::size_t>(position - begin_) + 1;
    throw JSONDecodingError(JSONDecodingErrorCase::malformed, "", "at byte " + std::to_string(byte));
}

void JSONReader::skipWhitespace() {
    while (cursor_ != end_) {
        const char character = *cursor_;
        if (character != ' ' && character != '\n' && character != '\r' && character != '\t') return;
        ++cursor_;
    }
}

void JSONReader::expect(char character) {
    if (cursor_ == end_ || *cursor_ != character) failAt(cursor_);
    ++cursor_;
}

// Consumes whitespace only and judges by the first character. A misspelt literal such as "nul" is
// still reported as null here and refused by the read that follows.
JSONValueKind JSONReader::peek() {
    skipWhitespace();
    if (cursor_ == end_) failAt(cursor_);
    switch (*cursor_) {
        case '{': return JSONValueKind::object;
        case '[': return JSONValueKind::array;
        case '"': return JSONValueKind::string;
        case 't':
        case 'f': return JSONValueKind::boolean;
        case 'n': return JSONValueKind::null;
        default: break;
    }
    if (*cursor_ == '-' || isDigit(*cursor_)) return JSONValueKind::number;
    failAt(cursor_);
}

// Stops at the end of the literal without looking further. In "nullx" the x is refused by the next
// call, which wants a comma, a closing bracket or the end.
void JSONReader::skipLiteral(std::string_view literal) {
    skipWhitespace();
    for (const char expected : literal) {
        if (cursor_ == end_ || *cursor_ != expected) failAt(cursor_);
        ++cursor_;
    }
}

void JSONReader::readNull() {
    skipLiteral("null");
}

bool JSONReader::readBoolean() {
    skipWhitespace();
    if (cursor_ != end_ && *cursor_ == 't') {
        skipLiteral("true");
        return true;
    }
    // Anything that does not start with t is held against "false", so a wrong character or the end
    // of the text fails there.
    skipLiteral("false");
    return false;
}

// Checks the spelling and returns a view of it without converting, so no number can overflow here.
// isInteger describes the spelling, not the value: "1e2" and "1.0" both give false. The cursor
// moves only once the whole number has passed.
JSONNumber JSONReader::readNumber() {
    skipWhitespace();
    const char* start = cursor_;
    const char* position = cursor_;
    const auto digitAt = [&](const char* at) { return at != end_ && isDigit(*at); };
    if (position != end_ && *position == '-') ++position;
    if (!digitAt(position)) failAt(position);
    if (*position == '0') {
        ++position;  // a leading zero stands alone: "01" ends the number after the zero
    } else {
        while (digitAt(position)) ++position;
    }
    bool isInteger = true;
    if (position != end_ && *position == '.') {
        ++position;
        if (!digitAt(position)) failAt(position);
        while (digitAt(position)) ++position;
        isInteger = false;
    }
    if (position != end_ && (*position == 'e' || *position == 'E')) {
        ++position;
        if (position != end_ && (*position == '+' || *position == '-')) ++position;
        if (!digitAt(position)) failAt(position);
        while (digitAt(position)) ++position;
        isInteger = false;
    }
    cursor_ = position;
    return {std::string_view(start, static_cast<std::size_t>(position - start)), isInteger};
}

const char* JSONReader::scanUTF8Sequence(const char* position) {
    // The well-formed byte sequences of Unicode's table 3-7: no overlong forms, no
    // surrogates, nothing above U+10FFFF.
    const auto lead = static_cast<unsigned char>(*position);
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Narrowing the second byte is enough to enforce the limits: E0 80 would be overlong, ED
        // A0 would start the surrogates at U+D800, and F4 90 would start at U+110000.
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        failAt(position);
    }
    for (std::size_t index = 1; index < length; ++index) {
        if (position + index == end_) failAt(end_);
        const auto byte = static_cast<unsigned char>(position[index]);
        const unsigned char low = index == 1 ? secondLow : 0x80;
        const unsigned char high = index == 1 ? secondHigh : 0xBF;
        if (byte < low || byte > high) failAt(position + index);
    }
    return position + length;
}

const char* JSONReader::scanEscape(const char* position, std::size_t& producedBytes) {
    if (position + 1 == end_) failAt(end_);
    switch (position[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            producedBytes = 1;
            return position + 2;
        case 'u':
            break;
        default:
            failAt(position + 1);
    }
    const auto readUnit = [&](const char* digits) {
        for (int index = 0; index < 4; ++index) {
            if (digits + index == end_) failAt(end_);
            if (hexDigitValue(digits[index]) < 0) failAt(digits + index);
        }
        return checkedHexUnit(digits);
    };
    const std::uint32_t unit = readUnit(position + 2);
    const char* next = position + 6;
    // A low surrogate is met here only when no high one came before it, since a proper pair is
    // consumed whole below.
    if (isLowSurrogate(unit)) failAt(position);
    if (!isHighSurrogate(unit)) {
        producedBytes = utf8Length(unit);
        return next;
    }
    // A high surrogate counts only with the low one right after it.
    if (end_ - next < 2 || next[0] != '\\' || next[1] != 'u') failAt(next);
    if (!isLowSurrogate(readUnit(next + 2))) failAt(next);
    producedBytes = 4;
    return next + 6;
}

// Expects the cursor on the opening quote and leaves it there. The returned end points at the
// closing quote, so callers step one past it themselves.
JSONReader::StringExtent JSONReader::scanString() {
    if (cursor_ == end_ || *cursor_ != '"') failAt(cursor_);
    const char* start = cursor_ + 1;
    const char* position = start;
    std::size_t escapeOverhead = 0;  // bytes of escapes beyond what they stand for
    StringExtent extent;
    for (;;) {
        // Eight bytes at a time through runs of plain ASCII, the bulk of any text.
        while (end_ - position >= 8) {
            std::uint64_t word;
            // memcpy loads the word from any address, with no need for alignment.
            std::memcpy(&word, position, sizeof word);
            const std::uint64_t attention = bytesNeedingAttention(word);
            if (attention == 0) {
                position += 8;
                continue;
            }
            // On little-endian machines the lowest byte of the word comes first in the text. A
            // quote in the fourth byte sets bit 31, and 31 / 8 = 3 skips the three plain bytes
            // before it. With another byte order the position stays put and the code below takes
            // one byte before trying a word again.
            if constexpr (std::endian::native == std::endian::little) position += std::countr_zero(attention) / 8;
            break;
        }
        if (position == end_) failAt(end_);
        const auto byte = static_cast<unsigned char>(*position);
        if (byte == '"') break;
        if (byte == '\\') {
            std::size_t produced = 0;
            const char* next = scanEscape(position, produced);
            escapeOverhead += static_cast<std::size_t>(next - position) - produced;
            extent.hasEscapes = true;
            position = next;
            continue;
        }
        if (byte < 0x20) failAt(position);
        if (byte >= 0x80) {
            position = scanUTF8Sequence(position);
            continue;
        }
        ++position;
    }
    extent.end = position;
    // Each escape's surplus comes off the raw length: a\n is three bytes with a surplus of one, so
    // two remain.
    extent.unescapedSize = static_cast<std::size_t>(position - start) - escapeOverhead;
    return extent;
}

// The view returned points into the text when nothing was escaped and no copy was asked for, and
// otherwise into scratch, where it lasts only until scratch next changes.
std::string_view JSONReader::readStringInto(std::string& scratch, StringCopy copy) {
    skipWhitespace();
    const StringExtent extent = scanString();
    const char* start = cursor_ + 1;
    cursor_ = extent.end + 1;
    if (!extent.hasEscapes) {
        const std::string_view text(start, static_cast<std::size_t>(extent.end - start));
        if (copy == StringCopy::onlyWhenEscaped) return text;
        scratch.assign(text);
        return scratch;
    }
    scratch.clear();
    // The scan's exact size lets the unescaping pass append without growing the buffer again.
    scratch.reserve(extent.unescapedSize);
    appendUnescaped(start, extent.end, scratch);
    return scratch;
}

void JSONReader::readString(std::string& into) {
    readStringInto(into, StringCopy::always);
}

std::string_view JSONReader::readStringView(std::string& scratch) {
    return readStringInto(scratch, StringCopy::onlyWhenEscaped);
}

// Runs after the bracket has been consumed, hence the step back to report the bracket itself when
// nesting is too deep.
void JSONReader::pushContainer(char opening) {
    if (containers_.size() >= maximumDepth) failAt(cursor_ - 1);
    containers_.push_back(opening);
    atFirstItem_ = true;
}

void JSONReader::beginObject() {
    skipWhitespace();
    expect('{');
    pushContainer('{');
}

void JSONReader::beginArray() {
    skipWhitespace();
    expect('[');
    pushContainer('[');
}

// Decides between another item and the end of the container. It needs a matching begin call first,
// because closing pops containers_. Once it returns false it must not be called again for that
// container.
bool JSONReader::nextInContainer(char closing) {
    skipWhitespace();
    if (cursor_ == end_) failAt(cursor_);
    if (*cursor_ == closing) {
        ++cursor_;
        containers_.pop_back();
        // The container just closed was itself an item of its parent, so the parent must see a
        // comma or its own bracket next.
        atFirstItem_ = false;
        return false;
    }
    if (atFirstItem_) {
        atFirstItem_ = false;
        return true;
    }
    // After the comma a value must follow: the next read refuses a closing bracket.
    expect(',');
    return true;
}

bool JSONReader::hasNextMember() {
    return nextInContainer('}');
}

bool JSONReader::hasNextElement() {
    return nextInContainer(']');
}

// Reads the colon too, leaving the cursor before the value. An escaped key lives in scratch, so it
// must be used before the value is read into the same buffer. Keys come in text order, duplicates
// included.
std::string_view JSONReader::readKey(std::string& scratch) {
    const std::string_view key = readStringInto(scratch, StringCopy::onlyWhenEscaped);
    skipWhitespace();
    expect(':');
    return key;
}

// Works in a loop with containers_ as its stack, so deep nesting does not use up the call stack.
// The starting depth marks where to stop, which lets it skip a value inside containers the caller
// has open. For [1,{"a":2}] it opens the array, skips 1, opens the object, skips the key and 2,
// then closes both and returns.
void JSONReader::skipValue() {
    const std::size_t depth = containers_.size();
    for (;;) {
        switch (peek()) {
            case JSONValueKind::object: beginObject(); break;
            case JSONValueKind::array: beginArray(); break;
            case JSONValueKind::string: cursor_ = scanString().end + 1; break;
            case JSONValueKind::number: readNumber(); break;
            case JSONValueKind::boolean: readBoolean(); break;
            case JSONValueKind::null: readNull(); break;
        }
        // Climb out of every container that has ended, up to the next value to skip.
        for (;;) {
            if (containers_.size() == depth) return;
            if (containers_.back() == '[') {
                if (hasNextElement()) break;
                continue;
            }
            if (hasNextMember()) {
                skipWhitespace();
                // The key is checked by the scan but never unescaped, so skipping needs no scratch
                // buffer.
                cursor_ = scanString().end + 1;
                skipWhitespace();
                expect(':');
                break;
            }
        }
    }
}

void JSONReader::finish() {
    skipWhitespace();
    if (cursor_ != end_) failAt(cursor_);
}

}  // namespace loomwright
