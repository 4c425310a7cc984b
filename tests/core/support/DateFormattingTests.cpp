/*
 * Checks that dates are formatted, and years worked out, from the locale and zone passed in and
 * not from the process defaults. Moments are written as ISO text, go through at() to a Date, and
 * are then formatted by the free functions or by a DateFormatter. Tests call useMachineSettings to
 * move the defaults away from the expected results, and the fixture's SetUp and TearDown bracket
 * that change so it does not reach the next test.
 */
#include "core/support/DateFormatting.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "core/support/ISO8601.h"

namespace loomwright {
namespace {

// A moment that does not parse makes value() throw, which fails the test instead of comparing
// against a wrong date.
Date at(std::string_view isoText) { return ISO8601::parse(isoText).value(); }

// Puts the process in another locale and time zone, both in the environment and in ICU's
// defaults (which ICU reads from the environment only once), and restores everything
// afterwards: a formatter must give the same bytes whatever the machine is set to.
class SupportDateFormattingTest : public ::testing::Test {
protected:
    // Runs before the test body, so the values are taken before useMachineSettings can change
    // them.
    void SetUp() override {
        savedLocale_ = icu::Locale::getDefault();
        // createDefault returns a new object that the caller owns, hence the unique_ptr.
        savedZone_.reset(icu::TimeZone::createDefault());
        saveVariable("TZ", savedTZ_);
        saveVariable("LANG", savedLANG_);
        saveVariable("LC_ALL", savedLCAll_);
    }

    void TearDown() override {
        restoreVariable("TZ", savedTZ_);
        restoreVariable("LANG", savedLANG_);
        restoreVariable("LC_ALL", savedLCAll_);
        // The C library takes up a changed TZ here, so this must follow the restoring of the
        // variable.
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale_, status);
        // setDefault copies the zone, so savedZone_ still owns and frees its own object.
        icu::TimeZone::setDefault(*savedZone_);
    }

