#include "containers-plugin/commands/group/envfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/env_guard.h"
#include "support/temp_folder.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

class EnvFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("ZT_ENVFILE_SET", "x");
    env_.Unset("ZT_ENVFILE_UNSET");
  }
  std::string Write(const std::string& content) {
    std::string path = (dir_ / "env").string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  test::EnvGuard env_;
  test::TempFolder folder_{"zt-envfile"};
  fs::path dir_ = folder_.path();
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
      {"ZT_ENVFILE_SET\nZT_ENVFILE_UNSET\n  ZT_ENVFILE_SET\r\n",
       {"ZT_ENVFILE_SET=x", "ZT_ENVFILE_UNSET=", "ZT_ENVFILE_SET=x"}},
      {"K=\xff\x01z\n", {"K=\xff\x01z"}},  // bytes pass through
      {std::string("# a NUL in a comment \0 is no entry\nL=1\n", 39), {"L=1"}},
  };
  for (const Case& c : cases) {
    auto parsed = ParseEnvFile(Write(c.content));
    ASSERT_TRUE(parsed.has_value()) << c.content << ": " << parsed.error().Text();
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
    EXPECT_EQ(parsed.error().Text(), "poorly formatted environment: " + message);
  }
}

TEST_F(EnvFileTest, UnreadableFilesAndOverlongLinesFail) {
  std::string missing = (dir_ / "missing").string();
  auto parsed = ParseEnvFile(missing);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().Text(), "open " + missing + ": No such file or directory");

  parsed = ParseEnvFile(dir_.string());
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().Text(), "read " + dir_.string() + ": Is a directory");

  std::string longest(64 * 1024, 'v');
  longest.replace(0, 2, "L=");
  parsed = ParseEnvFile(Write(longest + "\r\n"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, std::vector<std::string>{longest});

  std::string path = Write("A=1\n" + longest + "v\n");
  parsed = ParseEnvFile(path);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().Text(), path + ": line 2 is longer than 64 KiB");
}

// Read line by line: the first line over 64 KiB, or the first byte past 1 MiB, ends the reading,
// so that a file without end (/dev/zero) is refused in bounded memory. A NUL byte in an entry
// would cut it short where it is handed on, so it is refused with its line number.
TEST_F(EnvFileTest, BoundsAndNulBytesAreRefusedNamingTheLine) {
  std::string exactlyOneMiB;
  while (exactlyOneMiB.size() < 1024 * 1024) exactlyOneMiB += "VARIABLE=value\n";
  exactlyOneMiB.resize(1024 * 1024 - 1);
  exactlyOneMiB += "\n";
  auto parsed = ParseEnvFile(Write(exactlyOneMiB));
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Text();

  const std::string nul(1, '\0');
  struct Case {
    const char* what;
    std::string content;
    std::string message;  // after the path and ": "
  };
  const Case cases[] = {
      {"one byte past 1 MiB", exactlyOneMiB + "A", "the file is larger than 1 MiB"},
      {"a long line without end", "A=1\n" + std::string(200000, 'x'), "line 2 is longer than 64 KiB"},
      {"NUL in a value", "A=1\n\nB=x" + nul + "y\n", "line 3 holds a NUL byte"},
      {"NUL in a name", nul + "C=1\n", "line 1 holds a NUL byte"},
      {"NUL in a bare name", "A=1\nD" + nul, "line 2 holds a NUL byte"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.content);
    parsed = ParseEnvFile(path);
    ASSERT_FALSE(parsed.has_value()) << c.what;
    EXPECT_EQ(parsed.error().Text(), path + ": " + c.message) << c.what;
  }
}

TEST_F(EnvFileTest, AFileWithoutEndIsRefusedInBoundedMemory) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that reads without end (/dev/zero)";
#endif
  auto parsed = ParseEnvFile("/dev/zero");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().Text(), "/dev/zero: line 1 is longer than 64 KiB");
}

// The name is UTF-8 as the command line gives it; on Windows a narrow open would take it in the
// ANSI code page and not find the file.
TEST_F(EnvFileTest, AFileNamedInAnyScriptIsRead) {
  const std::string name = "umgebung-äöü-日本.env";
  folder_.Write(name, "A=ü\n");
  auto parsed = ParseEnvFile(folder_.File(name));
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Text();
  EXPECT_EQ(*parsed, std::vector<std::string>{"A=ü"});
}

}  // namespace
}  // namespace zt
