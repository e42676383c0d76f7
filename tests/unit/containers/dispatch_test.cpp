// The command table and the command run: every row routable and described once, every route with
// its arguments, the argument checks, the privileged refusal, the messages for unknown and
// docker-only words, the recovery that turns aborts into statuses, the verbose switch, the guards
// and the run context handed to handlers. Runs use a copy of the table whose handlers record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/split.h"
#include "containers-plugin/cli/command_table.h"
#include "containers-plugin/cli/dispatch.h"
#include "containers-plugin/cli/help.h"
#include "containers-plugin/state/module_state.h"
#include "containers-plugin/commands/registry/registry_settings.h"
#include "containers-plugin/state/run_context.h"
#include "platform/environment.h"
#include "sdk/common/ending.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/logger.h"
#include "support/english_catalogue.h"
#include "support/env_guard.h"
#include "support/usage_failure.h"
#include "support/temp_folder.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using test::UsageFailureText;

// A context answering from plain fields; the settings store is a real one in a scratch folder.
class FakeContext : public PluginContext {
 public:
  // The settings file is config.json inside the given folder, the same path the registry settings
  // tests open later to check what was written.
  explicit FakeContext(const fs::path& folder) : settings(NewPluginConfig((folder / "config.json").string())) {}

  // The fields are public so that a test can change the login state between two runs: clearing
  // endpoint makes HasAPIEndpoint false, clearing accessToken makes IsLoggedIn false.
  std::string endpoint = "https://api.zt.localhost";
  std::string apiVersion = "2.54.0";
  // Type word, space, token. The run context is expected to carry only the part after "bearer ",
  // so its tok is TOKEN.
  std::string accessToken = "bearer TOKEN";
  std::string username = "user@zt.localhost";
  std::string trace;
  Organization org{{"ORG-GUID", "the-org", {}}};
  Space space{{"SPACE-GUID", "the-space", false}};
  // The type is written with zt:: because the member function PluginConfig below hides the class
  // name within this class.
  std::unique_ptr<zt::PluginConfig> settings;

  std::string APIEndpoint() const override { return endpoint; }
  std::string APIVersion() const override { return apiVersion; }
  std::string AccessToken() const override { return accessToken; }
  std::string AuthenticationEndpoint() const override { return {}; }
  std::string ColorEnabled() const override { return "false"; }
  Organization CurrentOrg() const override { return org; }
  Space CurrentSpace() const override { return space; }
  std::string DopplerEndpoint() const override { return {}; }
  int HTTPTimeout() const override { return 0; }
  // Both values are needed, so clearing the endpoint alone is enough to make the guard report a
  // missing API endpoint.
  bool HasAPIEndpoint() const override { return !endpoint.empty() && !apiVersion.empty(); }
  bool HasOrganization() const override { return !org.guid.empty(); }
  bool HasSpace() const override { return !space.guid.empty(); }
  bool IsLoggedIn() const override { return !accessToken.empty(); }
  bool IsSSLDisabled() const override { return false; }
  std::string Locale() const override { return {}; }
  std::string LoggregatorEndpoint() const override { return {}; }
  zt::PluginConfig& PluginConfig() override { return *settings; }
  std::string PluginDirectory() const override { return {}; }
  // Gives an error rather than a token, so a run that came to depend on a refresh would not
  // quietly succeed here.
  Result<std::string> TokenRefresh() override { return Fail("not used here"); }
  std::string Trace() const override { return trace; }
  std::string UaaEndpoint() const override { return {}; }
  std::string UserEmail() const override { return {}; }
  std::string UserGUID() const override { return {}; }
  std::string Username() const override { return username; }
};

// Joins with single spaces: {"init", "--host", "h"} gives "[init --host h]" and no arguments give
// "[]". An argument with a space in it looks the same as two arguments, so the cases compared
// through this text use arguments without spaces.
std::string Bracketed(const Args& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return "[" + text + "]";
}

// What the recording handlers saw: "name [args]" per call, and the last run context.
struct Recorded {
  std::vector<std::string> calls;
  // Empty until a handler has run, so tests check it before they read it and reset it where an
  // earlier run's context could be mistaken for the current one.
  std::optional<RunContext> run;
  // Runs at the end of Record, which lets a test make the handler end in a chosen way. The default
  // is a lambda that does nothing because calling an empty std::function would throw.
  std::function<void()> action = [] {};
};
// Record has no parameter through which a test could hand it a place to write, so both meet in
// this one object. It outlives each test, which is why SetUp clears it and why loops over several
// runs clear the calls themselves.
Recorded recorded;

// The call and the context are stored before the action runs, because the action may throw and the
// record must still be there afterwards. The name comes from the row that was chosen and the
// arguments are those the handler received, so a mistake in either shows up in the text.
void Record(RunContext& run, const Args& args) {
  recorded.calls.push_back(std::string(run.command->name) + " " + Bracketed(args));
  // Builds a new copy in place of the old one, so the context can still be read after the run that
  // owned it has ended.
  recorded.run.emplace(run);
  recorded.action();
}

// The plug-in's table with every handler but help's replaced by Record.
std::vector<CommandRow> RecordingTable() {
  // A copy, so replacing handlers leaves the shared table as it is for the tests that check
  // Commands() itself.
  std::vector<CommandRow> rows(Commands().begin(), Commands().end());
  for (CommandRow& row : rows) {
    // Among runnable rows only help has needsLogin false, which OnlyHelpRunsWithoutALogin checks,
    // so this condition keeps help's real handler. Rows without a handler keep their null, and
    // dispatch still sees them as not runnable.
    if (row.handler != nullptr && row.needsLogin) row.handler = Record;
  }
  return rows;
}

// Asks only the reading of the line, without a run, so neither the login state nor a handler has a
// part in the answer.
bool IsHelpRequest(std::span<const CommandRow> rows, const Args& args) {
  return ReadCommandLine(rows, args).help != HelpRequest::kNone;
}

struct Outcome {
  // Stays 0 when RunCommandLine returns normally; otherwise it is the status carried by the Exit
  // that was thrown.
  int status = 0;
  std::string out;
  std::vector<std::string> calls;
};

class DispatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::UseEnglishCatalogue(); }

  void SetUp() override {
    // A new context for each test, so an endpoint or token cleared by one test is back for the
    // next.
    context_ = std::make_shared<FakeContext>(folder_);
    recorded.calls.clear();
    recorded.run.reset();
    recorded.action = [] {};
    // The variable belongs to the whole process and a run with the verbose switch sets it to
    // "true". Without this the tests that expect it to be unset would depend on which test ran
    // before them.
    env_.Unset("SKYLOFT_TRACE");
    debugValue = false;
  }
  void TearDown() override {
    debugValue = false;
    // Replaces any logger a run may have installed, such as one writing to a trace file in the
    // scratch folder, before the fixture's members and that folder's guard are destroyed.
    SetLogger(std::make_unique<NullLogger>());
  }

  // Runs one command line against the recording table and gathers its status, its standard output
  // and the recorded calls. Only Exit is caught, so RunCommandLine has to turn other endings into
  // an Exit itself: a different exception would leave this method and fail the test.
  Outcome Run(const Args& args) {
    Outcome outcome;
    ::testing::internal::CaptureStdout();
    try {
      RunCommandLine(rows_, context_, args);
    } catch (const Exit& exit) {
      outcome.status = exit.Status();
    }
    // The text may still be in the stream's buffer. Flushing has to come before the capture ends,
    // or that text would be missing here and appear later.
    std::cout.flush();
    outcome.out = ::testing::internal::GetCapturedStdout();
    // The record is copied, not emptied, so after two runs in one test the second outcome also
    // holds the first one's calls unless the test clears them in between.
    outcome.calls = recorded.calls;
    return outcome;
  }

  test::EnvGuard env_;
  test::TempFolder tempFolder_{"zt-dispatch"};
  // Initialised from tempFolder_, so it has to stay declared after it: members are initialised in
  // the order of declaration.
  fs::path folder_ = tempFolder_.path();
  std::shared_ptr<FakeContext> context_;
  // The run context's command points into this vector, so the vector must not be changed or
  // reallocated between a run and a check of that pointer.
  std::vector<CommandRow> rows_ = RecordingTable();
};

