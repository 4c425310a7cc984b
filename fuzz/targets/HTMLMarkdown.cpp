// The HTML of an imported or HTML-only entry, turned into Markdown for the editor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/markdown/HTMLMarkdownConverter.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::string markdown = HTMLMarkdownConverter::markdown(html);
    // Never more than one line break at the end of a non-empty result.
    if (markdown.ends_with("\n\n")) std::abort();
    HTMLMarkdownConverter::looksLikeHTML(html);
    return 0;
}
