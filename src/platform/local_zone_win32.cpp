#include <windows.h>

#include <fmt/format.h>

#include "platform/local_zone.h"

namespace zt::platform {

namespace {

// Minutes east of UTC at that time; the C library's %z gives the zone's long name instead.
long OffsetMinutes(const std::tm& local) {
  TIME_ZONE_INFORMATION zone{};
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  return -(zone.Bias + (local.tm_isdst > 0 ? zone.DaylightBias : zone.StandardBias));
}

}  // namespace

std::string ZoneOffset(const std::tm& local) {
  const long minutes = OffsetMinutes(local);
  const long magnitude = minutes < 0 ? -minutes : minutes;
  return fmt::format("{}{:02}{:02}", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string ZoneName(const std::tm& local) { return OffsetMinutes(local) == 0 ? "UTC" : ZoneOffset(local); }

}  // namespace zt::platform
