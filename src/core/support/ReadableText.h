#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace loomwright {

// Gathers the text a reader sees from pieces of text and the boundaries between blocks:
// each run of white space (ASCII white space and U+00A0) and each boundary becomes one
// space, written only between two pieces of text, and Unicode white space is trimmed
// from both ends of the result. Input must be valid UTF-8.
class ReadableText {
public:
    explicit ReadableText(std::size_t expectedSize = 0) { text_.reserve(expectedSize); }

    void append(std::string_view data);
    // A block's start or end, or a line break: the texts on either side stand apart.
    void separate() { pendingSpace_ = true; }

    std::string take();

private:
    std::string text_;
    bool pendingSpace_ = false;
};

}  // namespace loomwright
