/*
 * Checks how MediaSignature names a file type from content alone. The first test feeds the opening
 * bytes of many formats to extension and expects a file extension or nothing. The second is about
 * SVG, which is text and has to be judged as a whole document: isScriptFreeSVG decides, and
 * extension must answer svg for exactly the documents in the table that it accepts.
 */
#include "core/support/MediaSignature.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using namespace std::string_literals;

TEST(MediaSignatureTest, KnowsMediaByItsLeadingBytesOnly) {
    // Rows with zero bytes need the s suffix, or the string would end at the first one. "\x18" is
    // a literal of its own because the f of ftyp would be read as another hex digit. Some
    // containers share their first bytes, and a later tag decides: WEBP or WAVE at offset 8 of
    // RIFF, the brand after ftyp. For fonts the two bytes after the tag are the table count, 14 in
    // the ttf row, while the comma and space after "true" would make 11296.
    const struct {
        std::string bytes;
        std::optional<std::string_view> extension;
    } rows[] = {
        {"\xFF\xD8\xFF\xE0rest", "jpg"},
        {"\x89PNG\r\n\x1A\nrest", "png"},
        {"GIF89a<script>alert(1)</script>", "gif"},  // served as a GIF, nothing runs
        {"RIFF\x10\0\0\0WEBPVP8 "s, "webp"},
        {"RIFF\x10\0\0\0WAVEfmt "s, "wav"},
        {"\0\0\0\x18" "ftypavif\0\0\0\0"s, "avif"},
        {"\0\0\0\x18" "ftypheic\0\0\0\0"s, "heic"},
        {"\0\0\0\x18" "ftypisom\0\0\0\0"s, "mp4"},
        {"\0\0\0\x18" "ftypqt  \0\0\0\0"s, "mov"},
        {"\x1A\x45\xDF\xA3\x9F\x42\x82\x84webm", "webm"},
        {"ID3\x04\0\0"s, "mp3"},
        {"\xFF\xFB\x90\x64", "mp3"},
        {"\xFF\xF1\x50\x80", "aac"},
        {"OggS\0\2"s, "ogg"},
        {"fLaC\0\0"s, "flac"},
        {"wOF2\0\1"s, "woff2"},
        {"OTTO\0\x0B\0\x80\0\x03\0\x30"s, "otf"},
        {"\0\1\0\0\0\x0E\0\x80\0\x03\0\x60"s, "ttf"},
        {"true, says the page", std::nullopt},  // a font's tag, but no font's table count
        {"%PDF-1.7\n", "pdf"},
        {"BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, "bmp"},
        {"\0\0\1\0\1\0"s + std::string(16, '\x10'), "ico"},
        {"\0\0\1\0\0\0"s + std::string(16, '\x10'), std::nullopt},  // no image in it
        {"BM is not a bitmap without its header", std::nullopt},
        {"RIFF\x10\0\0\0JUNK"s, std::nullopt},
        {"<!doctype html><title>x</title>", std::nullopt},
        {"<?php echo 1; ?>", std::nullopt},
        {"alert(document.cookie)", std::nullopt},
        {"PK\3\4 a zip"s, std::nullopt},
        {"", std::nullopt},
        {" \xFF\xD8\xFF", std::nullopt},  // a signature counts only at the start
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.substr(0, 16));
        // An empty optional equals only an empty result, so the nullopt rows fail if any extension
        // comes back.
        EXPECT_EQ(MediaSignature::extension(row.bytes), row.extension);
    }
}

// An SVG opened from the site's origin runs its script there, so only one that cannot is
// kept as media.
TEST(MediaSignatureTest, KeepsAnSVGOnlyWhenNothingInItCanRunScript) {
    // An opening tag left unclosed, for rows to add content and the end tag. It declares the xlink
    // prefix, without which xlink:href would not be well-formed.
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
    // Names count by namespace and without regard to case, so x:script bound to the SVG namespace
    // is refused like script. Links are judged after character references are decoded: &#x09; is a
    // tab and &#58; a colon, and browsers drop the tab, which leaves a javascript link. A data
    // link may hold a PNG but not HTML. The set rows would put a script link or handler in place
    // only when the animation runs.
    const struct {
        std::string document;
        bool kept;
    } rows[] = {
        {open + "<rect width=\"1\" style=\"fill:red\"/><a href=\"https://example.com/\"><text>x</text></a></svg>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<!-- made by hand -->\n" +
             open + "<image xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"/></svg>",
         true},
        {open + "<script>alert(1)</script></svg>", false},
        {open + "<SCRIPT>alert(1)</SCRIPT></svg>", false},
        {open + "<x:script xmlns:x=\"http://www.w3.org/2000/svg\">alert(1)</x:script></svg>", false},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"/>", false},
        {open + "<rect ONCLICK=\"alert(1)\"/></svg>", false},
        {open + "<foreignObject><div xmlns=\"http://www.w3.org/1999/xhtml\">x</div></foreignObject></svg>", false},
        {open + "<h:iframe xmlns:h=\"http://www.w3.org/1999/xhtml\" src=\"https://example.com\"/></svg>", false},
        {open + "<a xlink:href=\"javascript:alert(1)\"><text>x</text></a></svg>", false},
        {open + "<a href=\" JaVa&#x09;ScRiPt&#58;alert(1)\"><text>x</text></a></svg>", false},
        {open + "<a href=\"data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;\"><text>x</text></a></svg>", false},
        {open + "<a><set attributeName=\"href\" to=\"javascript:alert(1)\"/><text>x</text></a></svg>", false},
        {open + "<rect><set attributeName=\"onclick\" to=\"alert(1)\"/></rect></svg>", false},
        {"<?xml-stylesheet type=\"text/xsl\" href=\"https://example.com/x.xsl\"?>" + open + "</svg>", false},
        {"<!DOCTYPE svg [<!ENTITY x \"<script>alert(1)</script>\">]>" + open + "&x;</svg>", false},
        {"<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><svg/></body></html>", false},
        {"<svg><rect/></svg>", false},           // not in the SVG namespace: not read as SVG
        {open + "<rect></svg>", false},          // not well-formed
        {open + "<script/>", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.document);
        EXPECT_EQ(MediaSignature::isScriptFreeSVG(row.document), row.kept);
        // Ties both functions together: a refused document must not get some other extension
        // either.
        EXPECT_EQ(MediaSignature::extension(row.document), row.kept ? std::optional<std::string_view>("svg") : std::nullopt);
    }
}

}  // namespace
}  // namespace loomwright
