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
  return net::PathEscape(segment);
}

std::string EscapeQueryValue(std::string_view value) { return net::QueryEscape(value); }

}  // namespace zt
