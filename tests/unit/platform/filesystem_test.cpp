#include "platform/filesystem.h"

#include <gtest/gtest.h>

namespace zt::platform {
namespace {

// Joined with "/" and cleaned lexically, element by element.
TEST(JoinPath, JoinsAndCleansLexically) {
  struct Case {
    std::initializer_list<std::string_view> parts;
    const char* want;
  };
  const Case cases[] = {
      {{"/home/u", ".skyloft"}, "/home/u/.skyloft"},
      {{"/home/u/", "/.cf/", "config.json"}, "/home/u/.cf/config.json"},
      {{"a//b/../c/"}, "a/c"},
      {{"a", "", "./b/."}, "a/b"},
      {{"a/..", ".."}, ".."},
      {{"../../a", "b/../.."}, "../.."},
      {{"/..", "a"}, "/a"},
      {{"/"}, "/"},
      {{"/a/../.."}, "/"},
      {{"a/.."}, "."},
      {{"", ""}, ""},
      {{}, ""},
      {{"", "/x"}, "/x"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view p : c.parts) shown += "[" + std::string(p) + "]";
    EXPECT_EQ(JoinPath(c.parts), c.want) << shown;
  }
}

}  // namespace
}  // namespace zt::platform
