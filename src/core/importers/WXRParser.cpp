/*
 * Reads a WordPress export as a stream of XML events and fills the `WXRParser` with channel
 * values, authors, items and a comment count. Both `parse` overloads pass bytes to a `Feeder`,
 * which converts them to UTF-8 when the declared encoding calls for it and hands them to expat.
 * Expat calls back into one `Reader`, which gathers text and files it when an element ends,
 * depending on whether an item, an author or the channel is open. Pieces must arrive in order with
 * the final one marked, and `requireExport` judges the result after that.
 */
#include "core/importers/WXRParser.h"

#include <expat.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/importers/WordPressImporter.h"
#include "core/importers/WordPressImporterSlug.h"
#include "core/support/AtomicFile.h"
#include "core/support/Cancellation.h"
#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

constexpr std::size_t pieceSize = 4 * 1024 * 1024;

// The encoding named by the XML declaration at the start of the bytes, lower-cased; empty
// when there is no declaration or it names none.
std::string declaredEncoding(std::string_view start) {
    // A UTF-8 byte order mark may stand before the declaration and would hide it from the next
    // test.
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    if (!start.starts_with("<?xml")) return {};
    const auto end = start.find("?>");
    if (end == std::string_view::npos) return {};
    const std::string_view declaration = start.substr(0, end);
    const auto key = declaration.find("encoding");
    if (key == std::string_view::npos) return {};
    const auto quote = declaration.find_first_of("\"'", key);
    if (quote == std::string_view::npos) return {};
    // The value ends at the same kind of quote that opened it: encoding="ISO-8859-1" gives
    // "iso-8859-1".
    const auto closing = declaration.find(declaration[quote], quote + 1);
    if (closing == std::string_view::npos) return {};
    return UnicodeText::asciiLowercased(declaration.substr(quote + 1, closing - quote - 1));
}

// Encodings expat reads itself; anything else is converted to UTF-8 through ICU first.
bool readByExpat(std::string_view encoding, std::string_view start) {
    if (start.starts_with("\xFE\xFF") || start.starts_with("\xFF\xFE")) return true;
    // The empty name stands for a document without a declared encoding, which expat works out by
    // itself.
    static constexpr std::array<std::string_view, 9> native{
        "", "utf-8", "utf8", "us-ascii", "ascii", "utf-16", "utf-16le", "utf-16be", "utf16"};
    return std::find(native.begin(), native.end(), encoding) != native.end();
}

struct ConverterDeleter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

// Converts a single- or multi-byte encoding to UTF-8 piece by piece; a character split
// between two pieces is carried over by ICU's converter state.
class UTF8Conversion {
public:
    explicit UTF8Conversion(const std::string& encoding) {
        UErrorCode status = U_ZERO_ERROR;
        source_.reset(ucnv_open(encoding.c_str(), &status));
        // A name ICU does not know leaves the converter null, which `isUsable` reports; the
        // constructor itself does not throw for it.
        if (U_FAILURE(status)) source_.reset();
        status = U_ZERO_ERROR;
        target_.reset(ucnv_open("UTF-8", &status));
        if (U_FAILURE(status)) target_.reset();
    }

    bool isUsable() const { return source_ && target_; }

    std::string convert(std::string_view bytes, bool last) {
        std::string output;
        // Three output bytes for each input byte, plus 16 for a character carried over from the
        // piece before: a 4 MiB piece gets 12,582,928 bytes. Output that still did not fit would
        // be a failure status and end the import, not be cut short.
        output.resize(bytes.size() * 3 + 16);
        char* target = output.data();
        const char* source = bytes.data();
        UErrorCode status = U_ZERO_ERROR;
        // ICU goes from the source encoding through UTF-16 in `pivot_` to UTF-8. The pivot
        // pointers keep their place between calls and point into this object, so it must not be
        // moved once made. `first_` resets both converters on the first call only, and `last`
        // flushes what they still hold.
        ucnv_convertEx(target_.get(), source_.get(), &target, output.data() + output.size(), &source,
                       bytes.data() + bytes.size(), pivot_.data(), &pivotSource_, &pivotTarget_,
                       pivot_.data() + pivot_.size(), first_, last, &status);
        first_ = false;
        if (U_FAILURE(status)) throw WordPressImportError(WordPressImportErrorCase::invalidExport);
        output.resize(static_cast<std::size_t>(target - output.data()));
        return output;
    }

private:
    Converter source_;
    Converter target_;
    std::array<UChar, 1024> pivot_{};
    UChar* pivotSource_ = pivot_.data();
    UChar* pivotTarget_ = pivot_.data();
    bool first_ = true;
};

