/*
 * Renders a header list as one trace line: names are brought to one spelling, values grouped under
 * them with private ones masked, and the finished text is made printable as a whole.
 */
#include "containers-plugin/request/header_text.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "base/header_key.h"
#include "base/text_case.h"
#include "sdk/terminal/printable_text.h"

namespace zt {

bool IsPrivateHeader(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kPrivate = {
      "X-Auth-Token", "X-Auth-RefreshToken", "X-CF-Token", "X-API-Key", "Authorization", "Proxy-Authorization"};
  return std::any_of(kPrivate.begin(), kPrivate.end(), [&](std::string_view p) { return EqualIgnoringCase(p, name); });
}

std::string HeaderSetText(const net::HeaderList& headers) {
  // The sorted map merges spellings and fixes the order: "accept: a" and "Accept: b" become
  // "map[Accept:[a b]]", and an empty list becomes "map[]".
  std::map<std::string, std::vector<std::string_view>> byName;
  for (const auto& [name, value] : headers) {
    // The views point into headers, which outlives the map.
    byName[CanonicalHeaderKey(name)].push_back(IsPrivateHeader(name) ? kPrivateDataHidden : std::string_view(value));
  }
  std::string out = "map[";
  bool firstName = true;
  for (const auto& [name, values] : byName) {
    if (!firstName) out += ' ';
    firstName = false;
    out += name;
    out += ":[";
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out += ' ';
      out += values[i];
    }
    out += ']';
  }
  out += ']';
  // Names and values of an answer's headers are the server's words, and they reach a terminal.
  return PrintableText(out);
}

}  // namespace zt
