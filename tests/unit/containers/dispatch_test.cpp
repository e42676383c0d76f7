// Command dispatch: every route with its arguments, the argument checks, the privileged refusal,
// the messages for unknown and docker-only words, the recovery that turns aborts into statuses,
// the verbose switch, the guards and the per-run values handed to handlers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "containers-plugin/catalogue.h"
#include "containers-plugin/i18n/translator.h"
#include "containers-plugin/module_state.h"
#include "containers-plugin/multi_cmd.h"
#include "platform/environment.h"
#include "sdk/common/abort.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/logger.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// A context answering from plain fields; the settings store is a real one in a scratch folder.
class FakeContext : public PluginContext {
 public:
  explicit FakeContext(const fs::path& folder) : settings(NewPluginConfig((folder / "config.json").string())) {}

  std::string endpoint = "https://api.zt.localhost";
  std::string apiVersion = "2.54.0";
  std::string accessToken = "bearer TOKEN";
  std::string username = "user@zt.localhost";
  std::string trace;
  Organization org{{"ORG-GUID", "the-org", {}}};
  Space space{{"SPACE-GUID", "the-space", false}};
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
  bool HasAPIEndpoint() const override { return !endpoint.empty() && !apiVersion.empty(); }
  bool HasOrganization() const override { return !org.GUID.empty(); }
  bool HasSpace() const override { return !space.GUID.empty(); }
  bool IsLoggedIn() const override { return !accessToken.empty(); }
  bool IsSSLDisabled() const override { return false; }
  std::string Locale() const override { return {}; }
  std::string LoggregatorEndpoint() const override { return {}; }
  zt::PluginConfig& PluginConfig() override { return *settings; }
  std::string PluginDirectory() const override { return {}; }
  Result<std::string> TokenRefresh() override { return Fail("not used here"); }
  std::string Trace() const override { return trace; }
  std::string UaaEndpoint() const override { return {}; }
  std::string UserEmail() const override { return {}; }
  std::string UserGUID() const override { return {}; }
  std::string Username() const override { return username; }
};

std::string Joined(const Args& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return "[" + text + "]";
}

// Records each handler call as "Name a|b|[list]"; a test may give a handler something to do.
class RecordingCmd : public MultiCmd {
 public:
  std::vector<std::string> calls;
  std::function<void()> action = [] {};

