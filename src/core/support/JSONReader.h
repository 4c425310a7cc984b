#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace loomwright {

enum class JSONValueKind { object, array, string, number, boolean, null };

// The text of one number as it stands in the document, already checked against the
// grammar. `isInteger` tells "12" from "12.0" and "1e1": callers that want whole numbers
// decide for themselves what to make of the latter.
struct JSONNumber {
    std::string_view text;
    bool isInteger = false;
};

// A strict RFC 8259 pull parser over a whole document held in memory: the caller walks
// the values in document order and builds what it needs, no tree in between.
//
//   reader.beginObject();
//   while (reader.hasNextMember()) {
//       const std::string_view key = reader.readKey(scratch);
//       ...read or skip the member's value...
//   }
//   reader.finish();
//
// Everything is checked as it is read, skipped values included: UTF-8 and escapes in
// strings (a lone surrogate is an error), the number grammar (no leading zeros, no "1."),
// no trailing commas, no control characters in strings, nothing but white space after the
// document. A UTF-8 byte order mark before the document is ignored. Nesting deeper than
// `maximumDepth` is refused, so hostile input cannot exhaust the stack of any caller that
// recurses. Every failure throws JSONDecodingError(malformed) with "at byte N" as its
// detail, N counting the document's bytes from 1.
//
// The viewed text must outlive the reader; string views it returns point into the text
// or into the caller's scratch string.
class JSONReader {
public:
    static constexpr std::size_t maximumDepth = 1000;

    explicit JSONReader(std::string_view text);

    // Checks that `text` is one valid JSON document. Throws JSONDecodingError(malformed).
    static void validate(std::string_view text);

    // The kind of the next value, found from its first byte; nothing is consumed but
    // white space.
    JSONValueKind peek();

    void readNull();
    bool readBoolean();
    JSONNumber readNumber();

    // Replaces the content of `into` with the next string's text, unescaped.
    void readString(std::string& into);
    // The next string's text: a view into the document when it holds no escapes, else
    // into `scratch`, which then holds the unescaped text.
    std::string_view readStringView(std::string& scratch);

    void beginObject();
    // Moves to the next member's key (true), or past the closing brace (false).
    bool hasNextMember();
    // Reads a member's key and the colon after it.
    std::string_view readKey(std::string& scratch);

    void beginArray();
    // Moves to the next element (true), or past the closing bracket (false).
    bool hasNextElement();

    // Reads past the next value, however deeply nested, checking it like any other.
    void skipValue();

    // Checks that only white space follows the document.
    void finish();

    // Bytes consumed so far.
    std::size_t offset() const { return static_cast<std::size_t>(cursor_ - begin_); }

    // The whole document being read.
    std::string_view document() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }

    // A reader of the same document for the array this one is in, at its element starting
    // at byte `elementOffset` as if that were the array's first: for decoders that share a
    // long array's elements out among threads. Nothing is checked about where the piece
    // starts; the caller must see that the pieces join, each where the one before it ended.
    JSONReader atElement(std::size_t elementOffset) const;

private:
    enum class StringCopy { onlyWhenEscaped, always };

    struct StringExtent {
        const char* end = nullptr;      // the closing quote
        std::size_t unescapedSize = 0;
        bool hasEscapes = false;
    };

    [[noreturn]] void failAt(const char* position) const;
    void skipWhitespace();
    void expect(char character);
    void pushContainer(char opening);
    void skipLiteral(std::string_view literal);
    StringExtent scanString();
    std::string_view readStringInto(std::string& scratch, StringCopy copy);
    const char* scanEscape(const char* position, std::size_t& producedBytes);
    const char* scanUTF8Sequence(const char* position);
    bool nextInContainer(char closing);

    const char* begin_;
    const char* cursor_;
    const char* end_;
    std::vector<char> containers_;  // the opening bracket of each open container
    bool atFirstItem_ = false;      // just after an opening bracket
};

}  // namespace loomwright
