#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

struct cmark_mem;
struct cmark_node;
struct cmark_parser;
struct cmark_map;

// Bounds on what the parser library does for the few inputs that cost it far more than
// their length: image openers left open while links close behind them (each link walks back
// over every one of them), and link references used so often that the copies of their
// addresses and titles outgrow the text many times over. They hold the fallback that renders
// a document whose rendering by the library alone passed its limits. Both costs arise inside
// the inline parse of one block (a paragraph, a heading, a table cell), so each block is
// judged as the parser is about to read it, with the definitions the parser has actually
// kept. Past a bound, the markup that would cost that much is made literal text: a backslash
// before the bracket, never inside a code span, raw HTML or an autolink, and never in a
// definition.
namespace loomwright::MarkdownLimits {

// The library's own inline parse of one block.
using InlineParsing = void (*)(cmark_parser* parser, cmark_node* block, cmark_map* references, int options);

// What holds a document within its time where no limit of the system would end the library:
// the reading of the document, its blocks and their inline content, ends once the thread's
// processor time has reached `deadline`, so that the rest of the document's time is left for
// writing its page; past it, the library reads no more of the text, and a block whose inline
// content it has not read is its text as written. Nor does the library read a block's inline
// content longer than `longestBlock`. One for all the readings of one rendering, and told
// whether any bound changed the document from what the library alone would have read.
class InProgramBudget {
public:
    InProgramBudget(std::chrono::nanoseconds deadline, std::size_t longestBlock)
        : deadline_(deadline), longestBlock_(longestBlock) {}

    // Whether the reading may go on to `bytes` more of the text; once not, never again. The
    // thread's clock is looked at only after a few kilobytes or a few dozen pieces: it costs
    // more to read than a short block does to parse.
    bool allowsReading(std::size_t bytes);

    std::size_t longestBlock() const { return longestBlock_; }

    void markChanged() { changedDocument_ = true; }
    bool changedDocument() const { return changedDocument_; }

private:
    std::chrono::nanoseconds deadline_;
    std::size_t longestBlock_;
    // What was read since the clock was last looked at, and whether it had reached the deadline.
    std::size_t unlooked_ = 0;
    bool spent_ = false;
    bool changedDocument_ = false;
};

// The processor time the calling thread has used so far.
std::chrono::nanoseconds threadProcessorTime();

// The bounds of one document, kept from the first block's inline parse to the last.
class DocumentBounds {
public:
    // `markdown` is the document as the parser reads it; `memory` its parser's allocator;
    // `budget`, where the document is read in a process no limit of the system ends.
    DocumentBounds(std::string_view markdown, cmark_mem* memory, InProgramBudget* budget = nullptr);

    // Parses the inline content of `block` with `parse`, first making literal the markup
    // whose cost would take the document past a bound.
    void parseInlines(InlineParsing parse, cmark_parser* parser, cmark_node* block, cmark_map* references,
                      int options);

private:
    std::size_t referenceUseCost(InlineParsing parse, cmark_parser* parser, std::string_view label,
                                 cmark_map* references, int options);

    cmark_mem* memory_ = nullptr;
    InProgramBudget* budget_ = nullptr;
    bool mayHoldDefinitions_ = false;
    std::size_t walkLeft_ = 0;
    std::size_t copiesLeft_ = 0;
    // What one use of a label costs, by the label as written; 0 for a label that names no
    // definition.
    std::unordered_map<std::string, std::size_t> useCosts_;
};

}  // namespace loomwright::MarkdownLimits
