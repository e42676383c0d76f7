#include "containers-plugin/service/holding_ui.h"

#include "sdk/common/ending.h"

namespace zt {

void EndAsTheTaskWould(const std::exception_ptr& ending, UI& ui) {
  try {
    std::rethrow_exception(ending);
  } catch (const HeldFailure& failure) {
    ui.Failed(failure.message);
  }
  throw QuietEnd();  // not reached: the compiler does not take a virtual [[noreturn]] for granted
}

}  // namespace zt
