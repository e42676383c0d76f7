// Whole-process time of group-remove with many groups against one group, with a latency added to
// every answer. The deletions run concurrently, so fifty groups should take about as long as one.
// Disabled in normal test runs (it takes seconds); bench/group_remove.sh runs it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;

class GroupRemoveBench : public PluginTest {
 protected:
  // Median wall time of `runs` removals of `count` groups, seeded afresh before each run.
  double MedianSeconds(int count, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      json groups = json::array();
      std::vector<std::string> args = {"group-remove"};
      for (int i = 0; i < count; ++i) {
        const std::string name = "bench-" + std::to_string(i);
        groups.push_back({{"Id", "id-" + name}, {"Name", name}});
        args.push_back(name);
      }
      Service().Seed({{"groups", groups}});
      const auto start = std::chrono::steady_clock::now();
      ProcessResult r = RunPlugin(args);
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      EXPECT_EQ(r.status, 0) << Describe(r);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }
};

TEST_F(GroupRemoveBench, DISABLED_FiftyGroupsTakeAboutAsLongAsOne) {
  const char* latencyText = std::getenv("ZT_BENCH_LATENCY_MS");
  const char* runsText = std::getenv("ZT_BENCH_RUNS");
  const int latency = latencyText ? std::atoi(latencyText) : 200;
  const int runs = runsText ? std::max(1, std::atoi(runsText)) : 5;
  if (std::getenv("ZT_BENCH_DEV")) UseDeveloperMode();
  Service().SetLatency(latency);

  const double one = MedianSeconds(1, runs);
  const double fifty = MedianSeconds(50, runs);
  std::printf(
      "group-remove, %d ms added latency, median of %d runs: 1 group %.3f s, 50 groups %.3f s, ratio %.2f "
      "(goal: at most 1.5)\n",
      latency, runs, one, fifty, fifty / one);
  RecordProperty("one_group_seconds", std::to_string(one));
  RecordProperty("fifty_groups_seconds", std::to_string(fifty));
  EXPECT_LE(fifty / one, 1.5);
}

}  // namespace
}  // namespace zt::test
