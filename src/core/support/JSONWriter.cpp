#include "core/support/JSONWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace loomwright {

namespace {

std::string describe(JSONEncodingErrorCase errorCase) {
    switch (errorCase) {
        case JSONEncodingErrorCase::nonFiniteNumber: return "A number that is not finite cannot be saved.";
    }
    return {};
}

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
constexpr char lowerHexDigits[] = "0123456789abcdef";

// Room for any number std::to_chars writes, written straight into the buffer.
constexpr std::size_t numberRoom = 32;

// Bytes a string cannot copy straight through: control characters, the quote, the
// backslash, the start of every non-ASCII sequence (to be checked) and, when asked, the slash.
constexpr std::array<bool, 256> makeAttentionTable(JSONWriter::Slashes slashes) {
    std::array<bool, 256> table{};
    for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = true;
    for (std::size_t byte = 0x80; byte < 0x100; ++byte) table[byte] = true;
    table['"'] = true;
    table['\\'] = true;
    table['/'] = slashes == JSONWriter::Slashes::escaped;
    return table;
}

constexpr std::array<bool, 256> attentionWithSlashes = makeAttentionTable(JSONWriter::Slashes::escaped);
constexpr std::array<bool, 256> attentionWithoutSlashes = makeAttentionTable(JSONWriter::Slashes::unescaped);

constexpr std::uint64_t everyByte(unsigned char byte) {
    return 0x0101010101010101ull * byte;
}

std::uint64_t bytesEqualTo(std::uint64_t word, unsigned char byte) {
    const std::uint64_t difference = word ^ everyByte(byte);
    return (difference - everyByte(1)) & ~difference;
}

// The attention table for eight bytes at once: marks the high bit of each byte that needs
// a look. A borrow can mark a plain byte above a marked one, never below it, so the
// lowest mark is always exact.
std::uint64_t bytesNeedingAttention(std::uint64_t word, JSONWriter::Slashes slashes) {
    std::uint64_t marks = bytesEqualTo(word, '"') | bytesEqualTo(word, '\\') | ((word - everyByte(0x20)) & ~word) | word;
    if (slashes == JSONWriter::Slashes::escaped) marks |= bytesEqualTo(word, '/');
    return marks & everyByte(0x80);
}

struct UTF8Sequence {
    std::size_t length = 1;  // bytes covered: the whole character, or the bad part to replace
    bool valid = false;
};

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// Checks the sequence starting with a byte of 0x80 or above against the well-formed
// forms of Unicode's table 3-7. A bad sequence covers its longest valid-looking prefix
// (at least one byte), so each bad subpart becomes exactly one U+FFFD.
UTF8Sequence inspectSequence(const unsigned char* bytes, std::size_t available) {
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;      // no overlong forms
        if (lead == 0xED) secondHigh = 0x9F;     // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;      // no overlong forms
        if (lead == 0xF4) secondHigh = 0x8F;     // nothing above U+10FFFF
    } else {
        return {};
    }
    if (available < 2 || !isContinuation(bytes[1], secondLow, secondHigh)) return {1, false};
    std::size_t index = 2;
    while (index < length) {
        if (index >= available || !isContinuation(bytes[index])) return {index, false};
        ++index;
    }
    return {length, true};
}

// Close to the written size: generous for numbers, short only by escapes and
// replacement characters, which growth then covers.
std::size_t estimatedSize(const nlohmann::json& value, JSONWriter::Layout layout, std::size_t depth) {
    const bool pretty = layout == JSONWriter::Layout::pretty;
    // A line break plus the indent before each member or element, and the separator after it.
    const std::size_t perItem = pretty ? 2 * (depth + 1) + 2 : 1;
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null:
        case Type::discarded:
        case Type::boolean:
            return 5;
        case Type::number_integer:
        case Type::number_unsigned:
        case Type::number_float:
            return 24;
        case Type::string:
            return value.get_ref<const nlohmann::json::string_t&>().size() + 2;
        case Type::array: {
            std::size_t size = 2 + (pretty ? 2 * depth + 1 : 0);
            for (const auto& element : value.get_ref<const nlohmann::json::array_t&>()) {
                size += perItem + estimatedSize(element, layout, depth + 1);
            }
            return size;
        }
        case Type::object: {
            std::size_t size = 2 + (pretty ? 2 * depth + 1 : 0);
            const std::size_t perMember = perItem + 2 + (pretty ? 3 : 1);
            for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
                size += perMember + key.size() + estimatedSize(member, layout, depth + 1);
            }
            return size;
        }
        case Type::binary:
            return 2 + value.get_ref<const nlohmann::json::binary_t&>().size() * (perItem + 3);
    }
    return 0;
}

