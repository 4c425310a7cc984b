#include "core/markdown/MarkdownTableExtension.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
// The parser's own records, for what its functions do not give: the length of a paragraph's
// text without measuring it again, and the buffer an extension writes its HTML into.
#include <cmark-gfm/node.h>
#include <cmark-gfm/render.h>

#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

struct NodeTypes {
    cmark_node_type table;
    cmark_node_type row;
    cmark_node_type cell;
};

const NodeTypes& nodeTypes() {
    static const NodeTypes types = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return NodeTypes{.table = cmark_syntax_extension_add_node(0),
                         .row = cmark_syntax_extension_add_node(0),
                         .cell = cmark_syntax_extension_add_node(0)};
    }();
    return types;
}

enum class Alignment : char { none, left, center, right };

struct TableLayout {
    std::vector<Alignment> alignments;  // one per column
};

// What a row node stands for beyond its cells. A row whose cells are all plain text (see
// `isPlainText`) is no node of its own: it is kept, with the plain rows right after it, as
// text in one row node without cells, since a node for the row, one for each cell and one
// for each cell's text cost some hundreds of bytes for a line that may hold two.
struct RowRecord {
    bool plain = false;
    // A row with cells: the empty cells written after them.
    std::size_t filledCells = 0;
    // A row node of plain rows: their cells, each ended by cellEnd, each row by rowEnd, and
    // the empty cells written after each row's own.
    std::string plainCells;
    std::vector<std::size_t> plainRowsFilledCells;

    static constexpr char cellEnd = '|';
    static constexpr char rowEnd = '\n';
};

// What the tables of one document share between parsing and rendering.
struct DocumentTables {
    std::size_t fillableCells = 0;
    bool leftCellsOut = false;
    // Deques keep each element where the node that points to it expects it.
    std::deque<TableLayout> layouts;  // one per table
    std::deque<RowRecord> rows;       // one per row node that needs one
    std::size_t renderedColumn = 0;   // the column of the next cell while a row is written
    // How much of the open paragraph's text is known to read as rows (`isReadableUpTo`), so
    // that each delimiter row under it reads only the lines added since the last one. A
    // paragraph is known by its node and first line: a node freed during parsing may be made
    // again at the same address, but never for a paragraph that starts on the same line.
    struct {
        const cmark_node* node = nullptr;
        int startLine = 0;
        std::size_t checked = 0;
        bool readable = true;
    } paragraph;
};

DocumentTables& tablesOf(cmark_syntax_extension* extension) {
    return *static_cast<DocumentTables*>(cmark_syntax_extension_get_private(extension));
}

const TableLayout& layoutOf(cmark_node* table) {
    return *static_cast<const TableLayout*>(cmark_node_get_user_data(table));
}

const RowRecord* recordOf(cmark_node* row) { return static_cast<const RowRecord*>(cmark_node_get_user_data(row)); }

// ---- Reading lines ---------------------------------------------------------------------------

// White space inside a row; a line never holds a line break before its end.
bool isTableSpace(char character) {
    return character == ' ' || character == '\t' || character == '\v' || character == '\f';
}

