// The answers `info` shows (usage, version, addresses, system messages): any body decodes without
// a crash into a complete usage list, a version line and a count, and the messages print.
#include <charconv>
#include <string>

#include "containers-plugin/commands/info.h"
#include "fuzz_input.h"
#include "sdk/terminal/terminal_ui.h"

using zt::fuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = zt::fuzz::AsText(data, size);

  Expect(zt::UsageListOf(body).size() == zt::kUsageEntries, "the usage list is incomplete");
  (void)zt::VersionTextOf(body);
  const std::string bound = zt::BoundIpCountOf(body);
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(bound.data(), bound.data() + bound.size(), count);
  Expect(error == std::errc() && end == bound.data() + bound.size(), "the bound address count is not a number");

  zt::platform::StringLineReader noInput;
  zt::platform::StringWriter shown;
  zt::TerminalUI ui(noInput, shown, shown);
  zt::SayMessages(body, ui);
  return 0;
}
