// The terminal user interface: every line the plug-in shows a user goes through StdUI().
// Messages arrive already formatted and translated; the UI never treats them as templates,
// so a '%' in a message (or in a server's answer) is printed as it is.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_stream.h"
#include "sdk/terminal/table.h"

namespace zt {

class UI {
 public:
  virtual ~UI() = default;
  virtual void Say(std::string_view message) = 0;   // message + "\n"
  virtual void Warn(std::string_view message) = 0;  // WarningColor(message) + "\n"
  virtual void Ok() = 0;                            // SuccessColor("OK") + "\n"
  // FAILED, the message and a blank line, then the command ends (zt::QuietEnd, status 1).
  [[noreturn]] virtual void Failed(std::string_view message) = 0;
  virtual void Prompt(std::string_view message) = 0;     // PromptColor(message) + "\n"
  virtual std::string Ask(std::string_view prompt) = 0;  // answer, trimmed; "" on end of input
  virtual std::string AskForPassword(std::string_view prompt) = 0;
  virtual bool Confirm(std::string_view prompt) = 0;
  virtual bool ConfirmWithDefault(bool defaultValue, std::string_view prompt) = 0;
  virtual int SelectOne(const std::vector<std::string>& options, std::string_view prompt) = 0;
  virtual std::unique_ptr<Table> MakeTable(const std::vector<std::string>& headers) = 0;  // `Table`
  virtual platform::TextWriter& Writer() = 0;  // for text that is not a line of its own; flush it
};

// The UI over the process's standard input and output, created during start-up.
UI& StdUI();

}  // namespace zt
