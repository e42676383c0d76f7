#include "base/hex_digit.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// The digits and the bytes on either side of each range of them.
TEST(HexDigit, ValuesOfTheDigitsAndNoneForTheirNeighbours) {
  const struct {
    char c;
    int value;
  } cases[] = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'/', -1},    {':', -1},
      {'`', -1}, {'g', -1}, {'@', -1}, {'G', -1}, {' ', -1}, {'\0', -1}, {'\xC3', -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexDigitValue(c.c), c.value) << static_cast<int>(c.c);
    EXPECT_EQ(IsHexDigit(c.c), c.value >= 0) << static_cast<int>(c.c);
  }
}

}  // namespace
}  // namespace zt
