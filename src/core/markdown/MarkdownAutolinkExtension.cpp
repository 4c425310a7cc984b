#include "core/markdown/MarkdownAutolinkExtension.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
// The parser's own records and character classes: the subject an inline match reads, the
// text of a node without measuring it again, and the library's idea of a letter or a space,
// so that a link ends where the library ends it.
#include <cmark-gfm/cmark_ctype.h>
#include <cmark-gfm/node.h>
#include <cmark-gfm/utf8.h>

namespace loomwright {

namespace {

// ---- Characters, as the library classes them ------------------------------------------------

bool isSpace(unsigned char byte) { return cmark_isspace(static_cast<char>(byte)) != 0; }
bool isAlpha(unsigned char byte) { return cmark_isalpha(static_cast<char>(byte)) != 0; }
bool isAlnum(unsigned char byte) { return cmark_isalnum(static_cast<char>(byte)) != 0; }

// Whether `byte` is one of `set`. Like the library's strchr, which finds the terminating
// NUL too, a NUL byte counts as one of every set (the parser leaves none in a text).
bool isOneOf(unsigned char byte, std::string_view set) {
    return byte == 0 || set.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Whether the character that starts at `text` belongs in a host name: valid UTF-8, neither
// white space nor punctuation. A continuation byte is not valid on its own, so a host name
// ends in the middle of any character of more than one byte, as it does in the library.
bool isHostCharacter(const unsigned char* text, std::size_t size) {
    std::int32_t codePoint = 0;
    if (cmark_utf8proc_iterate(text, static_cast<bufsize_t>(size), &codePoint) < 0) return false;
    return !cmark_utf8proc_is_space(codePoint) && !cmark_utf8proc_is_punctuation(codePoint);
}

// ---- Where a link ends ----------------------------------------------------------------------

// Where a link that runs to `linkEnd` ends once the characters that rarely end an address
// are left out: everything from a "<" on, then, repeatedly, trailing punctuation, an entity
// such as "&amp;" at the end, and a ")" with more closing than opening parentheses before
// it. The library counts the parentheses again for each trailing ")"; the counts here are
// kept as the end moves.
std::size_t delimitedEnd(const unsigned char* data, std::size_t linkEnd) {
    if (const void* angle = std::memchr(data, '<', linkEnd)) linkEnd = static_cast<const unsigned char*>(angle) - data;
    std::size_t opening = 0, closing = 0;
    for (std::size_t index = 0; index < linkEnd; ++index) {
        if (data[index] == '(') ++opening;
        if (data[index] == ')') ++closing;
    }
    while (linkEnd > 0) {
        const unsigned char last = data[linkEnd - 1];
        if (isOneOf(last, "?!.,:*_~'\"")) {
            --linkEnd;
            continue;
        }
        if (last == ';') {
            // Never reached with a link of one character: every link starts with a letter,
            // "://" or an address's first character, none of which is ";".
            std::size_t entityStart = linkEnd >= 2 ? linkEnd - 2 : 0;
            while (entityStart > 0 && isAlpha(data[entityStart])) --entityStart;
            if (linkEnd >= 2 && entityStart < linkEnd - 2 && data[entityStart] == '&') {
                linkEnd = entityStart;
                continue;
            }
            --linkEnd;
            continue;
        }
        if (last == ')' && closing > opening) {
            --closing;
            --linkEnd;
            continue;
        }
        break;
    }
    return linkEnd;
}

// How far a link that starts at `data` reaches from `domainEnd`: to the first white space,
// or to the first "<", from which on the link would be cut anyway, so that the rest of a
// long line is not read for each link in it.
std::size_t reach(const unsigned char* data, std::size_t size, std::size_t domainEnd) {
    if (std::memchr(data, '<', domainEnd) != nullptr) return domainEnd;
    std::size_t end = domainEnd;
    while (end < size && !isSpace(data[end]) && data[end] != '<') ++end;
    return end;
}

// ---- Domains --------------------------------------------------------------------------------

// The library's reading of a domain from `from` in a subject of `size` bytes: the byte at
// `from` is taken as it is, the domain ends at the first byte after it that is neither a host
// character, "-", "_" nor ".", or before the subject's last byte, and it is no domain when
// one of its last two parts holds a "_".
struct DomainScan {
    std::size_t from = 0;
    std::size_t end = 0;
    std::size_t dots = 0;
    std::size_t secondLastDot = 0;        // where dots >= 2
    std::size_t underscoresBeforeLast = 0;  // between the second last dot (or `from`) and the last
    std::size_t underscoresAfterLast = 0;   // after the last dot (or `from`)

    bool holdsUnderscores() const { return underscoresBeforeLast > 0 || underscoresAfterLast > 0; }
};

DomainScan scannedDomain(const unsigned char* subject, std::size_t size, std::size_t from) {
    DomainScan scan{.from = from};
    std::size_t lastDot = 0;
    std::size_t index = from + 1;
    for (; index + 1 < size; ++index) {
        const unsigned char byte = subject[index];
        if (byte == '_') {
            ++scan.underscoresAfterLast;
            continue;
        }
        if (byte == '.') {
            scan.underscoresBeforeLast = scan.underscoresAfterLast;
            scan.underscoresAfterLast = 0;
            scan.secondLastDot = lastDot;
            lastDot = index;
            ++scan.dots;
            continue;
        }
        if (!isHostCharacter(subject + index, size - index) && byte != '-') break;
    }
    scan.end = index;
    return scan;
}

// A subject's "www." domains, read once: every "www." that starts inside a domain already
// read ends where that one ends, and has the same last two parts unless it starts in one of
// them. The library reads the domain again for each of them ("_www." repeated is one long
// domain with a "www." in every part).
struct WWWDomains {
    const cmark_node* block = nullptr;
    const unsigned char* subject = nullptr;
    std::size_t size = 0;
    DomainScan last;

    DomainScan scan(const cmark_node* parent, const unsigned char* data, std::size_t dataSize, std::size_t from) {
        const bool sameSubject = parent == block && data == subject && dataSize == size;
        if (sameSubject && last.from < from && from < last.end && last.dots >= 2 && from < last.secondLastDot) {
            DomainScan known = last;
            known.from = from;
            return known;
        }
        block = parent;
        subject = data;
        size = dataSize;
        last = scannedDomain(data, dataSize, from);
        return last;
    }
};

// ---- Links in the inline text ---------------------------------------------------------------

cmark_mem* memoryOf(cmark_node* node) { return node->content.mem; }

cmark_node* newLink(cmark_node* parent, const std::string& url, std::string_view text) {
    cmark_node* link = cmark_node_new_with_mem(CMARK_NODE_LINK, memoryOf(parent));
    cmark_node_set_url(link, url.c_str());
    cmark_node* literal = cmark_node_new_with_mem(CMARK_NODE_TEXT, memoryOf(parent));
    cmark_node_set_literal(literal, std::string(text).c_str());
    cmark_node_append_child(link, literal);
    return link;
}

std::string_view bytes(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// "www." after white space, one of "*_~(" or nothing, then a domain of at least two parts.
cmark_node* wwwLink(WWWDomains& domains, cmark_node* parent, cmark_inline_parser* inlineParser) {
    const cmark_chunk* chunk = cmark_inline_parser_get_chunk(inlineParser);
    const auto offset = static_cast<std::size_t>(cmark_inline_parser_get_offset(inlineParser));
    const unsigned char* data = chunk->data + offset;
    const std::size_t size = static_cast<std::size_t>(chunk->len) - offset;
    const int startColumn = cmark_inline_parser_get_column(inlineParser);
    if (offset > 0 && !isOneOf(data[-1], "*_~(") && !isSpace(data[-1])) return nullptr;
    if (size < 4 || std::memcmp(data, "www.", 4) != 0) return nullptr;
    const DomainScan domain = domains.scan(parent, chunk->data, static_cast<std::size_t>(chunk->len), offset);
    if (domain.holdsUnderscores() || domain.dots == 0) return nullptr;
    const std::size_t linkEnd = delimitedEnd(data, reach(data, size, domain.end - offset));
    if (linkEnd == 0) return nullptr;
    cmark_inline_parser_set_offset(inlineParser, static_cast<int>(offset + linkEnd));
    cmark_node* link = newLink(parent, "http://" + std::string(bytes(data, linkEnd)), bytes(data, linkEnd));
    cmark_node* text = cmark_node_first_child(link);
    link->start_line = text->start_line = link->end_line = text->end_line =
        cmark_inline_parser_get_line(inlineParser);
    link->start_column = text->start_column = startColumn - 1;
    link->end_column = text->end_column = cmark_inline_parser_get_column(inlineParser) - 1;
    return link;
}

// Whether `link` starts with one of the schemes linked without angle brackets, in any case,
// followed by a host character.
bool isLinkedScheme(const unsigned char* link, std::size_t size) {
    for (const std::string_view scheme : {"http://", "https://", "ftp://"}) {
        if (size <= scheme.size()) continue;
        bool same = true;
        for (std::size_t index = 0; index < scheme.size() && same; ++index) {
            const unsigned char byte = link[index];
            same = (byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte) == static_cast<unsigned char>(scheme[index]);
        }
        if (same && isHostCharacter(link + scheme.size(), size - scheme.size())) return true;
    }
    return false;
}

// "http://", "https://" or "ftp://" and a domain, the scheme's letters taken back from the
// text already read.
cmark_node* urlLink(cmark_node* parent, cmark_inline_parser* inlineParser) {
    const cmark_chunk* chunk = cmark_inline_parser_get_chunk(inlineParser);
    const auto offset = static_cast<std::size_t>(cmark_inline_parser_get_offset(inlineParser));
    const unsigned char* data = chunk->data + offset;
    const std::size_t size = static_cast<std::size_t>(chunk->len) - offset;
    if (size < 4 || data[1] != '/' || data[2] != '/') return nullptr;
    std::size_t rewind = 0;
    while (rewind < offset && isAlpha(data[-static_cast<std::ptrdiff_t>(rewind) - 1])) ++rewind;
    if (!isLinkedScheme(data - rewind, size + rewind)) return nullptr;
    const DomainScan domain = scannedDomain(chunk->data, static_cast<std::size_t>(chunk->len), offset + 3);
    if (domain.holdsUnderscores()) return nullptr;
    const std::size_t linkEnd = delimitedEnd(data, reach(data, size, domain.end - offset));
    if (linkEnd == 0) return nullptr;
    cmark_inline_parser_set_offset(inlineParser, static_cast<int>(offset + linkEnd));
    cmark_node_unput(parent, static_cast<int>(rewind));
    const std::string_view url = bytes(data - rewind, linkEnd + rewind);
    return newLink(parent, std::string(url), url);
}

cmark_node* matchInline(cmark_syntax_extension* extension, cmark_parser*, cmark_node* parent, unsigned char character,
                        cmark_inline_parser* inlineParser) {
    if (cmark_inline_parser_in_bracket(inlineParser, false) || cmark_inline_parser_in_bracket(inlineParser, true))
        return nullptr;
    if (character == ':') return urlLink(parent, inlineParser);
    if (character == 'w') {
        auto& domains = *static_cast<WWWDomains*>(cmark_syntax_extension_get_private(extension));
        return wwwLink(domains, parent, inlineParser);
    }
    return nullptr;
}

// ---- E-mail addresses in the finished text ---------------------------------------------------

// The library finds addresses after inline parsing, in each text on its own, and links them
// by splitting the text. Its own extension is one object shared by every parser in the
// process, so its way of doing that cannot be replaced for our documents alone; the whole
// extension is ours instead, and the URLs above come along with it.

// The library gives up on a text after looking at this many "@" in it: the rest stays text.
constexpr std::size_t atSignsLookedAt = 1001;

struct AddressLink {
    std::size_t start = 0;
    std::size_t end = 0;
    bool addsMailto = true;
};

// Finds the addresses of one text as the library does, "@" after "@", but reads each byte a
// bounded number of times: where an address would end, and the next "@" and the next dot
// that an address may hold, are kept from one "@" to the next instead of read again to the
// end of the run.
class AddressFinder {
public:
    explicit AddressFinder(std::string_view text) : text_(text) {}

    std::vector<AddressLink> links() {
        std::vector<AddressLink> found;
        std::size_t offset = 0;
        for (std::size_t looked = 0; looked < atSignsLookedAt && offset < text_.size(); ++looked) {
            const std::size_t at = nextAtSign(offset);
            if (at == std::string_view::npos) break;
            const LocalPart local = localPart(offset, at);
            offset = at + 1;
            if (local.length == 0) continue;
            const std::size_t runEnd = local.isXMPP ? xmppRun_.endFrom(*this, at) : plainRun_.endFrom(*this, at);
            const std::size_t length = runEnd - at;
            const unsigned char last = byteAt(runEnd - 1);
            if (length < 2 || nextAtSign(at + 1) < runEnd || nextDomainDot(at) >= runEnd ||
                (!isAlpha(last) && last != '.'))
                continue;
            const std::size_t linkEnd = delimitedEnd(data() + at, length);
            if (linkEnd == 0) continue;
            found.push_back({.start = at - local.length, .end = at + linkEnd, .addsMailto = local.addsMailto});
            textStart_ = offset = at + linkEnd;
        }
        return found;
    }

private:
    struct LocalPart {
        std::size_t length = 0;
        bool addsMailto = true;
        bool isXMPP = false;
    };

    // Where the bytes an address may hold after its "@" end: the same end for every "@" up
    // to it, so the bytes are read once for them all.
    struct Run {
        bool allowsSlash = false;
        std::size_t from = 0;
        std::size_t end = 0;

        std::size_t endFrom(const AddressFinder& finder, std::size_t at) {
            if (from <= at && at < end) return end;
            from = at;
            end = at;
            while (end < finder.text_.size() && finder.continuesAddress(end, allowsSlash)) ++end;
            return end;
        }
    };

    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(text_.data()); }
    unsigned char byteAt(std::size_t index) const { return static_cast<unsigned char>(text_[index]); }

    bool isDomainDot(std::size_t index) const {
        return byteAt(index) == '.' && index + 1 < text_.size() && isAlnum(byteAt(index + 1));
    }

    bool continuesAddress(std::size_t index, bool allowsSlash) const {
        const unsigned char byte = byteAt(index);
        return isAlnum(byte) || byte == '@' || isDomainDot(index) || (allowsSlash && byte == '/') || byte == '-' ||
               byte == '_';
    }

    // The first "@" from `from` on; `from` never decreases between calls, so a "@" found
    // before is still the first one when it lies at or after `from`.
    std::size_t nextAtSign(std::size_t from) {
        if (atSignsSearched_ && (nextAtSign_ == std::string_view::npos || nextAtSign_ >= from)) return nextAtSign_;
        nextAtSign_ = text_.find('@', from);
        atSignsSearched_ = true;
        return nextAtSign_;
    }

    // The first dot from `from` on that is followed by a letter or digit, or the text's
    // size; `from` never decreases between calls.
    std::size_t nextDomainDot(std::size_t from) {
        if (domainDotsSearched_ && nextDomainDot_ >= from) return nextDomainDot_;
        nextDomainDot_ = from;
        while (nextDomainDot_ < text_.size() && !isDomainDot(nextDomainDot_)) ++nextDomainDot_;
        domainDotsSearched_ = true;
        return nextDomainDot_;
    }

    // The local part before the "@" at `at`, read back no further than `offset`: letters,
    // digits and ".+-_", and "mailto:" or "xmpp:" where it stands apart from a letter or
    // digit before it.
    LocalPart localPart(std::size_t offset, std::size_t at) const {
        LocalPart local;
        for (; local.length < at - offset; ++local.length) {
            const std::size_t index = at - local.length - 1;
            const unsigned char byte = byteAt(index);
            if (isAlnum(byte) || isOneOf(byte, ".+-_")) continue;
            if (byte != ':') break;
            if (isSchemeEndingAt(index + 1, "mailto:")) {
                local.addsMailto = false;
                continue;
            }
            if (isSchemeEndingAt(index + 1, "xmpp:")) {
                local.addsMailto = false;
                local.isXMPP = true;
                continue;
            }
            break;
        }
        return local;
    }

    // Whether `scheme` ends at `end`, at the start of the text or after a byte that is no
    // letter or digit. The library compares the bytes before its text too, which belong to
    // no text (after a linked address, or before a text's first byte) and are never those of
    // a scheme: a scheme that would begin there is none.
    bool isSchemeEndingAt(std::size_t end, std::string_view scheme) const {
        if (end < textStart_ + scheme.size()) return false;
        const std::size_t start = end - scheme.size();
        if (text_.substr(start, scheme.size()) != scheme) return false;
        return start == textStart_ || !isAlnum(byteAt(start - 1));
    }

    std::string_view text_;
    std::size_t textStart_ = 0;
    Run plainRun_{.allowsSlash = false};
    Run xmppRun_{.allowsSlash = true};
    std::size_t nextAtSign_ = std::string_view::npos;
    bool atSignsSearched_ = false;
    std::size_t nextDomainDot_ = 0;
    bool domainDotsSearched_ = false;
};

// Puts the links in place of their addresses: the text keeps what comes before the first,
// and each link is followed by a text of what comes after it, up to the next one.
void linkAddresses(cmark_node* node) {
    const std::string_view literal(reinterpret_cast<const char*>(node->as.literal.data),
                                   static_cast<std::size_t>(node->as.literal.len));
    if (literal.find('@') == std::string_view::npos) return;
    const std::vector<AddressLink> links = AddressFinder(literal).links();
    if (links.empty()) return;
    const std::string text(literal);
    const std::string_view whole(text);
    cmark_node_set_literal(node, std::string(whole.substr(0, links.front().start)).c_str());
    cmark_node* previous = node;
    for (std::size_t index = 0; index < links.size(); ++index) {
        const AddressLink& address = links[index];
        const std::string_view written = whole.substr(address.start, address.end - address.start);
        cmark_node* link = newLink(node, (address.addsMailto ? "mailto:" : "") + std::string(written), written);
        cmark_node_insert_after(previous, link);
        const std::size_t nextStart = index + 1 < links.size() ? links[index + 1].start : whole.size();
        cmark_node* after = cmark_node_new_with_mem(CMARK_NODE_TEXT, memoryOf(node));
        cmark_node_set_literal(after, std::string(whole.substr(address.end, nextStart - address.end)).c_str());
        cmark_node_insert_after(link, after);
        previous = after;
    }
}

struct IteratorDeleter {
    void operator()(cmark_iter* iterator) const noexcept { cmark_iter_free(iterator); }
};

// Every text outside a link, after adjacent texts are joined, as the library walks them:
// the nodes put in after a text are not walked again.
cmark_node* postprocess(cmark_syntax_extension*, cmark_parser*, cmark_node* root) {
    cmark_consolidate_text_nodes(root);
    const std::unique_ptr<cmark_iter, IteratorDeleter> iterator(cmark_iter_new(root));
    bool inLink = false;
    for (cmark_event_type event; (event = cmark_iter_next(iterator.get())) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iterator.get());
        const cmark_node_type type = cmark_node_get_type(node);
        if (inLink) {
            if (event == CMARK_EVENT_EXIT && type == CMARK_NODE_LINK) inLink = false;
            continue;
        }
        if (event == CMARK_EVENT_ENTER && type == CMARK_NODE_LINK) {
            inLink = true;
            continue;
        }
        if (event == CMARK_EVENT_ENTER && type == CMARK_NODE_TEXT) linkAddresses(node);
    }
    return root;
}

}  // namespace

MarkdownAutolinkExtension::MarkdownAutolinkExtension() {
    extension_ = cmark_syntax_extension_new("autolink");
    cmark_syntax_extension_set_private(extension_, new WWWDomains, nullptr);
    cmark_syntax_extension_set_match_inline_func(extension_, &matchInline);
    cmark_syntax_extension_set_postprocess_func(extension_, &postprocess);
    cmark_mem* memory = cmark_get_default_mem_allocator();
    cmark_llist* characters = nullptr;
    characters = cmark_llist_append(memory, characters, reinterpret_cast<void*>(static_cast<std::uintptr_t>(':')));
    characters = cmark_llist_append(memory, characters, reinterpret_cast<void*>(static_cast<std::uintptr_t>('w')));
    cmark_syntax_extension_set_special_inline_chars(extension_, characters);
}

MarkdownAutolinkExtension::~MarkdownAutolinkExtension() {
    delete static_cast<WWWDomains*>(cmark_syntax_extension_get_private(extension_));
    cmark_syntax_extension_free(cmark_get_default_mem_allocator(), extension_);
}

}  // namespace loomwright
