// The access token of the host's configuration, whose payload is decoded for the user's name and
// e-mail: any token decodes or yields empty facts without a crash, and Base64 in either alphabet,
// padded or not, decodes back to the bytes it encodes.
#include <string>

#include "fuzz_input.h"
#include "sdk/configuration/core_config/access_token.h"

using zt::fuzz::Expect;

namespace {

std::string Base64(std::string_view bytes, bool urlSafe, bool padded) {
  const char* alphabet = urlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                 : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += alphabet[(group >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    if (rest == 2) text += alphabet[(group >> 6) & 63];
    if (padded) text += rest == 1 ? "==" : "=";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zt::fuzz::AsText(data, size);
  (void)zt::DecodeAccessToken(text);
  (void)zt::DecodeBase64(text);
  Expect(zt::DecodeBase64(Base64(text, false, true)) == std::string(text), "padded Base64 does not decode back");
  Expect(zt::DecodeBase64(Base64(text, true, false)) == std::string(text), "URL-safe Base64 does not decode back");

  // The input as a token's payload: the facts are its texts, or empty.
  const zt::TokenInfo facts = zt::DecodeAccessToken("bearer h." + Base64(text, true, false) + ".s");
  if (!facts.username.empty() || !facts.email.empty() || !facts.userGUID.empty()) {
    Expect(text.find('{') != std::string_view::npos, "facts from a payload that is no object");
  }
  return 0;
}