// White space trimmed from a cell's text: not the vertical tab and form feed.
bool isTrimmed(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

// Steps over a pipe and the white space after it, if one stands at `position`.
bool skipPipe(std::string_view line, std::size_t& position) {
    if (position >= line.size() || line[position] != '|') return false;
    ++position;
    while (position < line.size() && isTableSpace(line[position])) ++position;
    return true;
}

// The end of the line after `position` when only white space and the line break remain.
std::optional<std::size_t> endOfLine(std::string_view line, std::size_t position) {
    while (position < line.size() && isTableSpace(line[position])) ++position;
    if (position < line.size() && line[position] == '\r') ++position;
    if (position >= line.size() || line[position] != '\n') return std::nullopt;
    return position + 1;
}

// Where the cell that starts at `position` ends: at the first pipe that no backslash
// escapes, at the line's end, or at a malformed sequence, which the library does not read
// past, so that a line holding one is no row.
std::size_t cellEnd(std::string_view line, std::size_t position) {
    while (position < line.size()) {
        const char character = line[position];
        if (character == '\\' && position + 1 < line.size() && line[position + 1] == '|') {
            position += 2;
            continue;
        }
        if (character == '|' || character == '\r' || character == '\n') return position;
        if (static_cast<unsigned char>(character) < 0x80) {
            ++position;
            continue;
        }
        std::size_t next = position;
        if (UnicodeText::decodeNext(line, next) < 0) return position;
        position = next;
    }
    return position;
}

// The library counts a row's cells in 16 bits and refuses a line of more cells than that
// holds, as a header, a delimiter row, a body row or a line above a header.
constexpr std::size_t mostCellsInARow = 65'535;

struct RowReading {
    std::size_t cells = 0;
    // Whether the cells and pipes run to the line's end.
    bool reachesLineEnd = false;

    bool isRow() const { return cells > 0 && cells <= mostCellsInARow && reachesLineEnd; }
};

// Reads a row as written: an optional leading pipe, then cells separated by pipes, then an
// optional trailing pipe. Calls `cell` with each cell as it goes; when the line is no row,
// the cells already given mean nothing.
template <typename Cell>
RowReading readRow(std::string_view line, Cell&& cell) {
    RowReading reading;
    std::size_t position = 0;
    skipPipe(line, position);
    while (position < line.size()) {
        const std::size_t start = position;
        position = cellEnd(line, position);
        const std::size_t end = position;
        const bool piped = skipPipe(line, position);
        if (end > start || piped) {
            cell(line.substr(start, end - start));
            ++reading.cells;
        }
        if (piped) continue;
        if (const auto lineEnd = endOfLine(line, position)) position = *lineEnd;
        break;
    }
    reading.reachesLineEnd = position == line.size();
    return reading;
}

// The cells of a row; empty when the line is no row.
std::vector<std::string_view> rowCells(std::string_view line) {
    std::vector<std::string_view> cells;
    if (!readRow(line, [&cells](std::string_view cell) { cells.push_back(cell); }).isRow()) cells.clear();
    return cells;
}

// Whether the line is a row, read without keeping its cells: a table asks it of every line.
bool isRow(std::string_view line) {
    return readRow(line, [](std::string_view) {}).isRow();
}

// Whether the line is a delimiter row ("| :-- | :-: | --: |"): each cell a run of hyphens
// with an optional colon on either side.
bool isDelimiterRow(std::string_view line) {
    std::size_t position = 0;
    if (position < line.size() && line[position] == '|') ++position;
    while (true) {
        while (position < line.size() && isTableSpace(line[position])) ++position;
        if (position < line.size() && line[position] == ':') ++position;
        const std::size_t dashes = position;
        while (position < line.size() && line[position] == '-') ++position;
        if (position == dashes) return false;
        if (position < line.size() && line[position] == ':') ++position;
        while (position < line.size() && isTableSpace(line[position])) ++position;
        if (position >= line.size() || line[position] != '|') break;
        ++position;
        if (endOfLine(line, position)) break;
    }
    return endOfLine(line, position).has_value();
}

// The text the library keeps of a cell, or of the lines above a header: "\|" stands for a
// pipe, and white space around the text goes.
std::string unescapedText(std::string_view written) {
    std::string text;
    text.reserve(written.size());
    for (std::size_t index = 0; index < written.size(); ++index) {
        if (written[index] == '\\' && index + 1 < written.size() && written[index + 1] == '|') continue;
        text.push_back(written[index]);
    }
    const auto first = std::find_if_not(text.begin(), text.end(), isTrimmed);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isTrimmed).base();
    return first < last ? std::string(first, last) : std::string();
}

// Whether the parser would make one text node of the cell's text and the renderer write it
// as it stands: letters, digits, spaces, other code points than ASCII, and punctuation that
// neither opens inline markup (emphasis, links, code, entities, HTML, strikethrough, the
// autolinks' "http:", "www." and "@") nor is escaped in HTML.
bool isPlainText(std::string_view text) {
    static constexpr std::string_view punctuation = " #$%'()+,-./;=?^{}";
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z'))
            continue;
        if (punctuation.find(static_cast<char>(byte)) == std::string_view::npos) return false;
        if (byte == '.' && index >= 3) {
            const std::string_view before = text.substr(index - 3, 3);
            if (std::all_of(before.begin(), before.end(), [](char letter) { return (letter | 0x20) == 'w'; }))
                return false;
        }
    }
    return true;
}

// A column's alignment from its cell in the delimiter row: a colon first for left, last for
// right, both for center. The colons are read from the trimmed text, as the library does,
// so one behind a form feed does not count.
Alignment alignmentOf(std::string_view delimiterCell) {
    const std::string text = unescapedText(delimiterCell);
    const bool left = !text.empty() && text.front() == ':';
    const bool right = !text.empty() && text.back() == ':';
    if (left && right) return Alignment::center;
    if (left) return Alignment::left;
    if (right) return Alignment::right;
    return Alignment::none;
}

