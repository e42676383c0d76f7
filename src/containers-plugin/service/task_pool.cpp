#include "containers-plugin/service/task_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zt {

std::size_t RequestsInFlightFor(std::size_t descriptorsLeft) {
  const std::size_t usable = descriptorsLeft > kDescriptorsKeptFree ? descriptorsLeft - kDescriptorsKeptFree : 0;
  return std::clamp<std::size_t>(usable / kDescriptorsPerRequest, 1, kMaxRequestsInFlight);
}

TaskPool::TaskPool(std::size_t count, Work work, std::size_t limit)
    : count_(count), work_(std::move(work)), escaped_(count) {
  const std::size_t wanted = std::min(count, std::max<std::size_t>(limit, 1));
  threads_.reserve(wanted);
  for (std::size_t started = 0; started < wanted; ++started) {
    try {
      threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      if (threads_.empty()) throw;
      break;  // the threads already running take every item between them
    }
  }
}

TaskPool::~TaskPool() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void TaskPool::Join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  for (const std::exception_ptr& escaped : escaped_) {
    if (escaped) std::rethrow_exception(escaped);
  }
}

void TaskPool::Run() noexcept {
  for (;;) {
    const std::size_t position = next_.fetch_add(1);
    if (position >= count_) return;
    try {
      work_(position);
    } catch (...) {
      escaped_[position] = std::current_exception();
    }
  }
}

}  // namespace zt