// The state of one parse, handed to expat's callbacks.
struct Reader {
    WXRParser& output;
    XML_Parser parser = nullptr;
    std::optional<WXRItem> item;
    std::optional<WXRAuthor> author;
    // Character data since the latest start tag. Starting a child clears it, so `value()` is
    // meaningful for elements that hold text alone.
    std::string text;
    std::map<std::string, std::string, std::less<>> categoryAttributes;
    std::string metaKey;
    std::string metaValue;
    bool refused = false;
    // How deep the element being read is (the root is 1), and the depth of the open
    // "channel": only its own children describe the site, not those of its "image".
    std::size_t depth = 0;
    std::optional<std::size_t> channelDepth;

    std::string value() const { return std::string(UnicodeText::trimmingWhiteSpace(text)); }

    // The view points into `categoryAttributes`, so it must be copied before the map is cleared. A
    // missing attribute reads as empty.
    std::string_view attribute(std::string_view name) const {
        const auto found = categoryAttributes.find(name);
        return found == categoryAttributes.end() ? std::string_view() : std::string_view(found->second);
    }

    void start(std::string_view name, const XML_Char** attributes) {
        // Counted before any early return, as `end` counts down before its own, so the depth stays
        // right through items and authors.
        ++depth;
        text.clear();
        if (name == "item") {
            item.emplace();
            return;
        }
        if (!item) {
            if (name == "wp:author") author.emplace();
            if (name == "channel" && !channelDepth) channelDepth = depth;
            return;
        }
        if (name == "category") {
            categoryAttributes.clear();
            for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2)
                categoryAttributes.insert_or_assign(pair[0], pair[1]);
        } else if (name == "wp:postmeta") {
            // Cleared for each block, so an entry that lacks a key or a value cannot inherit one
            // from the entry before it.
            metaKey.clear();
            metaValue.clear();
        } else if (name == "wp:comment") {
            ++output.commentCount;
        }
    }

    void end(std::string_view name) {
        const std::size_t level = depth--;
        if (item) {
            endInItem(name);
            return;
        }
        if (author) {
            endInAuthor(name);
            return;
        }
        // An empty `channelDepth` equals no level, so this holds only for the end tag of the open
        // channel.
        if (level == channelDepth) {
            channelDepth.reset();
            return;
        }
        // With "rss" at 1 and "channel" at 2, the site's "title" is at 3 and passes, while the
        // "title" inside "image" is at 4 and is ignored.
        if (!channelDepth || level != *channelDepth + 1) return;
        if (name != "title" && name != "link" && name != "description" && name != "language") return;
        std::string trimmed = value();
        if (!trimmed.empty()) output.channel.insert_or_assign(std::string(name), std::move(trimmed));
    }

    void endInItem(std::string_view name) {
        if (name == "item") {
            output.items.push_back(std::move(*item));
            item.reset();
            return;
        }
        if (name == "category") {
            endCategory();
            return;
        }
        if (name == "wp:meta_key") {
            metaKey = value();
            return;
        }
        if (name == "wp:meta_value") {
            metaValue = value();
            return;
        }
        if (name == "wp:postmeta") {
            // Only here is a pair stored, so a key and value read outside a "wp:postmeta" block
            // are dropped. An empty value is kept, unlike an empty field, and a repeated key keeps
            // its last value.
            if (!metaKey.empty()) item->meta.insert_or_assign(metaKey, metaValue);
            return;
        }
        std::string trimmed = value();
        // Names are compared and stored with their prefix, as written in the file. Blank elements
        // are not stored, and a repeated one keeps its last non-blank value.
        if (!trimmed.empty()) item->fields.insert_or_assign(std::string(name), std::move(trimmed));
    }

    void endCategory() {
        const std::string name = value();
        const std::string domain(attribute("domain"));
        const std::string_view nicename = attribute("nicename");
        // Without a nicename the slug is made from the visible name; without a name, the slug
        // serves as the name below. An entry with no domain or no slug is dropped.
        std::string slug = nicename.empty() ? WordPressImporterSlug::slug(name) : std::string(nicename);
        categoryAttributes.clear();
        if (domain.empty() || slug.empty()) return;
        item->categories.push_back({.domain = domain, .slug = slug, .name = name.empty() ? slug : name});
    }

    void endInAuthor(std::string_view name) {
        if (name == "wp:author") {
            output.authors.push_back(std::move(*author));
            author.reset();
        } else if (name == "wp:author_login") {
            author->login = value();
        } else if (name == "wp:author_display_name") {
            author->displayName = value();
        }
    }
};

void XMLCALL startElement(void* context, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Reader*>(context)->start(name, attributes);
}

void XMLCALL endElement(void* context, const XML_Char* name) { static_cast<Reader*>(context)->end(name); }

void XMLCALL characterData(void* context, const XML_Char* data, int length) {
    // Expat may deliver the text of one element in several calls, so each part is appended.
    static_cast<Reader*>(context)->text.append(data, static_cast<std::size_t>(length));
}

