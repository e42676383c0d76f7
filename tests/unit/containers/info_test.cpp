// The texts info builds from the service's answers, and its local date and time.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "containers-plugin/commands/info.h"
#include "platform/environment.h"
#include "sdk/terminal/terminal_ui.h"

namespace zt {
namespace {

TEST(InfoUsageListTest, NumbersInOrderWithUnlimitedForNegativesAndTheEnvironmentLast) {
  const std::string body = R"({"AvailableSizes":[{"disk":4}],"Environment":"eu-gb",
    "Limits":{"containers":-1,"floating_ips":2,"memory_MB":4096,"vcpu":-5},
    "Usage":{"containers":3,"floating_ips":1,"memory_MB":768,"running":2,"vcpu":0}})";
  EXPECT_EQ(UsageListOf(body),
            (std::vector<std::string>{"Unlimited", "3", "2", "Unlimited", "0", "4096", "768", "2", "1", "eu-gb"}));
}

TEST(InfoUsageListTest, WhatDoesNotDecodeStaysZeroOrEmpty) {
  const std::vector<std::string> nothing{"0", "0", "0", "0", "0", "0", "0", "0", "0", ""};
  for (const char* body : {"", "not json", "[]", R"({"Limits":7,"Usage":"x","Environment":3})"}) {
    EXPECT_EQ(UsageListOf(body), nothing) << body;
  }
  // One member of the wrong kind leaves the others readable.
  const std::vector<std::string> partial =
      UsageListOf(R"({"Limits":{"vcpu":"many","containers":4},"Environment":"x"})");
  EXPECT_EQ(partial[kContainersLimit], "4");
  EXPECT_EQ(partial[kCpuLimit], "0");
  EXPECT_EQ(partial[kEnvironment], "x");
}

TEST(InfoAnswerTest, VersionTextAndBoundAddressCount) {
  EXPECT_EQ(VersionTextOf(R"({"Version":"3.1","BuildId":"b7","BuildTime":"2026-05-01","Os":"linux"})"),
            "3.1 b7 2026-05-01");
  EXPECT_EQ(VersionTextOf("<html>"), "  ");
  EXPECT_EQ(VersionTextOf(R"({"Version":"3.1","BuildId":7})"), "3.1  ");

  EXPECT_EQ(BoundIpCountOf(R"([{"IpAddress":"a","Bindings":{"ContainerId":"c1"}},
                              {"IpAddress":"b","Bindings":{"ContainerId":""}},
                              {"IpAddress":"c"},
                              {"IpAddress":"d","Bindings":null},
                              "stray",
                              {"IpAddress":"e","Bindings":{"ContainerId":"c2"}}])"),
            "2");
  EXPECT_EQ(BoundIpCountOf("{}"), "0");
}

// Sets TZ for one test and restores it afterwards.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    platform::SetEnv("TZ", zone);
    tzset();
  }
  ~LocalZone() {
    if (saved_) platform::SetEnv("TZ", *saved_);
    else platform::UnsetEnv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST(InfoDateTimeTest, FractionDigitsWithoutTrailingZerosThenOffsetAndZone) {
#ifdef _WIN32
  GTEST_SKIP() << "the zone comes from the system's settings on Windows, not from TZ";
#endif
  using namespace std::chrono;
  const sys_seconds second = sys_days(2026y / 12 / 15) + 4h + 1min + 9s;
  LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const struct {
    nanoseconds fraction;
    const char* text;
  } cases[] = {
      {0ns, "2026-12-15 05:01:09 +0100 CET"},
      {250ms, "2026-12-15 05:01:09.25 +0100 CET"},
      {1ns, "2026-12-15 05:01:09.000000001 +0100 CET"},
      {123456780ns, "2026-12-15 05:01:09.12345678 +0100 CET"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InfoDateTime(time_point_cast<system_clock::duration>(second + c.fraction)), c.text);
  }
}

TEST(InfoDateTimeTest, AZoneWithoutAbbreviationShowsItsOffsetTwice) {
#ifdef _WIN32
  GTEST_SKIP() << "the zone comes from the system's settings on Windows, not from TZ";
#endif
  using namespace std::chrono;
  LocalZone zone("<+0530>-5:30");
  EXPECT_EQ(InfoDateTime(sys_days(2026y / 1 / 1)), "2026-01-01 05:30:00 +0530 +0530");
}

TEST(InfoMessagesTest, FrameSizedByTheHeadingThenOneLinePerMessage) {
  platform::StringLineReader in;
  platform::StringWriter out;
  TerminalUI ui(in, out, out);
  SayMessages(R"([{"message":"Maintenance at 100%","created_date":"2026-12-01"},{"message":"Second"}])", ui);
  EXPECT_EQ(out.Text(),
            "******************\n* SYSTEM MESSAGE *\n******************\n"
            "Maintenance at 100% || Creation Time: 2026-12-01\n"
            "Second || Creation Time: \n");

  for (const char* none : {"[]", "[ ]\n", "null", "", "not json"}) {
    platform::StringWriter quiet;
    TerminalUI silentUi(in, quiet, quiet);
    SayMessages(none, silentUi);
    EXPECT_EQ(quiet.Text(), "") << none;
  }
}

}  // namespace
}  // namespace zt
