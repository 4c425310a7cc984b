#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/support/Date.h"

namespace loomwright {

// Dates written for people, through ICU, always in a locale and a time zone that the
// caller names: the machine's own locale and zone never show through, so a build gives
// the same bytes on every computer. A locale identifier that ICU has no data for gives
// ICU's root (language-neutral) formats rather than ICU's usual fallback to the machine's
// locale; a time-zone identifier that ICU does not know (the empty text included) gives
// UTC.
//
// Building a formatter reads ICU's locale data and costs far more than formatting a date,
// so a caller that formats many dates builds one formatter and keeps it. Like the ICU
// formatter it holds, one object serves one thread at a time; a copy is independent and
// may go to another thread.
class DateFormatter {
public:
    // The locale's long date style without the time ("March 5, 2024" in en_US).
    static DateFormatter longDate(std::string_view localeIdentifier, std::string_view timeZoneIdentifier);

    // An ICU date pattern ("EEE, dd MMM yyyy HH:mm:ss 'GMT'"). A pattern ICU rejects (a
    // letter without meaning, such as "p") formats every date as the empty text.
    static DateFormatter pattern(std::string_view datePattern, std::string_view localeIdentifier,
                                 std::string_view timeZoneIdentifier);

    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    DateFormatter(DateFormatter&& other) noexcept;
    DateFormatter& operator=(DateFormatter&& other) noexcept;
    ~DateFormatter();

    std::string format(Date date) const;

private:
    // Keeps ICU out of this header.
    struct Storage;
    explicit DateFormatter(std::unique_ptr<Storage> storage);

    std::unique_ptr<Storage> storage_;
};

// One date in the long date style: a formatter built for this call alone.
std::string formatLongDate(Date date, std::string_view localeIdentifier, std::string_view timeZoneIdentifier);

// One date with an ICU pattern: a formatter built for this call alone.
std::string formatDate(Date date, std::string_view datePattern, std::string_view localeIdentifier,
                       std::string_view timeZoneIdentifier);

// The year of the proleptic Gregorian calendar in which the date falls in the time zone
// (UTC when the zone is unknown): what a footer's copyright line shows.
int gregorianYear(Date date, std::string_view timeZoneIdentifier);

}  // namespace loomwright
