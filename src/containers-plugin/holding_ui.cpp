/*
 * Rethrows a stored ending: a HeldFailure is reported, other exceptions pass through.
 */
#include "containers-plugin/holding_ui.h"

namespace zt {

void EndAsTheTaskWould(const std::exception_ptr& ending, UI& ui) {
  try {
    std::rethrow_exception(ending);
  } catch (const HeldFailure& failure) {
    ui.Failed(failure.message);
  }
}

}  // namespace zt
