// Work on many items side by side with a bounded number of threads. Commands that send one request
// per item must not open one connection (and one thread) per item: two thousand names would mean two
// thousand sockets and threads, and under a low open-file limit most of them would fail for that
// reason alone.
//
//   TaskPool pool(names.size(), [&](std::size_t position) { ... });  // threads start here
//   ... collect what the work hands over ...
//   pool.Join();  // every item has been worked on; an exception that escaped the work is rethrown
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace zt {

// At most this many requests of one command are in flight at any moment.
inline constexpr std::size_t kMaxRequestsInFlight = 64;

// Descriptors one request in flight may hold at once: its socket, the HTTP library's signalling
// pair, the name lookup's pair, and a certificate file being read.
inline constexpr std::size_t kDescriptorsPerRequest = 6;
// Left for the rest of the process while a batch runs (a trace file, a library opening its files).
inline constexpr std::size_t kDescriptorsKeptFree = 8;

// How many requests may be in flight with this many descriptors left: as many as fit beside the
// ones kept free, at least one (it fails with its own cause if even that cannot open a socket), at
// most kMaxRequestsInFlight.
std::size_t RequestsInFlightFor(std::size_t descriptorsLeft);

class TaskPool {
 public:
  using Work = std::function<void(std::size_t position)>;

  // Starts min(count, limit) threads; each takes the next position not yet taken (0, 1, 2, ... in
  // order) and runs work on it, until every position is taken. Work should catch what it throws:
  // an exception that escapes it is kept (it never leaves the thread) for Join. When not even one
  // thread can be started, throws std::system_error and no work runs; fewer threads than asked
  // for just share the items.
  TaskPool(std::size_t count, Work work, std::size_t limit = kMaxRequestsInFlight);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Waits for the threads; nothing is rethrown here.
  ~TaskPool();

  // Waits until every position has been worked on, then rethrows the exception that escaped the
  // work of the lowest position, if any did.
  void Join();

 private:
  void Run() noexcept;

  std::size_t count_;
  Work work_;
  std::atomic<std::size_t> next_{0};
  std::vector<std::exception_ptr> escaped_;  // slot i is written by the thread working on i only
  std::vector<std::thread> threads_;         // last: the threads use every member above
};

}  // namespace zt