  void Record(const std::string& name, const std::vector<std::string>& values) {
    std::string text = name;
    for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? " " : "|") + values[i];
    calls.push_back(text);
    action();
  }

  void ShellInit(const std::string& tok, const std::string& spaceId, const std::string& orgId,
                 const std::string& email, const std::string& cfApi, bool runDocker, const Args& all) override {
    Record("ShellInit", {tok, spaceId, orgId, email, cfApi, runDocker ? "true" : "false", Joined(all)});
  }
  void ZtDocker(const std::string& spaceId, const Args& args) override { Record("ZtDocker", {spaceId, Joined(args)}); }
  void DevInit(const std::string& tok, const std::string& spaceId, const std::string& orgId, const std::string& email,
               const std::string& cfApi, const Args& all) override {
    Record("DevInit", {tok, spaceId, orgId, email, cfApi, Joined(all)});
  }
  void CopyImage(const std::string& tok, const std::string& spaceId, const Args& all) override {
    Record("CopyImage", {tok, spaceId, Joined(all)});
  }
  void GroupList(const std::string& tok, const std::string& spaceId, const Args& all) override {
    Record("GroupList", {tok, spaceId, Joined(all)});
  }
  void GroupInspect(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("GroupInspect", {tok, spaceId, Joined(rest)});
  }
  void GroupInstances(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("GroupInstances", {tok, spaceId, Joined(rest)});
  }
  void GroupCreate(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("GroupCreate", {tok, spaceId, Joined(rest)});
  }
  void GroupUpdate(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("GroupUpdate", {tok, spaceId, Joined(rest)});
  }
  void GroupRemove(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("GroupRemove", {tok, spaceId, Joined(rest)});
  }
  void ServiceBindAction(const std::string& tok, const std::string& spaceId, const std::string& action,
                         const Args& all) override {
    Record("ServiceBindAction", {tok, spaceId, action, Joined(all)});
  }
  void RouteMap(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("RouteMap", {tok, spaceId, Joined(rest)});
  }
  void RouteUnmap(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("RouteUnmap", {tok, spaceId, Joined(rest)});
  }
  void IPList(const std::string& tok, const std::string& spaceId, const Args& all) override {
    Record("IPList", {tok, spaceId, Joined(all)});
  }
  void IPRequest(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("IPRequest", {tok, spaceId, Joined(rest)});
  }
  void IPRelease(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("IPRelease", {tok, spaceId, Joined(rest)});
  }
  void IPBind(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("IPBind", {tok, spaceId, Joined(rest)});
  }
  void IPUnbind(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("IPUnbind", {tok, spaceId, Joined(rest)});
  }
  void VolumeList(const std::string& tok, const std::string& spaceId, const Args& all) override {
    Record("VolumeList", {tok, spaceId, Joined(all)});
  }
  void VolumeInspect(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeInspect", {tok, spaceId, Joined(rest)});
  }
  void VolumeCreate(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeCreate", {tok, spaceId, Joined(rest)});
  }
  void VolumeRemove(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeRemove", {tok, spaceId, Joined(rest)});
  }
  void VolumeAddSpace(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeAddSpace", {tok, spaceId, Joined(rest)});
  }
  void VolumeRemoveSpace(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeRemoveSpace", {tok, spaceId, Joined(rest)});
  }
  void VolumeFsList(const std::string& tok, const std::string& spaceId) override { Record("VolumeFsList", {tok, spaceId}); }
  void VolumeFsInspect(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeFsInspect", {tok, spaceId, Joined(rest)});
  }
  void VolumeFsCreate(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeFsCreate", {tok, spaceId, Joined(rest)});
  }
  void VolumeFsRemove(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeFsRemove", {tok, spaceId, Joined(rest)});
  }
  void VolumeFsFlavorList(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("VolumeFsFlavorList", {tok, spaceId, Joined(rest)});
  }
  void GetInfo(const std::string& tok, const std::string& spaceId, const std::string& spaceName,
               const std::string& orgId, const std::string& orgName, const std::string& cfApi,
               const std::string& apiVersion) override {
    Record("GetInfo", {tok, spaceId, spaceName, orgId, orgName, cfApi, apiVersion});
  }
  void GetNamespace(const std::string& tok, const std::string& spaceId) override { Record("GetNamespace", {tok, spaceId}); }
  void SetNamespace(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("SetNamespace", {tok, spaceId, Joined(rest)});
  }
  void ReprovisionSpace(const std::string& tok, const std::string& spaceId, const std::string& orgId,
                        const std::string& email, const std::string& cfApi, const Args& all) override {
    Record("ReprovisionSpace", {tok, spaceId, orgId, email, cfApi, Joined(all)});
  }
  void UnprovisionSpace(const std::string& tok, const std::string& spaceId, const Args& all) override {
    Record("UnprovisionSpace", {tok, spaceId, Joined(all)});
  }
  void WaitStatus(const std::string& tok, const std::string& spaceId, const Args& rest) override {
    Record("WaitStatus", {tok, spaceId, Joined(rest)});
  }
};

struct Outcome {
  int status = 0;
  std::string out;
  std::vector<std::string> calls;
};

class DispatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    struct NoDetection : Detector {
      std::string DetectLocale() const override { return {}; }
      std::string DetectLanguage() const override { return {}; }
    };
    SetTranslator(Init("en_US", NoDetection(), CompiledCatalogue));
  }

  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zt-dispatch-" + std::to_string(std::random_device()()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    context_ = std::make_shared<FakeContext>(folder_);
    savedTrace_ = platform::GetEnv("SKYLOFT_TRACE");
    platform::UnsetEnv("SKYLOFT_TRACE");
    debugValue = false;
  }
  void TearDown() override {
    if (savedTrace_) {
      platform::SetEnv("SKYLOFT_TRACE", *savedTrace_);
    } else {
      platform::UnsetEnv("SKYLOFT_TRACE");
    }
    debugValue = false;
    SetLogger(std::make_unique<NullLogger>());
    fs::remove_all(folder_);
  }

  Outcome Run(const Args& args) {
    Outcome outcome;
    ::testing::internal::CaptureStdout();
    try {
      cmd_.Run(context_, args);
    } catch (const ExitRequest& exit) {
      outcome.status = exit.status();
    }
    std::cout.flush();
    outcome.out = ::testing::internal::GetCapturedStdout();
    outcome.calls = cmd_.calls;
    return outcome;
  }

  fs::path folder_;
  std::shared_ptr<FakeContext> context_;
  RecordingCmd cmd_;
  std::optional<std::string> savedTrace_;
};

// The values the fake context hands out, as the handlers receive them.
constexpr const char* kTok = "TOKEN";
constexpr const char* kSpace = "SPACE-GUID";

std::string Call(const std::string& name, const std::string& args) {
  return name + " " + kTok + "|" + kSpace + "|" + args;
}

