#pragma once

struct cmark_syntax_extension;

namespace loomwright {

// GitHub-style autolinks for the Markdown parser, in place of the parser library's own
// "autolink" extension, for one document: "www." addresses, http, https and ftp URLs, and
// e-mail addresses (with "mailto:" and "xmpp:" kept as written). Every document gets the
// links that extension gives it, byte for byte, its limits included: in one run of text it
// looks at no more than the first 1,001 "@" for addresses and leaves the rest as text. But
// the cost grows with the text alone, where the library's grows with the text times the
// number of "@" (it reads the rest of the text again for each "@", and copies it for each
// address it links) and with the square of some runs of "www." domains, of text after a
// URL, and of closing parentheses at the end of one.
//
// Attach `extension()` to the parser of the one document it was made for; it must outlive
// that parser.
class MarkdownAutolinkExtension {
public:
    MarkdownAutolinkExtension();
    ~MarkdownAutolinkExtension();
    MarkdownAutolinkExtension(const MarkdownAutolinkExtension&) = delete;
    MarkdownAutolinkExtension& operator=(const MarkdownAutolinkExtension&) = delete;

    cmark_syntax_extension* extension() const { return extension_; }

private:
    cmark_syntax_extension* extension_ = nullptr;
};

}  // namespace loomwright
