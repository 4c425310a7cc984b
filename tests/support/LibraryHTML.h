#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace loomwright::testing {

// What the parser library renders on its own, with its own table extension and allocator,
// the options and the other extensions the renderer uses: the rendering ours must match.
inline std::string libraryHTML(std::string_view markdown) {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_UNSAFE);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    char* html = cmark_render_html(document, CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
    std::string result(html);
    cmark_get_default_mem_allocator()->free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return result;
}

// The library alone's page of `markdown`, and whether it kept so far within its half of the
// renderer's bound here and now (a quarter of it, of 1 s for each megabyte, never less than
// 0.25 s) that the renderer's own measurement, taken a moment later on a busy machine, must
// find it within too. A machine too busy for that leaves the document unjudged: the renderer promises the
// library's page wherever the library's cost is within the bound, as that cost is at the
// time.
struct LibraryRendering {
    std::string html;
    bool isClearlyWithinBound = false;
};

inline LibraryRendering libraryRendering(std::string_view markdown) {
    const auto threadSeconds = [] {
        timespec time{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
    };
    const double start = threadSeconds();
    LibraryRendering rendering{libraryHTML(markdown)};
    const double halfBound = std::max(0.25, double(markdown.size()) / 1e6);
    rendering.isClearlyWithinBound = threadSeconds() - start <= halfBound / 4;
    if (!rendering.isClearlyWithinBound)
        std::printf("the machine was too busy to judge a document of %zu bytes\n", markdown.size());
    return rendering;
}

// Bytes as a reader of a failure can tell them apart: controls and line ends escaped.
inline std::string visible(std::string_view bytes) {
    static constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '\n') {
            text += "\\n";
        } else if (byte == '\\') {
            text += "\\\\";
        } else if (code < 0x20 || code == 0x7F) {
            text += "\\x";
            text += digits[code >> 4];
            text += digits[code & 0xF];
        } else {
            text += byte;
        }
    }
    return text;
}

// Where our rendering parts from the library's, with what each holds around that byte;
// nothing when they are equal. For renderings too long to print whole.
inline std::optional<std::string> firstDifference(std::string_view ours, std::string_view library) {
    if (ours == library) return std::nullopt;
    const auto parting = std::mismatch(ours.begin(), ours.end(), library.begin(), library.end()).first;
    const auto offset = static_cast<std::size_t>(parting - ours.begin());
    constexpr std::size_t before = 80, after = 120;
    const std::size_t from = offset > before ? offset - before : 0;
    const auto around = [&](std::string_view text) {
        return "\"" + visible(text.substr(from, offset - from)) + "\" then \"" +
               visible(text.substr(std::min(offset, text.size()), after)) + "\"";
    };
    return "first differs at byte " + std::to_string(offset) + " (ours " + std::to_string(ours.size()) +
           " bytes, the library's " + std::to_string(library.size()) + ")\n  ours:    " + around(ours) +
           "\n  library: " + around(library);
}

// How often `part` stands in `text`, overlaps included.
inline std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t found = text.find(part); found != std::string_view::npos; found = text.find(part, found + 1))
        ++count;
    return count;
}

}  // namespace loomwright::testing
