#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

struct cmark_node;
struct cmark_syntax_extension;

namespace loomwright {

// GitHub-style tables for the Markdown parser, in place of the parser library's own "table"
// extension, for one document. Every table comes out byte for byte as that extension writes
// it, but a line costs time in proportion to that line alone (the library's reads the whole
// paragraph above a delimiter row again for each such row, and walks a row's cells again
// for each cell it writes), and the empty cells filled in for rows shorter than their header
// are limited per document: at most `fillableCells(markdownSize)` in all, after which a
// short row keeps only its own cells.
//
// Attach `extension()` to the parser of the one document it was made for; it must outlive
// that parser and the document, whose nodes refer to it.
class MarkdownTableExtension {
public:
    explicit MarkdownTableExtension(std::size_t markdownSize);
    ~MarkdownTableExtension();
    MarkdownTableExtension(const MarkdownTableExtension&) = delete;
    MarkdownTableExtension& operator=(const MarkdownTableExtension&) = delete;

    cmark_syntax_extension* extension() const { return extension_; }

    // Whether the limit left out empty cells that the library would have filled in, so that
    // the page is not the library's.
    bool leftCellsOut() const;

    // Enough for any table written by hand, and no more than the document's own size in
    // bytes once that is larger, so that a page grows in proportion to its Markdown.
    static std::size_t fillableCells(std::size_t markdownSize);

    // Registers the node types of tables, rows and cells once per process, after the
    // library's own extensions, so that no two threads add node types to the library at once.
    // Call it before using the library's extensions.
    static void registerNodeTypes();

    // Rows of plain text are kept without nodes for their cells: `cell` is called with the
    // text of each cell of the rows that `node` stands for, in order, where it is such a
    // row node of a table, and never for any other node.
    static void forEachPlainCell(cmark_node* node, const std::function<void(std::string_view)>& cell);

private:
    cmark_syntax_extension* extension_ = nullptr;
};

}  // namespace loomwright
