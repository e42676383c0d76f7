// The standard call as handlers make it, from the run context.
#include "containers-plugin/api_call.h"

#include <gtest/gtest.h>

#include "containers-plugin/module_state.h"
#include "unit/request/fixtures.h"

namespace zt {
namespace {

using test::Answer;
using test::CapturedUI;
using test::FakeTransport;
using test::HeaderValue;

TEST(ContainersApiCall, DeveloperModeRequestsOfOneRunShareNoHeadersTheyAdd) {
  const bool savedDev = icDev;
  icDev = true;
  CapturedUI captured;
  RunContext run{captured.ui};
  run.ccsHost = "http://127.0.0.3:8080";
  run.spaceId = "space-1";
  run.headers = {{"X-Auth-Token", "tok"}, {"X-Auth-Project-Id", "space-1"}};
  FakeTransport transport(Answer("200 OK", "{}"));

  ContainersApiCall(run, "POST", "/containers/groups", nlohmann::ordered_json{{"Name", "g"}}, captured.ui);
  ContainersApiCall(run, "GET", "/containers/groups");  // through the run's UI
  icDev = savedDev;

  ASSERT_EQ(transport.sent().size(), 2u);
  EXPECT_EQ(transport.sent()[0].url, "http://127.0.0.3:8080/v3/containers/groups");
  EXPECT_EQ(HeaderValue(transport.sent()[0], "Content-Type"), "application/json");
  EXPECT_EQ(HeaderValue(transport.sent()[1], "Content-Type"), "<absent>");
  EXPECT_EQ(HeaderValue(transport.sent()[1], "X-Auth-Project-Id"), "space-1");
  EXPECT_EQ(run.headers.size(), 2u);
}

}  // namespace
}  // namespace zt
