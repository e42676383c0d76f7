/*
 * Pins how the options of a new group become request data: counts lose their quotes, empty counts
 * stay out of the JSON, image names gain a registry host, and environment entries are gathered
 * from files and overrides. The first three tests compare literals or table rows, while the
 * environment tests write real files into a temporary folder held by their fixture. A refused
 * count or file comes back in the returned value, so nothing here catches an exception.
 */
#include "containers-plugin/commands/group/group_create_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace zt {
namespace {

TEST(TrimQuoteTest, NormalisesCountsOrReportsThem) {
  struct Case {
    const char* text;
    const char* result;  // "0": not an integer
    bool error;
  };
  // Empty text stays empty without an error, but '' is refused, since nothing is left once its
  // quotes are gone.
  const std::vector<Case> cases = {
      {"", "", false},        {"3", "3", false},       {"'3'", "3", false},
      {"\"3\"", "3", false},  {"'\"3\"'", "3", false},  // single quotes first, then double quotes
      {"\"'3'\"", "0", true},                           // ...not the other way round
      {"''07'", "7", false},                            // any number of quotes, no leading zeros
      {"+3", "3", false},     {"-1", "-1", false},     {"'-0'", "0", false},
      {"''", "0", true},      {"three", "0", true},    {"3.5", "0", true},
      {" 3", "0", true},      {"+-3", "0", true},      {"99999999999999999999", "0", true},
  };
  for (const Case& c : cases) {
    Result<std::string> result = TrimQuote(c.text);
    // An error is folded into "0" here, which the row '-0' also yields as a good result; only the
    // next check tells the two apart.
    EXPECT_EQ(result.value_or("0"), c.result) << c.text;
    EXPECT_EQ(!result, c.error) << c.text;
  }
}

TEST(InstanceJsonTest, EmptyCountsAreLeftOut) {
  // The counts are given in the order Desired, Max, Min and stay strings in the JSON.
  EXPECT_EQ(InstanceJson({"2", "3", "1"}).dump(), R"({"Desired":"2","Max":"3","Min":"1"})");
  EXPECT_EQ(InstanceJson({"", "3", ""}).dump(), R"({"Max":"3"})");
  EXPECT_EQ(InstanceJson({}).dump(), "{}");
}

TEST(ImageNameTest, NamespacedAndPublicImagesGetTheRegistryHost) {
  const std::string reg = "registry.example.localhost";
  struct Case {
    const char* image;
    std::string completed;
  };
  // The mirror row has the registry's host text inside its second part and must still stay
  // unchanged.
  const std::vector<Case> cases = {
      {"myns/web", reg + "/myns/web"},
      {"myns/web:1.0", reg + "/myns/web:1.0"},
      {"registry.example.localhost/myns/web", "registry.example.localhost/myns/web"},
      {"other.localhost/registry.example.localhost-mirror/web",
       "other.localhost/registry.example.localhost-mirror/web"},
      {"ubuntu", reg + "/ubuntu"},
      {"hello-world", reg + "/hello-world"},
      {"zanthe-java", reg + "/zanthe-java"},
      {"zanthe-node", reg + "/zanthe-node"},
      {"Ubuntu", "Ubuntu"},  // the public names match exactly
      {"nginx", "nginx"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteImageName(c.image, reg), c.completed) << c.image;
}

class ReadKVStringsTest : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
};

TEST_F(ReadKVStringsTest, FilesInOrderThenOverrides) {
  folder_.Write("one", "A=1\nB=2\n");
  folder_.Write("two", "# comment\nC=3");
  // The override A=5 is appended and A=1 stays: entries are not merged by name.
  auto entries = ReadKVStrings({Path("one"), Path("two")}, {"D=4", "A=5"});
  ASSERT_TRUE(entries.has_value()) << entries.error().Text();
  EXPECT_EQ(*entries, (std::vector<std::string>{"A=1", "B=2", "C=3", "D=4", "A=5"}));

  auto none = ReadKVStrings({}, {});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST_F(ReadKVStringsTest, OneBadFileFailsTheWholeLookup) {
  folder_.Write("good", "A=1\n");
  folder_.Write("bad", "B =2\n");
  // The good file is listed first, yet the result holds only the error, not A=1.
  auto missing = ReadKVStrings({Path("good"), Path("absent")}, {"D=4"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().Text().find(Path("absent")), std::string::npos) << missing.error().Text();

  auto malformed = ReadKVStrings({Path("bad"), Path("good")}, {});
  ASSERT_FALSE(malformed.has_value());
  EXPECT_EQ(malformed.error().Text(), "poorly formatted environment: variable 'B ' has white spaces");
}

}  // namespace
}  // namespace zt
