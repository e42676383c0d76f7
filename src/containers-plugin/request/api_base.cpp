/*
 * Joins the pieces as given, so ccsHost must bring its scheme and no trailing slash.
 */
#include "containers-plugin/request/api_base.h"

namespace zt {

std::string ApiBaseAddress(std::string_view ccsHost, bool devMode, std::string_view version, std::string_view port) {
  std::string base(ccsHost);
  if (!devMode) {
    base += ':';
    base += port;
  }
  base += '/';
  base += version;
  return base;
}

}  // namespace zt
