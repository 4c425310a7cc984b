// Block markers in an entry's Markdown and in the reusable blocks it names. The input is
// split at NUL bytes: the first piece is the Markdown, each further piece one block, whose
// identifier is its first line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/SiteContentComposer.h"

using namespace loomwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    for (std::size_t end = input.find('\0'); end != std::string_view::npos; end = input.find('\0')) {
        pieces.push_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    pieces.push_back(input);

    std::vector<SiteReusableBlock> blocks;
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        const std::string_view piece = pieces[index];
        const std::size_t lineEnd = std::min(piece.find('\n'), piece.size());
        blocks.push_back({.id = std::string(piece.substr(0, lineEnd)),
                          .name = "Block",
                          .markdown = std::string(piece.substr(std::min(lineEnd + 1, piece.size())))});
    }
    const auto result = SiteContentComposer::compose(pieces.front(), blocks);
    if (result.markdown.size() > SiteContentComposer::maximumComposedSize) std::abort();
    SiteContentComposer::blockIDs(pieces.front());
    for (const auto& block : blocks) SiteContentComposer::blockIDs(SiteContentComposer::marker(block));
    return 0;
}
