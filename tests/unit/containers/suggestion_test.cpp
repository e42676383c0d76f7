#include "containers-plugin/args/suggestion.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zt {
namespace {

TEST(EditDistanceTest, CountsInsertionsDeletionsSubstitutionsAndSwaps) {
  struct Case {
    std::string_view a;
    std::string_view b;
    std::size_t distance;
  };
  const Case cases[] = {
      {"groups", "groups", 0},  {"gruops", "groups", 1},  // a swap is one edit
      {"grups", "groups", 1},   {"group", "groups", 1},
      {"Groups", "groups", 1},  {"", "ips", 3},
      {"kitten", "sitting", 3}, {"ca", "abc", 3},  // each character edited once
      {"nmae", "name", 1},      {"volume-fs-craete", "volume-fs-create", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(ClosestCandidateTest, TakesTheClosestWithinTwoEditsFirstInListOnATie) {
  const std::vector<std::string_view> words = {"rm", "rmi", "run", "groups", "group-create", "ips"};
  struct Case {
    std::string_view typed;
    std::string_view meant;
  };
  const Case cases[] = {
      {"grups", "groups"}, {"group-craete", "group-create"},
      {"rn", "rm"},  // rm and run are both one edit away: the first in the list
      {"rmii", "rmi"},     {"ipss", "ips"},
      {"x", ""},                            // one letter: every short word is within reach, none is meant
      {"frobnicate", ""},  {"groups", ""},  // a candidate itself is no mistake
  };
  for (const Case& c : cases) EXPECT_EQ(ClosestCandidate(c.typed, words), c.meant) << c.typed;
}

}  // namespace
}  // namespace zt
