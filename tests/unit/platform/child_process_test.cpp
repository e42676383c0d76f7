/*
 * Starts small programs with RunChild and checks the status, error text and output each one leaves
 * behind. Shell wraps a script as a command for sh, and the stream mode passed with it decides
 * whether output is discarded, returned in the outcome or sent to our own standard output. Tests
 * that need a file make it in a TempDir, which must outlive both the child and the ReadAll that
 * follows. The redirection and environment tests change state shared by the whole process and
 * restore or clear it before they end.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/text_stream.h"

namespace zt::platform {
namespace {

// sh takes the argument after the script as $0, so the fixed "sh" there keeps $1 free for a real
// argument.
ChildCommand Shell(const std::string& script, ChildStreams streams = ChildStreams::Captured, std::string input = {}) {
  return {"sh", {"-c", script, "sh"}, streams, std::move(input)};
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-child-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the writable buffer of pattern; the
    // name is copied into path_ before that buffer goes away.
    path_ = ::mkdtemp(pattern.data());
  }
  // Deletes the folder with everything in it, so files written by a child need no cleanup of their
  // own.
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(ChildProcess, ReportsHowTheChildEnded) {
  const struct {
    const char* script;
    int exitStatus;
    const char* errorText;
  } cases[] = {
      {"exit 0", 0, ""},
      {"exit 1", 1, "exit status 1"},
      {"exit 2", 2, "exit status 2"},
      {"exit 255", 255, "exit status 255"},
      {"kill -9 $$", -1, "signal: killed"},
  };
  for (const auto& c : cases) {
    ChildOutcome outcome = RunChild(Shell(c.script, ChildStreams::None));
    EXPECT_TRUE(outcome.started) << c.script;
    // The shell kills itself in the last case, so there is no exit code and -1 stands in its
    // place.
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.script;
    EXPECT_EQ(outcome.errorText, c.errorText) << c.script;
    EXPECT_EQ(outcome.Succeeded(), c.exitStatus == 0) << c.script;
  }
}

TEST(ChildProcess, AProgramNotOnTheSearchPathIsNotStarted) {
  ChildOutcome outcome = RunChild({"zt-no-such-program", {"info"}, ChildStreams::None, ""});
  EXPECT_FALSE(outcome.started);
  EXPECT_FALSE(outcome.Succeeded());
  // A program that never started must not pass for one that ran and exited with 1.
  EXPECT_FALSE(outcome.ExitedWith(1));
  EXPECT_EQ(outcome.errorText, "exec: \"zt-no-such-program\": executable file not found in $PATH");
}

TEST(ChildProcess, ArgumentsReachTheProgramExactlyAndAreNeverShellText) {
  // The first entry is printf's format, applied anew to each of the others. Had a shell seen them,
  // $HOME and * would have been expanded and the backquotes run.
  const std::vector<std::string> args = {"%s|", "$HOME", "a b", "`touch x`", "'q'", ";", "", "*"};
  ChildOutcome outcome = RunChild({"printf", args, ChildStreams::Captured, ""});
  ASSERT_TRUE(outcome.Succeeded()) << outcome.errorText;
  EXPECT_EQ(outcome.output, "$HOME|a b|`touch x`|'q'|;||*|");
}

TEST(ChildProcess, CapturesOutputAndErrorTogetherInOrderAlsoOnFailure) {
  // The error line has to appear between the two output lines; reading two separate pipes could
  // not guarantee that order.
  ChildOutcome outcome = RunChild(Shell("echo out; echo err >&2; echo more; exit 1"));
  EXPECT_TRUE(outcome.ExitedWith(1));
  EXPECT_EQ(outcome.output, "out\nerr\nmore\n");
  EXPECT_EQ(outcome.errorText, "exit status 1");
}

TEST(ChildProcess, WritesTheInputToTheChildAndClosesIt) {
  ChildOutcome small = RunChild({"cat", {}, ChildStreams::Captured, "TOKEN|ORG"});
  EXPECT_TRUE(small.Succeeded());
  EXPECT_EQ(small.output, "TOKEN|ORG");

  // More than any pipe buffer in both directions at once: neither side may wait for the other.
  std::string big(3 << 20, 'x');
  // The newline at every 97th byte gives the data a pattern, so a lost or shifted stretch shows in
  // the comparison.
  for (std::size_t i = 0; i < big.size(); i += 97) big[i] = '\n';
  ChildOutcome echoed = RunChild({"cat", {}, ChildStreams::Captured, big});
  EXPECT_TRUE(echoed.Succeeded());
  EXPECT_EQ(echoed.output, big);
}

TEST(ChildProcess, AChildThatIgnoresItsInputDoesNotEndUs) {
  // "exec 0<&-" closes the child's input while most of the 1 MiB is still unwritten. The failed
  // write must neither raise a fatal SIGPIPE here nor spoil the child's own result.
  ChildOutcome outcome = RunChild(Shell("exec 0<&-; echo done", ChildStreams::Captured, std::string(1 << 20, 'x')));
  EXPECT_TRUE(outcome.Succeeded()) << outcome.errorText;
  EXPECT_EQ(outcome.output, "done\n");
}

TEST(ChildProcess, WithoutInputTheChildReadsTheNullDevice) {
  for (ChildStreams streams : {ChildStreams::None, ChildStreams::Captured}) {
    TempDir dir;
    const std::string file = dir.path() + "/fds";
    ChildOutcome outcome = RunChild(
        {"sh", {"-c", "r=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$r\" > \"$1\"", "sh", file}, streams, ""});
    ASSERT_TRUE(outcome.Succeeded()) << outcome.errorText;
    std::string seen = ReadAll(file);
    // The first line is descriptor 0, the null device in both modes; descriptors 1 and 2 are
    // compared only when nothing is captured.
    EXPECT_TRUE(seen.starts_with("/dev/null\n")) << seen;
    if (streams == ChildStreams::None) {
      EXPECT_EQ(seen, "/dev/null\n/dev/null\n/dev/null\n");
    }
  }
}

// Points our standard output at a file for the duration of a test.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) {
    StandardOutput().Flush();
    // Without this duplicate the original target would be lost once dup2 replaces descriptor 1.
    saved_ = ::dup(1);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
  }
  ~StdoutToFile() {
    // "before" and anything else still buffered belongs to the file, so it is written out while
    // descriptor 1 still points there.
    StandardOutput().Flush();
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(ChildProcess, PassThroughSendsOutputAndErrorToOurOutputAfterWhatWePrinted) {
  TempDir dir;
  const std::string file = dir.path() + "/out";
  // Declared outside the block so that it survives the redirect, whose end gives failure messages
  // their normal output back.
  ChildOutcome outcome;
  {
    StdoutToFile redirect(file);
    StandardOutput() << "before\n";  // still buffered when the child starts
    outcome = RunChild(Shell("echo out; echo err >&2; exit 2", ChildStreams::ToOurOutput));
  }
  EXPECT_EQ(outcome.errorText, "exit status 2");
  EXPECT_EQ(ReadAll(file), "before\nout\nerr\n");
}

TEST(ChildProcess, TheChildSeesOurEnvironmentAsItIsWhenStarted) {
  SetEnv("ZT_CHILD_TEST", "value one");
  ChildOutcome set = RunChild(Shell("printf %s \"${ZT_CHILD_TEST-unset}\""));
  // The second child must see the change at once, so a copy of the environment taken before this
  // call would fail the test.
  UnsetEnv("ZT_CHILD_TEST");
  ChildOutcome unset = RunChild(Shell("printf %s \"${ZT_CHILD_TEST-unset}\""));
  EXPECT_EQ(set.output, "value one");
  EXPECT_EQ(unset.output, "unset");
}

}  // namespace
}  // namespace zt::platform
