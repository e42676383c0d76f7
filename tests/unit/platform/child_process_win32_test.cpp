// Child processes on Windows, with the stand-in for docker built beside the tests
// (tests/windows/fake_docker.cpp): the argument list and exit status crossing CreateProcessW and
// cmd.exe, input and output pumped side by side, and what a child with a time limit started
// ending with it only when the limit passed.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/environment.h"
#include "support/env_guard.h"
#include "support/temp_folder.h"

namespace zt::platform {
namespace {

std::string FakeDocker() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (std::filesystem::path(self).parent_path() / "zt-fake-docker.exe").string();
}

TEST(ChildProcessWin32, ArgumentsArriveExactlyAndTheStatusComesBack) {
  test::EnvGuard env;
  env.Set("ZT_FAKE_DOCKER_STATUS", "3");
  ChildOutcome outcome = RunChild({FakeDocker(),
                                   {"plain", "two words", "say \"hi\"", "ends\\", "a\\\"b", "", "Grüße 日本", "%PATH%"},
                                   ChildStreams::kCaptured});
  EXPECT_TRUE(outcome.ExitedWith(3)) << outcome.errorText;
  EXPECT_EQ(outcome.errorText, "exit status 3");
  EXPECT_EQ(outcome.output, "[plain]\n[two words]\n[say \"hi\"]\n[ends\\]\n[a\\\"b]\n[]\n[Grüße 日本]\n[%PATH%]\n");
}

// A batch file runs through cmd.exe, which reads its command line by rules of its own: every
// argument must still arrive as given. A line break, which cmd.exe cannot carry, is refused. (No
// percent sign here: Wine's cmd.exe, which runs these tests, lacks the substring expansion that
// keeps one plain.)
TEST(ChildProcessWin32, ABatchFileReceivesItsArgumentsExactly) {
  test::TempFolder folder("zt-batch");
  folder.Write("docker.bat", "@\"" + FakeDocker() + "\" %*\r\n");
  const std::string batch = folder.File("docker.bat");
  ChildOutcome outcome = RunChild(
      {batch, {"plain", "two words", "say \"hi\"", "a & b | c > d", "(^)", "ends\\"}, ChildStreams::kCaptured});
  EXPECT_TRUE(outcome.Succeeded()) << outcome.errorText;
  EXPECT_EQ(outcome.output, "[plain]\n[two words]\n[say \"hi\"]\n[a & b | c > d]\n[(^)]\n[ends\\]\n");

  ChildOutcome refused = RunChild({batch, {"one\ntwo"}, ChildStreams::kCaptured});
  EXPECT_FALSE(refused.started);
  EXPECT_EQ(refused.errorText,
            "exec: \"" + batch + "\": an argument holds a line break, which a batch file cannot receive");
}

// More input than its pipe holds goes in while more output than is kept comes back: a child
// that echoes it finishes only when both are pumped side by side, and what passes the limit is
// counted, not kept.
TEST(ChildProcessWin32, InputAndOutputBeyondTheirPipesArePumpedSideBySide) {
  test::EnvGuard env;
  env.Set("ZT_FAKE_DOCKER_ECHO", "1");
  std::string input(3 * kCapturedOutputLimit + 12345, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i % 251);
  ChildCommand command{FakeDocker(), {}, ChildStreams::kCaptured, input};
  command.timeout = std::chrono::seconds(60);  // a stalled pump shows as a timeout, not a hang
  ChildOutcome outcome = RunChild(command);
  EXPECT_TRUE(outcome.Succeeded()) << outcome.errorText;
  EXPECT_EQ(outcome.output.size(), kCapturedOutputLimit);
  EXPECT_TRUE(outcome.output == input.substr(0, kCapturedOutputLimit)) << "the kept output differs from the input";
  EXPECT_EQ(outcome.droppedBytes, input.size() - kCapturedOutputLimit);
}

// The child writes its own child's process id to a file and hangs; when the limit passes, both
// must be gone.
TEST(ChildProcessWin32, AChildGivenUpEndsWithWhatItStarted) {
  test::TempFolder folder("zt-child");
  const std::string pidFile = folder.File("grandchild.pid");
  test::EnvGuard env;
  env.Set("ZT_FAKE_DOCKER_GRANDCHILD", pidFile);
  ChildCommand command{FakeDocker(), {"info"}, ChildStreams::kCaptured};
  command.timeout = std::chrono::seconds(3);
  ChildOutcome outcome = RunChild(command);
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_EQ(outcome.errorText, "did not end within 3 s and was stopped");

  std::ifstream in(test::TempFolder::Native(pidFile));
  DWORD pid = 0;
  ASSERT_TRUE(in >> pid) << "the child had not started its own child within its time";
  HANDLE grandchild = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  if (grandchild == nullptr) return;  // gone, id and all
  const DWORD waited = WaitForSingleObject(grandchild, 10'000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(grandchild, 1);
  CloseHandle(grandchild);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the grandchild outlived the child that was given up";
}

// A child that ends within its time leaves what it started running, as it would without a limit
// (the docker probe's case: no streams to wait on).
TEST(ChildProcessWin32, AChildEndedInTimeLeavesWhatItStartedRunning) {
  test::TempFolder folder("zt-child");
  const std::string pidFile = folder.File("grandchild.pid");
  test::EnvGuard env;
  env.Set("ZT_FAKE_DOCKER_GRANDCHILD", pidFile);
  env.Set("ZT_FAKE_DOCKER_LEAVE", "1");
  ChildCommand command{FakeDocker(), {"info"}, ChildStreams::kNone};
  command.timeout = std::chrono::seconds(60);
  ChildOutcome outcome = RunChild(command);
  EXPECT_TRUE(outcome.Succeeded()) << outcome.errorText;

  std::ifstream in(test::TempFolder::Native(pidFile));
  DWORD pid = 0;
  ASSERT_TRUE(in >> pid) << "the child did not start its own child";
  HANDLE grandchild = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(grandchild, nullptr) << "the grandchild was gone when the child returned";
  // It never ends by itself; ended with the job, it would be gone within this second.
  const DWORD waited = WaitForSingleObject(grandchild, 1'000);
  TerminateProcess(grandchild, 1);
  CloseHandle(grandchild);
  EXPECT_EQ(waited, WAIT_TIMEOUT) << "the grandchild ended with the child that ended in time";
}

}  // namespace
}  // namespace zt::platform
