// A UI for tasks that run beside the main thread: everything passes through to the real UI
// except the failures that end the command, which the task's code throws as HeldFailure instead
// of printing them. The thread that collects the tasks then ends the command once, with the
// failure of its choice, so the user never sees two FAILED blocks or one printed mid-table.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "sdk/terminal/forwarding_ui.h"
#include "sdk/terminal/ui.h"

namespace zt {

// A failure a task's code reported, held back for the collecting thread to show.
struct HeldFailure {
  std::string message;
};

class HoldingUI final : public ForwardingUI {
 public:
  using ForwardingUI::ForwardingUI;

  [[noreturn]] void Failed(std::string_view message) override { throw HeldFailure{std::string(message)}; }
};

// Ends the command on the calling thread the way the task would have ended it: a held failure
// through ui, any other ending (a typed ending, a fault) by throwing it again.
[[noreturn]] void EndAsTheTaskWould(const std::exception_ptr& ending, UI& ui);

}  // namespace zt
