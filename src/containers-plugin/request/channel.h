// An unbuffered queue between tasks: Send waits until a receiver has taken the value, so a
// sender knows its result was handed over before it goes on (and before its thread ends).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace zt {

template <class T>
class Channel {
 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Blocks until the slot is free, places the value, then blocks until a receiver took it.
  void Send(T value) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !slot_.has_value(); });
    slot_.emplace(std::move(value));
    const std::uint64_t ticket = ++placed_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return taken_ >= ticket; });
  }

  // Blocks until a sender has placed a value, and takes it.
  T Receive() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slot_.has_value(); });
    T value = std::move(*slot_);
    slot_.reset();
    ++taken_;
    changed_.notify_all();
    return value;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> slot_;
  std::uint64_t placed_ = 0;  // values placed so far; a value's ticket is its number
  std::uint64_t taken_ = 0;   // values taken so far, in the order placed
};

}  // namespace zt
