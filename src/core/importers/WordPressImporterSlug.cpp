/*
 * Turns names and titles into hyphen-joined slugs with ICU. A post name, title or login is
 * percent-decoded before it reaches the shared path, because there a "%" is just a separator and
 * "%C3%A9" would come out as "c3-a9". That path folds the whole text first, then walks it by code
 * point and joins the runs it keeps.
 */
#include "core/importers/WordPressImporterSlug.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/support/UnicodeText.h"
#include "core/support/URL.h"

namespace loomwright {

namespace {

bool isLetterMarkOrDigit(UChar32 character) {
    const auto mask = U_GET_GC_MASK(character);
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Decomposes, drops the non-spacing marks (the diacritics), folds and lowers case, and
// composes again so that scripts whose letters decompose (Hangul) come back whole.
icu::UnicodeString foldedCaseAndDiacritics(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // One check covers both lookups, since ICU calls leave an already failed status alone; the
    // text then goes on unfolded.
    if (U_FAILURE(status)) return source;
    const icu::UnicodeString decomposed = decomposition->normalize(source, status);
    if (U_FAILURE(status)) return source;
    icu::UnicodeString stripped;
    for (int32_t index = 0; index < decomposed.length();) {
        const UChar32 character = decomposed.char32At(index);
        index += U16_LENGTH(character);
        if (u_charType(character) == U_NON_SPACING_MARK) continue;
        stripped.append(character);
    }
    // Folding also expands letters that lowercasing leaves alone, such as "ß" to "ss"; the root
    // locale keeps the result independent of the machine's language.
    stripped.foldCase();
    stripped.toLower(icu::Locale::getRoot());
    icu::UnicodeString composed = composition->normalize(stripped, status);
    if (U_FAILURE(status)) return stripped;
    return composed;
}

}  // namespace

std::string WordPressImporterSlug::slug(std::string_view text) {
    const icu::UnicodeString folded = foldedCaseAndDiacritics(text);
    icu::UnicodeString joined;
    bool pendingSeparator = false;
    for (int32_t index = 0; index < folded.length();) {
        const UChar32 character = folded.char32At(index);
        index += U16_LENGTH(character);
        if (!isLetterMarkOrDigit(character)) {
            // The hyphen is only noted here and written before the next kept character, so " Foo &
            // Bar!" gives "foo-bar" with none at either end.
            pendingSeparator = !joined.isEmpty();
            continue;
        }
        if (pendingSeparator) joined.append(u'-');
        pendingSeparator = false;
        joined.append(character);
    }
    std::string result;
    joined.toUTF8String(result);
    return result;
}

std::string WordPressImporterSlug::safeSlug(std::string_view text, std::string_view fallback) {
    const std::optional<std::string> decoded = percentDecoded(text);
    const bool usable = decoded && UnicodeText::isValidUTF8(*decoded);
    std::string result = slug(usable ? std::string_view(*decoded) : text);
    // The fallback is returned as given, without being made a slug.
    if (result.empty()) return std::string(fallback);
    return result;
}

}  // namespace loomwright
