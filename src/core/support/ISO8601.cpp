/*
 * Converts between points in time and UTC date-time text. Both writers share one routine for
 * everything down to the seconds, which hands back the milliseconds for them to drop or print.
 * Reading moves a cursor once from left to right through date, time, fraction and zone, gives up
 * at the first mismatch, and only then checks the calendar and applies the offset.
 */
#include "core/support/ISO8601.h"

#include <chrono>
#include <cstddef>

namespace loomwright {

namespace {

using namespace std::chrono;

// Digits are found lowest first, so they are gathered and then written backwards after the
// padding: 7 at width 2 gives "07". `value` must not be negative; one wider than `width` is
// written whole.
void appendDigits(std::string& text, long long value, int width) {
    char digits[20];
    int count = 0;
    // The body runs at least once, so that 0 still yields a digit.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int padding = width - count; padding > 0; --padding) text.push_back('0');
    while (count > 0) text.push_back(digits[--count]);
}

// Writes everything up to and including the whole seconds; returns the milliseconds left over.
long long appendDateAndTime(std::string& text, Date date) {
    // Rounds towards the past, which keeps the time of day from going negative before 1970: one
    // second before the epoch is 1969-12-31 at 23:59:59.
    const auto day = floor<days>(date);
    const year_month_day calendarDate{day};
    const hh_mm_ss<milliseconds> time{date - day};

    int year = static_cast<int>(calendarDate.year());
    // The sign is written apart because appendDigits takes no negative value: -5 becomes "-0005",
    // a form that parse does not read.
    if (year < 0) {
        text.push_back('-');
        year = -year;
    }
    appendDigits(text, year, 4);
    text.push_back('-');
    appendDigits(text, static_cast<unsigned>(calendarDate.month()), 2);
    text.push_back('-');
    appendDigits(text, static_cast<unsigned>(calendarDate.day()), 2);
    text.push_back('T');
    appendDigits(text, time.hours().count(), 2);
    text.push_back(':');
    appendDigits(text, time.minutes().count(), 2);
    text.push_back(':');
    appendDigits(text, time.seconds().count(), 2);
    return time.subseconds().count();
}

// A small cursor over the text; every reader fails (returns false) without consuming
// anything useful, and the caller gives up on the first failure.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }

    bool digits(int count, int& value) {
        // The position never passes the end, so this unsigned subtraction cannot wrap.
        if (text_.size() - position_ < static_cast<std::size_t>(count)) return false;
        value = 0;
        for (int index = 0; index < count; ++index) {
            const char character = text_[position_ + static_cast<std::size_t>(index)];
            if (character < '0' || character > '9') return false;
            value = value * 10 + (character - '0');
        }
        // Moved only once every digit has been accepted.
        position_ += static_cast<std::size_t>(count);
        return true;
    }

    bool literal(char expected) {
        if (atEnd() || text_[position_] != expected) return false;
        ++position_;
        return true;
    }

    // The digits of a fraction, of any length, kept to the millisecond (truncated).
    bool fraction(int& milliseconds) {
        milliseconds = 0;
        int count = 0;
        while (!atEnd() && text_[position_] >= '0' && text_[position_] <= '9') {
            // Later digits are consumed but not added, so a long fraction cannot overflow the
            // value.
            if (count < 3) milliseconds = milliseconds * 10 + (text_[position_] - '0');
            ++count;
            ++position_;
        }
        // Short fractions are scaled up: ".5" gives 5, then 50, then 500 milliseconds.
        for (int place = count; place < 3; ++place) milliseconds *= 10;
        return count > 0;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// "Z" gives zero; "+hh:mm" and "-hh:mm" give the offset east of UTC.
std::optional<minutes> readZone(Reader& reader) {
    if (reader.literal('Z')) return minutes{0};
    int sign = 0;
    // A literal that does not match consumes nothing, so the signs can be tried in turn.
    if (reader.literal('+')) sign = 1;
    else if (reader.literal('-')) sign = -1;
    else return std::nullopt;
    int hour = 0;
    int minute = 0;
    if (!reader.digits(2, hour) || !reader.literal(':') || !reader.digits(2, minute)) return std::nullopt;
    if (hour > 23 || minute > 59) return std::nullopt;
    // The sign covers hours and minutes alike: "-05:30" gives -(5 * 60 + 30) = -330.
    return minutes{sign * (hour * 60 + minute)};
}

}  // namespace

std::string ISO8601::format(Date date) {
    std::string text;
    text.reserve(24);
    appendDateAndTime(text, date);
    text.push_back('Z');
    return text;
}

std::string ISO8601::formatWithFractionalSeconds(Date date) {
    std::string text;
    text.reserve(28);
    const long long milliseconds = appendDateAndTime(text, date);
    text.push_back('.');
    appendDigits(text, milliseconds, 3);
    text.push_back('Z');
    return text;
}

std::optional<Date> ISO8601::parse(std::string_view text) {
    Reader reader(text);
    int yearValue = 0, monthValue = 0, dayValue = 0, hour = 0, minute = 0, second = 0;
    const bool shapeMatches = reader.digits(4, yearValue) && reader.literal('-') &&
                              reader.digits(2, monthValue) && reader.literal('-') &&
                              reader.digits(2, dayValue) && reader.literal('T') &&
                              reader.digits(2, hour) && reader.literal(':') &&
                              reader.digits(2, minute) && reader.literal(':') &&
                              reader.digits(2, second);
    if (!shapeMatches) return std::nullopt;
    // Leap seconds (":60") cannot be represented by the clock, so they are refused too.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

    int fractionMilliseconds = 0;
    if (reader.literal('.') && !reader.fraction(fractionMilliseconds)) return std::nullopt;

    const auto offset = readZone(reader);
    if (!offset || !reader.atEnd()) return std::nullopt;

    const year_month_day calendarDate{year{yearValue}, month{static_cast<unsigned>(monthValue)},
                                      day{static_cast<unsigned>(dayValue)}};
    // Must come before the conversion, which would carry 2025-02-30 over into March instead of
    // failing.
    if (!calendarDate.ok()) return std::nullopt;

    // Local time east of UTC is ahead, so the offset is subtracted: 10:00 at "+02:00" is 08:00
    // UTC.
    return Date{sys_days{calendarDate}} + hours{hour} + minutes{minute} + seconds{second} +
           milliseconds{fractionMilliseconds} - *offset;
}

}  // namespace loomwright