std::string_view lineAt(unsigned char* input, int length, int start) {
    return {reinterpret_cast<const char*>(input) + start, static_cast<std::size_t>(length - start)};
}

// ---- Building the table ----------------------------------------------------------------------

cmark_node* addCell(cmark_syntax_extension* extension, cmark_parser* parser, cmark_node* row, const std::string& text) {
    cmark_node* cell = cmark_parser_add_child(parser, row, nodeTypes().cell, cmark_node_get_start_column(row));
    cmark_node_set_syntax_extension(cell, extension);
    cmark_node_set_string_content(cell, text.c_str());
    return cell;
}

cmark_node* addRow(cmark_syntax_extension* extension, cmark_parser* parser, cmark_node* table) {
    cmark_node* row = cmark_parser_add_child(parser, table, nodeTypes().row, cmark_node_get_start_column(table));
    cmark_node_set_syntax_extension(row, extension);
    return row;
}

// The rest of the line is the row's: nothing else is read from it.
void consumeLine(cmark_parser* parser, unsigned char* input, int length) {
    cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input),
                                length - 1 - cmark_parser_get_offset(parser), 0);
}

// Whether each line of the paragraph's text up to `end` is well-formed UTF-8 of no more
// cells than a row may hold: the library reads every line of a paragraph above a delimiter
// row as a row, and finds no header where one of them is malformed or too long.
bool isReadableUpTo(DocumentTables& tables, cmark_node* node, std::string_view content, std::size_t end) {
    auto& paragraph = tables.paragraph;
    const int startLine = cmark_node_get_start_line(node);
    if (paragraph.node != node || paragraph.startLine != startLine || paragraph.checked > end)
        paragraph = {.node = node, .startLine = startLine, .checked = 0, .readable = true};
    // Lines end with a line feed, so `checked` always stands at the start of a line.
    for (std::size_t lineStart = paragraph.checked; paragraph.readable && lineStart < end;) {
        const std::size_t lineEnd = std::min(content.find('\n', lineStart), end - 1) + 1;
        const std::string_view line = content.substr(lineStart, lineEnd - lineStart);
        paragraph.readable = UnicodeText::isValidUTF8(line) &&
                             readRow(line, [](std::string_view) {}).cells <= mostCellsInARow;
        lineStart = lineEnd;
    }
    paragraph.checked = end;
    return paragraph.readable;
}

// A delimiter row under a paragraph whose last line has as many cells turns that line into
// the header of a table; the lines above it stay a paragraph of their own. Only the last
// line is read, so a long paragraph costs nothing more for each row that fails to match it.
cmark_node* openTable(cmark_syntax_extension* extension, cmark_parser* parser, cmark_node* paragraph,
                      unsigned char* input, int length) {
    const std::string_view delimiters = lineAt(input, length, cmark_parser_get_first_nonspace(parser));
    if (!isDelimiterRow(delimiters)) return nullptr;
    const std::vector<std::string_view> delimiterCells = rowCells(delimiters);
    const std::string_view content(reinterpret_cast<const char*>(paragraph->content.ptr),
                                   static_cast<std::size_t>(paragraph->content.size));
    const std::size_t previousBreak = content.size() < 2 ? std::string_view::npos : content.rfind('\n', content.size() - 2);
    const std::size_t lastLineStart = previousBreak == std::string_view::npos ? 0 : previousBreak + 1;
    const std::vector<std::string_view> header = rowCells(content.substr(lastLineStart));
    if (header.empty() || header.size() != delimiterCells.size()) return nullptr;
    DocumentTables& tables = tablesOf(extension);
    if (!isReadableUpTo(tables, paragraph, content, lastLineStart)) return nullptr;

    const std::string above = unescapedText(content.substr(0, lastLineStart));
    cmark_node* table = paragraph;
    if (!cmark_node_set_type(table, nodeTypes().table)) return nullptr;
    cmark_node_set_syntax_extension(table, extension);
    if (lastLineStart > 0) {
        cmark_node* before = cmark_node_new_with_mem(CMARK_NODE_PARAGRAPH, table->content.mem);
        cmark_node_set_string_content(before, above.c_str());
        if (!cmark_node_insert_before(table, before)) cmark_node_free(before);
    }
    TableLayout& layout = tables.layouts.emplace_back();
    for (const std::string_view cell : delimiterCells) layout.alignments.push_back(alignmentOf(cell));
    cmark_node_set_user_data(table, &layout);

    cmark_node* row = addRow(extension, parser, table);
    for (const std::string_view cell : header) addCell(extension, parser, row, unescapedText(cell));
    consumeLine(parser, input, length);
    // The table, not its header, holds the rest of the line: a list whose item ends with a
    // table of a header alone is loose, as the library has it.
    return table;
}

