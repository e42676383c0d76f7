#include "containers-plugin/commands/group/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>
#include "platform/environment.h"

namespace zt {
namespace {

// Seconds since 1970 of a service time text, or nothing when it is refused.
std::optional<long long> Seconds(const std::string& text) {
  auto point = TranslateTime(text);
  if (!point) {
    EXPECT_EQ(point.error().Text(), "Parse Error") << text;
    return std::nullopt;
  }
  return point->time_since_epoch().count();
}

TEST(TranslateTimeTest, ReadsServiceTimesAsUtc) {
  struct Case {
    const char* text;
    std::optional<long long> seconds;
  };
  const std::vector<Case> cases = {
      {"2016-10-12T14:03:00Z", 1476280980},
      {"1970-01-01T00:00:00Z", 0},
      {"2016-01-32T00:00:00Z", 1454284800},     // January 32 is February 1
      {"2016-02-29T24:00:00Z", 1456790400},     // hour 24 rolls into March 1
      {"2016-10-12T14:03:30.5Z", 1476280980},   // seconds with a fraction count as 0
      {"abcd-10-12T14:03:00Z", -62142544620},   // a year that is not a number is year 0
      {"2016-10-12T14:03:00:99Z", 1476280980},  // more parts than needed are ignored
      {"1969-12-31T23:59:59Z", -1},
      {"2016-13-12T14:03:00Z", std::nullopt},  // no month 13
      {"2016-1-12T14:03:00Z", std::nullopt},   // the month has two digits exactly
      {"2016-010-12T14:03:00Z", std::nullopt},
      {"2016-10-12 14:03:00Z", std::nullopt},  // no "T"
      {"2016-10T14:03:00Z", std::nullopt},     // fewer than three date parts
      {"2016-10-12T14:03Z", std::nullopt},     // fewer than three time parts
      {"2016-10-12T", std::nullopt},           // nothing after the "T"
      {"T", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999-10-12T14:03:00Z", std::nullopt},  // beyond any clock
  };
  for (const Case& c : cases) EXPECT_EQ(Seconds(c.text), c.seconds) << c.text;
}

class LocalTimeTest : public ::testing::Test {
 protected:
  void UseZone(const char* zone) {
    platform::SetEnv("TZ", zone);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      platform::SetEnv("TZ", *saved_);
    } else {
      platform::UnsetEnv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(LocalTimeTest, CellsShowTheMachinesZoneOrTheTextAsReceived) {
#ifdef _WIN32
  GTEST_SKIP() << "the zone comes from the system's settings on Windows, not from TZ";
#endif
  UseZone("Europe/Berlin");
  EXPECT_EQ(ServiceTimeCell("2016-10-12T14:03:00Z"), "2016-10-12 16:03:00 +0200 CEST");
  EXPECT_EQ(ServiceTimeCell("2016-12-12T14:03:00Z"), "2016-12-12 15:03:00 +0100 CET");
  EXPECT_EQ(ServiceTimeCell("2016-13-12T14:03:00Z"), "2016-13-12T14:03:00Z");
  EXPECT_EQ(ServiceTimeCell("yesterday"), "yesterday");
  EXPECT_EQ(EpochSecondsCell(1476280980), "2016-10-12 16:03:00 +0200 CEST");

  UseZone("UTC");
  EXPECT_EQ(EpochSecondsCell(0), "1970-01-01 00:00:00 +0000 UTC");
  EXPECT_EQ(ServiceTimeCell("0099-01-01T00:00:00Z"), "0099-01-01 00:00:00 +0000 UTC");
}

TEST_F(LocalTimeTest, PointsNoCalendarCanShowFallBack) {
#ifdef _WIN32
  GTEST_SKIP() << "the zone comes from the system's settings on Windows, not from TZ";
#endif
  UseZone("UTC");
  EXPECT_EQ(LocalTimeText(std::chrono::sys_seconds(std::chrono::seconds(INT64_MAX))), std::nullopt);
  EXPECT_EQ(EpochSecondsCell(INT64_MAX), std::to_string(INT64_MAX));
}

}  // namespace
}  // namespace zt