TEST_F(DispatchTest, EveryRouteReachesItsHandlerWithItsArguments) {
  const std::string api = "https://api.zt.localhost";
  struct Case {
    Args args;
    std::string call;
  };
  const std::vector<Case> cases = {
      {{"init"}, std::string("ShellInit TOKEN|SPACE-GUID|ORG-GUID|user@zt.localhost|") + api + "|true|[init]"},
      {{"init", "-p"}, std::string("ShellInit TOKEN|SPACE-GUID|ORG-GUID|user@zt.localhost|") + api + "|true|[init -p]"},
      {{"groups", "-q"}, Call("GroupList", "[groups -q]")},
      {{"group-remove", "g1", "g2"}, Call("GroupRemove", "[remove g1 g2]")},
      {{"group", "remove", "g1"}, Call("GroupRemove", "[remove g1]")},
      {{"group-create", "--name", "g", "img"}, Call("GroupCreate", "[create --name g img]")},
      {{"group-create", "--privileged-mode", "img"}, Call("GroupCreate", "[create --privileged-mode img]")},
      {{"group-create", "-privileged", "img"}, Call("GroupCreate", "[create -privileged img]")},
      {{"group-inspect", "g"}, Call("GroupInspect", "[inspect g]")},
      {{"group-update", "g", "--desired", "2"}, Call("GroupUpdate", "[update g --desired 2]")},
      {{"group-instances", "g"}, Call("GroupInstances", "[instances g]")},
      {{"volumes"}, Call("VolumeList", "[volumes]")},
      {{"volume-remove", "v"}, Call("VolumeRemove", "[remove v]")},
      {{"volume-create", "v"}, Call("VolumeCreate", "[create v]")},
      {{"volume-inspect", "v"}, Call("VolumeInspect", "[inspect v]")},
      {{"volume-inspect", "v", "fs"}, Call("VolumeInspect", "[inspect v fs]")},
      {{"volume-space-add", "v", "s"}, Call("VolumeAddSpace", "[space-add v s]")},
      {{"volume-space-remove", "v", "s"}, Call("VolumeRemoveSpace", "[space-remove v s]")},
      {{"volume-fs"}, "VolumeFsList TOKEN|SPACE-GUID"},
      {{"volume-fs-create", "fs", "20", "4"}, Call("VolumeFsCreate", "[fs-create fs 20 4]")},
      {{"volume-fs-remove", "fs"}, Call("VolumeFsRemove", "[fs-remove fs]")},
      {{"volume-fs-inspect", "fs"}, Call("VolumeFsInspect", "[fs-inspect fs]")},
      {{"volume-fs-flavors"}, Call("VolumeFsFlavorList", "[fs-flavors]")},
      {{"ips", "-a"}, Call("IPList", "[ips -a]")},
      {{"ip-request"}, Call("IPRequest", "[request]")},
      {{"ip-release", "1.2.3.4"}, Call("IPRelease", "[release 1.2.3.4]")},
      {{"ip-bind", "1.2.3.4", "c"}, Call("IPBind", "[bind 1.2.3.4 c]")},
      {{"ip-unbind", "1.2.3.4", "c"}, Call("IPUnbind", "[unbind 1.2.3.4 c]")},
      {{"namespace-set", "ns"}, Call("SetNamespace", "[set ns]")},
      {{"namespace-get"}, "GetNamespace TOKEN|SPACE-GUID"},
      {{"route-map", "g"}, Call("RouteMap", "[map g]")},
      {{"route-unmap", "g"}, Call("RouteUnmap", "[unmap g]")},
      {{"service-bind", "g", "svc"}, "ServiceBindAction TOKEN|SPACE-GUID|bind|[service bind g svc]"},
      {{"service-unbind", "g", "svc"}, "ServiceBindAction TOKEN|SPACE-GUID|unbind|[service unbind g svc]"},
      {{"info"}, std::string("GetInfo TOKEN|SPACE-GUID|the-space|ORG-GUID|the-org|") + api + "|2.54.0"},
      {{"build", "-t", "img", "."}, "ZtDocker SPACE-GUID|[zt build -t img .]"},
      {{"cpi", "src", "dst"}, Call("CopyImage", "[cpi src dst]")},
      {{"run", "--name", "c", "img"}, "ZtDocker SPACE-GUID|[zt run --name c img]"},
      {{"run", "-privileged", "img"}, "ZtDocker SPACE-GUID|[zt run -privileged img]"},
      {{"wait-status", "c1"}, Call("WaitStatus", "[status c1]")},
      {{"wait", "c1"}, "ZtDocker SPACE-GUID|[zt wait c1]"},
      {{"wait", "status", "c1"}, "ZtDocker SPACE-GUID|[zt wait status c1]"},
      {{"devinit"}, std::string("DevInit TOKEN|SPACE-GUID|ORG-GUID|user@zt.localhost|") + api + "|[devinit]"},
      {{"reprovision", "-f"},
       std::string("ReprovisionSpace TOKEN|SPACE-GUID|ORG-GUID|user@zt.localhost|") + api + "|[reprovision -f]"},
      {{"unprovision"}, Call("UnprovisionSpace", "[unprovision]")},
      {{"ps", "-a"}, "ZtDocker SPACE-GUID|[zt ps -a]"},
      {{"logs", "c"}, "ZtDocker SPACE-GUID|[zt logs c]"},
      {{"version"}, "ZtDocker SPACE-GUID|[zt version]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    cmd_.calls.clear();
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.calls, std::vector<std::string>{c.call});
  }
}

std::string UsageFailure(const std::string& usage) {
  return "Incorrect Usage.\n"
         "The command options or arguments were specified incorrectly. Review the following usage information "
         "and try entering the command again.\n\n"
         "USAGE:\n"
         "   " + usage + "\n\n";
}

TEST_F(DispatchTest, WrongArgumentCountIsAUsageFailureOfTheTypedWord) {
  const std::vector<Args> cases = {
      {"group-remove"},
      {"group-create", "img"},
      {"group-inspect"},
      {"group-inspect", "a", "b"},
      {"group-update", "g"},
      {"group-instances"},
      {"volume-remove"},
      {"volume-remove", "a", "b"},
      {"volume-create"},
      {"volume-inspect"},
      {"volume-inspect", "a", "b", "c"},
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
    SCOPED_TRACE(Joined(args));
    cmd_.calls.clear();
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(getUsageForCommand(args[0]).empty());
    EXPECT_EQ(outcome.out, UsageFailure(getUsageForCommand(args[0])));
    EXPECT_TRUE(outcome.calls.empty());
  }
}

