// Child processes on Windows, with the stand-in for docker built beside the tests
// (tests/windows/fake_docker.cpp): the argument list and exit status crossing CreateProcessW, and
// a child given up at its time limit ending with what it started.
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

}  // namespace
}  // namespace zt::platform
