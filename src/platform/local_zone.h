// The local time zone as a shown time names it.
#pragma once

#include <ctime>
#include <string>

namespace zt::platform {

// For a time std::localtime gave: the offset from UTC ("+0100", "-0530") and the zone's short
// name ("CET"; on Windows, which names zones only at length, "UTC" for a zero offset and the
// offset again otherwise). Empty when the system cannot tell.
std::string ZoneOffset(const std::tm& local);
std::string ZoneName(const std::tm& local);

}  // namespace zt::platform
