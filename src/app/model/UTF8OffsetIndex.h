#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace loomwright {

// Where the UTF-16 offsets of a UTF-8 text fall in its bytes, without reading the whole
// text for each look-up: the text editor speaks UTF-16 units, the model stores UTF-8, and
// a keystroke in a long entry must not convert all of it. The index keeps a pair of offsets
// every few kilobytes and reads forward from the nearest one; an edit shifts the pairs after
// it instead of reading the text again.
class UTF8OffsetIndex {
public:
    // Indexes `text`; none when it is not valid UTF-8 (its UTF-16 form would not be the
    // text's own, so no offset could be trusted).
    static std::optional<UTF8OffsetIndex> make(std::string_view text);

    // The byte offset of the UTF-16 offset `units` in `text`, the text indexed (as edited
    // through `replace`); none past the end or between the two halves of a surrogate pair.
    std::optional<std::size_t> byteOffset(std::string_view text, std::size_t units);
    // Records that the bytes [byteStart, byteEnd), which were the units [unitStart, unitEnd),
    // were replaced by `replacement` (valid UTF-8).
    void replace(std::size_t byteStart, std::size_t byteEnd, std::size_t unitStart, std::size_t unitEnd,
                 std::string_view replacement);

private:
    struct Mark {
        std::size_t units = 0;
        std::size_t bytes = 0;
    };
    // Bytes between two marks, about: small enough that a look-up reads little.
    static constexpr std::size_t spacing = 2048;

    std::vector<Mark> marks_{Mark{}};
};

}  // namespace loomwright
