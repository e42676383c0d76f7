/*
 * Hands each position to a task pool whose tasks share one holding UI, runs the optional callback
 * meanwhile, then joins and ends through the caller's UI if joining throws.
 */
#include "containers-plugin/concurrent_tasks.h"

#include <exception>

#include "containers-plugin/holding_ui.h"
#include "containers-plugin/task_pool.h"

namespace zt {

void RunConcurrently(std::size_t count, const ConcurrentWork& work, UI& ui, const std::function<void()>& meanwhile) {
  HoldingUI taskUI(ui);
  TaskPool pool(count, [&](std::size_t position) { work(position, taskUI); });
  if (meanwhile) meanwhile();
  try {
    pool.Join();
  } catch (...) {
    EndAsTheTaskWould(std::current_exception(), ui);
  }
}

}  // namespace zt
