// Exchanges a refresh token at the UAA for a new access token and refresh token (the OAuth 2.0
// refresh-token grant). The caller stores the new tokens; nothing here prints or stores anything.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"
#include "sdk/common/rest.h"

namespace zt {

struct RefreshedTokens {
  std::string accessToken;  // token type, a blank and the token, e.g. "bearer eyJ..."
  std::string refreshToken;
};

struct InvalidTokenError {
  std::string description;
  std::string Error() const { return "Invalid auth token: " + description; }
};

class TokenRefresher {
 public:
  virtual ~TokenRefresher() = default;
  virtual Result<RefreshedTokens> Refresh(const std::string& oldRefreshToken) const = 0;
};

// OAuth client the plug-in authenticates as at the UAA.
struct OAuthClientCredentials {
  std::string clientId;
  std::string clientSecret;
};
OAuthClientCredentials DefaultOAuthClientCredentials();

class UAATokenRefresher : public TokenRefresher {
 public:
  UAATokenRefresher(std::string uaaEndpoint, rest::Client client = {},
                    OAuthClientCredentials credentials = DefaultOAuthClientCredentials())
      : uaaEndpoint_(std::move(uaaEndpoint)), client_(std::move(client)), credentials_(std::move(credentials)) {}

  // Safe to call from several threads: no state changes.
  Result<RefreshedTokens> Refresh(const std::string& oldRefreshToken) const override;

 private:
  std::string uaaEndpoint_;
  rest::Client client_;
  OAuthClientCredentials credentials_;
};

// The refresher of a plug-in context: the UAA endpoint of the core configuration, the default
// transport, no default headers and the configured OAuth client.
std::unique_ptr<TokenRefresher> NewTokenRefresher(std::string uaaEndpoint);

}  // namespace zt