TEST_F(DispatchTest, EveryRouteReachesItsHandlerWithItsArguments) {
  struct Case {
    Args args;
    std::string call;
  };
  // The expected text is the chosen row's name, then the arguments after the split at the first
  // dash. So "group-remove g1" and "group remove g1" both give [remove g1]. Where no row has the
  // dashed name, the first part is the command and the rest an argument: "init-x" reaches init
  // with x. wait-status is reached only with its dash, so "wait status c1" is the command wait
  // with two operands.
  const std::vector<Case> cases = {
      {{"init"}, "init [init]"},
      {{"init", "--host", "h"}, "init [init --host h]"},
      {{"groups", "-q"}, "groups [groups -q]"},
      {{"init-x"}, "init [init x]"},
      {{"group-remove", "g1", "g2"}, "group-remove [remove g1 g2]"},
      {{"group", "remove", "g1"}, "group-remove [remove g1]"},
      {{"group-create", "--name", "g", "img"}, "group-create [create --name g img]"},
      {{"group-inspect", "g"}, "group-inspect [inspect g]"},
      {{"group-update", "--desired", "2", "g"}, "group-update [update --desired 2 g]"},
      {{"group-instances", "g"}, "group-instances [instances g]"},
      {{"volumes"}, "volumes [volumes]"},
      {{"volume-remove", "v"}, "volume-remove [remove v]"},
      {{"volume-create", "v"}, "volume-create [create v]"},
      {{"volume-inspect", "v"}, "volume-inspect [inspect v]"},
      {{"volume-inspect", "v", "fs"}, "volume-inspect [inspect v fs]"},
      {{"volume-space-add", "v", "s"}, "volume-space-add [space-add v s]"},
      {{"volume-space-remove", "v", "s"}, "volume-space-remove [space-remove v s]"},
      {{"volume-fs"}, "volume-fs [fs]"},
      {{"volume-fs-create", "fs", "20", "4"}, "volume-fs-create [fs-create fs 20 4]"},
      {{"volume", "fs-create", "fs", "20", "4"}, "volume-fs-create [fs-create fs 20 4]"},
      {{"volume-fs-remove", "fs"}, "volume-fs-remove [fs-remove fs]"},
      {{"volume-fs-inspect", "fs"}, "volume-fs-inspect [fs-inspect fs]"},
      {{"volume-fs-flavors"}, "volume-fs-flavors [fs-flavors]"},
      {{"ips", "-q"}, "ips [ips -q]"},
      {{"ip-request"}, "ip-request [request]"},
      {{"ip-release", "1.2.3.4"}, "ip-release [release 1.2.3.4]"},
      {{"ip-bind", "1.2.3.4", "c"}, "ip-bind [bind 1.2.3.4 c]"},
      {{"ip-unbind", "1.2.3.4", "c"}, "ip-unbind [unbind 1.2.3.4 c]"},
      {{"namespace-set", "ns"}, "namespace-set [set ns]"},
      {{"namespace-get"}, "namespace-get [get]"},
      {{"route-map", "g"}, "route-map [map g]"},
      {{"route-unmap", "g"}, "route-unmap [unmap g]"},
      {{"service-bind", "g", "svc"}, "service-bind [bind g svc]"},
      {{"service-unbind", "g", "svc"}, "service-unbind [unbind g svc]"},
      {{"info"}, "info [info]"},
      {{"unprovision-x"}, "unprovision [unprovision x]"},
      {{"build", "-t", "img", "."}, "build [build -t img .]"},
      {{"cpi", "src", "dst"}, "cpi [cpi src dst]"},
      {{"run", "--name", "c", "img"}, "run [run --name c img]"},
      {{"run", "-privileged", "img"}, "run [run -privileged img]"},
      {{"wait-status", "c1"}, "wait-status [status c1]"},
      {{"wait", "c1"}, "wait [wait c1]"},
      {{"wait", "status", "c1"}, "wait [wait status c1]"},
      {{"devinit"}, "devinit [devinit]"},
      {{"reprovision", "-f"}, "reprovision [reprovision -f]"},
      {{"unprovision"}, "unprovision [unprovision]"},
      {{"ps", "-a"}, "ps [ps -a]"},
      {{"ps-a"}, "ps [ps a]"},
      {{"logs", "c"}, "logs [logs c]"},
      {{"version"}, "version [version]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Bracketed(c.args));
    recorded.calls.clear();
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    // Compares the whole list, so a handler called twice, or a second handler called after the
    // first, fails as well as a wrong route.
    EXPECT_EQ(outcome.calls, std::vector<std::string>{c.call});
  }
}

TEST_F(DispatchTest, WrongArgumentCountIsAUsageFailureOfTheTypedWord) {
  // Covers too few and too many operands. Options and their values do not count: in "group-create
  // --name g" the g belongs to --name, so the image is missing.
  const std::vector<Args> cases = {
      {"group-remove"},
      {"group-create", "--name", "g"},
      {"group-inspect"},
      {"group-update", "g", "h"},
      {"group-inspect", "a", "b"},
      {"group-instances"},
      {"volume-remove"},
      {"volume-remove", "a", "b"},
      {"volume-create"},
      {"volume-inspect"},
      {"volume-space-add", "v"},
      {"volume-space-remove", "v"},
      {"volume-fs-create", "fs", "20"},
      {"volume-fs-create", "fs", "20", "4", "x"},
      {"volume-fs-remove"},
      {"volume-fs-inspect"},
      {"ip-release"},
      {"ip-bind", "1.2.3.4"},
      {"ip-unbind", "1.2.3.4", "c", "x"},
      {"namespace-set"},
      {"route-map"},
      {"route-unmap"},
      {"service-bind", "g"},
      {"service-unbind", "g", "s", "x"},
      {"build"},
      {"cpi", "src"},
      {"wait-status"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(Bracketed(args));
    recorded.calls.clear();
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    // Checked first because with an empty usage the comparison below would still hold for a word
    // that has no catalogue entry.
    EXPECT_FALSE(GetUsageForCommand(args[0]).empty());
    // The usage is looked up by the word as it was typed, with its dash, and not by the part that
    // remains after the split.
    EXPECT_EQ(outcome.out, UsageFailureText(GetUsageForCommand(args[0])));
    EXPECT_TRUE(outcome.calls.empty());
  }
}

TEST_F(DispatchTest, TwoWordFormLooksUpTheUsageOfTheMainWord) {
  // "group" names no catalogue entry, so only the fixed lines and an empty usage are shown.
  Outcome outcome = Run({"group", "create"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, UsageFailureText(""));
}

TEST_F(DispatchTest, VerboseSwitchBeforeOptionsIsTakenAndTurnsTracingOn) {
  Outcome outcome = Run({"groups", "-v", "-q"});
  // The switch is taken out before the handler sees the line, while the command's own -q stays.
  EXPECT_EQ(outcome.calls, std::vector<std::string>{"groups [groups -q]"});
  EXPECT_EQ(platform::GetEnv("SKYLOFT_TRACE"), "true");
  EXPECT_TRUE(debugValue);
}

// docker's own -v (run's volume, rm's volumes) and group-create's volume option stay with the
// command; --verbose too, which the command then judges.
TEST_F(DispatchTest, CommandsWithAVOfTheirOwnKeepIt) {
  struct Case {
    Args args;
    std::string call;
  };
  // In each of these lines the switch stands directly after the command word, the place where
  // groups would lose it, so what is tested is the exception for these commands and not the
  // position.
  const std::vector<Case> cases = {
      {{"run", "-v", "/data:/data", "busybox", "true"}, "run [run -v /data:/data busybox true]"},
      {{"rm", "-v", "c1"}, "rm [rm -v c1]"},
      {{"create", "--verbose", "img"}, "create [create --verbose img]"},
      {{"group-create", "-v", "vol:/data", "--name", "g", "img"}, "group-create [create -v vol:/data --name g img]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Bracketed(c.args));
    recorded.calls.clear();
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.calls, std::vector<std::string>{c.call});
    // SetUp unset the variable, so a value here could only come from one of these runs taking the
    // option for the verbose switch.
    EXPECT_EQ(platform::GetEnv("SKYLOFT_TRACE"), std::nullopt);
    EXPECT_FALSE(debugValue);
  }
}

// -h, -help or --help after one of the plug-in's own words shows that command's help and runs
// nothing, without endpoint or login; docker's words pass it on to docker.
TEST_F(DispatchTest, HelpRequestShowsTheCommandsHelpAndRunsNothing) {
  // With both cleared a normal run ends at the guards with status 1, so a status of 0 below shows
  // that help is answered before them.
  context_->endpoint.clear();
  context_->accessToken.clear();
  for (const CommandRow& row : Commands()) {
    // A row without a handler is no command that can run, and docker's words hand the help word on
    // as an argument instead of answering it here.
    if (row.handler == nullptr || row.docker) continue;
    for (const char* ask : {"--help", "-h", "-help"}) {
      SCOPED_TRACE(std::string(row.name) + " " + ask);
      recorded.calls.clear();
      // The extra x shows that help is also answered before the operands are counted: "groups x"
      // without the help word would be a usage failure.
      Outcome outcome = Run({std::string(row.name), ask, "x"});
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.out, CommandHelp(row) + "\n");
      EXPECT_TRUE(outcome.calls.empty());
      EXPECT_TRUE(IsHelpRequest(rows_, {std::string(row.name), ask}));
    }
  }
  // The two-word form asks the same; the verbose switch before it changes nothing.
  EXPECT_EQ(Run({"group", "create", "--help"}).out, CommandHelp(*FindCommand("group-create")) + "\n");
  EXPECT_EQ(Run({"groups", "-v", "--help"}).out, CommandHelp(*FindCommand("groups")) + "\n");
  EXPECT_TRUE(IsHelpRequest(rows_, {"groups", "-v", "--help"}));
}

// Wherever it is written among the command's options and operands, the help word asks for help:
// after the operands, between options, in place of an option's value.
TEST_F(DispatchTest, HelpWordAnywhereBeforeTheEndOfOptionsIsAHelpRequest) {
  // The cases with -P mark the boundary. -P takes a following word only if it is true or false, so
  // in "-P false zanthe-node -h" and in "-P zanthe-node --help" the image is zanthe-node and the
  // help word after it belongs to the container. In "-P false -h zanthe-node" no image has been
  // reached yet, so -h asks for help. A help word counts even where --min expects its value.
  const struct {
    Args line;
    bool help;
  } cases[] = {
      {{"groups", "-q", "--help"}, true},
      {{"group-remove", "web", "--help"}, true},
      {{"group-remove", "web1", "web2", "-h"}, true},
      {{"group", "remove", "web", "-help"}, true},
      {{"group-update", "--min", "2", "web", "--help"}, true},
      {{"group-update", "--min", "--help", "web"}, true},
      {{"ip-release", "169.46.9.10", "--help"}, true},
      {{"reprovision", "x", "--help"}, true},
      {{"volume-create", "v1", "--help"}, true},
      {{"group-create", "--name", "web", "--help", "zanthe-node"}, true},
      {{"group-create", "-P", "false", "-h", "zanthe-node"}, true},
      // After "--" it is an operand; after group-create's image, the container's command.
      {{"group-remove", "--", "--help"}, false},
      {{"group-create", "--name", "web", "zanthe-node", "--help"}, false},
      {{"group-create", "-P", "false", "zanthe-node", "-h"}, false},
      {{"group-create", "--name", "web", "-P", "zanthe-node", "--help"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsHelpRequest(rows_, c.line), c.help) << Joined(c.line, " ");
  }
}

TEST_F(DispatchTest, HelpWordElsewhereIsNoHelpRequest) {
  context_->endpoint.clear();
  EXPECT_FALSE(IsHelpRequest(rows_, {"ps", "--help"}));
  EXPECT_FALSE(IsHelpRequest(rows_, {"run", "busybox", "-h"}));
  // A misspelt word routes to no row, so there is no command whose help could be shown, and the
  // line is handled as an unknown word.
  EXPECT_FALSE(IsHelpRequest(rows_, {"gruops", "--help"}));
  // The word has to match exactly; one that merely begins with --version asks for nothing.
  EXPECT_FALSE(IsHelpRequest(rows_, {"--versions"}));
  // Needed for the run below: ps really reaches its handler, and without an endpoint the guards
  // would stop it first.
  context_->endpoint = "https://api.zt.localhost";
  EXPECT_EQ(Run({"ps", "--help"}).calls, std::vector<std::string>{"ps [ps --help]"});
}

TEST_F(DispatchTest, HelpAndVersionOfThePlugInItself) {
  context_->endpoint.clear();
  context_->accessToken.clear();
  InitHelpContent();
  for (const char* ask : {"--help", "-h", "-help"}) {
    Outcome outcome = Run({ask});
    EXPECT_EQ(outcome.status, 0) << ask;
    // Compared with the output of the word help instead of a fixed text, so the overview may
    // change without touching this test, but the two ways of asking must stay the same.
    EXPECT_EQ(outcome.out, Run({"help"}).out) << ask;
  }
  Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version text has one source, the plug-in's metadata, and is printed with a single line
  // break and nothing around it.
  EXPECT_EQ(version.out, BuildPluginMetadata().version.String() + "\n");
  EXPECT_TRUE(version.calls.empty());
}

TEST_F(DispatchTest, VerboseSwitchLaterInTheLineIsAnOrdinaryArgument) {
  // Here the switch comes after an operand. Only directly after the command word is it taken, as
  // in "groups -v -q"; in this place it is handed to the command and tracing stays off.
  Outcome outcome = Run({"ip-release", "1.2.3.4", "--verbose"});
  EXPECT_EQ(outcome.calls, std::vector<std::string>{"ip-release [release 1.2.3.4 --verbose]"});
  EXPECT_EQ(platform::GetEnv("SKYLOFT_TRACE"), std::nullopt);
  EXPECT_FALSE(debugValue);
}

// The flag is refused wherever it stands among the options and whatever value it has,
// --privileged=false included. The form with one dash is not matched: the route test passes "run
// -privileged img" through to the handler.
TEST_F(DispatchTest, PrivilegedContainersAreRefused) {
  const std::string refusal =
      "The '--privileged' flag is not supported by Zanthe Containers.\n"
      "FAILED\n"
      "Please reissue the command without making use of the '--privileged' flag.\n\n";
  const std::vector<Args> cases = {
      {"group-create", "--privileged", "--name", "g", "img"},
      {"group-create", "--name", "g", "--privileged=false", "img"},
      {"group", "create", "--privileged"},  // refused before the argument count is checked
      {"run", "--privileged", "img"},
      {"run", "-d", "--privileged=true", "img"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(Bracketed(args));
    recorded.calls.clear();
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, refusal);
    EXPECT_TRUE(outcome.calls.empty());
  }
}

// JSON mode is decided once, from the command's own --format: standard output then carries JSON
// alone, and a usage failure (with the line that puts the options first), an unknown word and its
// suggestion go to standard error. --format json among the operands, which the command would not
// read, is such a usage failure: a JSON request never gets text with status 0.
TEST_F(DispatchTest, InJsonModeEveryFailureGoesToStandardError) {
  // Dereferences the row that was found, so it may only be given names that are in the table.
  const auto usage = [](std::string_view name) { return UsageFailureText(UsageOf(*FindCommand(name))); };
  // The hint repeats the line with the options moved to the front: "group-inspect web --format
  // json" becomes "group-inspect --format json web", with the option spelt as it was typed.
  // group-instances has its options first already and lacks only its operand, so it gets the usage
  // without a hint.
  const struct {
    Args line;
    std::string err;
  } cases[] = {
      {{"group-inspect", "web", "--format", "json"},
       usage("group-inspect") + "Options go before the operands: skyloft zt group-inspect --format json web\n"},
      {{"groups", "extra", "--format=json"},
       usage("groups") + "Options go before the operands: skyloft zt groups --format=json extra\n"},
      {{"group-instances", "--format", "json"}, usage("group-instances")},
      {{"grups", "--format", "json"},
       "skyloft: 'grups' is not a registered command. See 'skyloft zt help'.\n\nDid you mean 'groups'?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Bracketed(c.line));
    recorded.calls.clear();
    ::testing::internal::CaptureStderr();
    // Run captures standard output itself, so the capture of standard error is put around it and
    // the two texts can be compared separately.
    Outcome outcome = Run(c.line);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome.status, 1);
    // A caller that reads JSON from standard output must find nothing there when the command
    // failed.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(err, c.err);
    EXPECT_TRUE(outcome.calls.empty());
  }
  // The command's own parse is the one that counts: the handler gets its operands and JSON mode.
  Run({"group-inspect", "--format", "json", "web"});
  // Stops the test if no handler ran, since the next lines read the stored context.
  ASSERT_TRUE(recorded.run);
  EXPECT_TRUE(recorded.run->json);
  // --format and its value were consumed by the parse, so the operands hold web alone.
  EXPECT_EQ(recorded.run->operands, Args{"web"});
  // A docker word's --format is docker's; a word after group-create's image is the container's.
  for (const Args& line :
       {Args{"ps", "--format", "json"}, Args{"group-create", "--name", "g", "img", "--format", "json"}}) {
    // Without this a run that reached no handler would be judged by the context of the line before
    // it.
    recorded.run.reset();
    Outcome outcome = Run(line);
    EXPECT_EQ(outcome.status, 0) << Bracketed(line);
    ASSERT_TRUE(recorded.run);
    EXPECT_FALSE(recorded.run->json);
  }
}

// Without JSON mode the usage failure shows the line with the options first too; a word after
// group-create's image that is one of its own options goes to the container, with a warning.
TEST_F(DispatchTest, OptionsWrittenAfterTheOperandsArePointedOut) {
  // The parse of options ends at the first operand. So "web", "--min" and "2" count as three
  // operands where group-update takes one, and the run ends as a usage failure with the reordered
  // line.
  Outcome inspect = Run({"group-update", "web", "--min", "2"});
  EXPECT_EQ(inspect.status, 1);
  EXPECT_EQ(inspect.out, UsageFailureText(UsageOf(*FindCommand("group-update"))) +
                             "Options go before the operands: skyloft zt group-update --min 2 web\n");
  // The same mistake is no failure here, because after its image group-create accepts a command
  // for the container. The line is valid, so the user gets a warning and the run goes on.
  Outcome created = Run({"group-create", "--name", "g", "img", "-p", "80"});
  EXPECT_EQ(created.status, 0);
  EXPECT_EQ(created.out,
            "'-p' follows the image 'img', so it is passed to the container as part of its command. To use it as an "
            "option of 'group-create', write it before the image.\n");
  EXPECT_EQ(created.calls, std::vector<std::string>{"group-create [create --name g img -p 80]"});
  ASSERT_TRUE(recorded.run);
  // The image comes first and the container's command follows it unchanged, whereas the recorded
  // arguments still hold the whole line with --name g.
  EXPECT_EQ(recorded.run->operands, (Args{"img", "-p", "80"}));
}

TEST_F(DispatchTest, UnknownWordsAndDockerOnlyCommandsGetAMessageAndStatusOne) {
  struct Case {
    Args args;
    std::string out;
  };
  // The suggestion is added only if one is given, but the blank line before it is part of the
  // message in both cases.
  const auto unknown = [](const std::string& word, const std::string& meant = "") {
    return "skyloft: '" + word + "' is not a registered command. See 'skyloft zt help'.\n\n" +
           (meant.empty() ? "" : "Did you mean '" + meant + "'?\n");
  };
  // The word named in the message is the one that was looked up: for "volume fs-resize" it is
  // volume, for "group-frob" the whole word. Suggestions cover a different letter case and swapped
  // or missing letters, but a word too far from any offered command, such as help-me, gets none.
  const std::vector<Case> cases = {
      {{"help-me"}, unknown("help-me")},
      {{"frobnicate", "x"}, unknown("frobnicate")},
      {{"group"}, unknown("group", "groups")},
      {{"group-frob", "x"}, unknown("group-frob")},
      {{"volume", "fs-resize"}, unknown("volume", "volumes")},
      {{"Groups"}, unknown("Groups", "groups")},
      {{"grups"}, unknown("grups", "groups")},
      {{"volume-fs-craete", "fs"}, unknown("volume-fs-craete", "volume-fs-create")},
      {{"devinti"}, unknown("devinti")},  // a hidden command is not offered
      {{"pull", "ubuntu"},
       "skyloft: 'pull' is not a registered command. \nUse 'docker pull' instead, see 'docker pull --help'\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Bracketed(c.args));
    recorded.calls.clear();
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_TRUE(outcome.calls.empty());
  }
}

TEST_F(DispatchTest, EmptyCommandLineIsHelpWithoutArguments) {
  // An empty line is treated as help with nothing after it, which is a usage failure with status
  // 1, unlike --help, which prints the overview with status 0.
  Outcome outcome = Run({});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, UsageFailureText(GetUsageForCommand("help")));
}

TEST_F(DispatchTest, HelpNeedsNeitherEndpointNorLogin) {
  context_->endpoint.clear();
  context_->accessToken.clear();
  Outcome outcome = Run({"help", "group-create"});
  EXPECT_EQ(outcome.status, 0);
  // Only the start of the help is compared, up to the dash before the description, so changes to
  // the wording do not break this test.
  EXPECT_NE(outcome.out.find("NAME:\n   group-create - "), std::string::npos);
}

TEST_F(DispatchTest, GuardsStopTheRunBeforeAnyHandler) {
  // The token is cleared first and the endpoint second. In the second run both are missing and the
  // message is about the endpoint, which fixes the order of the guards: endpoint before login.
  context_->accessToken.clear();
  Outcome notLoggedIn = Run({"groups"});
  EXPECT_EQ(notLoggedIn.status, 1);
  EXPECT_EQ(notLoggedIn.out, "Not logged in. Use 'skyloft login' to log in.\n\n");

  context_->endpoint.clear();
  Outcome noEndpoint = Run({"groups"});
  EXPECT_EQ(noEndpoint.status, 1);
  EXPECT_EQ(noEndpoint.out, "No API endpoint set. Use 'skyloft api' to set an endpoint.\n\n");
  // The calls are not cleared between the two runs, so this one check covers both.
  EXPECT_TRUE(recorded.calls.empty());
}

TEST_F(DispatchTest, PerRunValuesAndAuthenticationHeaders) {
  struct Case {
    std::string endpoint;
    std::string cfApi;
    std::string ccsHost;
    bool devMode = false;
  };
  const std::vector<Case> cases = {
      {"http://api.zt.localhost", "https://api.zt.localhost", "https://containers-api.zt.localhost"},
      {"http://apis.zt.localhost", "https://apis.zt.localhost", "https://apis.zt.localhost"},
      {"https://x.api.zt.localhost", "https://x.api.zt.localhost", "https://x.api.zt.localhost"},
      // The endpoint's port and path are the API endpoint's, not the containers service's.
      {"https://api.zt.localhost:443", "https://api.zt.localhost:443", "https://containers-api.zt.localhost"},
      {"https://127.0.0.213:9", "https://127.0.0.213:9", "https://127.0.0.213"},
      {"https://api.zt.localhost:9/v2/", "https://api.zt.localhost:9/v2/", "https://containers-api.zt.localhost"},
      {"https://[::1]:9", "https://[::1]:9", "https://[::1]"},
      // In developer mode the endpoint is the service's own address.
      {"http://127.0.0.7:8080", "http://127.0.0.7:8080", "http://127.0.0.7:8080", true},
      {"http://api.zt.localhost:8080", "https://api.zt.localhost:8080", "https://containers-api.zt.localhost:8080",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    recorded.calls.clear();
    context_->endpoint = c.endpoint;
    env_.Set("ZT_DEV", c.devMode ? std::optional<std::string>("true") : std::nullopt);
    Outcome outcome = Run({"info"});
    EXPECT_EQ(outcome.calls, std::vector<std::string>{"info [info]"});
    ASSERT_TRUE(recorded.run);
    EXPECT_EQ(recorded.run->ccsHost, c.ccsHost);
    EXPECT_EQ(recorded.run->cfApi, c.cfApi);
  }
  // This is the context left by the last case. The values checked from here on come from the fake
  // context and do not depend on the endpoint, so one run is enough for them.
  const RunContext& run = *recorded.run;
  EXPECT_EQ(run.context, context_);
  EXPECT_EQ(&run.ui, &StdUI());
  // FindCommand gives a pointer into the shared table. Its index there is applied to the fixture's
  // copy, because the context must point to the row of the table the run was given.
  EXPECT_EQ(run.command, &rows_[std::distance(Commands().data(), FindCommand("info"))]);
  EXPECT_EQ(run.tok, "TOKEN");
  EXPECT_EQ(run.spaceId, "SPACE-GUID");
  EXPECT_EQ(run.spaceName, "the-space");
  EXPECT_EQ(run.orgId, "ORG-GUID");
  EXPECT_EQ(run.orgName, "the-org");
  EXPECT_EQ(run.email, "user@zt.localhost");
  EXPECT_EQ(run.apiVersion, "2.54.0");
  // Compares the whole map, so an additional header fails the test just as a missing one does.
  EXPECT_EQ(run.headers, (HeaderMap{{"X-Auth-Token", "TOKEN"}, {"X-Auth-Project-Id", "SPACE-GUID"}}));
}

TEST_F(DispatchTest, AccessTokenShorterThanItsTypeWordGivesAnEmptyToken) {
  // Four characters, fewer than "bearer " has, so cutting off the type word must not read past the
  // end. The text is not empty, so the login guard lets the run through and the handler sees an
  // empty token.
  context_->accessToken = "bear";
  Outcome outcome = Run({"namespace-get"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.calls, std::vector<std::string>{"namespace-get [get]"});
  EXPECT_EQ(recorded.run->tok, "");
  EXPECT_EQ(recorded.run->headers.at("X-Auth-Token"), "");
}

TEST_F(DispatchTest, RecoveryTurnsEndingsIntoStatuses) {
  struct Case {
    std::function<void()> action;
    int status;
    std::string out;
  };
  // Exit keeps its number, negative ones too, and UsageFailure keeps its own; the other endings
  // become status 1. A failure's text is printed exactly as it is, so percent signs and braces in
  // it are not taken for placeholders. QuietEnd prints nothing.
  const std::vector<Case> cases = {
      {[] { throw QuietEnd(); }, 1, ""},
      {[] { throw Exit(3); }, 3, ""},
      {[] { throw Exit(-2); }, -2, ""},
      {[] { throw Failure("3"); }, 1, "3\n"},  // a failure's text is shown, never read as a status
      {[] { throw Failure("Configuration error: bad file"); }, 1, "Configuration error: bad file\n"},
      {[] { throw Failure("100%s {{.Name}}"); }, 1, "100%s {{.Name}}\n"},
      {[] { throw std::runtime_error("fault"); }, 1, "fault\n"},
      {[] { throw UsageFailure(2); }, 2, ""},
      {[] { StdUI().Failed("no way"); }, 1, "FAILED\nno way\n\n"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The action is a function and cannot be printed, so the index tells which case failed.
    SCOPED_TRACE(i);
    recorded.action = cases[i].action;
    Outcome outcome = Run({"groups"});
    EXPECT_EQ(outcome.status, cases[i].status);
    EXPECT_EQ(outcome.out, cases[i].out);
  }
}

TEST_F(DispatchTest, TraceEntriesGoToTheTraceSettingsFile) {
  const fs::path traceFile = folder_ / "trace.log";
  context_->trace = traceFile.string();
  // Failed writes its message and then ends the run, so the entry reaches the trace on a path that
  // leaves the handler by an exception.
  recorded.action = [] { StdUI().Failed("it broke"); };
  Outcome outcome = Run({"groups"});
  EXPECT_EQ(outcome.status, 1);
  // Read while the logger of this run is still in place, before TearDown replaces it, so the entry
  // has to be in the file by the time the run ends.
  std::ifstream in(traceFile);
  std::stringstream content;
  content << in.rdbuf();
  // The trace holds the message with one line break at its end, where standard output gets a blank
  // line after it.
  EXPECT_EQ(content.str(), "FAILED\nit broke\n");
}

// A row's name as the command line has it after the split at the first dash.
Args SplitName(std::string_view name) {
  // Only the first dash splits: "volume-fs-create" gives volume and fs-create, and "ps" stays one
  // word.
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return {std::string(name)};
  return {std::string(name.substr(0, dash)), std::string(name.substr(dash + 1))};
}

using CommandTable = DispatchTest;

TEST_F(CommandTable, NamesAreUniqueAndEveryRunnableRowIsReachedTypedInOneOrTwoWords) {
  std::set<std::string_view> names;
  for (const CommandRow& row : Commands()) {
    SCOPED_TRACE(std::string(row.name));
    // insert reports false for a name that is already in the set, which is how a duplicate is
    // found.
    EXPECT_TRUE(names.insert(row.name).second);
    if (row.handler == nullptr) continue;
    const Args line = SplitName(row.name);
    // Compares addresses, not names, so the route has to return this very row of the table it was
    // given.
    EXPECT_EQ(RouteCommand(Commands(), row.name, line), &row);
    if (!row.onlyAsTyped) {
      // The typed word is now only the first part, as if the name had been written in two words.
      // Rows marked onlyAsTyped are left out because that form belongs to another command, as
      // "wait status" belongs to wait.
      EXPECT_EQ(RouteCommand(Commands(), line[0], line), &row);
    }
  }
}

TEST_F(CommandTable, MetadataAndOverviewShowTheRows) {
  std::vector<std::string> offered;
  for (const CommandRow& row : Commands()) {
    if (!row.hidden) offered.push_back(std::string(row.name));
  }
  std::vector<std::string> listed;
  for (const Command& command : BuildPluginMetadata().commands) listed.push_back(command.name);
  // Compares the order as well, so the metadata must list the commands as the table has them.
  EXPECT_EQ(listed, offered);

  // The overview lists every offered command but help and *, each with a text of its own.
  EXPECT_EQ(OverviewOrder().size(), offered.size() - 2);
  for (std::string_view name : OverviewOrder()) {
    const CommandRow* row = FindCommand(name);
    // Ends the test here if the name has no row, since the following lines dereference it.
    ASSERT_NE(row, nullptr) << name;
    EXPECT_FALSE(row->hidden) << name;
    EXPECT_FALSE(OverviewDescriptionOf(*row).empty()) << name;
  }
}

TEST_F(CommandTable, DockerWordsAreSingleWordsOfTheirOwn) {
  std::vector<std::string_view> passedOn;
  for (const CommandRow& row : Commands()) {
    if (!row.docker) continue;
    passedOn.push_back(row.name);
    // A dash would be taken as the border between the two parts of a command, as "ps-a" is read as
    // ps with the argument a.
    EXPECT_EQ(row.name.find('-'), std::string_view::npos) << row.name;
    EXPECT_NE(row.handler, nullptr) << row.name;
  }
  // The fixed number makes adding or removing a docker word a deliberate step: this line must be
  // changed along with the table.
  EXPECT_EQ(passedOn.size(), 24u);
  EXPECT_EQ(DockerOnlyWords().size(), 17u);
  for (std::string_view word : DockerOnlyWords()) {
    EXPECT_EQ(FindCommand(word), nullptr) << word;
    EXPECT_EQ(std::ranges::count(DockerOnlyWords(), word), 1) << word;
    // Only the part before the first dash is compared: a word that begins some command of the
    // table, such as volume, would route there in its two-word form and must not also be listed as
    // docker's alone.
    for (const CommandRow& row : Commands()) EXPECT_NE(SplitName(row.name)[0], word) << row.name;
  }
}

// An option group of a usage line: "[--memory,-m MEMORY_SIZE]" gives the forms --memory and -m
// and the value placeholder MEMORY_SIZE; "[-P false|true]" the form -P and false|true.
struct UsageOption {
  std::vector<std::string> forms;
  std::string value;
};

// Splits the usage at white space and then collects the words of each option. "[--memory,-m
// MEMORY_SIZE]" arrives as "[--memory,-m" and "MEMORY_SIZE]". The two are put in one group, the
// brackets are removed, the first is cut at the comma into --memory and -m, and the second becomes
// the value.
std::vector<UsageOption> OptionsOfUsage(std::string_view usage) {
  std::vector<std::string> words;
  std::istringstream in{std::string(usage)};
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<UsageOption> options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Only a bracket directly followed by a dash opens an option; other bracketed words stand for
    // optional operands and are passed over.
    const bool bracketed = words[i].starts_with("[-");
    if (!bracketed && !words[i].starts_with("-")) continue;
    // The group ends at its closing bracket; an unbracketed option takes the next word as value.
    std::vector<std::string> group = {words[i]};
    if (bracketed) {
      while (!group.back().ends_with("]") && i + 1 < words.size()) group.push_back(words[++i]);
    } else if (i + 1 < words.size() && !words[i + 1].starts_with("[")) {
      // The index moves along with the word taken, so the outer loop does not look at the value
      // again. A following word that opens a bracket is not taken, and the option is then recorded
      // without a value.
      group.push_back(words[++i]);
    }
    UsageOption option;
    // Taken by value because the brackets are erased from it.
    for (std::string word : group) {
      std::erase(word, '[');
      std::erase(word, ']');
      if (!word.starts_with("-")) {
        // If a group has several words without a dash, the last one is kept.
        option.value = word;
        continue;
      }
      std::istringstream forms(word);
      for (std::string form; std::getline(forms, form, ',');) {
        // An empty piece arises where a comma leads the word or two stand together, and it must
        // not count as a form.
        if (!form.empty()) option.forms.push_back(form);
      }
    }
    options.push_back(std::move(option));
  }
  return options;
}

// Every option of every usage line, written as the usage shows it, parses as that option with
// its value, and leaves the operand that follows alone: usage and parser cannot drift apart.
TEST_F(CommandTable, EveryOptionOfAUsageLineParsesAsItIsShown) {
  // Counts the lines that were really parsed. Without the check at the end, the test would also
  // pass if no option had been found at all.
  std::size_t checked = 0;
  for (const CommandRow& row : Commands()) {
    // Docker's words have their options read by docker, and a row without declared options has no
    // parser to compare with its usage.
    if (row.docker || row.options == nullptr) continue;
    const std::vector<UsageOption> shown = OptionsOfUsage(UsageOf(row));
    for (const UsageOption& option : shown) {
      // Without a form the loop below would do nothing and the option would pass unchecked.
      ASSERT_FALSE(option.forms.empty()) << row.name;
      // false|true: both words are the option's value; any other placeholder: a value that every
      // kind of option takes.
      const std::vector<std::string> values = option.value == "false|true"
                                                  ? std::vector<std::string>{"true", "false"}
                                                  : std::vector<std::string>{option.value.empty() ? "" : "64"};
      for (const std::string& form : option.forms) {
        for (const std::string& value : values) {
          SCOPED_TRACE(std::string(row.name) + " " + form + " " + value);
          // The parse begins after the first word, so something has to stand in the place of the
          // command's name.
          Args line = {"word", form};
          // An option without a value gets no further word: an empty argument would itself be the
          // first operand.
          if (!value.empty()) line.push_back(value);
          line.push_back("OPERAND");
          // Declared anew for each line, so WasSet below speaks of this parse alone and not of a
          // form tried earlier.
          std::unique_ptr<DeclaredOptions> declared = row.options();
          platform::StringWriter errors;
          // Keeps the parser's message, so that a failure can show why the line was rejected.
          declared->Flags().SetOutput(errors);
          try {
            // If an option shown without a value did take one, it would swallow OPERAND and the
            // list would come back empty.
            EXPECT_EQ(declared->Flags().ParseAfterWord(line), Args{"OPERAND"});
          } catch (const UsageFailure&) {
            // Records the failure and goes on, so one run shows each form that does not match its
            // usage.
            ADD_FAILURE() << errors.Text();
          }
          // Removes the dashes, one or two: --memory gives memory and -m gives m. The parser is
          // then asked about the form that was used.
          const std::string name = form.substr(form.find_first_not_of('-'));
          EXPECT_TRUE(declared->Flags().WasSet(name));
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 0u);
}

TEST_F(CommandTable, OnlyHelpRunsWithoutALogin) {
  for (const CommandRow& row : Commands()) {
    if (row.handler != nullptr) {
      // RecordingTable relies on this: it tells help from the other runnable rows by needsLogin
      // alone.
      EXPECT_EQ(row.needsLogin, row.name != "help") << row.name;
    }
  }
}

// Whether a command line starts from the login state comes from the row it routes to: help and
// help requests need none; a word that routes nowhere is answered after the login checks.
TEST_F(CommandTable, OnlyHelpAndHelpRequestsStartWithoutTheLoginState) {
  const struct {
    Args line;
    bool usesLogin;
  } cases[] = {
      {{}, false},
      {{"help"}, false},
      {{"help", "groups"}, false},
      {{"help", "-v"}, false},
      {{"groups", "--help"}, false},
      {{"--version"}, false},
      {{"groups"}, true},
      {{"group-create", "a"}, true},
      {{"group", "create", "a"}, true},
      {{"help-me"}, true},
      {{"gruops"}, true},
      {{"ps", "--help"}, true},
  };
  for (const auto& c : cases) {
    // Reads the line with the plug-in's own table and starts no run, so what is checked is the
    // decision itself and not the guards' messages.
    EXPECT_EQ(StartsFromLoginState(ReadCommandLine(Commands(), c.line)), c.usesLogin) << Joined(c.line, " ");
  }
}

// Registry settings kept in the plug-in's settings file.
class RegistrySettingsTest : public DispatchTest {};

TEST_F(RegistrySettingsTest, WithoutAStoredHostTheRegistryIsDerivedAndDebugIsOff) {
  // Set on purpose: while no host is stored, the debug text must be "false" even though the
  // variable says true.
  platform::SetEnv("SKYLOFT_TRACE", "true");
  RunContext run{StdUI()};
  run.context = context_;
  run.ccsHost = "https://containers-api.zt.localhost";
  const RegistrySettings settings = ReadRegistrySettings(run);
  EXPECT_EQ(settings.registryHost, "https://registry.zt.localhost");
  EXPECT_EQ(settings.debugText, "false");
  // Reading alone creates the settings file, although nothing has been stored yet.
  EXPECT_TRUE(fs::exists(folder_ / "config.json"));
  run.ccsHost = "http://containers-api.zt.localhost:8080";
  // The scheme and the port of the service's address are carried over; only the label
  // containers-api is replaced by registry.
  EXPECT_EQ(ReadRegistrySettings(run).registryHost, "http://registry.zt.localhost:8080");
}

// One derivation for both uses: init stores the bare host, the settings show it with the API's scheme.
// An http API address or one without the containers label must still give a host name.
TEST(DerivedRegistryHost, GivesTheHostWithoutAScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://containers-api.zt.localhost", "registry.zt.localhost"},
      {"https://containers-api.zt.localhost:8443", "registry.zt.localhost:8443"},
      {"http://containers-api.zt.localhost", "registry.zt.localhost"},
      {"https://127.0.0.1:9443", "127.0.0.1:9443"},
      {"https://ccs.containers-api.zt.localhost", "ccs.containers-api.zt.localhost"},
      {"containers-api.zt.localhost", "containers-api.zt.localhost"},
      {"", ""},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(DerivedRegistryHost(address), host) << address;
}

TEST_F(RegistrySettingsTest, StoredHostComesBackWithTheTraceVariable) {
  RunContext run{StdUI()};
  run.context = context_;
  run.ccsHost = "https://containers-api.zt.localhost";
  StoreRegistrySettings(run, "registry.zt.localhost");
  // A stored host is returned as it was stored, without the scheme that a derived one gets.
  EXPECT_EQ(ReadRegistrySettings(run).registryHost, "registry.zt.localhost");
  // Once a host is stored the debug text follows the variable. SetUp has unset it, hence the empty
  // text here and "true" after the next step.
  EXPECT_EQ(ReadRegistrySettings(run).debugText, "");
  platform::SetEnv("SKYLOFT_TRACE", "true");
  EXPECT_EQ(ReadRegistrySettings(run).debugText, "true");

  // The whole file is compared, which fixes the order of the keys, the indentation, the missing
  // line break at the end, and that storing the host also writes the other settings with their
  // defaults.
  std::ifstream in(folder_ / "config.json");
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(),
            "{\n"
            "  \"api_key\": \"\",\n"
            "  \"cf_path\": \"cf\",\n"
            "  \"docker_path\": \"docker\",\n"
            "  \"os_tenant\": \"\",\n"
            "  \"os_user\": \"\",\n"
            "  \"prog_name\": \"zt\",\n"
            "  \"reg_host\": \"registry.zt.localhost\"\n"
            "}");
}

}  // namespace
}  // namespace zt
