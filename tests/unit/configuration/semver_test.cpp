/*
 * Checks version parsing and precedence by feeding literal strings to SemVer::Parse and comparing
 * the parsed values with ComparePrecedence. A rejected string gives a false result, so the
 * ordering test asserts both parses before it dereferences them.
 */
#include "sdk/configuration/core_config/semver.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(SemVer, ParsesOnlyStrictVersions) {
  for (const char* good : {"0.0.0", "1.2.3", "10.20.30-alpha.1+build.5", "1.0.0-0.3.7", "1.0.0+20130313144700"}) {
    EXPECT_TRUE(SemVer::Parse(good)) << good;
  }
  // The last entry has a well-formed shape, but its 20-digit major number exceeds the unsigned
  // 64-bit range, so it must be refused rather than wrapped.
  for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "v1.2.3", "1.2.x",
                          "1.2.3-a..b", " 1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(SemVer::Parse(bad)) << bad;
  }
}

TEST(SemVer, PrecedenceFollowsTheStandardOrdering) {
  // Each version ranks strictly below the next.
  const char* ordered[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                           "1.0.1",        "1.2.0",         "1.10.0",           "2.0.0"};
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto lower = SemVer::Parse(ordered[i]), higher = SemVer::Parse(ordered[i + 1]);
    ASSERT_TRUE(lower && higher);
    EXPECT_TRUE(ComparePrecedence(*lower, *higher) < 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_TRUE(ComparePrecedence(*higher, *lower) > 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata takes no part in precedence, so +a and +b compare equal.
  EXPECT_TRUE(ComparePrecedence(*SemVer::Parse("1.0.0+a"), *SemVer::Parse("1.0.0+b")) == 0);
}

}  // namespace
}  // namespace zt
