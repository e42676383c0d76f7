// A UI for tasks that run beside the main thread: everything passes through to the real UI
// except the failures that end the command, which the task's code throws as HeldFailure instead
// of printing them. The thread that collects the tasks then ends the command once, with the
// failure of its choice, so the user never sees two FAILED blocks or one printed mid-table.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/terminal/ui.h"

namespace zt {

// A failure a task's code reported, held back for the collecting thread to show.
struct HeldFailure {
  std::string message;
};

class HoldingUI final : public UI {
 public:
  explicit HoldingUI(UI& inner) : inner_(inner) {}

  void Say(std::string_view message) override { inner_.Say(message); }
  void Warn(std::string_view message) override { inner_.Warn(message); }
  void Ok() override { inner_.Ok(); }
  [[noreturn]] void Failed(std::string_view message) override { throw HeldFailure{std::string(message)}; }
  void Prompt(std::string_view message) override { inner_.Prompt(message); }
  std::string Ask(std::string_view prompt) override { return inner_.Ask(prompt); }
  std::string AskForPassword(std::string_view prompt) override { return inner_.AskForPassword(prompt); }
  bool Confirm(std::string_view prompt) override { return inner_.Confirm(prompt); }
  bool ConfirmWithDefault(bool defaultValue, std::string_view prompt) override {
    return inner_.ConfirmWithDefault(defaultValue, prompt);
  }
  int SelectOne(const std::vector<std::string>& options, std::string_view prompt) override {
    return inner_.SelectOne(options, prompt);
  }
  std::unique_ptr<Table> MakeTable(const std::vector<std::string>& headers) override {
    return inner_.MakeTable(headers);
  }
  platform::TextWriter& Writer() override { return inner_.Writer(); }

 private:
  UI& inner_;
};

// Ends the command on the calling thread the way the task would have ended it: a held failure
// through ui, any other ending (a typed ending, a fault) by throwing it again.
[[noreturn]] void EndAsTheTaskWould(const std::exception_ptr& ending, UI& ui);

}  // namespace zt
