#include <time.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "core/markdown/DocumentMemory.h"
#include "core/markdown/MarkdownRenderer.h"
#include "support/LibraryHTML.h"

namespace loomwright {
namespace {

using testing::occurrences;

std::string repeated(std::string_view unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t time = 0; time < times; ++time) text.append(unit);
    return text;
}

TEST(MarkdownAutolinkExtensionTest, LinksAsTheLibrarysOwnExtensionDoes) {
    using namespace std::string_view_literals;
    const std::string_view documents[] = {
        // E-mail addresses: the characters of local parts and domains, and where one ends.
        "write to a@b.co today", "foo.bar+baz-qux_x@example.com.", "a@b.c_", "a@b", "a@b.", "@a.b", "x@-.b",
        "a@@b.co", "a@b@c.de", "x.@a.b", "..@a.b", "+@a.b", "a@b.co)", "(a@b.co)", "a@b.co-", "a@b-c.d_e",
        "a@b.c.d@e.f", "a@b.c1", "a@1.2", "a@b.co,c@d.ef;g@h.ij", "a@b.co/x", "\"a@b.co\"", "a@b.co&amp;",
        "a@b.co:c@d.ef", "a@b.co<c@d.ef", "a@b.co@", "a@b.co.", "a@b.co..", "a@b.co.x@y.z",
        // Schemes before an address, where they stand apart and where they do not.
        "mailto:a@b.co", "xmailto:a@b.co", ".mailto:a@b.co", "mailto:mailto:a@b.co", "MAILTO:a@b.co",
        "a mailto:a@b.co", "ilto:a@b.co", "xmpp:a@b.co/res", "xmpp:a@b.co/", "a:xmpp:a@b.co", "xmpp:mailto:a@b.co",
        "mailto:xmpp:a@b.co/r", "a@b.cmailto:c@d.ef", "a@b.co:mailto:c@d.ef", "a@b.co:xmpp:c@d.ef/g",
        "**x**mailto:a@b.co", "**x**ilto:a@b.co", "`m`ailto:a@b.co", "a@b.co:b@c.de",
        // Addresses among other inline markup.
        "*a@b.co*", "_a@b.co_", "**a@b.co**", "~~a@b.co~~", "`a@b.co`", "[a@b.co](/u)", "[x](mailto:a@b.co)",
        "![a@b.co](i.png)", "<a@b.co>", "<span>a@b.co</span>", "a\\@b.co", "a&#64;b.co", "a&amp;b@c.de",
        "[a@b.co]", "[a@b.co]: /u\n\n[a@b.co]", "a@b.co  \nc@d.ef", "a@b.co\nc@d.ef", "a*b*c@d.ef",
        "# a@b.co\n\n> c@d.ef\n\n- e@f.gh\n\n    i@j.kl\n\n```\nm@n.op\n```",
        "| a@b.co | x |\n|---|---|\n| c@d.ef | www.x.yz |\n| e@f | http://g.h |",
        // "www." and URLs.
        "www.example.com", "www.example", "(www.example.com)", "www.example.com/a_(b)", "www.a.b)))",
        "www.a.b/((c))", "www.a.b/((c)))", "xwww.a.b", "_www.a.b_", "*www.a.b*", "~www.a.b~", "(www.a.b(",
        "www.a_b.c", "www.a.b_c.d", "www.a._b.c", "www.a_.b.c", "www._a.b.c", "www.a.com&amp;", "www.a.com&x;",
        "www.a.com&;", "www.a.com;", "www.a.com<b", "www.a.com?!.,:*_~'\"", "www.<", "www.a", "www.", "www..",
        "www.a.b.", "www.a..b", "www.a.b-c", "_www._www._www.a.b", "www.a.b\twww.c.d", "WWW.a.b",
        "http://a.b", "HTTPS://A.B/c?d=e", "ftp://x", "xhttp://a.b", "http://a_b.c", "http://a.b_c",
        "http://", "http://<a", "http://a<b", "http:///a", "http:/a", "a http://a.b/c.", "http://a.b/(c))",
        "mailto://a.b", "[http://a.b](c)", "[www.a.b]", "![www.a.b](c)", "<http://a.b>", "`http://a.b`",
        "http://a.b:80/c", "https://a.b/c?d=e&amp;f", "www.a.b/c&quot;", "http://a.b http://c.d",
        // Bytes outside ASCII: malformed UTF-8, characters of several bytes, NUL.
        "\xff@a.bc", "a@b.c\xff", "a\xc3@b.co", "\xc3\xa9@b.co", "a@\xc3\xa9.co", "www.\xc3\xa9.com",
        "http://\xc3\xa9.com", "http://a.b/\xc3\xa9", "www.a.b\xe2\x80\x83x", "http://a\xe2\x80\x94.b",
        "a\0@b.co"sv, "a@b.co\0"sv, "www.a\0.b"sv, "http://a.b\0c"sv,
        // Runs of "@".
        "@", "@@@@", "a@a@a@a@a@", "a@a.a a@a.a a@a.a", "@a.b@c.d@e.f",
    };
    for (const std::string_view document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(MarkdownRenderer::html(document), testing::libraryHTML(document));
    }
}

// The library looks at no more than 1,001 "@" in one text: the addresses after that stay
// text, in every text on its own.
TEST(MarkdownAutolinkExtensionTest, LeavesTheAddressesTheLibraryLeavesInALongText) {
    const struct {
        std::string markdown;
        std::size_t links;
    } rows[] = {
        {repeated("a@a.a ", 1'000), 1'000},
        {repeated("a@a.a ", 1'001), 1'001},
        {repeated("a@a.a ", 1'002), 1'001},
        {repeated("a@a.a ", 3'000), 1'001},
        {repeated("a@ ", 600) + repeated("a@a.a ", 600), 401},     // failed "@" count too
        {repeated("a@a.a\n", 1'500), 1'500},                       // each line is a text of its own
        {"*" + repeated("a@a.a ", 1'100) + "a@a.a* " + repeated("a@a.a ", 5), 1'006},  // emphasis
        {repeated("a@a.a ", 1'100) + "`code` " + repeated("a@a.a ", 1'100), 2'002},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.markdown.substr(0, 40));
        const std::string html = MarkdownRenderer::html(row.markdown);
        EXPECT_EQ(html, testing::libraryHTML(row.markdown));
        EXPECT_EQ(occurrences(html, "<a href"), row.links);
    }
}

TEST(MarkdownAutolinkExtensionTest, LinksRandomTextsAsTheLibraryDoes) {
    const std::string_view pieces[] = {
        "a", "b", "w", "@", ".", "-", "_", "+", " ", ":", "/", "w", "\n", "<", ">", "*", "[", "]", "(", ")", "`", "|",
        "www.", "mailto:", "xmpp:", "http://", "&amp;", ";", "~", "\xc3\xa9", "\xff", "m", "co", "1", "\n\n", "|-|\n",
    };
    std::mt19937 random(20261214);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 60);
    for (int document = 0; document < 10'000; ++document) {
        std::string markdown;
        for (int piece = length(random); piece > 0; --piece) markdown.append(pieces[pick(random)]);
        SCOPED_TRACE(markdown);
        ASSERT_EQ(MarkdownRenderer::html(markdown), testing::libraryHTML(markdown));
    }
}

double threadSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

struct RenderingCost {
    double seconds = 0;
    std::size_t bytesHeld = 0;
};

// Renders on a thread of its own, whose document memory has held nothing before.
RenderingCost renderingCost(const std::string& markdown) {
    RenderingCost cost;
    std::thread([&] {
        const double start = threadSeconds();
        const std::string html = MarkdownRenderer::html(markdown);
        cost.seconds = threadSeconds() - start;
        cost.bytesHeld = DocumentMemory::peakBytesHeld();
    }).join();
    return cost;
}

// Texts that cost the library the square of their length, or their length a thousand
// times over: seconds each, and for the addresses a gigabyte. Each must stay within 2 s
// and 300 MB per megabyte of text, and within a second however short.
TEST(MarkdownAutolinkExtensionTest, CostsInProportionToTheText) {
    const struct {
        std::string_view before, unit;
        std::size_t size;
    } rows[] = {
        {"", "a@", 1'000'000},         // each "@" read the rest of the text again
        {"", "a@a.a ", 1'000'000},     // each address copied the rest of the text
        {"", "www._", 100'000},        // each "www." read the same domain again
        {"", "http://a<", 250'000},    // each URL read on to the end of the line
        {"www.a", ")", 100'000},       // each ")" counted the parentheses of the whole link again
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unit);
        const std::string markdown = std::string(row.before) + repeated(row.unit, row.size / row.unit.size());
        const RenderingCost cost = renderingCost(markdown);
        const double megabytes = double(markdown.size()) / 1e6;
        EXPECT_LT(cost.seconds, std::max(1.0, 2 * megabytes));
        EXPECT_LT(cost.bytesHeld, 300 * markdown.size());
    }
}

}  // namespace
}  // namespace loomwright
