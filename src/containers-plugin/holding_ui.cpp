#include "containers-plugin/holding_ui.h"

#include "sdk/common/abort.h"

namespace zt {

void EndAsTheTaskWould(const std::exception_ptr& ending, UI& ui) {
  try {
    std::rethrow_exception(ending);
  } catch (const HeldFailure& failure) {
    if (failure.onError) ui.FailedOnError(failure.message);
    ui.Failed(failure.message);
  }
  PanicQuietly();  // a UI whose Failed returned: still end the command
}

}  // namespace zt
