#include "containers-plugin/commands/envfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

class EnvFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zt-envfile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_);
    platform::SetEnv("ZT_ENVFILE_SET", "x");
    platform::UnsetEnv("ZT_ENVFILE_UNSET");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    platform::UnsetEnv("ZT_ENVFILE_SET");
  }
  std::string Write(const std::string& content) {
    std::string path = (dir_ / "env").string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  fs::path dir_;
};

TEST_F(EnvFileTest, AcceptedLines) {
  struct Case {
    std::string content;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"", {}},
      {"A=1\n  # comment\n\n\t\nB=2", {"A=1", "B=2"}},  // the last line needs no line end
      {"C= spaced value \n", {"C= spaced value "}},
      {"E=a=b\n", {"E=a=b"}},
      {"=x\n", {"=x"}},
      {"\tF=1\n", {"F=1"}},
      {"G=\"quoted\" $HOME # not a comment\n", {"G=\"quoted\" $HOME # not a comment"}},
      {"H=1\r\nI=2\r\n", {"H=1", "I=2"}},
      {"ZT_ENVFILE_SET\nZT_ENVFILE_UNSET\n  ZT_ENVFILE_SET\r\n", {"ZT_ENVFILE_SET=x", "ZT_ENVFILE_UNSET=", "ZT_ENVFILE_SET=x"}},
      {std::string("K=\xff\x00z\n", 6), {std::string("K=\xff\x00z", 5)}},  // bytes pass through
  };
  for (const Case& c : cases) {
    auto parsed = ParseEnvFile(Write(c.content));
    ASSERT_TRUE(parsed.has_value()) << c.content << ": " << parsed.error().text();
    EXPECT_EQ(*parsed, c.entries) << c.content;
  }
}

TEST_F(EnvFileTest, NameWithWhiteSpaceRejectsTheWholeFile) {
  const std::pair<std::string, std::string> cases[] = {
      {"A=1\n  # c\n\nB = 2\n", "variable 'B ' has white spaces"},
      {"A B=1\n", "variable 'A B' has white spaces"},
      {"A=1\nNAME\tX\n", "variable 'NAME\tX' has white spaces"},
      {"  C \n", "variable 'C ' has white spaces"},
  };
  for (const auto& [content, message] : cases) {
    auto parsed = ParseEnvFile(Write(content));
    ASSERT_FALSE(parsed.has_value()) << content;
    EXPECT_EQ(parsed.error().text(), "poorly formatted environment: " + message);
    EXPECT_EQ(parsed.error().kind, kBadEnvVariableKind);
  }
}

TEST_F(EnvFileTest, UnreadableFilesAndOverlongLinesFail) {
  std::string missing = (dir_ / "missing").string();
  auto parsed = ParseEnvFile(missing);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().text(), "open " + missing + ": No such file or directory");

  parsed = ParseEnvFile(dir_.string());
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().text(), "read " + dir_.string() + ": Is a directory");

  std::string longest(64 * 1024, 'v');
  longest.replace(0, 2, "L=");
  parsed = ParseEnvFile(Write(longest + "\r\n"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, std::vector<std::string>{longest});

  std::string path = Write("A=1\n" + longest + "v\n");
  parsed = ParseEnvFile(path);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().text(), path + ": line 2 is longer than 64 KiB");
}

}  // namespace
}  // namespace zt
