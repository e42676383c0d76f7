// Running a piece of work once, for loads that may fail.
//
// std::call_once is not used for them: it runs its body inside pthread_once, a C function, and an
// exception unwinding through that frame aborts the process when the unwinder is linked
// statically, as it is in the shipped binary. The work here records what went wrong instead, and
// the caller reports it (or throws) after the guard has been left.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace zt {

class OnceGuard {
 public:
  // Runs `work` unless an earlier call completed it, and returns whether this call ran it. Callers
  // arriving meanwhile wait for it. Work that throws counts as not done, so the next call runs it
  // again (as with std::call_once); the exception reaches the caller through C++ frames only.
  template <class Work>
  bool Run(Work&& work) {
    if (done_.load(std::memory_order_acquire)) return false;
    std::lock_guard hold(mutex_);
    if (done_.load(std::memory_order_relaxed)) return false;
    std::forward<Work>(work)();
    done_.store(true, std::memory_order_release);
    return true;
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> done_{false};
};

}  // namespace zt
