/*
 * Runs PluginConfigImpl against a real config.json in a scratch home and compares both its answers
 * and the bytes left on disk. The first access loads the file, creating it when absent, and a
 * successful Set saves it again. A missing path or a wrong type comes back inside the Result,
 * while a file that cannot be loaded throws Failure. To see what was really saved, the tests read
 * the file itself or open a second PluginConfigImpl on the same path.
 */
#include "sdk/plugin/plugin_config.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/ending.h"
#include "sdk/common/jsonpath.h"
#include "support/scoped_home.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Mode;
using test::ReadAll;
using test::ScopedHome;
using test::WriteAll;

// googletest builds a new fixture for each test, so home_ is set up anew and no test relies on
// settings another one wrote.
class PluginConfigTest : public ::testing::Test {
 protected:
  fs::path File() const { return home_.Path() / ".skyloft" / "plugins" / "zt" / "config.json"; }
  ScopedHome home_;
};

TEST_F(PluginConfigTest, FirstUseCreatesAnEmptyFileAndReportsTheMissingPath) {
  PluginConfigImpl config(File().string());
  EXPECT_FALSE(fs::exists(File()));  // nothing is read before the first use

  // This lookup triggers the load, which creates the file, so the error names the missing key and
  // not a missing file.
  auto regHost = config.GetString("reg_host");
  ASSERT_FALSE(regHost);
  EXPECT_EQ(regHost.error().message, "Failed to get the value of 'reg_host' - path not found");
  EXPECT_TRUE(config.IsNotExist(regHost.error()));
  // The bare jsonpath error counts as well as the worded one above, while a type mismatch does
  // not: callers can tell an absent key from one of the wrong type.
  EXPECT_TRUE(config.IsNotExist(jsonpath::PathNotFoundErr()));
  EXPECT_FALSE(config.IsNotExist(UnExpctedTypeErr()));

  EXPECT_EQ(ReadAll(File()), "{}");
#ifndef _WIN32  // file modes are POSIX
  EXPECT_EQ(Mode(File()), 0600u);
#endif
}

TEST_F(PluginConfigTest, SetWritesTheWholeDocumentWithSortedKeys) {
  {
    PluginConfigImpl config(File().string());
    ASSERT_TRUE(config.Set("reg_host", "registry.localhost"));
    ASSERT_TRUE(config.Set("api_key", "k"));
    EXPECT_EQ(config.GetString("reg_host").value(), "registry.localhost");
  }
  // Keys come out sorted, not in the order set: reg_host went in first, yet api_key leads.
  EXPECT_EQ(ReadAll(File()), "{\n  \"api_key\": \"k\",\n  \"reg_host\": \"registry.localhost\"\n}");
  PluginConfigImpl reread(File().string());
  EXPECT_EQ(reread.GetString("api_key").value(), "k");

  // Set adds a last key but not its parents: with no "missing" object there is nowhere to put
  // "child". The text is compared exactly, including the two spaces after the dash, where the
  // getter's message has one.
  auto failed = reread.Set("missing.child", 1);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Failed to set the value of 'missing.child' -  path not found");
}

TEST_F(PluginConfigTest, TypedGettersFailWithTheReasonOnMismatch) {
  WriteAll(File(), R"({"text": "t", "flag": true, "whole": 3, "written_as_float": 4.0, "half": 2.5})");
  PluginConfigImpl config(File().string());

  auto flag = config.GetBool("text");
  ASSERT_FALSE(flag);
  EXPECT_EQ(flag.error().message, "unexpected type");

  EXPECT_FALSE(config.GetString("absent"));
  EXPECT_TRUE(config.GetBool("flag").value());
  EXPECT_EQ(config.GetInt("whole").value(), 3);
  // A float without a fraction passes as an integer, so 4.0 gives 4; 2.5 below is refused, not
  // truncated.
  EXPECT_EQ(config.GetInt("written_as_float").value(), 4);
  EXPECT_FALSE(config.GetInt("half"));
  EXPECT_EQ(config.GetFloat("half").value(), 2.5);
  EXPECT_EQ(config.GetFloat("whole").value(), 3.0);
  EXPECT_EQ(config.GetString("whole").error().message, "unexpected type");
}

TEST_F(PluginConfigTest, ANumberJustSetReadsBackBeforeAndAfterSaving) {
  PluginConfigImpl config(File().string());
  ASSERT_TRUE(config.Set("count", 5));
  EXPECT_EQ(config.Get("count").value(), json(5));
  EXPECT_EQ(config.GetInt("count").value(), 5);
  EXPECT_EQ(config.GetFloat("count").value(), 5.0);
  // The first instance is still alive here, so the second can read 5 only because Set itself wrote
  // the file.
  EXPECT_EQ(PluginConfigImpl(File().string()).GetInt("count").value(), 5);
}

// Every access after a failed load aborts too: a Set must never write defaults over the file. A
// file nested deeper than any settings file is refused like one that is not JSON (copying such a
// tree once overflowed the stack).
TEST_F(PluginConfigTest, UnreadableFileFailsEveryAccessAndStaysAsItWas) {
  const std::string deep = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  // Broken syntax, valid JSON whose root is no object, an empty file and extreme nesting all count
  // as unreadable. An empty file is thus not treated like an absent one, which would be replaced
  // by "{}".
  for (const std::string& content : {std::string("{broken"), std::string("[1, 2]"), std::string(""), deep}) {
    WriteAll(File(), content);
    PluginConfigImpl config(File().string());
    EXPECT_THROW(config.Get("reg_host"), Failure) << content.substr(0, 20);
    EXPECT_THROW(config.Set("reg_host", "registry.localhost"), Failure) << content.substr(0, 20);
    EXPECT_THROW(config.GetString("reg_host"), Failure) << content.substr(0, 20);
    EXPECT_EQ(ReadAll(File()), content);
  }
}

TEST_F(PluginConfigTest, FailureTextNamesTheFile) {
  WriteAll(File(), "{broken");
  try {
    (void)PluginConfigImpl(File().string()).Get("reg_host");  // throws: the file is broken
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_NE(failure.Text().find(File().string()), std::string::npos) << failure.Text();
  }
}

}  // namespace
}  // namespace zt
