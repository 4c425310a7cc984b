// Ours against the parser library alone: small Markdown must come out of MarkdownRenderer as
// the library renders it on its own, byte for byte, and its text must be what the HTML
// parser reads from the library's markup.
//
// Only inputs inside the renderer's designed limits are compared; the others are skipped:
// - longer than 1 KB. Up to that size the library's cost stays far below the bound the
//   renderer keeps every document within, so the guard against pathological inputs must
//   leave them alone, and no table reaches the empty cells the table extension stops
//   filling in (MarkdownTableExtension::fillableCells: a table of C columns and R rows takes
//   at least 4C + 2R bytes, which at 1 KB is never 65,536 cells);
// - holding a backslash before "(" or "[" (MathMarkup::mayHoldExpressions): the renderer
//   turns \( … \) and \[ … \] into spans of mathematics, which the library does not know.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/markdown/MarkdownRenderer.h"
#include "core/markdown/MathMarkup.h"
#include "core/support/HTMLDocument.h"
#include "support/LibraryHTML.h"

using namespace loomwright;

namespace {

constexpr std::size_t largestCompared = 1024;

void abortUnlessEqual(const char* what, std::string_view ours, std::string_view library) {
    if (ours == library) return;
    std::size_t offset = 0;
    while (offset < ours.size() && offset < library.size() && ours[offset] == library[offset]) ++offset;
    std::fprintf(stderr, "%s differs from the library's at byte %zu\n--- ours:\n%.*s\n--- the library's:\n%.*s\n",
                 what, offset, static_cast<int>(ours.size()), ours.data(), static_cast<int>(library.size()),
                 library.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markdown(reinterpret_cast<const char*>(data), size);
    if (size > largestCompared || MathMarkup::mayHoldExpressions(markdown)) return 0;
    const std::string library = testing::libraryHTML(markdown);
    abortUnlessEqual("The HTML", MarkdownRenderer::html(markdown), library);
    abortUnlessEqual("The text", MarkdownRenderer::text(markdown), HTMLDocument::parseFragment(library).textContent());
    return 0;
}
