#include "containers-plugin/request/line_logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "unit/request/log_stamp.h"

namespace zt {
namespace {

using ::testing::MatchesRegex;

using test::kStamp;

TEST(LineLogger, WritesPrefixAsSetThenDateTimeAndOneLineEnd) {
  platform::StringWriter out;
  LineLogger logger(out, "[http-req]");
  logger.Println("HTTP Request Url:", "https://h:8443/v3/x");
  logger.SetPrefix("INFO: ");
  logger.Print("Auth Error: {\"a\":\"100%s\"} \n");  // already ends with a line end: none added
  logger.Print("");

  std::istringstream lines(out.Text());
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