TEST_F(DispatchTest, TwoWordFormLooksUpTheUsageOfTheMainWord) {
  // "group" names no catalogue entry, so only the fixed lines and an empty usage are shown.
  Outcome outcome = Run({"group", "create", "img"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, UsageFailure(""));
}

TEST_F(DispatchTest, VerboseSwitchBeforeOptionsIsTakenAndTurnsTracingOn) {
  // group-create -v VOLUME ... loses its -v: the switch is only looked for in second position.
  Outcome outcome = Run({"group-create", "-v", "vol:/data", "--name", "g", "img"});
  EXPECT_EQ(outcome.calls, std::vector<std::string>{Call("GroupCreate", "[create vol:/data --name g img]")});
  EXPECT_EQ(platform::GetEnv("SKYLOFT_TRACE"), "true");
  EXPECT_TRUE(debugValue);
}

TEST_F(DispatchTest, VerboseSwitchLaterInTheLineIsAnOrdinaryArgument) {
  Outcome outcome = Run({"groups", "-q", "--verbose"});
  EXPECT_EQ(outcome.calls, std::vector<std::string>{Call("GroupList", "[groups -q --verbose]")});
  EXPECT_EQ(platform::GetEnv("SKYLOFT_TRACE"), std::nullopt);
  EXPECT_FALSE(debugValue);
}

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
    SCOPED_TRACE(Joined(args));
    cmd_.calls.clear();
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, refusal);
    EXPECT_TRUE(outcome.calls.empty());
  }
}

TEST_F(DispatchTest, UnknownWordsAndDockerOnlyCommandsGetAMessageAndStatusOne) {
  struct Case {
    Args args;
    std::string out;
  };
  const auto unknown = [](const std::string& word) {
    return "skyloft: '" + word + "' is not a registered command. See 'skyloft zt help'.\n\n";
  };
  const std::vector<Case> cases = {
      {{"help-me"}, unknown("help-me")},
      {{"frobnicate", "x"}, unknown("frobnicate")},
      {{"group"}, unknown("group")},
      {{"group-frob", "x"}, unknown("group-frob")},
      {{"volume", "fs-resize"}, unknown("volume")},
      {{"Groups"}, unknown("Groups")},
      {{"pull", "ubuntu"},
       "skyloft: 'pull' is not a registered command. \nUse 'docker pull' instead, see 'docker pull --help'\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    cmd_.calls.clear();
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_TRUE(outcome.calls.empty());
  }
}

TEST_F(DispatchTest, EmptyCommandLineIsHelpWithoutArguments) {
  Outcome outcome = Run({});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, UsageFailure(getUsageForCommand("help")));
}

