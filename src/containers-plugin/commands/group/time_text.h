// Times as the containers service writes them, and as the plug-in shows them: the service sends
// ISO 8601 texts in UTC ("2016-10-12T14:03:00Z") or seconds since 1970; listings show them in the
// machine's local zone as "2016-10-12 16:03:00 +0200 CEST".
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zt {

// The point in time of a service time text, read as a UTC calendar date and time. Date parts
// before the "T" are split at "-", time parts after it (without the text's last character, the
// "Z") at ":". A part that is not a decimal integer counts as 0 (so seconds with a fraction count
// as 0), but the month must be exactly "01" to "12". Out-of-range values roll over as a calendar
// does (January 32 is February 1). Fails with "Parse Error" without a "T", with fewer than three
// date or time parts, with another month, or for a point no calendar can show.
Result<std::chrono::sys_seconds> TranslateTime(std::string_view text);

// The point in the machine's local zone: date, time, numeric offset and zone abbreviation. Empty
// when the platform cannot convert it (a year far outside any calendar's range).
// Not safe to call from several threads at once: it uses the C library's shared local-time state.
std::optional<std::string> LocalTimeText(std::chrono::sys_seconds point);

// A listing cell for a service time text: the local time, or the text unchanged when it cannot be
// read.
std::string ServiceTimeCell(std::string_view text);

// A listing cell for seconds since 1970-01-01 UTC: the local time, or the number in decimal when
// it cannot be converted.
std::string EpochSecondsCell(std::int64_t seconds);

}  // namespace zt
