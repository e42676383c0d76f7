// The plug-in on a terminal: colours as the terminal allows them, and the progress line that
// wait-status keeps on standard error. The terminal is a pseudo-terminal that script(1) opens; what
// it showed is standard output of the run.
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

class OnATerminal : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script(1) is not installed";
  }

  // Standard output and error on the terminal; with `stdoutFile`, standard output goes there
  // instead and the terminal shows standard error alone.
  ProcessResult RunOnTerminal(const std::vector<std::string>& args,
                              std::map<std::string, std::optional<std::string>> env,
                              const std::string& stdoutFile = "") {
    const std::string redirect = stdoutFile.empty() ? "" : " >" + stdoutFile;
    return RunPlugin(args, {.env = std::move(env),
                            .timeout = std::chrono::seconds(30),
                            .wrapper = {"/bin/sh", "-c", "exec script -qec \"$*" + redirect + "\" /dev/null", "sh"}});
  }
};

TEST_F(OnATerminal, ColoursFollowTermAndSkyloftColor) {
  Service().Seed(
      {{"groups", nlohmann::json::array({{{"Id", "id-1"}, {"Name", "web"}, {"Routes", nlohmann::json::array()}}})}});
  const struct {
    const char* term;
    const char* skyloftColor;  // null: unset
    bool coloured;
  } rows[] = {
      {"xterm", nullptr, true},
      {"dumb", nullptr, false},
      {"dumb", "true", true},
      {"xterm", "false", false},
  };
  for (const auto& row : rows) {
    std::map<std::string, std::optional<std::string>> env = {{"TERM", row.term}};
    if (row.skyloftColor != nullptr) env["SKYLOFT_COLOR"] = row.skyloftColor;
    ProcessResult r = RunOnTerminal({"groups"}, env);
    const std::string label =
        std::string("TERM=") + row.term + " SKYLOFT_COLOR=" + (row.skyloftColor ? row.skyloftColor : "");
    ASSERT_EQ(r.status, 0) << label << "\n" << Describe(r);
    EXPECT_NE(r.out.find("web"), std::string::npos) << label << "\n" << Describe(r);
    EXPECT_EQ(r.out.find("\x1b[") != std::string::npos, row.coloured) << label << "\n" << nlohmann::json(r.out).dump();
  }
}

TEST_F(OnATerminal, WaitStatusKeepsOneProgressLineOnStandardErrorAndErasesIt) {
  const std::string path = "/v3/containers/web-1/status";
  Service().Override({{"method", "GET"},
                      {"path", path},
                      {"status", 200},
                      {"times", 2},
                      {"body", R"({"NameOrId":"web-1","Transient":true,"Status":"Building"})"}});
  Service().Override({{"method", "GET"},
                      {"path", path},
                      {"status", 200},
                      {"body", R"({"NameOrId":"web-1","Transient":false,"Status":"Running"})"}});
  const std::string outFile = Home().Root() + "/stdout.txt";
  ProcessResult r = RunOnTerminal({"wait-status", "web-1"}, {{"TERM", "xterm"}, {"SKYLOFT_COLOR", "false"}}, outFile);
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(Home().Read(outFile).value_or(""), "OK\n");
  // Each update starts at the beginning of the line, no line ends, and at the end the line is
  // blanked and the cursor back at its start.
  const std::string shown = r.out;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << nlohmann::json(shown).dump();
  EXPECT_TRUE(shown.starts_with("\rWaiting for web-1: Building (0 s)")) << nlohmann::json(shown).dump();
  const std::string blanks = "\r" + std::string(std::string("Waiting for web-1: Building (0 s)").size(), ' ') + "\r";
  EXPECT_TRUE(shown.ends_with(blanks)) << nlohmann::json(shown).dump();

  // Off a terminal nothing is added to standard error.
  Service().Override({{"method", "GET"},
                      {"path", path},
                      {"status", 200},
                      {"times", 1},
                      {"body", R"({"NameOrId":"web-1","Transient":true,"Status":"Building"})"}});
  r = RunPlugin({"wait-status", "web-1"}, {.env = {{"SKYLOFT_COLOR", "false"}}});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(OnATerminal, TheProgressLineFitsANarrowTerminalAndIsErasedOnCtrlC) {
  Service().Override(
      {{"method", "GET"},
       {"path", "/v3/containers/web-1/status"},
       {"status", 200},
       {"body", R"({"NameOrId":"web-1","Transient":true,"Status":"Building a very long status text"})"}});
  // On a terminal of 30 columns: wait-status until its first poll was answered and a second more,
  // then an interrupt, as Ctrl-C sends it to the foreground job.
  const std::string inner = Home().Root() + "/on-terminal.sh";
  Home().Write(inner,
               "set -m\n"
               "stty cols 30 rows 24\n"
               "\"$PLUGIN\" wait-status web-1 >/dev/null &\n"
               "pid=$!\n"
               "exec 2>/dev/null\n"  // the shell's own word on the ended job stays off the terminal
               "until curl -sf \"$CONTROL/requests\" | grep -q web-1/status; do sleep 0.05; done\n"
               "sleep 1\n"
               "kill -INT $pid\n"
               "wait $pid\n");
  ProcessResult r = RunPlugin(
      {}, {.env = {{"TERM", "xterm"}, {"SKYLOFT_COLOR", "false"}, {"CONTROL", Service().HttpUrl() + "/_emulator"}},
           .timeout = std::chrono::seconds(30),
           .wrapper = {"/bin/sh", "-c", "PLUGIN=$1 exec script -qec \"sh " + inner + "\" /dev/null", "sh"}});
  ASSERT_FALSE(r.timedOut) << Describe(r);
  const std::string shown = r.out;
  ASSERT_NE(shown.find("\rWaiting for web-1"), std::string::npos) << nlohmann::json(shown).dump();
  for (std::size_t start = shown.find('\r'); start != std::string::npos;) {
    const std::size_t end = shown.find('\r', start + 1);
    const std::string piece = shown.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    EXPECT_LT(piece.size(), 30u) << "wider than the terminal: " << nlohmann::json(piece).dump();
    start = end;
  }
  EXPECT_TRUE(shown.ends_with("\r" + std::string(29, ' ') + "\r")) << "not erased: " << nlohmann::json(shown).dump();
}

}  // namespace
}  // namespace zt::test
