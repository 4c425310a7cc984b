#include "core/support/LanguageNames.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/support/UnicodeText.h"

namespace loomwright {

namespace {

constexpr std::string_view fallbackCode = "en";

bool isASCII(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char character) {
        return static_cast<unsigned char>(character) >= 0x80;
    });
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Plain ASCII codes, by far the common case, skip ICU: lower-casing them is the same
// under Unicode rules.
std::string lowercased(std::string_view text) {
    if (!isASCII(text)) {
        auto unicodeText = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        return toUTF8(unicodeText.toLower(icu::Locale::getRoot()));
    }
    return UnicodeText::asciiLowercased(text);
}

std::string uppercased(std::string_view text) {
    auto unicodeText = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return toUTF8(unicodeText.toUpper(icu::Locale::getRoot()));
}

bool isSeparator(char character) { return character == '-' || character == '_'; }

}  // namespace

std::string LanguageNames::normalizedCode(std::string_view localeOrCode) {
    const auto start = std::find_if_not(localeOrCode.begin(), localeOrCode.end(), isSeparator);
    if (start == localeOrCode.end()) return std::string(fallbackCode);
    const auto end = std::find_if(start, localeOrCode.end(), isSeparator);
    return lowercased(std::string_view(start, end));
}

std::string LanguageNames::displayName(std::string_view localeOrCode) {
    const std::string code = normalizedCode(localeOrCode);
    const icu::Locale language(code.c_str());
    icu::UnicodeString name;
    language.getDisplayLanguage(icu::Locale::getDefault(), name);
    // ICU answers a code it has no name for with the code itself.
    const std::string nameText = toUTF8(name);
    if (language.isBogus() || nameText.empty() || lowercased(nameText) == code
        || nameText == language.getLanguage())
        return uppercased(code);
    // A null break iterator means ICU's word boundaries; the rest of each word is lowered.
    return toUTF8(name.toTitle(nullptr, icu::Locale::getRoot()));
}

}  // namespace loomwright
