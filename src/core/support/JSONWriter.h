#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/support/LoomwrightError.h"

namespace loomwright {

enum class JSONEncodingErrorCase { nonFiniteNumber };

class JSONEncodingError : public CaseError<JSONEncodingErrorCase> {
public:
    explicit JSONEncodingError(Case errorCase);
};

// The one writer of exact JSON text. Object keys come out sorted by their UTF-8 bytes;
// text that is not valid UTF-8 is written with U+FFFD in place of each bad sequence so
// that the output always reads back.
namespace JSONWriter {

enum class Layout {
    pretty,   // one member or element per line, two-space indent, " : " after keys
    compact,  // no white space at all
};

enum class Slashes { escaped, unescaped };

struct Options {
    Layout layout = Layout::pretty;
    Slashes slashes = Slashes::unescaped;
};

}  // namespace JSONWriter

// Receives written text in order, one buffer at a time.
using JSONOutput = std::function<void(std::string_view bytes)>;

// Writes JSON text as the caller walks a value, through a fixed buffer handed to `output`
// whenever it fills, so that a document of any size takes no more memory than the buffer.
// The caller sends the members of each object in the order they are to appear: sorted by
// their keys' UTF-8 bytes for the project file form. `flush` hands over what is left; the
// destructor does not, so that a failed encoding writes no tail.
//
//   JSONTextWriter writer([&](std::string_view bytes) { text += bytes; });
//   writer.beginObject();
//   writer.key("title");
//   writer.string(site.title);
//   writer.endObject();
//   writer.flush();
class JSONTextWriter {
public:
    static constexpr std::size_t defaultBufferSize = 64 * 1024;

    explicit JSONTextWriter(JSONOutput output, JSONWriter::Options options = {},
                            std::size_t bufferSize = defaultBufferSize);
    JSONTextWriter(const JSONTextWriter&) = delete;
    JSONTextWriter& operator=(const JSONTextWriter&) = delete;

    void beginObject();
    void key(std::string_view name);
    void endObject();
    void beginArray();
    void endArray();

    void string(std::string_view text);
    // The bytes `string(text)` writes between its quotes, counted without writing them.
    static std::size_t escapedSize(std::string_view text, JSONWriter::Slashes slashes);
    void boolean(bool value);
    void null();
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    // Shortest text that reads back as the same double: "16" for 16.0. Throws
    // JSONEncodingError for a number that is not finite.
    void number(double value);

    void flush();

private:
    void beforeValue();
    void beforeItem();
    void close(char bracket);
    void newLine();
    void put(char character);
    void append(const char* bytes, std::size_t size);
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    void makeRoom(std::size_t size);
    void quoted(std::string_view text);
    void appendEscape(unsigned char byte);

    JSONOutput output_;
    JSONWriter::Options options_;
    std::unique_ptr<char[]> buffer_;
    char* cursor_;
    char* limit_;
    std::size_t depth_ = 0;
    bool atFirstItem_ = false;  // a container was opened and has no item yet
    bool afterKey_ = false;     // the next value belongs to the key just written
};

namespace JSONWriter {

// Throws JSONEncodingError for a number that is not finite.
std::string write(const nlohmann::json& value, Options options = {});

}  // namespace JSONWriter

}  // namespace loomwright
