#include "base/text_case.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(TextCase, ComparesWholeTextsAndFoldsOnlyAsciiLetters) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Content-Type", "content-TYPE", true},
      {"", "", true},
      {"Accept", "Accept-Encoding", false},  // a prefix is not the same name
      {"Accept-Encoding", "Accept", false},
      {"\xC3\x84", "\xC3\xA4", false},  // UTF-8 letters are not folded
      {"[", "{", false},                // nor the bytes next to the letters
  };
  for (const auto& c : cases) EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_EQ(ToLower("TRUE \xC3\x84@Z["), "true \xC3\x84@z[");
}

TEST(TextCase, PrefixesCompareLikeWholeTexts) {
  const struct {
    const char* text;
    const char* prefix;
    bool starts;
  } cases[] = {
      {"HTTPS://host", "https://", true}, {"https://", "HTTPS://", true},  // either side may carry capitals
      {"http", "https://", false},                                         // shorter than the prefix
      {"httpx://", "https://", false},    {"anything", "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StartsWithIgnoringCase(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
}

}  // namespace
}  // namespace zt
