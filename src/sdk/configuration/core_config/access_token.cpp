/*
 * Reads user details out of an access token. DecodeAccessToken splits off the type word, takes the
 * second dot-separated part, decodes it with DecodeBase64 and picks three text claims from the
 * JSON. A step that fails gives an empty TokenInfo and no error.
 */
#include "sdk/configuration/core_config/access_token.h"

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/split.h"
#include "sdk/common/bounded_json.h"

namespace zt {

namespace {

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  // Both the standard and the URL-safe alphabet are accepted, even mixed in one text.
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// A claim that is absent or not a string gives an empty text.
std::string TextMember(const nlohmann::json& claims, const char* key) {
  auto member = claims.find(key);
  return (member != claims.end() && member->is_string()) ? member->get<std::string>() : std::string();
}

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // One character left over carries 6 bits, too few for a byte, so such a length cannot be valid.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value = Sextet(c);
    if (value < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    // TWE= loses its padding and gives 18 bits: two bytes, "Ma", and two spare bits that are
    // dropped.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return bytes;
}

TokenInfo DecodeAccessToken(std::string_view accessToken) {
  // The token follows its type word ("bearer").
  std::vector<std::string_view> words = Split(accessToken, ' ');
  if (words.size() < 2) return {};
  std::vector<std::string_view> parts = Split(words[1], '.');
  if (parts.size() < 3) return {};
  std::optional<std::string> payload = DecodeBase64(parts[1]);
  if (!payload) return {};
  std::optional<nlohmann::json> claims = ParseBoundedJson(*payload);
  if (!claims || !claims->is_object()) return {};
  return TokenInfo{TextMember(*claims, "user_name"), TextMember(*claims, "email"), TextMember(*claims, "user_id")};
}

}  // namespace zt