    // The arguments set the environment only. ICU's defaults become de_DE and Pacific/Kiritimati
    // whatever is passed, so after a call with Asia/Tokyo the environment and ICU name different
    // zones.
    static void useMachineSettings(const char* zone, const char* locale) {
        setenv("TZ", zone, 1);
        setenv("LANG", locale, 1);
        setenv("LC_ALL", locale, 1);
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("de_DE"), status);
        // Unlike setDefault, adoptDefault takes ownership of the new zone, so nothing here deletes
        // it.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Pacific/Kiritimati"));
    }

private:
    // An unset variable leaves the optional empty, which keeps it distinct from one set to an
    // empty text. The value is copied because the pointer from getenv may not survive a later
    // setenv.
    static void saveVariable(const char* name, std::optional<std::string>& saved) {
        if (const char* value = std::getenv(name)) saved = value;
    }
    // A variable that was not set before is removed again, since setting it to an empty text would
    // be a different state.
    static void restoreVariable(const char* name, const std::optional<std::string>& saved) {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    icu::Locale savedLocale_;
    std::unique_ptr<icu::TimeZone> savedZone_;
    std::optional<std::string> savedTZ_, savedLANG_, savedLCAll_;
};

struct LongDateRow {
    std::string_view locale, zone, moment, expected;
};

// The moments are chosen so that a wrong zone shows as a wrong day. 03:00 UTC is 19:00 on March 4
// in Los Angeles (UTC-8), and 23:30 UTC is already March 6 at UTC+14, so an unknown zone that fell
// back to the machine's foreign setting would not give March 5.
constexpr LongDateRow longDateRows[] = {
    {"en_US", "UTC", "2024-03-05T10:00:00Z", "March 5, 2024"},
    {"en-US", "UTC", "2024-03-05T10:00:00Z", "March 5, 2024"},             // hyphenated identifier
    {"de_DE", "Europe/Berlin", "2024-03-05T10:00:00Z", "5. März 2024"},
    {"fr", "Europe/Paris", "2024-03-05T10:00:00Z", "5 mars 2024"},
    {"en_US", "Pacific/Kiritimati", "2024-03-05T10:00:00Z", "March 6, 2024"},   // UTC+14
    {"en_US", "America/Los_Angeles", "2024-03-05T03:00:00Z", "March 4, 2024"},
    {"en_US", "Mars/Olympus_Mons", "2024-03-05T23:30:00Z", "March 5, 2024"},   // unknown zone: UTC
    {"en_US", "", "2024-03-05T23:30:00Z", "March 5, 2024"},                    // no zone: UTC
    {"xx_YY", "UTC", "2024-03-05T10:00:00Z", "2024 M03 5"},                    // no data: root, not the machine's
    {"", "UTC", "2024-03-05T10:00:00Z", "2024 M03 5"},
};

TEST_F(SupportDateFormattingTest, LongDatesFollowTheGivenLocaleAndZoneOnly) {
    // The order matters: the foreign settings stay in force until TearDown, so the pass with the
    // machine's own settings has to come first.
    for (const bool foreignMachine : {false, true}) {
        if (foreignMachine) useMachineSettings("Pacific/Kiritimati", "de_DE.UTF-8");
        for (const auto& row : longDateRows) {
            SCOPED_TRACE(std::string(row.locale) + " " + std::string(row.zone) + (foreignMachine ? " (foreign)" : ""));
            EXPECT_EQ(formatLongDate(at(row.moment), row.locale, row.zone), row.expected);
            EXPECT_EQ(DateFormatter::longDate(row.locale, row.zone).format(at(row.moment)), row.expected);
        }
    }
}

TEST_F(SupportDateFormattingTest, PatternsFormatInTheGivenLocaleAndZone) {
    useMachineSettings("Asia/Tokyo", "ja_JP.UTF-8");
    const struct {
        std::string_view pattern, locale, zone, moment, expected;
    } rows[] = {
        {"EEE, dd MMM yyyy HH:mm:ss 'GMT'", "en_US_POSIX", "GMT", "2024-03-05T10:04:09Z", "Tue, 05 Mar 2024 10:04:09 GMT"},
        {"EEE, dd MMM yyyy HH:mm:ss 'GMT'", "en_US_POSIX", "GMT", "1999-12-31T23:59:59.999Z", "Fri, 31 Dec 1999 23:59:59 GMT"},
        {"yyyy-MM-dd HH:mm", "en_US_POSIX", "Asia/Kolkata", "2024-03-05T20:00:00Z", "2024-03-06 01:30"},
        {"yyyy-MM-dd HH:mm", "en_US_POSIX", "No/Such_Zone", "2024-03-05T20:00:00Z", "2024-03-05 20:00"},
        {"MMMM", "de_DE", "UTC", "2024-03-05T20:00:00Z", "März"},
    };
    // Kolkata is at UTC+5:30, so 20:00 becomes 01:30 on the next day. The .999 row expects the
    // fraction to be cut off; rounding up would carry it into the year 2000.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(formatDate(at(row.moment), row.pattern, row.locale, row.zone), row.expected);
    }
}

TEST_F(SupportDateFormattingTest, CopiesFormatAloneAndARejectedPatternGivesNothing) {
    const DateFormatter original = DateFormatter::longDate("en_US", "UTC");
    DateFormatter copy = original;
    // The copy is emptied by the move and not used again. The moved formatter must work without
    // it, and the original, which formats a different date afterwards, must be unaffected by both
    // steps.
    DateFormatter moved = std::move(copy);
    EXPECT_EQ(moved.format(at("2024-03-05T10:00:00Z")), "March 5, 2024");
    EXPECT_EQ(original.format(at("2025-01-01T00:00:00Z")), "January 1, 2025");

    EXPECT_EQ(DateFormatter::pattern("yyyy p", "en_US_POSIX", "UTC").format(at("2024-03-05T10:00:00Z")), "");
}

TEST_F(SupportDateFormattingTest, GregorianYearIsTheYearInTheZone) {
    useMachineSettings("Pacific/Kiritimati", "de_DE.UTF-8");
    const struct {
        std::string_view zone, moment;
        int expected;
    } rows[] = {
        {"UTC", "2024-12-31T20:00:00Z", 2024},
        {"Pacific/Auckland", "2024-12-31T20:00:00Z", 2025},
        {"America/New_York", "2025-01-01T02:00:00Z", 2024},
        {"Not/A_Zone", "2024-12-31T23:59:59Z", 2024},
    };
    // Near the turn of the year the zone decides: 20:00 UTC on December 31 is 09:00 on January 1
    // in Auckland (UTC+13), while 02:00 UTC on January 1 is still 21:00 on December 31 in New York
    // (UTC-5).
    for (const auto& row : rows) {
        SCOPED_TRACE(row.zone);
        EXPECT_EQ(gregorianYear(at(row.moment), row.zone), row.expected);
    }
}

}  // namespace
}  // namespace loomwright
