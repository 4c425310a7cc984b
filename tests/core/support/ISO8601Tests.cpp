/*
 * Checks conversion between dates and ISO 8601 text in both directions, with tables of cases.
 * Formatting is held to UTC with whole seconds or exactly three decimals, reading to one full form
 * ending in Z or a signed hh:mm offset, with an empty optional for the texts refused. Expected
 * dates are built from calendar values and not by the parser under test. The last test chains
 * reading and formatting, so that the two are also held against each other.
 */
#include "core/support/ISO8601.h"

#include <chrono>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace loomwright {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Midnight UTC of the day plus the time of day. For 1969-12-31 at 23:59:59.500 that is -86,400,000
// + 86,399,500 = -500 ms from 1970, where rounding towards zero would land on 1970-01-01T00:00:00.
Date at(year_month_day day, milliseconds sinceMidnight = 0ms) {
    return Date{sys_days{day}} + sinceMidnight;
}

TEST(SupportISO8601, FormatsWholeSecondsDroppingTheFraction) {
    const struct {
        Date date;
        std::string_view whole, fractional;
    } rows[] = {
        {at(2025y / March / 1, 8h + 30min), "2025-03-01T08:30:00Z", "2025-03-01T08:30:00.000Z"},
        {at(2025y / March / 1, 8h + 30min + 250ms), "2025-03-01T08:30:00Z", "2025-03-01T08:30:00.250Z"},
        {at(2025y / March / 1, 23h + 59min + 59s + 999ms), "2025-03-01T23:59:59Z", "2025-03-01T23:59:59.999Z"},
        {at(2024y / February / 29, 5ms), "2024-02-29T00:00:00Z", "2024-02-29T00:00:00.005Z"},
        {at(1970y / January / 1), "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z"},
        // Before 1970 the milliseconds count down: dropping the fraction must still go to the earlier second.
        {at(1969y / December / 31, 23h + 59min + 59s + 500ms), "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.500Z"},
        {at(1y / January / 1), "0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
        {at(9999y / December / 31, 23h + 59min + 59s + 999ms), "9999-12-31T23:59:59Z", "9999-12-31T23:59:59.999Z"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fractional);
        EXPECT_EQ(ISO8601::format(row.date), row.whole);
        EXPECT_EQ(ISO8601::formatWithFractionalSeconds(row.date), row.fractional);
    }
}

TEST(SupportISO8601, ParsesZonesAndFractions) {
    // The rows with offsets name this same instant in other zones: the offset is subtracted to
    // reach UTC. So 10:30+02:00 and 03:00-05:30 both give 08:30, and a result may fall on another
    // day, month or year.
    const Date morning = at(2025y / March / 1, 8h + 30min);
    const struct {
        std::string_view text;
        Date expected;
    } rows[] = {
        {"2025-03-01T08:30:00Z", morning},
        {"2025-03-01T08:30:00.2Z", morning + 200ms},
        {"2025-03-01T08:30:00.25Z", morning + 250ms},
        {"2025-03-01T08:30:00.250Z", morning + 250ms},
        {"2025-03-01T08:30:00.9999Z", morning + 999ms},  // truncated, not rounded up
        {"2025-03-01T08:30:00.123456789Z", morning + 123ms},
        {"2025-03-01T08:30:00.000000000001Z", morning},
        {"2025-03-01T10:30:00+02:00", morning},
        {"2025-03-01T03:00:00-05:30", morning},
        {"2025-03-01T08:30:00+00:00", morning},
        {"2025-03-01T08:30:00-00:00", morning},
        {"2025-03-01T00:30:00.5+01:00", at(2025y / February / 28, 23h + 30min + 500ms)},
        {"2024-12-31T22:00:00-03:00", at(2025y / January / 1, 1h)},
        {"2024-02-29T12:00:00Z", at(2024y / February / 29, 12h)},
        {"2000-02-29T00:00:00Z", at(2000y / February / 29)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ISO8601::parse(row.text), std::optional<Date>(row.expected));
    }
}

// Refusal is an empty optional, not an exception. Fields must be in range as well as in shape:
// 1900-02-29 fails because 1900 divides by 100 but not by 400, while the test above accepts
// 2000-02-29.
TEST(SupportISO8601, RejectsAnythingButTheFullForm) {
    const std::string_view rows[] = {
        "",
        "2025-03-01",
        "2025-03-01T08:30:00",
        "2025-03-01T08:30Z",
        "2025-03-01T08:30:00.Z",
        "2025-03-01T08:30:00,5Z",
        "2025-03-01T08:30:00+02",
        "2025-03-01T08:30:00+0200",
        "2025-03-01T08:30:00+24:00",
        "2025-03-01T08:30:00+02:60",
        "2025-03-01T08:30:00ZZ",
        "2025-03-01T08:30:00Z+01:00",
        "2025-02-30T00:00:00Z",
        "2023-02-29T00:00:00Z",
        "1900-02-29T00:00:00Z",
        "2025-04-31T00:00:00Z",
        "2025-13-01T00:00:00Z",
        "2025-00-10T00:00:00Z",
        "2025-03-00T00:00:00Z",
        "2025-03-01T24:00:00Z",
        "2025-03-01T08:60:00Z",
        "2025-03-01T08:30:60Z",
        "2025-03-01t08:30:00Z",
        "2025-03-01T08:30:00z",
        "2025-03-01 08:30:00Z",
        " 2025-03-01T08:30:00Z",
        "2025-03-01T08:30:00Z ",
        "2025-03-01T08:30:00Z\n",
        "2025-3-01T08:30:00Z",
        "2025-03-01T8:30:00Z",
        "25-03-01T08:30:00Z",
        "+2025-03-01T08:30:00Z",
        "20250301T083000Z",
        "1740817800",
        "2025-03-01T08:30:0aZ",
    };
    for (const auto text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ISO8601::parse(text), std::nullopt);
    }
}

TEST(SupportISO8601, FormattedTextParsesBackToTheSameDate) {
    const std::string_view rows[] = {
        "0001-01-01T00:00:00.000Z",
        "9999-12-31T23:59:59.999Z",
        "1969-07-20T20:17:40.001Z",
        "2025-03-01T08:30:00.250Z",
    };
    for (const auto text : rows) {
        SCOPED_TRACE(text);
        const auto date = ISO8601::parse(text);
        // Stops this test before an empty optional is dereferenced below.
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(ISO8601::formatWithFractionalSeconds(*date), text);
        // The text without a fraction reads back as the earlier whole second. It takes floor and
        // not a cast, which rounds towards zero: for the 1969 row, 20:17:40.001 would then become
        // 20:17:41.
        EXPECT_EQ(ISO8601::parse(ISO8601::format(*date)), floor<seconds>(*date));
    }
}

}  // namespace
}  // namespace loomwright