void writeDocument(JSONTextWriter& writer, const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null:
        case Type::discarded:
            writer.null();
            return;
        case Type::boolean:
            writer.boolean(value.get_ref<const nlohmann::json::boolean_t&>());
            return;
        case Type::number_integer:
            writer.integer(value.get_ref<const nlohmann::json::number_integer_t&>());
            return;
        case Type::number_unsigned:
            writer.unsignedInteger(value.get_ref<const nlohmann::json::number_unsigned_t&>());
            return;
        case Type::number_float:
            writer.number(value.get_ref<const nlohmann::json::number_float_t&>());
            return;
        case Type::string:
            writer.string(value.get_ref<const nlohmann::json::string_t&>());
            return;
        case Type::array:
            writer.beginArray();
            for (const auto& element : value.get_ref<const nlohmann::json::array_t&>()) writeDocument(writer, element);
            writer.endArray();
            return;
        case Type::object:
            // nlohmann's object map is a std::map of std::string, whose ordering compares
            // characters as unsigned bytes: the keys already come in UTF-8 byte order.
            writer.beginObject();
            for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
                writer.key(key);
                writeDocument(writer, member);
            }
            writer.endObject();
            return;
        case Type::binary:
            // JSON has no bytes; written as the array of their values.
            writer.beginArray();
            for (const std::uint8_t byte : value.get_ref<const nlohmann::json::binary_t&>()) writer.unsignedInteger(byte);
            writer.endArray();
            return;
    }
}

}  // namespace

JSONEncodingError::JSONEncodingError(Case errorCase) : CaseError(errorCase, describe(errorCase)) {}

JSONTextWriter::JSONTextWriter(JSONOutput output, JSONWriter::Options options, std::size_t bufferSize)
    : output_(std::move(output)), options_(options) {
    // Numbers are formatted in place, so the buffer must hold the longest one.
    const std::size_t size = std::max(bufferSize, 2 * numberRoom);
    buffer_ = std::make_unique_for_overwrite<char[]>(size);
    cursor_ = buffer_.get();
    limit_ = buffer_.get() + size;
}

void JSONTextWriter::flush() {
    if (cursor_ == buffer_.get()) return;
    output_(std::string_view(buffer_.get(), static_cast<std::size_t>(cursor_ - buffer_.get())));
    cursor_ = buffer_.get();
}

void JSONTextWriter::makeRoom(std::size_t size) {
    if (static_cast<std::size_t>(limit_ - cursor_) < size) flush();
}

void JSONTextWriter::put(char character) {
    makeRoom(1);
    *cursor_++ = character;
}

void JSONTextWriter::append(const char* bytes, std::size_t size) {
    while (size > 0) {
        if (cursor_ == limit_) flush();
        const std::size_t part = std::min(size, static_cast<std::size_t>(limit_ - cursor_));
        std::memcpy(cursor_, bytes, part);
        cursor_ += part;
        bytes += part;
        size -= part;
    }
}

void JSONTextWriter::newLine() {
    if (options_.layout != JSONWriter::Layout::pretty) return;
    put('\n');
    std::size_t spaces = 2 * depth_;
    while (spaces > 0) {
        if (cursor_ == limit_) flush();
        const std::size_t part = std::min(spaces, static_cast<std::size_t>(limit_ - cursor_));
        std::memset(cursor_, ' ', part);
        cursor_ += part;
        spaces -= part;
    }
}

void JSONTextWriter::beforeItem() {
    if (depth_ == 0) return;
    if (!atFirstItem_) put(',');
    atFirstItem_ = false;
    newLine();
}

void JSONTextWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    beforeItem();
}

void JSONTextWriter::close(char bracket) {
    --depth_;
    if (!atFirstItem_) newLine();  // an empty container stays on one line: {} and []
    atFirstItem_ = false;
    put(bracket);
}

void JSONTextWriter::beginObject() {
    beforeValue();
    put('{');
    ++depth_;
    atFirstItem_ = true;
}

void JSONTextWriter::endObject() {
    close('}');
}

void JSONTextWriter::beginArray() {
    beforeValue();
    put('[');
    ++depth_;
    atFirstItem_ = true;
}

void JSONTextWriter::endArray() {
    close(']');
}

void JSONTextWriter::key(std::string_view name) {
    beforeItem();
    quoted(name);
    if (options_.layout == JSONWriter::Layout::pretty) {
        append(" : ", 3);
    } else {
        put(':');
    }
    afterKey_ = true;
}

