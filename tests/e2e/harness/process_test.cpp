#include "e2e/harness/process.h"

#include <gtest/gtest.h>

#include <string>

namespace zt::test {
namespace {

TEST(ProcessRunner, CapturesOutputsStatusAndEnvironment) {
  RunOptions options;
  options.args = {"-c", "printf out; printf err >&2; printf '%s' \"$ZT_PROBE\"; test -z \"$HOME\" && exit 7"};
  options.env = {{"ZT_PROBE", "-probe"}, {"HOME", std::nullopt}};
  ProcessResult r = RunProcess("/bin/sh", options);
  EXPECT_EQ(r.out, "out-probe");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.status, 7);
}

TEST(ProcessRunner, LargeInputAndOutputDoNotDeadlock) {
  // More than a pipe buffer each way, echoed back while input is still being written.
  std::string input(1 << 20, 'x');
  RunOptions options;
  options.args = {"-c", "cat; cat /dev/null >&2"};
  options.stdinData = input;
  ProcessResult r = RunProcess("/bin/sh", options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), input.size());
}

TEST(ProcessRunner, KilledChildReportsSignalAndEarlyExitIgnoresRestOfInput) {
  RunOptions killed;
  killed.args = {"-c", "kill -TERM $$"};
  EXPECT_EQ(RunProcess("/bin/sh", killed).status, 128 + 15);

  RunOptions early;
  early.args = {"-c", "exit 3"};
  early.stdinData = std::string(1 << 20, 'y');
  EXPECT_EQ(RunProcess("/bin/sh", early).status, 3);
}

TEST(ProcessRunner, MissingProgramThrows) {
  EXPECT_THROW(RunProcess("/nonexistent/program", {}), std::runtime_error);
}

}  // namespace
}  // namespace zt::test
