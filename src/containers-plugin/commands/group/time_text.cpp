#include "containers-plugin/commands/group/time_text.h"

#include <array>
#include <ctime>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/integer.h"
#include "base/split.h"
#include "platform/local_zone.h"

namespace zt {

namespace {

constexpr std::string_view kTimeParseError = "Parse Error";

// A decimal integer with an optional sign; anything else (an empty text, a fraction, a number
// too large to hold) counts as 0.
std::int64_t NumberOrZero(std::string_view text) { return ParseDecimal(text).value_or(0); }

std::optional<int> Month(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"01", "02", "03", "04", "05", "06",
                                                               "07", "08", "09", "10", "11", "12"};
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (text == kMonths[i]) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// Days from 1970-01-01 to the first of the month in the proleptic Gregorian calendar. Wide
// arithmetic, so that no year a text can hold overflows here.
__int128 DaysToMonthStart(__int128 year, int month) {
  year -= month <= 2 ? 1 : 0;
  const __int128 era = (year >= 0 ? year : year - 399) / 400;
  const __int128 yearOfEra = year - era * 400;
  const __int128 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
  const __int128 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

Result<std::chrono::sys_seconds> TranslateTime(std::string_view text) {
  const std::size_t t = text.find('T');
  if (t == std::string_view::npos) return Fail(std::string(kTimeParseError));
  const std::vector<std::string_view> date = Split(text.substr(0, t), '-');
  // The time runs up to the text's last character (the zone letter "Z"); a text ending right
  // after the "T" has no time at all.
  std::string_view clock = text.substr(t + 1);
  if (!clock.empty()) clock.remove_suffix(1);
  const std::vector<std::string_view> time = Split(clock, ':');
  if (date.size() < 3 || time.size() < 3) return Fail(std::string(kTimeParseError));

  const std::optional<int> month = Month(date[1]);
  if (!month) return Fail(std::string(kTimeParseError));
  const __int128 days = DaysToMonthStart(NumberOrZero(date[0]), *month) + (NumberOrZero(date[2]) - 1);
  const __int128 seconds = days * 86400 + static_cast<__int128>(NumberOrZero(time[0])) * 3600 +
                           static_cast<__int128>(NumberOrZero(time[1])) * 60 + NumberOrZero(time[2]);
  if (seconds < std::numeric_limits<std::int64_t>::min() || seconds > std::numeric_limits<std::int64_t>::max()) {
    return Fail(std::string(kTimeParseError));
  }
  return std::chrono::sys_seconds(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
}

std::optional<std::string> LocalTimeText(std::chrono::sys_seconds point) {
  const std::int64_t count = point.time_since_epoch().count();
  if (count < std::numeric_limits<std::time_t>::min() || count > std::numeric_limits<std::time_t>::max()) {
    return std::nullopt;
  }
  const std::time_t when = static_cast<std::time_t>(count);
  const std::tm* local = std::localtime(&when);  // null when the year does not fit the calendar
  if (local == nullptr) return std::nullopt;
  const std::string offset = platform::ZoneOffset(*local);
  if (offset.empty()) return std::nullopt;
  const std::string zone = offset + " " + platform::ZoneName(*local);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} {}", static_cast<long long>(local->tm_year) + 1900,
                     local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec, zone);
}

std::string ServiceTimeCell(std::string_view text) {
  if (Result<std::chrono::sys_seconds> point = TranslateTime(text)) {
    if (std::optional<std::string> shown = LocalTimeText(*point)) return *shown;
  }
  return std::string(text);
}

std::string EpochSecondsCell(std::int64_t seconds) {
  if (std::optional<std::string> shown = LocalTimeText(std::chrono::sys_seconds(std::chrono::seconds(seconds)))) {
    return *shown;
  }
  return std::to_string(seconds);
}

}  // namespace zt
