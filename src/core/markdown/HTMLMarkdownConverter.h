#pragma once

#include <string>
#include <string_view>

// Turns the HTML of imported and HTML-only entries into the Markdown the editor works with.
// Headings, paragraphs, emphasis, links, images, lists, quotes and code become Markdown;
// tables and media stay raw HTML; scripts and styles are dropped. Pure functions, safe on
// any thread.
namespace loomwright::HTMLMarkdownConverter {

// The Markdown for an HTML fragment: empty for input of white space only, otherwise ending
// in exactly one line break. Never throws: should parsing or conversion fail, the input
// comes back unchanged. The Markdown renders as the HTML showed:
// - In text, backslashes, asterisks and underscores are escaped, and so is any "<" or "&"
//   that would otherwise become a tag or a character reference, and whatever at the start
//   of a line would make a heading, quote, list, fence, heading underline or table; other
//   Markdown punctuation keeps its meaning. Web addresses that the autolink extension
//   links are left unescaped. Mathematics (\( … \), \[ … \]) stays as written.
// - White space is laid out as a browser does: indentation and runs of blanks around a
//   line break go (a blank line of text stays a paragraph break outside emphasis and
//   links), blanks at the edges of emphasis and links go outside their delimiters, and
//   text of elements shown as blocks (div, dt, dd, section, ...) stays apart. Emphasis
//   whose delimiters could not take effect beside the text around it ("**Note:**text")
//   is written as its HTML element.
// - <br> is a hard line break (a line break in pre and code); later lines of a list item
//   are indented by its marker's width, and nested lists never deep enough to be code.
// - Fenced code is never cleaned; inline code whose lines would come apart is written as
//   a <code> element.
// Links and images to javascript: or vbscript: addresses keep only their text. Any depth
// of nesting is safe: quotes, lists, emphasis and links nested more than sixteen deep are
// written as their plain content, and emphasis or a link around blocks on several lines
// keeps only its content.
std::string markdown(std::string_view html);

// Whether the text holds an opening or closing tag of a common block or inline element
// (p, div, h1, ul, li, strong, br and the like), which makes it worth offering the
// conversion. <pre>, <span>, <img> and <a> alone do not count.
bool looksLikeHTML(std::string_view text);

}  // namespace loomwright::HTMLMarkdownConverter
