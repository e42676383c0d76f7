// The failures command handlers share, shown through the UI they are given: FAILED and a text,
// then the command ends (UI::Failed).
#pragma once

#include <utility>

#include "base/error.h"
#include "sdk/terminal/ui.h"

namespace zt {

// Ends the command through ui: FAILED and "Command failed", exit status 1.
[[noreturn]] void CommandFail(UI& ui);

// Nothing when the result holds no error; otherwise ends the command through ui with FAILED and
// the error's text shown as it is.
void Check(const Result<void>& result, UI& ui);
template <class V>
V Check(Result<V> result, UI& ui) {
  if (!result) ui.Failed(result.error().Text());
  return std::move(*result);
}

}  // namespace zt
