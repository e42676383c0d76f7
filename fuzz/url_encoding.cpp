// Escaping of what goes into a request address, and the splitting of addresses and queries: any
// text escapes into a form that decodes back to it and cannot change the path's structure, and
// any query or address splits without a crash.
#include <string>

#include "containers-plugin/request/escape.h"
#include "containers-plugin/service/plugin_folders.h"
#include "containers-plugin/state/run_context.h"
#include "fuzz_input.h"
#include "net/url_encoding.h"
#include "sdk/terminal/ui.h"

using zt::fuzz::Expect;

namespace {

// Percent-decoding alone ("+" stays): what a server does with a path segment.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string plusKept;
  for (const char c : text) plusKept += c == '+' ? std::string("%2B") : std::string(1, c);
  return zt::net::QueryUnescape(plusKept);
}

}  // namespace

// Input: text NUL name NUL value (the name and value also build a query).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zt::fuzz::Parts(zt::fuzz::AsText(data, size), 3);
  const std::string_view text = parts[0];

  const std::string query = zt::net::QueryEscape(text);
  Expect(zt::net::QueryUnescape(query) == std::string(text), "a query value does not decode back");
  Expect(zt::EscapeQueryValue(text) == query, "the two query escapes differ");
  Expect(query.find_first_of("&=#?/ ") == std::string::npos, "a query value keeps a separator");

  const std::string segment = zt::EscapePathSegment(text);
  Expect(segment.find_first_of("/?#:\\ ") == std::string::npos, "a path segment keeps a separator");
  Expect(segment != "." && segment != "..", "a path segment can climb");
  Expect(PercentDecoded(segment) == std::string(text), "a path segment does not decode back");
  Expect(PercentDecoded(zt::net::PathEscape(text)) == std::string(text), "a path does not decode back");

  (void)zt::net::QueryUnescape(text);
  (void)zt::net::ParseQuery(text);
  static const zt::RunContext run{zt::StdUI()};  // trace off: nothing is printed
  (void)zt::UrlParsing(run, text);

  if (parts.size() == 3) {
    const zt::net::QueryValues values{{std::string(parts[1]), {std::string(parts[2]), std::string(text)}}};
    Expect(zt::net::ParseQuery(zt::net::EncodeQuery(values)) == values, "a query does not split back");
  }
  return 0;
}