TEST_F(DispatchTest, HelpNeedsNeitherEndpointNorLogin) {
  context_->endpoint.clear();
  context_->accessToken.clear();
  Outcome outcome = Run({"help", "group-create"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("NAME:\n   group-create - "), std::string::npos);
}

TEST_F(DispatchTest, GuardsStopTheRunBeforeAnyHandler) {
  context_->accessToken.clear();
  Outcome notLoggedIn = Run({"groups"});
  EXPECT_EQ(notLoggedIn.status, 1);
  EXPECT_EQ(notLoggedIn.out, "Not logged in. Use 'skyloft login' to log in.\n\n");

  context_->endpoint.clear();
  Outcome noEndpoint = Run({"groups"});
  EXPECT_EQ(noEndpoint.status, 1);
  EXPECT_EQ(noEndpoint.out, "No API endpoint set. Use 'skyloft api' to set an endpoint.\n\n");
  EXPECT_TRUE(cmd_.calls.empty());
}

TEST_F(DispatchTest, PerRunValuesAndAuthenticationHeaders) {
  struct Case {
    std::string endpoint;
    std::string cfApi;
    std::string ccsHost;
  };
  const std::vector<Case> cases = {
      {"http://api.zt.localhost", "https://api.zt.localhost", "https://containers-api.zt.localhost"},
      {"https://api.zt.localhost:443", "https://api.zt.localhost:443", "https://containers-api.zt.localhost:443"},
      {"http://apis.zt.localhost", "https://apis.zt.localhost", "https://apis.zt.localhost"},
      {"https://127.0.0.7:8443", "https://127.0.0.7:8443", "https://127.0.0.7:8443"},
      {"https://x.api.zt.localhost", "https://x.api.zt.localhost", "https://x.api.zt.localhost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    cmd_.calls.clear();
    context_->endpoint = c.endpoint;
    Outcome outcome = Run({"info"});
    EXPECT_EQ(cmd_.ccsHost, c.ccsHost);
    EXPECT_EQ(outcome.calls,
              std::vector<std::string>{"GetInfo TOKEN|SPACE-GUID|the-space|ORG-GUID|the-org|" + c.cfApi + "|2.54.0"});
  }
  EXPECT_EQ(cmd_.context, context_);
  EXPECT_EQ(header, (std::map<std::string, std::string>{{"X-Auth-Token", "TOKEN"}, {"X-Auth-Project-Id", "SPACE-GUID"}}));
}

TEST_F(DispatchTest, AccessTokenShorterThanItsTypeWordGivesAnEmptyToken) {
  context_->accessToken = "bear";
  Outcome outcome = Run({"namespace-get"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.calls, std::vector<std::string>{"GetNamespace |SPACE-GUID"});
  EXPECT_EQ(header.at("X-Auth-Token"), "");
}

TEST_F(DispatchTest, RecoveryTurnsAbortsIntoStatuses) {
  struct Case {
    std::function<void()> action;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {[] { PanicQuietly(); }, 1, ""},
      {[] { throw Abort("3"); }, 3, ""},
      {[] { throw Abort("-2"); }, -2, ""},
      {[] { throw Abort("Configuration error: bad file"); }, 1, "Configuration error: bad file\n"},
      {[] { throw Abort("100%s {{.Name}}"); }, 1, "100%s {{.Name}}\n"},
      {[] { throw std::runtime_error("fault"); }, 1, "fault\n"},
      {[] { throw ExitRequest(2); }, 2, ""},
      {[] { StdUI().Failed("no way"); }, 1, "FAILED\nno way\n\n"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    cmd_.action = cases[i].action;
    Outcome outcome = Run({"groups"});
    EXPECT_EQ(outcome.status, cases[i].status);
    EXPECT_EQ(outcome.out, cases[i].out);
  }
}

TEST_F(DispatchTest, TraceEntriesGoToTheTraceSettingsFile) {
  const fs::path traceFile = folder_ / "trace.log";
  context_->trace = traceFile.string();
  cmd_.action = [] { StdUI().Failed("it broke"); };
  Outcome outcome = Run({"groups"});
  EXPECT_EQ(outcome.status, 1);
  std::ifstream in(traceFile);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "FAILED\nit broke\n");
}

// Registry settings kept in the plug-in's settings file.
class RegistrySettingsTest : public DispatchTest {};

TEST_F(RegistrySettingsTest, WithoutAStoredHostTheRegistryIsDerivedAndDebugIsOff) {
  platform::SetEnv("SKYLOFT_TRACE", "true");
  cmd_.context = context_;
  cmd_.ccsHost = "https://containers-api.zt.localhost";
  EXPECT_EQ(cmd_.getConfig(), std::make_pair(std::string("https://registry.zt.localhost"), std::string("false")));
  EXPECT_TRUE(fs::exists(folder_ / "config.json"));
}

TEST_F(RegistrySettingsTest, StoredHostComesBackWithTheTraceVariable) {
  cmd_.context = context_;
  cmd_.ccsHost = "https://containers-api.zt.localhost";
  cmd_.setConfig("registry.zt.localhost");
  EXPECT_EQ(cmd_.getConfig(), std::make_pair(std::string("registry.zt.localhost"), std::string("")));
  platform::SetEnv("SKYLOFT_TRACE", "true");
  EXPECT_EQ(cmd_.getConfig().second, "true");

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
