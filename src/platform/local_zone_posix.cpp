/*
 * Formats the offset and zone name with strftime, whose 0 for no output or a full buffer becomes
 * empty text.
 */
#include "platform/local_zone.h"

namespace zt::platform {

std::string ZoneOffset(const std::tm& local) {
  char text[16] = {};
  return std::strftime(text, sizeof text, "%z", &local) > 0 ? std::string(text) : std::string();
}

std::string ZoneName(const std::tm& local) {
  char text[64] = {};
  return std::strftime(text, sizeof text, "%Z", &local) > 0 ? std::string(text) : std::string();
}

}  // namespace zt::platform
