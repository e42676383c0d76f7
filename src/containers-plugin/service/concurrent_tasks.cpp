#include "containers-plugin/service/concurrent_tasks.h"

#include <exception>

#include "containers-plugin/service/holding_ui.h"
#include "containers-plugin/service/task_pool.h"
#include "platform/descriptors.h"

namespace zt {

void RunConcurrently(std::size_t count, const ConcurrentWork& work, UI& ui) {
  HoldingUI taskUI(ui);
  // Sized to the descriptors left, so that a low open-file limit slows a batch down rather than
  // failing most of it.
  const std::size_t inFlight = RequestsInFlightFor(
      platform::DescriptorsLeft(kMaxRequestsInFlight * kDescriptorsPerRequest + kDescriptorsKeptFree));
  TaskPool pool(
      count, [&](std::size_t position) { work(position, taskUI); }, inFlight);
  try {
    pool.Join();
  } catch (...) {
    EndAsTheTaskWould(std::current_exception(), ui);
  }
}

}  // namespace zt
