// The examples in the help of the commands a newcomer starts with: a few real command lines, each
// under a line that says what it does. The help of a command (help.h) ends with them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zt {

struct CommandExample {
  std::string_view command;  // the row whose help shows it
  std::string_view purpose;  // message ID: what the line does
  std::string_view line;     // the command line as typed, never translated
};

// Every example, grouped by command in the order the help shows them.
std::span<const CommandExample> CommandExamples();

// The EXAMPLES block of a command's help, translated and followed by an empty line; empty when
// the command has no examples.
std::string ExamplesBlockOf(std::string_view command);

}  // namespace zt