// The texts of the cells of the row on the line, up to the table's width; none when the
// line is no row.
std::vector<std::string> rowTexts(cmark_parser* parser, unsigned char* input, int length, std::size_t columns) {
    const std::vector<std::string_view> cells =
        rowCells(lineAt(input, length, cmark_parser_get_first_nonspace(parser)));
    std::vector<std::string> texts;
    texts.reserve(std::min(cells.size(), columns));
    for (std::size_t column = 0; column < cells.size() && column < columns; ++column)
        texts.push_back(unescapedText(cells[column]));
    return texts;
}

bool arePlainText(const std::vector<std::string>& texts) {
    return std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return isPlainText(text); });
}

// Empty cells up to the header's width for a row of `written` cells, as long as the
// document may still fill some in.
std::size_t takeFilledCells(DocumentTables& tables, std::size_t columns, std::size_t written) {
    const std::size_t filled = std::min(columns - written, tables.fillableCells);
    tables.fillableCells -= filled;
    if (filled < columns - written) tables.leftCellsOut = true;
    return filled;
}

void appendPlainRow(DocumentTables& tables, RowRecord& rows, std::size_t columns, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        rows.plainCells += text;
        rows.plainCells += RowRecord::cellEnd;
    }
    rows.plainCells += RowRecord::rowEnd;
    rows.plainRowsFilledCells.push_back(takeFilledCells(tables, columns, texts.size()));
}

// A row under a table: its first cells up to the header's width, then empty cells up to
// that width as long as the document may still fill some in. A row of plain text starts a
// row node of plain rows, which takes the plain rows right under it as they come.
cmark_node* openRow(cmark_syntax_extension* extension, cmark_parser* parser, cmark_node* table,
                    unsigned char* input, int length) {
    if (cmark_parser_is_blank(parser)) return nullptr;
    const std::size_t columns = layoutOf(table).alignments.size();
    const std::vector<std::string> texts = rowTexts(parser, input, length, columns);
    if (texts.empty()) return nullptr;

    DocumentTables& tables = tablesOf(extension);
    cmark_node* row = addRow(extension, parser, table);
    if (arePlainText(texts)) {
        RowRecord& rows = tables.rows.emplace_back(RowRecord{.plain = true});
        cmark_node_set_user_data(row, &rows);
        appendPlainRow(tables, rows, columns, texts);
    } else {
        for (const std::string& text : texts) addCell(extension, parser, row, text);
        if (const std::size_t filled = takeFilledCells(tables, columns, texts.size()))
            cmark_node_set_user_data(row, &tables.rows.emplace_back(RowRecord{.filledCells = filled}));
    }
    consumeLine(parser, input, length);
    return row;
}

