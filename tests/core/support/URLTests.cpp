#include "core/support/URL.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace loomwright {

// Failing comparisons show the address rather than the struct's bytes.
void PrintTo(const URL& url, std::ostream* stream) {
    *stream << '"' << url.text << "\" (" << url.normalizedText() << ')';
}

namespace {

using namespace std::string_view_literals;
using std::nullopt;

constexpr std::string_view rfcBase = "http://a/b/c/d;p?q";

struct ResolutionRow {
    std::string_view reference, expected;
};

void expectResolutions(std::string_view base, std::initializer_list<ResolutionRow> rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reference);
        const auto resolved = URL::resolve(row.reference, base);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->text, row.expected);
        // The result is a proper value: reading its text back gives the same components.
        EXPECT_EQ(URL::parse(resolved->text), resolved);
    }
}

TEST(SupportURL, ResolvesTheRFC3986NormalExamples) {
    expectResolutions(rfcBase, {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
    });
}

TEST(SupportURL, ResolvesTheRFC3986AbnormalExamples) {
    expectResolutions(rfcBase, {
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},  // strict: a scheme always makes the reference absolute
    });
}

TEST(SupportURL, ResolutionKeepsTheBaseAuthorityAndTheReferenceEscapes) {
    expectResolutions("https://user:pw@example.com:8443/blog/2024/post.html?page=2#top", {
        {"images/pic%20one.png", "https://user:pw@example.com:8443/blog/2024/images/pic%20one.png"},
        {"../../feed.xml?x=%26", "https://user:pw@example.com:8443/feed.xml?x=%26"},
        {"//cdn.example.com/./a/../lib.js", "https://cdn.example.com/lib.js"},
        {"#comments", "https://user:pw@example.com:8443/blog/2024/post.html?page=2#comments"},
        {"HTTP://Other.example/A/./B", "HTTP://Other.example/A/B"},
    });
    // A base with an authority and an empty path merges as if its path were "/".
    expectResolutions("http://example.com", {{"g", "http://example.com/g"}, {"", "http://example.com"}});
    EXPECT_EQ(URL::resolve("g", "http://a b/"), nullopt);
    EXPECT_EQ(URL::resolve("a b", "http://a/"), nullopt);
}

TEST(SupportURL, ReassembledTextKeepsItsMeaningWhenAPathCouldReadAsSomethingElse) {
    const struct {
        std::string_view reference, base, expected;
    } rows[] = {
        // A path starting "//" without an authority would read back as a host.
        {"..//x", "a:/b/c", "a:/.//x"},
        // A relative result whose first segment holds ":" would read back as a scheme.
        {"./d:e", "c", "./d:e"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reference);
        const auto resolved = URL::resolve(row.reference, row.base);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->text, row.expected);
        const auto reread = URL::parse(resolved->text);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->scheme, resolved->scheme);
        EXPECT_EQ(reread->host, resolved->host);
        EXPECT_EQ(URL::removingDotSegments(reread->path), resolved->path);
    }
}

TEST(SupportURL, RemovesDotSegments) {
    const struct {
        std::string_view path, expected;
    } rows[] = {
        {"/a/b/c/./../../g", "/a/g"},
        {"mid/content=5/../6", "mid/6"},
        {"", ""},
        {"/", "/"},
        {"/..", "/"},
        {"/a/..", "/"},
        {"/a/b/..", "/a/"},
        {"/a/./", "/a/"},
        {"/a//../b", "/a/b"},  // an empty segment is a segment
        {"../../x", "x"},
        {"/.hidden/..dots../.../x", "/.hidden/..dots../.../x"},
        {"/%2E%2E/x", "/%2E%2E/x"},  // escaped dots are data, not dot segments
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(URL::removingDotSegments(row.path), row.expected);
    }
}

