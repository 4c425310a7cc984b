#include "core/support/LanguageNames.h"

#include <string_view>

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace loomwright {
namespace {

// Display names depend on ICU's default locale, which the process shares: each test
// sets it and puts the previous one back.
class SupportLanguageNamesTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = icu::Locale::getDefault(); }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

    static void useSystemLocale(const char* identifier) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(identifier), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

private:
    icu::Locale saved_;
};

TEST_F(SupportLanguageNamesTest, NormalizedCodeKeepsOnlyTheLowerCasedLanguage) {
    const struct { std::string_view input, expected; } rows[] = {
        {"", "en"},
        {"-", "en"},
        {"_", "en"},
        {"__--_", "en"},
        {"en", "en"},
        {"EN", "en"},
        {"en_US", "en"},
        {"en-GB", "en"},
        {"pt_BR", "pt"},
        {"ZH-Hant-TW", "zh"},
        {"_de_DE", "de"},       // empty leading pieces are skipped
        {"--Fr", "fr"},
        {"de_DE@calendar", "de"},
        {"ÉS-x", "és"},          // Unicode lower-casing, not ASCII only
        {"İT", "i̇t"},           // root rules: dotted capital I keeps its dot
        {"ΣΑ", "σα"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(LanguageNames::normalizedCode(row.input), row.expected);
    }
}

TEST_F(SupportLanguageNamesTest, DisplayNameIsInTheSystemLanguageWithCapitalisedWords) {
    const struct { const char* systemLocale; std::string_view input, expected; } rows[] = {
        {"en_US", "de", "German"},
        {"en_US", "pt_BR", "Portuguese"},      // the region is not named
        {"en_US", "EN-gb", "English"},
        {"en_US", "", "English"},              // nothing given: the default code
        {"en_US", "gd", "Scottish Gaelic"},    // every word capitalised
        {"de_DE", "fr", "Französisch"},
        {"fr_FR", "de", "Allemand"},           // French names are lower-case in the data
        {"fr_FR", "gd", "Gaélique Écossais"},
        {"en_US", "nqo", "N’ko"},              // the rest of a word is lower-cased
        {"es_ES", "en", "Inglés"},
        {"en_US", "xq", "XQ"},                 // not in the locale data
        {"en_US", "qaa-Latn", "QAA"},
        {"en_US", "123", "123"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.systemLocale) + " " + std::string(row.input));
        useSystemLocale(row.systemLocale);
        EXPECT_EQ(LanguageNames::displayName(row.input), row.expected);
    }
}

}  // namespace
}  // namespace loomwright