// Whether no block of the parser's own can start on the line: such lines (a heading, a
// list item, a thematic break, indented code…) go to the parser, which tries its own blocks
// before a table's row.
bool startsNoOtherBlock(cmark_parser* parser, unsigned char* input, int length) {
    constexpr int codeIndent = 4;
    const int start = cmark_parser_get_first_nonspace(parser);
    if (cmark_parser_get_indent(parser) >= codeIndent || start >= length) return false;
    const unsigned char first = input[start];
    return first == '|' || first >= 0x80 || (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
}

// The next row of plain text goes into the row node of plain rows above it, which the
// parser then keeps open as it would a row node made for that row.
bool continuesPlainRows(cmark_syntax_extension* extension, cmark_parser* parser, cmark_node* row,
                        unsigned char* input, int length) {
    auto* rows = static_cast<RowRecord*>(cmark_node_get_user_data(row));
    if (rows == nullptr || !rows->plain || !startsNoOtherBlock(parser, input, length)) return false;
    const std::size_t columns = layoutOf(cmark_node_parent(row)).alignments.size();
    const std::vector<std::string> texts = rowTexts(parser, input, length, columns);
    if (texts.empty() || !arePlainText(texts)) return false;
    appendPlainRow(tablesOf(extension), *rows, columns, texts);
    consumeLine(parser, input, length);
    return true;
}

cmark_node* tryOpeningBlock(cmark_syntax_extension* extension, int indented, cmark_parser* parser,
                            cmark_node* container, unsigned char* input, int length) {
    if (indented) return nullptr;
    const cmark_node_type type = cmark_node_get_type(container);
    if (type == CMARK_NODE_PARAGRAPH) return openTable(extension, parser, container, input, length);
    if (type == nodeTypes().table) return openRow(extension, parser, container, input, length);
    return nullptr;
}

// A table goes on while its lines are rows.
int continuesBlock(cmark_syntax_extension* extension, cmark_parser* parser, unsigned char* input, int length,
                   cmark_node* container) {
    const cmark_node_type type = cmark_node_get_type(container);
    if (type == nodeTypes().row) return continuesPlainRows(extension, parser, container, input, length) ? 1 : 0;
    if (type != nodeTypes().table) return 0;
    return isRow(lineAt(input, length, cmark_parser_get_first_nonspace(parser))) ? 1 : 0;
}

bool isHeaderRow(cmark_node* row) { return cmark_node_first_child(cmark_node_parent(row)) == row; }

const char* typeName(cmark_syntax_extension*, cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    if (type == nodeTypes().table) return "table";
    if (type == nodeTypes().row) return isHeaderRow(node) ? "table_header" : "table_row";
    if (type == nodeTypes().cell) return "table_cell";
    return "<unknown>";
}

int canContain(cmark_syntax_extension*, cmark_node* node, cmark_node_type child) {
    const cmark_node_type type = cmark_node_get_type(node);
    if (type == nodeTypes().table) return child == nodeTypes().row;
    if (type == nodeTypes().row) return child == nodeTypes().cell;
    if (type == nodeTypes().cell) return (child & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_INLINE;
    return 0;
}

int containsInlines(cmark_syntax_extension*, cmark_node* node) {
    return cmark_node_get_type(node) == nodeTypes().cell;
}

// ---- Writing HTML ----------------------------------------------------------------------------

// A line break unless the HTML is empty or already ends with one, as the library's renderer
// writes them between blocks.
void breakLine(cmark_strbuf* html) {
    if (html->size > 0 && html->ptr[html->size - 1] != '\n') cmark_strbuf_putc(html, '\n');
}

void put(cmark_strbuf* html, std::string_view text) {
    cmark_strbuf_put(html, reinterpret_cast<const unsigned char*>(text.data()), static_cast<bufsize_t>(text.size()));
}

std::string_view alignmentAttribute(Alignment alignment) {
    switch (alignment) {
        case Alignment::none: return "";
        case Alignment::left: return R"( align="left")";
        case Alignment::center: return R"( align="center")";
        case Alignment::right: return R"( align="right")";
    }
    return "";
}

void renderTable(cmark_strbuf* html, cmark_node* table, bool entering) {
    breakLine(html);
    if (entering) {
        put(html, "<table>");
        return;
    }
    if (cmark_node_last_child(table) != cmark_node_first_child(table)) {
        put(html, "</tbody>");
        breakLine(html);
    }
    put(html, "</table>");
    breakLine(html);
}

// th in the header, td below it, with the alignment of its column.
void openCell(cmark_strbuf* html, const TableLayout& layout, std::size_t column, bool header) {
    breakLine(html);
    put(html, header ? "<th" : "<td");
    if (column < layout.alignments.size()) put(html, alignmentAttribute(layout.alignments[column]));
    put(html, ">");
}

void closeCell(cmark_strbuf* html, bool header) {
    put(html, header ? "</th>" : "</td>");
    breakLine(html);
}

void startRow(cmark_strbuf* html, bool header, bool firstInBody) {
    breakLine(html);
    if (header || firstInBody) {
        put(html, header ? "<thead>" : "<tbody>");
        breakLine(html);
    }
    put(html, "<tr>");
}

// The empty cells filled in after a row's own, which end at `column`, and the row's end.
void endRow(cmark_strbuf* html, const TableLayout& layout, bool header, std::size_t column, std::size_t filled) {
    for (const std::size_t end = column + filled; column < end; ++column) {
        openCell(html, layout, column, header);
        closeCell(html, header);
    }
    breakLine(html);
    put(html, "</tr>");
    if (!header) return;
    breakLine(html);
    put(html, "</thead>");
}

void renderPlainRows(cmark_strbuf* html, const TableLayout& layout, const RowRecord& rows, bool firstInBody) {
    const std::string_view cells = rows.plainCells;
    std::size_t position = 0;
    for (const std::size_t filled : rows.plainRowsFilledCells) {
        startRow(html, false, firstInBody);
        firstInBody = false;
        std::size_t column = 0;
        for (; cells[position] != RowRecord::rowEnd; ++column) {
            const std::size_t end = cells.find(RowRecord::cellEnd, position);
            openCell(html, layout, column, false);
            put(html, cells.substr(position, end - position));
            closeCell(html, false);
            position = end + 1;
        }
        ++position;
        endRow(html, layout, false, column, filled);
    }
}

void renderRow(cmark_strbuf* html, DocumentTables& tables, cmark_node* row, bool entering) {
    const bool header = isHeaderRow(row);
    const TableLayout& layout = layoutOf(cmark_node_parent(row));
    const RowRecord* record = recordOf(row);
    const bool firstInBody = cmark_node_previous(row) == cmark_node_first_child(cmark_node_parent(row));
    if (record != nullptr && record->plain) {
        if (entering) renderPlainRows(html, layout, *record, firstInBody);
        return;
    }
    if (entering) {
        startRow(html, header, firstInBody);
        tables.renderedColumn = 0;
        return;
    }
    endRow(html, layout, header, tables.renderedColumn, record != nullptr ? record->filledCells : 0);
}

void renderCell(cmark_strbuf* html, DocumentTables& tables, cmark_node* cell, bool entering) {
    cmark_node* row = cmark_node_parent(cell);
    const bool header = isHeaderRow(row);
    if (entering) {
        openCell(html, layoutOf(cmark_node_parent(row)), tables.renderedColumn, header);
        return;
    }
    closeCell(html, header);
    ++tables.renderedColumn;
}

void renderHTML(cmark_syntax_extension* extension, cmark_html_renderer* renderer, cmark_node* node,
                cmark_event_type event, int) {
    const bool entering = event == CMARK_EVENT_ENTER;
    const cmark_node_type type = cmark_node_get_type(node);
    if (type == nodeTypes().table) renderTable(renderer->html, node, entering);
    if (type == nodeTypes().row) renderRow(renderer->html, tablesOf(extension), node, entering);
    if (type == nodeTypes().cell) renderCell(renderer->html, tablesOf(extension), node, entering);
}

}  // namespace

std::size_t MarkdownTableExtension::fillableCells(std::size_t markdownSize) {
    constexpr std::size_t enoughForTablesByHand = 64 * 1024;
    return std::max(enoughForTablesByHand, markdownSize);
}

void MarkdownTableExtension::registerNodeTypes() { nodeTypes(); }

bool MarkdownTableExtension::leftCellsOut() const { return tablesOf(extension_).leftCellsOut; }

void MarkdownTableExtension::forEachPlainCell(cmark_node* node,
                                              const std::function<void(std::string_view)>& cell) {
    if (cmark_node_get_type(node) != nodeTypes().row) return;
    const RowRecord* record = recordOf(node);
    if (record == nullptr || !record->plain) return;
    const std::string_view cells = record->plainCells;
    for (std::size_t position = 0; position < cells.size();) {
        if (cells[position] == RowRecord::rowEnd) {
            ++position;
            continue;
        }
        const std::size_t end = cells.find(RowRecord::cellEnd, position);
        cell(cells.substr(position, end - position));
        position = end + 1;
    }
}

MarkdownTableExtension::MarkdownTableExtension(std::size_t markdownSize) {
    nodeTypes();
    extension_ = cmark_syntax_extension_new("table");
    cmark_syntax_extension_set_private(extension_, new DocumentTables{.fillableCells = fillableCells(markdownSize)},
                                       nullptr);
    cmark_syntax_extension_set_open_block_func(extension_, &tryOpeningBlock);
    cmark_syntax_extension_set_match_block_func(extension_, &continuesBlock);
    cmark_syntax_extension_set_get_type_string_func(extension_, &typeName);
    cmark_syntax_extension_set_can_contain_func(extension_, &canContain);
    cmark_syntax_extension_set_contains_inlines_func(extension_, &containsInlines);
    cmark_syntax_extension_set_html_render_func(extension_, &renderHTML);
}

MarkdownTableExtension::~MarkdownTableExtension() {
    delete &tablesOf(extension_);
    cmark_syntax_extension_free(cmark_get_default_mem_allocator(), extension_);
}

}  // namespace loomwright
