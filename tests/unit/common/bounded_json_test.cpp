#include "sdk/common/bounded_json.h"

#include <string>

#include <gtest/gtest.h>

namespace zt {
namespace {

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BoundedJson, NestingIsCountedOutsideStringsOnly) {
  struct Case {
    std::string text;
    int limit;
    bool deeper;
  };
  const Case cases[] = {
      {"[]", 1, false},
      {"[[]]", 1, true},
      {R"({"a":[{"b":1}]})", 3, false},
      {R"({"a":[{"b":1}]})", 2, true},
      {R"(["[[[[", "{{{{"])", 1, false},  // brackets inside texts
      {R"(["\"[[[", "]"])", 1, false},    // an escaped quote does not end the text
      {R"(["\\", [[]]])", 2, true},       // an escaped backslash does
      {"]]]][[", 2, false},               // closing brackets never go below zero
  };
  for (const Case& c : cases) EXPECT_EQ(NestsDeeperThan(c.text, c.limit), c.deeper) << c.text;
}

TEST(BoundedJson, RefusesTooDeepAndNonJsonButParsesTheRest) {
  EXPECT_TRUE(ParseBoundedJson(Nested(kMaxJsonDepth)).has_value());
  EXPECT_FALSE(ParseBoundedJson(Nested(kMaxJsonDepth + 1)).has_value());
  EXPECT_FALSE(ParseBoundedOrderedJson(Nested(200000)).has_value());  // would overflow a copy
  EXPECT_FALSE(ParseBoundedJson("<html>maintenance</html>").has_value());
  EXPECT_FALSE(ParseBoundedJson(R"([{"a": 1})").has_value());  // truncated
  using namespace std::string_literals;
  EXPECT_FALSE(ParseBoundedJson("[1]\0<html>"s).has_value());  // the library stops reading at a NUL
  const auto document = ParseBoundedOrderedJson(R"({"b": 1, "a": [true]})");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->dump(), R"({"b":1,"a":[true]})");
}

}  // namespace
}  // namespace zt
