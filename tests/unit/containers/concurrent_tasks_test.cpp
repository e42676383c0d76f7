// The one way concurrent requests of a command end it: the lowest item's failure, once, at the end.
#include "containers-plugin/service/concurrent_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "sdk/common/ending.h"
#include "unit/request/fixtures.h"

namespace zt {
namespace {

using test::CapturedUI;

TEST(ConcurrentTasksConcurrencyTest, TheLowestItemsFailureEndsTheCommandOnceAfterEveryItemRan) {
  CapturedUI captured;
  std::atomic<int> done{0};
  bool ended = false;
  try {
    RunConcurrently(
        100,
        [&](std::size_t position, UI& taskUI) {
          if (position == 71) taskUI.Failed("seventy-one failed");
          if (position == 3) taskUI.Failed("three failed");
          ++done;
        },
        captured.ui);
  } catch (const QuietEnd&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(done.load(), 98);  // the other items still ran to the end
  EXPECT_EQ(captured.Text(), "FAILED\nthree failed\n\n");

  // Any other ending is thrown again on the calling thread, also when it comes after a held failure.
  EXPECT_THROW(RunConcurrently(
                   5,
                   [&](std::size_t position, UI& taskUI) {
                     if (position == 1) throw std::runtime_error("task broke");
                     if (position == 4) taskUI.Failed("four failed");
                   },
                   captured.ui),
               std::runtime_error);
}

}  // namespace
}  // namespace zt
