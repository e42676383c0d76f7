// Hexadecimal digits as protocols write them (percent escapes, hashed certificate names, IPv6
// addresses): ASCII only, whatever the user's locale.
#pragma once

namespace zt {

// The digit's value, 0 to 15; -1 for a byte that is no hexadecimal digit.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

}  // namespace zt
