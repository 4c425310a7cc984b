#include "core/support/Base64.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using namespace std::string_view_literals;

TEST(SupportBase64, EncodesAndDecodesTheRFC4648Vectors) {
    const struct {
        std::string_view bytes, text;
    } rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // Bytes that are not text, NUL included; the last rows reach '+' and '/'.
        {"\0"sv, "AA=="},
        {"\0\0\0"sv, "AAAA"},
        {"a\0b"sv, "YQBi"},
        {"\xFF\xFF\xFF", "////"},
        {"\xFB\xFF", "+/8="},
        {"\xF8", "+A=="},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Base64::encode(row.bytes), row.text);
        EXPECT_EQ(Base64::decode(row.text), std::optional<std::string>(row.bytes));
    }
}

TEST(SupportBase64, RoundTripsEveryByteValueAtEveryLength) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(255 - value));
    // Each length exercises a different tail: no padding, "=" or "==".
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string_view prefix(bytes.data(), length);
        const std::string text = Base64::encode(prefix);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(Base64::decode(text), std::optional<std::string>(prefix));
    }
}

TEST(SupportBase64, RejectsAnythingNotStrictlyPadded) {
    const std::string_view rows[] = {
        "Zg",           // not a multiple of four
        "Zg=",          // short padding
        "Zm9vY",        // one character over
        "Zg===",        // too much padding
        "Z===",         // three pad characters
        "====",         // padding only
        "Zg==Zg==",     // padding in the middle
        "Zm9=Zm9v",     // padding in the middle
        "Z=9v",         // padding inside a group
        "Zm9vYg=a",     // character after padding
        "Zm9v\n",       // line break
        "Zm9\nYmFy",    // line break inside
        " Zm9",         // leading space
        "Zm9vYmF ",     // trailing space
        "Zm-_",         // the URL-safe alphabet
        "Zm9\xC3",      // non-ASCII byte
        "Zg\0="sv,      // NUL
        "Zm9v\xFFYmE",  // byte 0xFF, whose table entry marks "not in the alphabet"
    };
    for (const auto text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64::decode(text), std::nullopt);
    }
}

}  // namespace
}  // namespace loomwright