// Internal entities are how an export could make a few bytes expand into gigabytes, and
// external ones how it could pull in a file of this machine: a WordPress export declares
// neither, so a declaration ends the parse.
void XMLCALL refuseEntityDeclaration(void* context, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                     const XML_Char*, const XML_Char*, const XML_Char*) {
    auto& reader = *static_cast<Reader*>(context);
    reader.refused = true;
    // XML_FALSE makes the stop final: the parser cannot be resumed, and `Feeder::parse` turns it
    // into invalidExport.
    XML_StopParser(reader.parser, XML_FALSE);
}

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// Feeds pieces of the document to expat; `finish` checks that it was complete.
class Feeder {
public:
    Feeder(WXRParser& output, std::string_view start) : reader_{.output = output} {
        // The constructor only inspects these bytes; the caller must still pass them to `feed`.
        const std::string encoding = declaredEncoding(start.substr(0, std::min<std::size_t>(start.size(), 1024)));
        if (!readByExpat(encoding, start)) {
            conversion_ = std::make_unique<UTF8Conversion>(encoding);
            if (!conversion_->isUsable()) throw WordPressImportError(WordPressImportErrorCase::invalidExport);
        }
        // Naming UTF-8 here overrides the declaration, which still names the old encoding after
        // conversion. A null leaves the choice to expat.
        parser_.reset(XML_ParserCreate(conversion_ ? "UTF-8" : nullptr));
        if (!parser_) throw WordPressImportError(WordPressImportErrorCase::invalidExport);
        reader_.parser = parser_.get();
        // Expat keeps this address, so the `Feeder` must stay where it was built for as long as it
        // parses.
        XML_SetUserData(parser_.get(), &reader_);
        XML_SetElementHandler(parser_.get(), &startElement, &endElement);
        XML_SetCharacterDataHandler(parser_.get(), &characterData);
        XML_SetEntityDeclHandler(parser_.get(), &refuseEntityDeclaration);
        XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    }

    void feed(std::string_view bytes, bool last) {
        if (!conversion_) {
            parse(bytes, last);
            return;
        }
        const std::string converted = conversion_->convert(bytes, last);
        parse(converted, last);
    }

private:
    void parse(std::string_view bytes, bool last) {
        // XML_Parse takes its length as an int, so larger input is split. Of 2.5 GiB, two calls
        // take 1 GiB each and the third takes the rest; only that one may be final.
        constexpr std::size_t largestPiece = 1 << 30;
        // The body runs once even for no bytes, since an empty last piece must still tell expat
        // that the document is over.
        do {
            const std::size_t length = std::min(bytes.size(), largestPiece);
            const bool final = last && length == bytes.size();
            if (XML_Parse(parser_.get(), bytes.data(), static_cast<int>(length), final ? XML_TRUE : XML_FALSE) !=
                    XML_STATUS_OK ||
                reader_.refused)
                throw WordPressImportError(WordPressImportErrorCase::invalidExport);
            bytes.remove_prefix(length);
        } while (!bytes.empty());
    }

    Reader reader_;
    std::unique_ptr<UTF8Conversion> conversion_;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
};

void requireExport(const WXRParser& parser) {
    // Well-formed XML of another kind gets this far; a channel title or at least one item is
    // enough to accept it.
    if (!parser.channel.contains("title") && parser.items.empty())
        throw WordPressImportError(WordPressImportErrorCase::invalidExport);
}

}  // namespace

std::optional<std::string_view> WXRItem::field(std::string_view name) const {
    const auto found = fields.find(name);
    // The parser stores no blank fields, so an element that was present but blank also gives
    // nullopt.
    if (found == fields.end()) return std::nullopt;
    return std::string_view(found->second);
}

// Results go straight into this object, so an exception can leave it partly filled.
void WXRParser::parse(std::string_view bytes) {
    Feeder feeder(*this, bytes);
    feeder.feed(bytes, true);
    requireExport(*this);
}

void WXRParser::parse(const std::filesystem::path& file, std::stop_token stop) {
    // A device or pipe is refused when opened rather than read for ever or waited on.
    const auto stream = AtomicFile::openStream(file);
    std::string piece(pieceSize, '\0');
    std::unique_ptr<Feeder> feeder;
    while (true) {
        // Checked before each read, so a stop request waits for one piece at most.
        throwIfCancelled(stop);
        stream->read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto length = static_cast<std::size_t>(stream->gcount());
        // A file whose size is an exact multiple of the piece reaches its end only on the next
        // read, which yields zero bytes and is fed as the last piece.
        const bool last = stream->eof();
        const std::string_view bytes(piece.data(), length);
        // Made once the first piece is there, because the encoding is read from its beginning.
        if (!feeder) feeder = std::make_unique<Feeder>(*this, bytes);
        feeder->feed(bytes, last);
        if (last) break;
    }
    requireExport(*this);
}

}  // namespace loomwright
