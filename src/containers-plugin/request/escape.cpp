#include "containers-plugin/request/escape.h"

#include "net/url_encoding.h"

namespace zt {

std::string EscapePathSegment(std::string_view segment) {
  // "." and ".." would be folded into the parent path before the request leaves the machine.
  if (!segment.empty() && segment.find_first_not_of('.') == std::string_view::npos) {
    std::string out;
    for (std::size_t i = 0; i < segment.size(); ++i) out += "%2E";
    return out;
  }
  // A ':' may stand in a segment, but the certificate folder is chosen from the address's last
  // ':' (the host and port split), so an operand holding one would select the wrong folder.
  std::string escaped;
  for (char c : net::PathEscape(segment)) {
    if (c == ':') {
      escaped += "%3A";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string EscapeQueryValue(std::string_view value) { return net::QueryEscape(value); }

}  // namespace zt
