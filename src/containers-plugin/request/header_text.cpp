#include "containers-plugin/request/header_text.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace zt {

namespace {

bool IsTokenChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::string CanonicalHeaderName(std::string_view name) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return IsTokenChar(c); })) {
    return std::string(name);
  }
  std::string out(name);
  bool startOfWord = true;
  for (char& ch : out) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (startOfWord && c >= 'a' && c <= 'z') {
      ch = static_cast<char>(c - ('a' - 'A'));
    } else if (!startOfWord) {
      ch = static_cast<char>(Lower(c));
    }
    startOfWord = ch == '-';
  }
  return out;
}

bool IsPrivateHeader(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kPrivate = {"X-Auth-Token", "X-Auth-RefreshToken", "X-CF-Token",
                                                               "X-API-Key"};
  return std::any_of(kPrivate.begin(), kPrivate.end(), [&](std::string_view p) { return EqualIgnoringCase(p, name); });
}

std::string HeaderSetText(const net::HeaderList& headers) {
  std::map<std::string, std::vector<std::string_view>> byName;
  for (const auto& [name, value] : headers) {
    byName[CanonicalHeaderName(name)].push_back(IsPrivateHeader(name) ? kPrivateDataHidden : std::string_view(value));
  }
  std::string out = "map[";
  bool firstName = true;
  for (const auto& [name, values] : byName) {
    if (!firstName) out += ' ';
    firstName = false;
    out += name;
    out += ":[";
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out += ' ';
      out += values[i];
    }
    out += ']';
  }
  out += ']';
  return out;
}

}  // namespace zt
