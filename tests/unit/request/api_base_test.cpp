/*
 * Checks that ApiBaseAddress appends the version as the path, and inserts the given port only when
 * the developer-mode flag is false.
 */
#include "containers-plugin/request/api_base.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(ApiBaseAddress, AddsThePortOutsideDeveloperMode) {
  EXPECT_EQ(ApiBaseAddress("https://containers-api.sky.localhost", false, "v3", "8443"),
            "https://containers-api.sky.localhost:8443/v3");
  EXPECT_EQ(ApiBaseAddress("http://127.0.0.7:8080", true, "v3", "8443"), "http://127.0.0.7:8080/v3");
}

}  // namespace
}  // namespace zt
