// Running another program as a child process and waiting for it. The program is started directly
// from its argument list, never through a shell, so no argument is ever interpreted as shell text.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace zt::platform {

// How much of a child's captured output is kept; the rest is read and dropped, so the child is
// never blocked on a full pipe and our memory stays bounded whatever it prints.
inline constexpr std::size_t kCapturedOutputLimit = std::size_t{1} << 20;

// How the child's standard streams are connected.
enum class ChildStreams {
  kNone,         // input, output and error all on the null device
  kCaptured,     // output and error collected together; input is ChildCommand::input
  kToOurOutput,  // input inherited; output and error both go to our standard output
};

struct ChildCommand {
  std::string program;            // looked up on the search path when it holds no '/'
  std::vector<std::string> args;  // without the program itself
  ChildStreams streams = ChildStreams::kNone;
  // Captured only: written to the child's standard input, which is then closed. Empty: the
  // child's input is the null device.
  std::string input{};
  // How long the child may run; when it passes, the child is killed and the outcome says it timed
  // out. Zero: as long as it takes.
  std::chrono::milliseconds timeout{0};
};

// How the child ended. A child that could not be started, was killed by a signal or exited with
// a status other than 0 failed; errorText then says why ("exit status 2").
struct [[nodiscard]] ChildOutcome {
  bool started = false;
  int exitStatus = -1;           // the status it exited with; -1 when it did not exit normally
  int signal = 0;                // the signal that ended it; 0 when it exited or never started
  bool timedOut = false;         // ChildCommand::timeout passed and the child was killed
  std::string output;            // Captured: output and error in the order they arrived, at most
                                 // kCapturedOutputLimit bytes of it
  std::size_t droppedBytes = 0;  // Captured: what the child wrote beyond the limit
  std::string errorText;         // empty on success
  std::string startFailure;      // why it could not be started ("Permission denied"); empty when it was
  // A termination signal (SIGINT, SIGTERM, SIGHUP) this process received while the child ran. The
  // child got it too (passed on, unless it came from the terminal, which signals both), and was
  // waited for; whoever ran it should now end with the child's status.
  int signalReceived = 0;

  bool Succeeded() const { return started && exitStatus == 0; }
  bool ExitedWith(int status) const { return started && exitStatus == status; }
  // The status a shell would report: the exit status, 128 + the signal's number for a child a
  // signal ended, and 1 for a child that never ran or ended in no known way.
  int ShellStatus() const;
};

// Starts the child with this process's environment as it is now and waits for it to end. Our
// own buffered standard output is flushed first, so lines printed before the child stay before
// what the child prints. While it runs, SIGINT, SIGTERM and SIGHUP do not end this process: they
// are passed on to the child (see ChildOutcome::signalReceived).
ChildOutcome RunChild(const ChildCommand& command);

}  // namespace zt::platform
