// What the fuzz targets share: one input split into the several texts a parser takes, and checks
// that stop the run with a message when a property fails (a crash is what libFuzzer reports).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace zt::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The parts of the input between NUL bytes, at most `limit` of them: the last part keeps the rest,
// NUL bytes included. Fewer parts when the input holds fewer NUL bytes.
inline std::vector<std::string_view> Parts(std::string_view input, std::size_t limit) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < limit) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) break;
    parts.push_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  parts.push_back(input);
  return parts;
}

// Ends the run as a finding: libFuzzer saves the input that led here.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

inline void Expect(bool holds, const char* what) {
  if (!holds) Finding(what);
}

}  // namespace zt::fuzz
