// The user facts carried in an access token ("bearer <header>.<payload>.<signature>").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zt {

struct TokenInfo {
  std::string username;  // user_name
  std::string email;     // email
  std::string userGUID;  // user_id
};

// Decodes the token's payload, written in standard Base64 or in its URL-safe form, padded or
// not. Any malformed token yields empty facts.
TokenInfo DecodeAccessToken(std::string_view accessToken);

// Standard or URL-safe Base64 (padding optional); nullopt when the text is not Base64.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace zt
