#pragma once

#include <cstddef>

struct cmark_mem;

// The memory a Markdown document is built in. The parser allocates every node of a
// document, and every piece of text it holds, on its own and frees them one by one with the
// document: a few thousand small blocks for an entry, which on a big site's build cost the
// system allocator more time than the parsing. A document is built instead in memory of its
// thread's own, taken back whole once the thread holds no document, and filled again by the
// next one. A block the parser frees before then is taken again by a later block of its
// size, so the memory a document holds grows with what it keeps, never with what it frees
// and takes again; blocks too big to share out that way come from the system allocator.
namespace loomwright::DocumentMemory {

// Marks a document in use on this thread, from its parser's making to its freeing: the
// thread's memory is taken back when the last one ends.
class Use {
public:
    Use();
    Use(Use&& other) noexcept;
    Use& operator=(Use&&) = delete;
    ~Use();

private:
    bool held_ = true;
};

// The functions the parser allocates with; each works on the calling thread's memory, and
// ends the process, as the parser's own allocator does, when the system has none left.
cmark_mem* allocator();

// The most bytes this thread's documents have held at once since the thread started:
// blocks in use or free for the taking, and blocks from the system allocator.
std::size_t peakBytesHeld();

}  // namespace loomwright::DocumentMemory
