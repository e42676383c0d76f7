/*
 * Checks RunProcess against real /bin/sh children: captured output, environment overrides, large
 * transfers, signals, resource limits and a failed start. Each test is independent and puts its
 * expectation into the shell script's output or exit status.
 */
#include "e2e/harness/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace zt::test {
namespace {

TEST(ProcessRunner, CapturesOutputsStatusAndEnvironment) {
  RunOptions options;
  // Status 7 also proves that HOME was removed: were it still set, test would fail and the shell
  // would end with 1.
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
  // $$ is the shell's own process ID, so the direct child dies by SIGTERM.
  killed.args = {"-c", "kill -TERM $$"};
  ProcessResult r = RunProcess("/bin/sh", killed);
  EXPECT_EQ(r.status, 128 + 15);
  EXPECT_EQ(r.signal, 15);

  RunOptions early;
  early.args = {"-c", "exit 3"};
  early.stdinData = std::string(1 << 20, 'y');
  EXPECT_EQ(RunProcess("/bin/sh", early).status, 3);
}

TEST(ProcessRunner, LimitsAndIgnoredSignalsApplyToTheChildOnly) {
  const std::string file = testing::TempDir() + "/zt-process-fsize";
  RunOptions limited;
  limited.args = {"-c", "ulimit -n; head -c 8192 /dev/zero > '" + file + "'"};
  // The 8192-byte write exceeds the 4096-byte file limit, while ulimit -n prints the descriptor
  // limit back.
  limited.limits = {{RLIMIT_NOFILE, 40}, {RLIMIT_FSIZE, 4096}};
  limited.ignoredSignals = {SIGXFSZ};
  ProcessResult r = RunProcess("/bin/sh", limited);
  EXPECT_EQ(r.out, "40\n");
  EXPECT_EQ(r.signal, 0);  // the write fails (EFBIG) instead of the signal ending the shell
  EXPECT_NE(r.status, 0);
  EXPECT_GT(r.peakRssKb, 0);

  // The same write now succeeds; limits leaked into the test process would be inherited here and
  // make it fail.
  RunOptions unlimited;
  unlimited.args = {"-c", "head -c 8192 /dev/zero > '" + file + "'"};
  EXPECT_EQ(RunProcess("/bin/sh", unlimited).status, 0);
  std::remove(file.c_str());
}

TEST(ProcessRunner, MissingProgramThrows) { EXPECT_THROW(RunProcess("/nonexistent/program", {}), std::runtime_error); }

}  // namespace
}  // namespace zt::test
