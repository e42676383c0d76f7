#include "containers-plugin/request/escape.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(EscapePathSegment, NoOperandCanLeaveItsSegment) {
  const struct {
    const char* operand;
    const char* escaped;
  } cases[] = {
      {"my-ns_1.0~x", "my-ns_1.0~x"},
      {"a/b", "a%2Fb"},
      {"../admin", "..%2Fadmin"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"...", "%2E%2E%2E"},
      {"x?force=true", "x%3Fforce=true"},
      {"x#frag", "x%23frag"},
      {"with blank", "with%20blank"},
      {"100%", "100%25"},
      {"line\nend", "line%0Aend"},
      {"semi;colon,comma", "semi%3Bcolon%2Ccomma"},
      {"registry:5000", "registry%3A5000"},  // the certificate folder is chosen from the last ':'
      {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapePathSegment(c.operand), c.escaped) << c.operand;
}

TEST(EscapeQueryValue, NoOperandCanAddParameters) {
  const struct {
    const char* operand;
    const char* escaped;
  } cases[] = {
      {"group-1", "group-1"}, {"a&force=true", "a%26force%3Dtrue"}, {"a b+c", "a+b%2Bc"}, {"x#y", "x%23y"},
      {"a/b", "a%2Fb"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeQueryValue(c.operand), c.escaped) << c.operand;
}

}  // namespace
}  // namespace zt
