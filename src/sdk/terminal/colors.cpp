#include "sdk/terminal/colors.h"

#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/environment.h"

namespace zt {

std::string userAskedForColors;
bool terminalSupportsColors = false;

namespace {
// Set by InitColorSupport; read from any thread afterwards.
std::atomic<bool> colorsOn{false};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the colour sequence starting at pos, or 0. A sequence is what the pattern
// "\x1B\[([0-9]{1,2}(;[0-9]{1,2})?)?[m|K]" matches. Matched by hand because compiling a
// std::regex costs more than the rest of the program's start-up; no backtracking is needed since
// a digit can never follow a maximal run of up to two digits where ';' or the final letter must.
std::size_t SequenceLength(std::string_view text, std::size_t pos) {
  if (text.substr(pos, 2) != "\x1B[") return 0;
  std::size_t i = pos + 2;
  auto digitsAt = [&](std::size_t at) {
    std::size_t n = 0;
    while (n < 2 && at + n < text.size() && IsDigit(text[at + n])) ++n;
    return n;
  };
  if (std::size_t n = digitsAt(i); n > 0) {
    i += n;
    if (i < text.size() && text[i] == ';') {
      if (std::size_t m = digitsAt(i + 1); m > 0) i += 1 + m;
    }
  }
  if (i < text.size() && (text[i] == 'm' || text[i] == '|' || text[i] == 'K')) return i + 1 - pos;
  return 0;
}
}  // namespace

std::string ColorizeBold(std::string_view text, Color color) {
  if (!colorsOn.load(std::memory_order_relaxed)) return std::string(text);
  return fmt::format("\033[{};{}m{}\033[0m", 1, color, text);
}

std::string Decolorize(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (std::size_t length = SequenceLength(text, pos); length > 0) {
      pos += length;
    } else {
      plain += text[pos++];
    }
  }
  return plain;
}

bool ColorsEnabled() {
  const std::string setting = platform::GetEnvOrEmpty("SKYLOFT_COLOR");
  if (setting == "false") return false;
  if (setting == "true") return true;
  // The convention many command-line tools honour: a user who set NO_COLOR gets plain text
  // unless SKYLOFT_COLOR asks for colours outright.
  if (!platform::GetEnvOrEmpty("NO_COLOR").empty()) return false;
  // A terminal that declares itself dumb shows escape sequences as text.
  if (platform::GetEnvOrEmpty("TERM") == "dumb") return false;
  if (userAskedForColors == "false") return false;
  if (userAskedForColors == "true") return true;
  return terminalSupportsColors;
}

void InitColorSupport() { colorsOn.store(ColorsEnabled(), std::memory_order_relaxed); }

std::string HeaderColor(std::string_view text) { return ColorizeBold(text, 38); }
std::string CommandColor(std::string_view text) { return ColorizeBold(text, 33); }
std::string FailureColor(std::string_view text) { return ColorizeBold(text, 31); }
std::string SuccessColor(std::string_view text) { return ColorizeBold(text, 32); }
std::string PromptColor(std::string_view text) { return ColorizeBold(text, 36); }
std::string TableContentHeaderColor(std::string_view text) { return ColorizeBold(text, 36); }
std::string WarningColor(std::string_view text) { return ColorizeBold(text, 35); }

}  // namespace zt
