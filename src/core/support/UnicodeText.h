#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Small Unicode helpers over UTF-8 text, shared wherever the core reads text character by
// character.
namespace loomwright::UnicodeText {

// The code point that starts at `position`, moving `position` past it. A malformed
// sequence gives a negative value and is stepped over, so a loop always advances.
std::int32_t decodeNext(std::string_view text, std::size_t& position);

// Unicode White_Space: the ASCII blanks and line breaks, no-break space, the line and
// paragraph separators and the other spaces of the Zs category.
bool isWhiteSpace(std::int32_t codePoint);

// A control character: C0 (U+0000 to U+001F), DEL (U+007F) or C1 (U+0080 to U+009F).
bool isControl(std::int32_t codePoint);

// Whether the text holds a control character (`isControl`); malformed bytes are none.
bool containsControl(std::string_view text);

// The text without its control characters (`isControl`), every other byte kept as it is.
std::string withoutControls(std::string_view text);

// The text without Unicode White_Space at either end; malformed bytes are not white space.
std::string_view trimmingWhiteSpace(std::string_view text);

bool isValidUTF8(std::string_view text);

// The canonical composition (NFC) of the text, so that texts people read as the same
// compare equal. ASCII comes back as it is; malformed text keeps its bytes, so that it
// still sorts and compares by them.
std::string canonicalComposition(std::string_view text);

// Full Unicode lower-casing, the same in every locale, then composed. Malformed text only
// has its ASCII letters lowered.
std::string lowercased(std::string_view text);

// The order a file browser gives names, under the default locale's collation: letter case
// ignored, runs of digits compared as numbers ("folder 9" before "Folder 10"). Negative, 0
// or positive, as strcmp answers.
int localizedStandardCompare(std::string_view left, std::string_view right);

// Whether two names read as the same to a person, under the default locale's collation:
// letter case ignored, accents told apart, canonically equal texts (NFC) the same, and
// digits compared as they are written ("Notes 1" and "Notes 01" differ). Negative, 0 or
// positive, as strcmp answers.
int localizedCaseInsensitiveCompare(std::string_view left, std::string_view right);

// The grapheme clusters of UTF-8 text, the characters a person sees, taken from the start
// a number at a time, as the Unicode rules of ICU's break iterator find them; a malformed
// byte is a cluster of its own. Runs of ASCII, where every character but a carriage return
// before a line feed is a cluster, are counted directly: most of any site's text is ASCII,
// and the break iterator costs many times more per character.
class GraphemeClusters {
public:
    explicit GraphemeClusters(std::string_view text);
    ~GraphemeClusters();
    GraphemeClusters(const GraphemeClusters&) = delete;
    GraphemeClusters& operator=(const GraphemeClusters&) = delete;

    // Moves past up to `count` clusters; returns how many, fewer only at the end of the text.
    std::size_t skip(std::size_t count);
    // The byte offset reached: the end of the last cluster moved past.
    std::size_t offset() const { return offset_; }

private:
    struct Stretch;
    std::size_t skipASCII(std::size_t count, std::size_t end);
    void beginStretch();

    std::string_view text_;
    std::size_t offset_ = 0;
    // Where the ASCII read directly from `offset_` on ends.
    std::size_t asciiEnd_ = 0;
    // The break iterator over a stretch that holds other characters than ASCII, while one is
    // being read.
    std::unique_ptr<Stretch> stretch_;
};

// Only the ASCII letters lowered, every other byte kept: for the words of protocols and
// formats (header names, encoding names, extensions), which are ASCII by definition.
std::string asciiLowercased(std::string_view text);

}  // namespace loomwright::UnicodeText
