#include "containers-plugin/request/line_logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace zt {
namespace {

using ::testing::MatchesRegex;

constexpr const char* kStamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";

TEST(LineLogger, WritesPrefixAsSetThenDateTimeAndOneLineEnd) {
  std::ostringstream out;
  LineLogger logger(out, "[http-req]");
  logger.Println("HTTP Request Url:", "https://h:8443/v3/x");
  logger.SetPrefix("INFO: ");
  logger.Print("Auth Error: {\"a\":\"100%s\"} \n");  // already ends with a line end: none added
  logger.Print("");

  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_THAT(line, MatchesRegex(std::string("\\[http-req\\]") + kStamp + "HTTP Request Url: https://h:8443/v3/x"));
  std::getline(lines, line);
  EXPECT_THAT(line, MatchesRegex(std::string("INFO: ") + kStamp + "Auth Error: \\{\"a\":\"100%s\"\\} "));
  std::getline(lines, line);
  EXPECT_THAT(line, MatchesRegex(std::string("INFO: ") + kStamp));
  EXPECT_FALSE(std::getline(lines, line));
}

}  // namespace
}  // namespace zt
