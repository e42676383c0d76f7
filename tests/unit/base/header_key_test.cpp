/*
 * Runs CanonicalHeaderKey over a table of names in mixed case and compares each result with the
 * expected spelling.
 */
#include "base/header_key.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// Only a word's first character is raised: "1a" keeps its small letter.
TEST(CanonicalHeaderKey, CapitalisesEachDashSeparatedWord) {
  const struct {
    const char* name;
    const char* canonical;
  } cases[] = {
      {"accept", "Accept"},
      {"CONTENT-TYPE", "Content-Type"},
      {"x-auth-project-id", "X-Auth-Project-Id"},
      {"X-Auth-RefreshToken", "X-Auth-Refreshtoken"},
      {"x-1a", "X-1a"},
      {"bad name", "bad name"},  // not a valid name: left alone
  };
  for (const auto& c : cases) EXPECT_EQ(CanonicalHeaderKey(c.name), c.canonical) << c.name;
}

}  // namespace
}  // namespace zt
