#include "base/trim.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(Trim, CutsOnlyTheGivenCharactersAtBothEnds) {
  EXPECT_EQ(TrimSpace(" \t\r\n a b \v\f"), "a b");
  EXPECT_EQ(TrimSpace(" \n\t "), "");
  EXPECT_EQ(TrimSpace(""), "");
  EXPECT_EQ(Trim("\t value \r", " \t"), "value \r");  // a header value keeps what is not a blank
}

}  // namespace
}  // namespace zt