void JSONTextWriter::boolean(bool value) {
    beforeValue();
    if (value) {
        append("true", 4);
    } else {
        append("false", 5);
    }
}

void JSONTextWriter::null() {
    beforeValue();
    append("null", 4);
}

void JSONTextWriter::integer(std::int64_t value) {
    beforeValue();
    makeRoom(numberRoom);
    cursor_ = std::to_chars(cursor_, cursor_ + numberRoom, value).ptr;
}

void JSONTextWriter::unsignedInteger(std::uint64_t value) {
    beforeValue();
    makeRoom(numberRoom);
    cursor_ = std::to_chars(cursor_, cursor_ + numberRoom, value).ptr;
}

void JSONTextWriter::number(double value) {
    if (!std::isfinite(value)) throw JSONEncodingError(JSONEncodingErrorCase::nonFiniteNumber);
    beforeValue();
    makeRoom(numberRoom);
    cursor_ = std::to_chars(cursor_, cursor_ + numberRoom, value).ptr;
}

void JSONTextWriter::string(std::string_view text) {
    beforeValue();
    quoted(text);
}

void JSONTextWriter::quoted(std::string_view text) {
    put('"');
    const auto& attention =
        options_.slashes == JSONWriter::Slashes::escaped ? attentionWithSlashes : attentionWithoutSlashes;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t runStart = 0;
    std::size_t index = 0;
    // Plain bytes and valid UTF-8 are copied in runs; only what needs rewriting breaks a run.
    while (index < size) {
        while (size - index >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + index, sizeof word);
            const std::uint64_t marks = bytesNeedingAttention(word, options_.slashes);
            if (marks == 0) {
                index += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little) index += std::countr_zero(marks) / 8;
            break;
        }
        if (index == size) break;
        const unsigned char byte = bytes[index];
        if (!attention[byte]) {
            ++index;
            continue;
        }
        if (byte >= 0x80) {
            const UTF8Sequence sequence = inspectSequence(bytes + index, size - index);
            if (sequence.valid) {
                index += sequence.length;
                continue;
            }
            append(text.data() + runStart, index - runStart);
            append(replacementCharacter);
            index += sequence.length;
            runStart = index;
            continue;
        }
        append(text.data() + runStart, index - runStart);
        appendEscape(byte);
        ++index;
        runStart = index;
    }
    append(text.data() + runStart, size - runStart);
    put('"');
}

std::size_t JSONTextWriter::escapedSize(std::string_view text, JSONWriter::Slashes slashes) {
    const auto& attention = slashes == JSONWriter::Slashes::escaped ? attentionWithSlashes : attentionWithoutSlashes;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t written = 0;
    // Step for step what `quoted` writes.
    for (std::size_t index = 0; index < size;) {
        const unsigned char byte = bytes[index];
        if (!attention[byte]) {
            ++written;
            ++index;
            continue;
        }
        if (byte >= 0x80) {
            const UTF8Sequence sequence = inspectSequence(bytes + index, size - index);
            written += sequence.valid ? sequence.length : replacementCharacter.size();
            index += sequence.length;
            continue;
        }
        switch (byte) {
            case '"': case '\\': case '/': case '\b': case '\f': case '\n': case '\r': case '\t': written += 2; break;
            default: written += 6; break;
        }
        ++index;
    }
    return written;
}

void JSONTextWriter::appendEscape(unsigned char byte) {
    switch (byte) {
        case '"': append("\\\"", 2); return;
        case '\\': append("\\\\", 2); return;
        case '/': append("\\/", 2); return;
        case '\b': append("\\b", 2); return;
        case '\f': append("\\f", 2); return;
        case '\n': append("\\n", 2); return;
        case '\r': append("\\r", 2); return;
        case '\t': append("\\t", 2); return;
        default: break;
    }
    const char escape[] = {'\\', 'u', '0', '0', lowerHexDigits[byte >> 4], lowerHexDigits[byte & 0x0F]};
    append(escape, sizeof escape);
}

std::string JSONWriter::write(const nlohmann::json& value, Options options) {
    std::string out;
    // Measuring first is far cheaper than growing a text of tens of megabytes by
    // doubling: each step copies everything so far onto freshly faulted pages.
    const std::size_t size = estimatedSize(value, options.layout, 0);
    out.reserve(size + size / 32);
    JSONTextWriter writer([&out](std::string_view bytes) { out.append(bytes); }, options);
    writeDocument(writer, value);
    writer.flush();
    return out;
}

}  // namespace loomwright
