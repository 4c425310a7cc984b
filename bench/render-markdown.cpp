// render-markdown FILE [--text]
// Prints the HTML that the build gives for the Markdown in FILE (with --text, the text a
// reader sees in it), through the renderer's own path: in this process or in the worker
// process that renders long documents, and through the fallback where the library's own
// rendering passes its limits, which it then says on standard error (for the HTML).

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/markdown/MarkdownRenderer.h"

int main(int argc, char** argv) {
    const bool text = argc == 3 && std::string_view(argv[2]) == "--text";
    if (argc != 2 && !text) {
        std::cerr << "usage: render-markdown FILE [--text]\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "render-markdown: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string markdown((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    using namespace loomwright;
    if (text) {
        const std::string output = MarkdownRenderer::text(markdown);
        std::fwrite(output.data(), 1, output.size(), stdout);
        return 0;
    }
    const MarkdownRenderer::BoundedHTML rendered = MarkdownRenderer::boundedHTML(markdown);
    if (rendered.passedBound)
        std::cerr << "render-markdown: the library's rendering passed its limits; this is the fallback's\n";
    std::fwrite(rendered.html.data(), 1, rendered.html.size(), stdout);
    return 0;
}
