// The Markdown of an entry, mathematics included, rendered to HTML and read as plain text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/markdown/MarkdownRenderer.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markdown(reinterpret_cast<const char*>(data), size);
    MarkdownRenderer::html(markdown);
    MarkdownRenderer::text(markdown);
    return 0;
}
