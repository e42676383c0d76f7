// The bounded pool behind every command that sends several requests at once.
#include "containers-plugin/service/task_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zt {
namespace {

TEST(TaskPoolConcurrencyTest, EveryItemOnceWithNoMoreThanTheLimitAtATime) {
  const struct {
    std::size_t count, limit;
  } cases[] = {{200, 64}, {5, 64}, {10, 1}, {0, 64}};
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> runs(c.count);
    std::atomic<int> running{0}, mostAtOnce{0};
    TaskPool pool(
        c.count,
        [&](std::size_t position) {
          const int now = ++running;
          int seen = mostAtOnce.load();
          while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          ++runs[position];
          --running;
        },
        c.limit);
    pool.Join();
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n == 1; }))
        << c.count << " items";
    EXPECT_LE(static_cast<std::size_t>(mostAtOnce.load()), std::min(c.count, c.limit)) << c.count << " items";
  }
}

TEST(TaskPoolConcurrencyTest, WhatEscapesTheWorkStaysOffTheThreadsAndTheLowestPositionIsRethrown) {
  std::atomic<int> done{0};
  TaskPool pool(
      50,
      [&](std::size_t position) {
        if (position == 30) throw std::logic_error("thirty");
        if (position == 7) throw std::runtime_error("seven");
        ++done;
      },
      4);
  EXPECT_THROW(pool.Join(), std::runtime_error);
  EXPECT_EQ(done.load(), 48);  // the other items were still worked on
}

// A batch under a low open-file limit runs fewer requests at a time instead of failing most of
// them for want of a socket; with plenty left it is held at the usual bound.
TEST(TaskPoolSizeTest, RequestsInFlightFitTheDescriptorsLeft) {
  const struct {
    std::size_t left, inFlight;
  } cases[] = {{0, 1},
               {kDescriptorsKeptFree, 1},
               {kDescriptorsKeptFree + 3 * kDescriptorsPerRequest, 3},
               {42, (42 - kDescriptorsKeptFree) / kDescriptorsPerRequest},
               {1'000'000, kMaxRequestsInFlight}};
  for (const auto& c : cases) EXPECT_EQ(RequestsInFlightFor(c.left), c.inFlight) << c.left << " left";
}

}  // namespace
}  // namespace zt
