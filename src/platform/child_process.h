// Running another program as a child process and waiting for it. The program is started directly
// from its argument list, never through a shell, so no argument is ever interpreted as shell text.
#pragma once

#include <string>
#include <vector>

namespace zt::platform {

// How the child's standard streams are connected.
enum class ChildStreams {
  None,           // input, output and error all on the null device
  Captured,       // output and error collected together; input is ChildCommand::input
  ToOurOutput,    // input inherited; output and error both go to our standard output
};

struct ChildCommand {
  std::string program;             // looked up on the search path when it holds no '/'
  std::vector<std::string> args;   // without the program itself
  ChildStreams streams = ChildStreams::None;
  // Captured only: written to the child's standard input, which is then closed. Empty: the
  // child's input is the null device.
  std::string input{};
};

// How the child ended. A child that could not be started, was killed by a signal or exited with
// a status other than 0 failed; errorText then says why ("exit status 2").
struct ChildOutcome {
  bool started = false;
  int exitStatus = -1;    // the status it exited with; -1 when it did not exit normally
  std::string output;     // Captured: output and error in the order they arrived
  std::string errorText;  // empty on success

  bool Succeeded() const { return started && exitStatus == 0; }
  bool ExitedWith(int status) const { return started && exitStatus == status; }
};

// Starts the child with this process's environment as it is now and waits for it to end. Our
// own buffered standard output is flushed first, so lines printed before the child stay before
// what the child prints.
ChildOutcome RunChild(const ChildCommand& command);

}  // namespace zt::platform
