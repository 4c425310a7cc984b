#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/Date.h"

// ISO 8601 internet date-time text (RFC 3339) in UTC.
namespace loomwright::ISO8601 {

// "2025-03-01T08:30:00Z": whole seconds, fractions dropped (not rounded).
std::string format(Date date);

// "2025-03-01T08:30:00.250Z": always three fractional digits.
std::string formatWithFractionalSeconds(Date date);

// Reads "YYYY-MM-DDTHH:MM:SS", an optional fraction of any length (kept to the
// millisecond, truncated), then "Z" or a "+hh:mm"/"-hh:mm" offset. Nothing else is
// accepted: no date without a time, no time without a zone, no lower-case "t" or "z",
// no surrounding white space, no impossible calendar date or time of day.
std::optional<Date> parse(std::string_view text);

}  // namespace loomwright::ISO8601
