#include "containers-plugin/request/header_text.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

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
