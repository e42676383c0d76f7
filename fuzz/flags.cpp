// The option parser, which every command runs over what the user typed: any argument list parses
// or ends the command with a status, never a crash, and what it returns is the list's tail.
#include <cstdint>
#include <string>
#include <vector>

#include "base/truth_value.h"
#include "containers-plugin/args/flags.h"
#include "fuzz_input.h"
#include "base/ending.h"

using zt::fuzz::Expect;

// Input: the arguments, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zt::fuzz::Parts(zt::fuzz::AsText(data, size), 32);
  const std::vector<std::string> args(parts.begin(), parts.end());

  zt::platform::StringWriter output;
  zt::FlagSet flags;
  flags.SetOutput(output);
  bool quiet = false;
  std::string name;
  std::int8_t small = 0;
  std::int64_t large = 0;
  zt::ArrayFlags env;
  flags.Var(quiet, "q", "quiet");
  flags.Var(name, "name", "name", "n", "name (shorthand)");
  flags.Var(small, "small", "8-bit number");
  flags.Var(large, "m", "64-bit number");
  flags.Var(env, "env", "variables", "e", "variables (shorthand)");

  try {
    const std::vector<std::string> operands = flags.Parse(args);
    Expect(operands.size() <= args.size(), "more operands than arguments");
    Expect(std::equal(operands.begin(), operands.end(), args.end() - static_cast<std::ptrdiff_t>(operands.size())),
           "the operands are not the arguments' tail");
    Expect(env.size() <= args.size(), "more list values than arguments");
  } catch (const zt::UsageFailure& exit) {
    Expect(exit.Status() == 2, "a parse failure ends with another status than 2");
  }
  (void)zt::ParseTruthValue(args.front());
  return 0;
}
