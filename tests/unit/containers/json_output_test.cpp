#include "containers-plugin/output/json_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt {
namespace {

TEST(AsksForJsonTest, FindsTheFormatOptionInEachSpellingBeforeTheEndOfOptions) {
  struct Case {
    std::vector<std::string> args;
    bool json;
  };
  const Case cases[] = {
      {{"groups", "--format", "json"}, true},
      {{"groups", "--format=json"}, true},
      {{"groups", "-format", "json"}, true},
      {{"group-inspect", "-q", "--format=json", "web"}, true},
      {{"groups"}, false},
      {{"groups", "--format", "text"}, false},
      {{"groups", "--format"}, false},
      {{"groups", "json"}, false},         // an operand, no option
      {{"groups", "format=json"}, false},  // no dash
      {{"groups", "---format=json"}, false},
      {{"run", "--", "--format", "json"}, false},  // after "--": docker's, or an operand
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsksForJson(c.args), c.json) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace zt
