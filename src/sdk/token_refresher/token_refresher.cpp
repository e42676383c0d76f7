#include "sdk/token_refresher/token_refresher.h"

#include <fmt/format.h>

#include "base/operator_settings.h"
#include "base/text_case.h"
#include "sdk/token_refresher/basic_auth.h"

namespace zt {
namespace {

struct UAATokenResponse {
  std::string accessToken;
  std::string tokenType;
  std::string refreshToken;
};

struct UAAErrorResponse {
  std::string error;
  std::string errorDescription;
};

// A member by its exact name, else by a name equal without regard to case, as JSON decoders of
// the UAA's other clients match them. Members of another type than text are an error.
void ReadText(const nlohmann::json& object, const std::string& name, std::string& target) {
  if (!object.is_object()) throw nlohmann::json::type_error::create(302, "the answer is not a JSON object", &object);
  auto found = object.find(name);
  if (found == object.end()) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (EqualIgnoringCase(it.key(), name)) {
        found = it;
        break;
      }
    }
  }
  if (found == object.end() || found->is_null()) return;
  target = found->get<std::string>();
}

void from_json(const nlohmann::json& json, UAATokenResponse& response) {
  ReadText(json, "access_token", response.accessToken);
  ReadText(json, "token_type", response.tokenType);
  ReadText(json, "refresh_token", response.refreshToken);
}

void from_json(const nlohmann::json& json, UAAErrorResponse& response) {
  ReadText(json, "error", response.error);
  ReadText(json, "error_description", response.errorDescription);
}

}  // namespace

OAuthClientCredentials DefaultOAuthClientCredentials() {
  return {std::string(settings::kOAuthClientID), std::string(settings::kOAuthClientSecret)};
}

Result<RefreshedTokens> UAATokenRefresher::Refresh(const std::string& oldRefreshToken) const {
  rest::Request request(fmt::format("{}/oauth/token", uaaEndpoint_));
  request.Method("POST")
      .Set("Authorization", BasicAuthorization(credentials_.clientId, credentials_.clientSecret))
      .Field("refresh_token", oldRefreshToken)
      .Field("grant_type", "refresh_token")
      .Field("scope", "");

  UAATokenResponse tokens;
  UAAErrorResponse failure;
  rest::JsonTarget<UAATokenResponse> successTarget(tokens);
  rest::JsonTarget<UAAErrorResponse> errorTarget(failure);
  rest::Outcome outcome = client_.Do(request, &successTarget, &errorTarget);
  if (!outcome.Ok()) return std::unexpected(outcome.result.error());

  const int status = outcome.response->statusCode;
  if (!failure.error.empty()) {
    if (failure.error == "invalid-token") {
      return Fail(InvalidTokenError{failure.errorDescription}.Error());
    }
    return Fail(
        fmt::format("Error response from server. StatusCode: {}; description: {}", status, failure.errorDescription));
  }
  if (status < 200 || status > 299) {
    // An unsuccessful answer whose error record names no error is still a failure: reporting it
    // as success would make the caller overwrite the stored tokens with blank ones.
    rest::ErrorResponse unexplained{status, outcome.response->body};
    return Fail(unexplained.Error());
  }
  return RefreshedTokens{fmt::format("{} {}", tokens.tokenType, tokens.accessToken), tokens.refreshToken};
}

std::unique_ptr<TokenRefresher> NewTokenRefresher(std::string uaaEndpoint) {
  return std::make_unique<UAATokenRefresher>(std::move(uaaEndpoint));
}

}  // namespace zt