TEST(SupportURL, ParsesComponentsAsWritten) {
    using S = std::optional<std::string>;
    const struct {
        std::string_view text;
        S scheme, user, host;
        std::optional<std::uint16_t> port;
        std::string_view path;
        S query, fragment;
    } rows[] = {
        {"https://user:pw@Example.com:443/a/b?x=1&y=2#top", "https", "user:pw", "Example.com", 443, "/a/b",
         "x=1&y=2", "top"},
        {"https://", "https", nullopt, "", nullopt, "", nullopt, nullopt},
        {"HTTPS://EXAMPLE.COM", "HTTPS", nullopt, "EXAMPLE.COM", nullopt, "", nullopt, nullopt},
        {"mailto:a@b.c", "mailto", nullopt, nullopt, nullopt, "a@b.c", nullopt, nullopt},
        {"urn:isbn:0451450523", "urn", nullopt, nullopt, nullopt, "isbn:0451450523", nullopt, nullopt},
        {"file:///tmp/x", "file", nullopt, "", nullopt, "/tmp/x", nullopt, nullopt},
        {"g+1.-x:y", "g+1.-x", nullopt, nullopt, nullopt, "y", nullopt, nullopt},
        {"http://[::1]:8080/", "http", nullopt, "[::1]", 8080, "/", nullopt, nullopt},
        {"http://[2001:db8::7]/", "http", nullopt, "[2001:db8::7]", nullopt, "/", nullopt, nullopt},
        {"http://[::ffff:192.0.2.1]", "http", nullopt, "[::ffff:192.0.2.1]", nullopt, "", nullopt, nullopt},
        {"http://[1:2:3:4:5:6:7:8]", "http", nullopt, "[1:2:3:4:5:6:7:8]", nullopt, "", nullopt, nullopt},
        {"http://[v1.fe:x]/", "http", nullopt, "[v1.fe:x]", nullopt, "/", nullopt, nullopt},
        {"http://192.0.2.1:0/", "http", nullopt, "192.0.2.1", 0, "/", nullopt, nullopt},
        {"http://a:65535", "http", nullopt, "a", 65535, "", nullopt, nullopt},
        {"http://a:0080", "http", nullopt, "a", 80, "", nullopt, nullopt},
        {"http://a:/", "http", nullopt, "a", nullopt, "/", nullopt, nullopt},  // empty port
        {"http://:80", "http", nullopt, "", 80, "", nullopt, nullopt},
        {"http://a@b@c/", "http", "a@b", "c", nullopt, "/", nullopt, nullopt},
        {"http://example.com?#", "http", nullopt, "example.com", nullopt, "", "", ""},
        {"http://a/p?q=?/#f#g", "http", nullopt, "a", nullopt, "/p", "q=?/", "f#g"},
        {"http://a/%E2%9C%93/[x]", "http", nullopt, "a", nullopt, "/%E2%9C%93/[x]", nullopt, nullopt},
        {"//host/path", nullopt, nullopt, "host", nullopt, "/path", nullopt, nullopt},
        {"//", nullopt, nullopt, "", nullopt, "", nullopt, nullopt},
        {"a/b:c", nullopt, nullopt, nullopt, nullopt, "a/b:c", nullopt, nullopt},
        {"?q", nullopt, nullopt, nullopt, nullopt, "", "q", nullopt},
        {"#f", nullopt, nullopt, nullopt, nullopt, "", nullopt, "f"},
        {"", nullopt, nullopt, nullopt, nullopt, "", nullopt, nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto url = URL::parse(row.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(*url, (URL{.text = std::string(row.text),
                             .scheme = row.scheme,
                             .user = row.user,
                             .host = row.host,
                             .port = row.port,
                             .path = std::string(row.path),
                             .query = row.query,
                             .fragment = row.fragment}));
        EXPECT_EQ(url->isAbsolute(), row.scheme.has_value());
        EXPECT_EQ(url->hasHost(), row.host && !row.host->empty());
    }
}

TEST(SupportURL, LowercasesOnlyOnRequest) {
    const auto url = URL::parse("HTTPS://EXAMPLE.COM");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->text, "HTTPS://EXAMPLE.COM");
    EXPECT_EQ(url->scheme, "HTTPS");
    EXPECT_EQ(url->lowercasedScheme(), "https");
    EXPECT_EQ(URL::parse("//h")->lowercasedScheme(), "");
}

TEST(SupportURL, ReassemblesTheComponents) {
    const struct {
        std::string_view text, expected;
    } rows[] = {
        {"HTTPS://u@EXAMPLE.com:8443/A%2fb?Q=1#F", "HTTPS://u@EXAMPLE.com:8443/A%2fb?Q=1#F"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://a:0080/x", "http://a:80/x"},
        {"http://a:/x", "http://a/x"},
        {"https://", "https://"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"http://example.com?#", "http://example.com?#"},
        {"//host", "//host"},
        {"?q", "?q"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto url = URL::parse(row.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->normalizedText(), row.expected);
    }
}

TEST(SupportURL, RejectsTextThatIsNotAnAddress) {
    const std::string_view rows[] = {
        // White space and other controls, wherever they stand.
        "https://exa mple.com", "https://example.com/a b", " https://example.com", "https://example.com ",
        "https://example.com/\t", "https://example.com/\n", "https://example.com/\r", "a\0b"sv,
        "https://example.com/\x01", "https://example.com/\x7F",
        // Characters an address never holds raw.
        "https://example.com/<", "https://example.com/>", "https://example.com/\"",
        "https://example.com/{", "https://example.com/}", "https://example.com/|",
        "https://example.com/\\", "https://example.com/^", "https://example.com/`", "#a|b", "?<q>",
        // Raw non-ASCII: an IDN host, an accented path, a lone continuation byte.
        "https://exämple.com", "https://example.com/café", "https://example.com/\x80", "\xFF",
        // Percent signs that do not start an escape.
        "%", "a%2", "%4", "%zz", "%%41", "https://example.com/100%", "https://example.com/?q=%G1",
        "https://ex%2.com/",
        // Ports.
        "http://a:65536/", "http://a:-1/", "http://a:8o/", "http://a: 80/", "http://a:80:80/",
        "http://a:99999999999999999999/", "http://[::1]:x/",
        // Schemes; a relative reference may not have ":" in its first segment.
        "1http://a/", ":foo", "+x:y", "ht_tp://a/", "-:", "a%3Ab:c",
        // Hosts.
        "http://[::1/", "http://[::1]x/", "http://[1:2:3:4:5:6:7:8:9]/", "http://[1:2:3:4:5:6:7]/",
        "http://[::1::]/", "http://[:1::]/", "http://[12345::]/", "http://[example.com]/",
        "http://[::256.0.0.1]/", "http://[::01.2.3.4]/", "http://[]/", "http://[v.x]/", "http://[v1.]/",
        "http://a]b/", "http://a[b/", "http://[a@b]@c/",
    };
    for (const auto& text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(URL::parse(text), nullopt);
    }
}

TEST(SupportURL, PercentDecodesWithoutTreatingPlusAsSpace) {
    const struct {
        std::string_view encoded;
        std::optional<std::string> decoded;
    } rows[] = {
        {"", ""},
        {"plain", "plain"},
        {"a+b%20c", "a+b c"},
        {"caf%C3%A9", "café"},
        {"caf%c3%a9", "café"},  // lower-case hex
        {"%2541", "%41"},       // decoded once only
        {"%00", std::string("\0", 1)},
        {"%", nullopt},
        {"abc%", nullopt},
        {"%2", nullopt},
        {"%g0", nullopt},
        {"%0g", nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoded);
        EXPECT_EQ(percentDecoded(row.encoded), row.decoded);
    }
}

TEST(SupportURL, PercentEncodesOutsideTheUnreservedAndAllowedCharacters) {
    const struct {
        std::string_view text, alsoAllowed, encoded;
    } rows[] = {
        {"AZaz09-._~", "", "AZaz09-._~"},
        {"Grüße, Welt/1+1", "", "Gr%C3%BC%C3%9Fe%2C%20Welt%2F1%2B1"},
        {"Grüße, Welt/1+1", "/", "Gr%C3%BC%C3%9Fe%2C%20Welt/1%2B1"},
        {"a b&c=d", "&=", "a%20b&c=d"},
        {"100%", "%", "100%"},  // the caller asked for it
        {"日本", "", "%E6%97%A5%E6%9C%AC"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(percentEncoded(row.text, row.alsoAllowed), row.encoded);
    }
}

TEST(SupportURL, PercentEncodesWhatAURICannotHoldAndNoEscapeTwice) {
    const struct {
        std::string_view text, alsoEncoded, encoded;
    } rows[] = {
        {"https://example.com/a-b_c.d~e/?q=1&r=2#top", "", "https://example.com/a-b_c.d~e/?q=1&r=2#top"},
        {"/caf\u00E9-6/", "", "/caf%C3%A9-6/"},
        {"/\U0001F600/", "", "/%F0%9F%98%80/"},
        {"/two words/", "", "/two%20words/"},
        {"/<a>\"{b}|\\^`\x7F\x01/", "", "/%3Ca%3E%22%7Bb%7D%7C%5C%5E%60%7F%01/"},
        {"/caf%C3%A9-6/", "", "/caf%C3%A9-6/"},   // already encoded
        {"/caf%c3%a9/", "", "/caf%c3%a9/"},       // lower-case escapes stay as written
        {"/100%/50%2/%zz", "", "/100%25/50%252/%25zz"},
        {"/c#/why?/[x]", "?#[]", "/c%23/why%3F/%5Bx%5D"},
        {"/!$&'()*+,;=:@/", "", "/!$&'()*+,;=:@/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string encoded = percentEncodedURI(row.text, row.alsoEncoded);
        EXPECT_EQ(encoded, row.encoded);
        EXPECT_EQ(percentEncodedURI(encoded, row.alsoEncoded), encoded);  // encoding twice changes nothing
        EXPECT_TRUE(URL::parse(encoded));
    }
}

TEST(SupportURL, EncodingEveryByteRoundTripsAndParsesAsAPath) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
    everyByte += "/naïve ☃ résumé";
    const auto encoded = percentEncoded(everyByte, "/");
    EXPECT_EQ(percentDecoded(encoded), everyByte);
    const auto url = URL::parse("https://example.com/" + encoded);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path, "/" + encoded);
    EXPECT_EQ(percentDecoded(url->path), "/" + everyByte);
}

TEST(SupportURL, TrimsSlashesAtBothEndsOnly) {
    const struct {
        std::string_view text;
        std::string_view trimmed;
    } rows[] = {{"", ""}, {"/", ""}, {"///", ""}, {"a", "a"}, {"/a/b/", "a/b"}, {"//a//b//", "a//b"}, {" /a/ ", " /a/ "}};
    for (const auto& row : rows) EXPECT_EQ(trimmingSlashes(row.text), row.trimmed) << row.text;
}

}  // namespace
}  // namespace loomwright
