#include "containers-plugin/request/header_text.h"

#include <gtest/gtest.h>

#include "sdk/common/rest.h"

namespace zt {
namespace {

TEST(CanonicalHeaderKey, CapitalisesEachDashSeparatedWord) {
  const struct {
    const char* name;
    const char* canonical;
  } cases[] = {
      {"accept", "Accept"},
      {"CONTENT-TYPE", "Content-Type"},
      {"x-auth-project-id", "X-Auth-Project-Id"},
      {"X-Auth-RefreshToken", "X-Auth-Refreshtoken"},
      {"x-1a", "X-1a"},
      {"bad name", "bad name"},  // not a valid name: left alone
  };
  for (const auto& c : cases) EXPECT_EQ(rest::CanonicalHeaderKey(c.name), c.canonical) << c.name;
}

TEST(HeaderSetText, SortsNamesGroupsValuesAndHidesEveryTokenWhateverItsCase) {
  const net::HeaderList headers = {
      {"X-Auth-Project-Id", "space-guid"},
      {"x-auth-token", "tok-1"},
      {"X-AUTH-REFRESHTOKEN", "tok-2"},
      {"X-Cf-Token", "tok-3"},
      {"x-api-key", "tok-4"},
      {"authorization", "Bearer tok-5"},
      {"PROXY-AUTHORIZATION", "Basic tok-6"},
      {"Set-Cookie", "a=1"},
      {"set-cookie", "b=2"},
      {"Accept", "application/json"},
  };
  EXPECT_EQ(HeaderSetText(headers),
            "map[Accept:[application/json] Authorization:[[PRIVATE DATA HIDDEN]] "
            "Proxy-Authorization:[[PRIVATE DATA HIDDEN]] Set-Cookie:[a=1 b=2] X-Api-Key:[[PRIVATE DATA HIDDEN]] "
            "X-Auth-Project-Id:[space-guid] X-Auth-Refreshtoken:[[PRIVATE DATA HIDDEN]] "
            "X-Auth-Token:[[PRIVATE DATA HIDDEN]] X-Cf-Token:[[PRIVATE DATA HIDDEN]]]");
  EXPECT_EQ(HeaderSetText({}), "map[]");
}

}  // namespace
}  // namespace zt
