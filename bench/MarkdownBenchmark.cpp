// Markdown to HTML and back on the entries of a 10,000-entry corpus.
//   render/wrapper      MarkdownRenderer::html of every entry (mathematics protection and
//                       token restore around cmark-gfm)
//   render/bareLibrary  the same texts through cmark-gfm alone, with the same extensions
//   render/sideBySide   both, alternating in one loop; the counter `overhead` is the
//                       wrapper's time over the bare library's (target: at most 1.20)
//   htmlToMarkdown      HTMLMarkdownConverter::markdown of the rendered HTML of every
//                       entry, one core (target: 10 MB/s or more)
//   htmlToMarkdown/messy  messy real-world HTML (unclosed and misnested tags, nested
//                       tables, scripts, comments, entities) of 128 KiB to 8 MiB; the
//                       fitted complexity must come out as N, never N^2

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <vips/vips8>

#include "CorpusGenerator.h"
#include "core/markdown/HTMLMarkdownConverter.h"
#include "core/markdown/MarkdownRenderer.h"
#include "support/LibraryHTML.h"

namespace {

using namespace loomwright;

std::vector<std::string> corpusMarkdown() {
    const auto site = bench::makeCorpusSite(10'000, 1);
    std::vector<std::string> texts;
    texts.reserve(site.entries.size());
    for (const auto& entry : site.entries)
        if (entry.markdown) texts.push_back(*entry.markdown);
    return texts;
}

const std::vector<std::string>& markdownTexts() {
    static const auto texts = corpusMarkdown();
    return texts;
}

std::size_t totalSize(const std::vector<std::string>& texts) {
    std::size_t size = 0;
    for (const auto& text : texts) size += text.size();
    return size;
}

void renderWrapper(benchmark::State& state) {
    const auto& texts = markdownTexts();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(MarkdownRenderer::html(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalSize(texts)));
}

void renderBareLibrary(benchmark::State& state) {
    const auto& texts = markdownTexts();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(testing::libraryHTML(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalSize(texts)));
}

void renderSideBySide(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& texts = markdownTexts();
    Clock::duration wrapper{}, bare{};
    for (auto _ : state) {
        auto start = Clock::now();
        for (const auto& text : texts) benchmark::DoNotOptimize(testing::libraryHTML(text));
        bare += Clock::now() - start;
        start = Clock::now();
        for (const auto& text : texts) benchmark::DoNotOptimize(MarkdownRenderer::html(text));
        wrapper += Clock::now() - start;
    }
    state.counters["overhead"] = std::chrono::duration<double>(wrapper) / std::chrono::duration<double>(bare);
}

void htmlToMarkdown(benchmark::State& state) {
    std::vector<std::string> pages;
    pages.reserve(markdownTexts().size());
    for (const auto& text : markdownTexts()) pages.push_back(MarkdownRenderer::html(text));
    for (auto _ : state)
        for (const auto& page : pages) benchmark::DoNotOptimize(HTMLMarkdownConverter::markdown(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalSize(pages)));
}

// Real-world HTML at its untidiest, repeated to the size asked for.
std::string messyHTML(std::size_t atLeast) {
    std::string html;
    html.reserve(atLeast + 4096);
    for (int index = 0; html.size() < atLeast; ++index) {
        const std::string number = std::to_string(index);
        html += "<!-- comment with <p>tags</p> inside -->\n<div style=\"color:#333\" class=post>\n<h2 id=s";
        html += number;
        html += ">Section &amp; notes</h2>\n<p>Unclosed paragraph with <b>bold <i>misnested</b> italic</i> caf\u00e9 "
                "&copy; 2024&nbsp;text\n<p>A <a href=\"https://example.com/?a=1&amp;b=";
        html += number;
        html += "\">link</a>, a&lt;b and &lt;script&gt;.\n<script>document.write(\"<p>x</p>\")</script>"
                "<table border=1><tr><td>cell <i>unclosed<td>two<tr><td colspan=2><table><tr><td>inner"
                "</td></tr></table></table>\n<ul><li>one<li>two <code>x_y</code><li>three<ul><li>nested</ul></ul>\n"
                "<blockquote>quoted<br>lines<p>more</blockquote><pre><code>a &lt; b\n</code></pre>\n"
                "<img src=\"photo.jpg\" alt=\"a photo\"></div>\n";
    }
    return html;
}

void htmlToMarkdownMessy(benchmark::State& state) {
    const auto html = messyHTML(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(HTMLMarkdownConverter::markdown(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
    state.SetComplexityN(static_cast<std::int64_t>(html.size()));
}

BENCHMARK(renderWrapper)->Name("render/wrapper")->Unit(benchmark::kMillisecond);
BENCHMARK(renderBareLibrary)->Name("render/bareLibrary")->Unit(benchmark::kMillisecond);
BENCHMARK(renderSideBySide)->Name("render/sideBySide")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(htmlToMarkdown)->Name("htmlToMarkdown")->Unit(benchmark::kMillisecond);
BENCHMARK(htmlToMarkdownMessy)
    ->Name("htmlToMarkdown/messy")
    ->RangeMultiplier(4)
    ->Range(128 << 10, 8 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) {
        std::cerr << "libvips did not start: " << vips_error_buffer() << "\n";
        return 1;
    }
    cmark_gfm_core_extensions_ensure_registered();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
