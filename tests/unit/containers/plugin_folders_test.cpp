#include "containers-plugin/service/plugin_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "containers-plugin/service/command_failure.h"
#include "containers-plugin/state/debug_log.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/state/startup_flags.h"
#include "platform/environment.h"
#include "base/ending.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/terminal/terminal_ui.h"
#include "sdk/trace/logger.h"

namespace zt {
namespace {

// Sets (or removes) an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    saved_ = platform::GetEnv(name_);
    Apply(value);
  }
  ~ScopedEnv() { Apply(saved_); }

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      platform::SetEnv(name_, *value);
    } else {
      platform::UnsetEnv(name_);
    }
  }
  std::string name_;
  std::optional<std::string> saved_;
};

// A UI over string streams in place of the standard one.
class CapturedStdUI {
 public:
  CapturedStdUI() { SetStdUI(std::make_unique<TerminalUI>(in_, out_, out_)); }
  ~CapturedStdUI() { SetStdUI(nullptr); }
  std::string Output() const { return out_.Text(); }

 private:
  platform::StringLineReader in_;
  platform::StringWriter out_;
};

class RecordingPrinter final : public Printer {
 public:
  explicit RecordingPrinter(std::vector<std::string>& entries) : entries_(entries) {}
  void Print(std::string_view text) override { entries_.emplace_back(text); }

 private:
  std::vector<std::string>& entries_;
};

TEST(StartUpFlagsTest, OnlyTruthValuesSwitchAFlagOn) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"1", true},      {"t", true},      {"T", true},           {"TRUE", true},
      {"true", true},   {"True", true},   {"0", false},          {"f", false},
      {"FALSE", false}, {"False", false}, {"yes", false},        {"tRUE", false},
      {" true", false}, {"", false},      {std::nullopt, false}, {"/tmp/trace.log", false},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value.value_or("(unset)"));
    ScopedEnv dev("ZT_DEV", value);
    ScopedEnv trace("SKYLOFT_TRACE", value);
    ScopedEnv key("API_KEY", value);
    const StartupFlags flags = ReadStartupFlags();
    EXPECT_EQ(flags.devMode, expected);
    EXPECT_EQ(flags.trace, expected);
    EXPECT_EQ(flags.traceSetting, value.value_or(""));  // shown as it is written
    EXPECT_EQ(flags.apiKey, value.value_or(""));
  }
}

TEST(UrlParsingTest, SplitsHostAndPort) {
  struct Case {
    std::string text, url, host, port;
  };
  const Case cases[] = {
      {"containers-api.sky.localhost:8443", "https://containers-api.sky.localhost:8443", "containers-api.sky.localhost",
       "8443"},
      {"https://containers-api.sky.localhost:8443/v3/containers/groups",
       "https://containers-api.sky.localhost:8443/v3/containers/groups", "containers-api.sky.localhost", "8443"},
      // Developer mode has no port: the host part keeps the path.
      {"https://containers-api.sky.localhost/v3/containers/groups",
       "https://containers-api.sky.localhost/v3/containers/groups", "containers-api.sky.localhost/v3/containers/groups",
       ""},
      {"http://127.0.0.2:80", "http://127.0.0.2:80", "127.0.0.2", "80"},
      {"127.0.0.3", "https://127.0.0.3", "127.0.0.3", ""},
      {"", "https://", "", ""},
      // A user-info part is dropped whole: its password is neither the port nor part of the host.
      {"https://alice:PASSWORD@containers-api.sky.localhost", "https://containers-api.sky.localhost",
       "containers-api.sky.localhost", ""},
      {"https://alice:PASSWORD@containers-api.sky.localhost:8443/v3/x",
       "https://containers-api.sky.localhost:8443/v3/x", "containers-api.sky.localhost", "8443"},
      {"alice:p@ss@127.0.0.5:9", "https://127.0.0.5:9", "127.0.0.5", "9"},
      {"http://bob@127.0.0.6/v3/a@b", "http://127.0.0.6/v3/a@b", "127.0.0.6/v3/a@b", ""},
  };
  const RunContext run{StdUI()};
  for (const Case& c : cases) {
    ParsedURL parsed = UrlParsing(run, c.text);
    EXPECT_EQ(parsed.url, c.url) << c.text;
    EXPECT_EQ(parsed.host, c.host) << c.text;
    EXPECT_EQ(parsed.port, c.port) << c.text;
  }
}

TEST(UrlParsingTest, WithoutUserInfoDropsOnlyTheAuthoritysUserInfo) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://alice:PASSWORD@api.sky.localhost", "https://api.sky.localhost"},
      {"https://alice@api.sky.localhost:443/v2?x=a@b", "https://api.sky.localhost:443/v2?x=a@b"},
      {"https://a@b:c@api.sky.localhost", "https://api.sky.localhost"},
      {"alice:pw@127.0.0.7", "127.0.0.7"},
      {"https://api.sky.localhost/path@x", "https://api.sky.localhost/path@x"},
      {"https://api.sky.localhost", "https://api.sky.localhost"},
      {"", ""},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(WithoutUserInfo(in), expected) << in;
}

// The home folder as each platform names it: HOME, or on Windows HOMEDRIVE and HOMEPATH.
class HomeAt {
 public:
  explicit HomeAt(const std::string& posixPath)
      : home_("HOME", posixPath), drive_("HOMEDRIVE", "C:"), path_("HOMEPATH", Native(posixPath).substr(kDrive)) {}
  // The path as the platform writes it: on Windows on drive C: with backslashes.
#ifdef _WIN32
  static constexpr std::size_t kDrive = 2;
#else
  static constexpr std::size_t kDrive = 0;
#endif
  static std::string Native(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.starts_with('\\')) path = "C:" + path;
#endif
    return path;
  }

 private:
  ScopedEnv home_, drive_, path_;
};

TEST(FoldersTest, CertificateFolderPerHostAndSpace) {
  HomeAt home("/home/ann");
  EXPECT_EQ(UserHomeDir(), HomeAt::Native("/home/ann"));
  EXPECT_EQ(ZtHomeFolder(), HomeAt::Native("/home/ann/.ztcli"));
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"", ""}, "/home/ann/.ztcli/certs/"},
      {{"https://containers-api.sky.localhost", "space-guid"},
       "/home/ann/.ztcli/certs/containers-api.sky.localhost/space-guid"},
      {{"http://127.0.0.4", ""}, "/home/ann/.ztcli/certs/127.0.0.4/"},
      {{"", "space-guid"}, "/home/ann/.ztcli/certs//space-guid"},
      {{"https://", ""}, "/home/ann/.ztcli/certs/"},
      {{"https://alice:PASSWORD@containers-api.sky.localhost", "space-guid"},
       "/home/ann/.ztcli/certs/containers-api.sky.localhost/space-guid"},
  // An IPv6 literal holds colons, which a Windows folder name cannot.
#ifdef _WIN32
      {{"https://[::1]", "space-guid"}, "/home/ann/.ztcli/certs/[__1]/space-guid"},
      {{"https://127.0.0.1:8080", "space-guid"}, "/home/ann/.ztcli/certs/127.0.0.1_8080/space-guid"},
#else
      {{"https://[::1]", "space-guid"}, "/home/ann/.ztcli/certs/[::1]/space-guid"},
      {{"https://127.0.0.1:8080", "space-guid"}, "/home/ann/.ztcli/certs/127.0.0.1:8080/space-guid"},
#endif
  };
  const RunContext run{StdUI()};
  for (const auto& [in, expected] : cases) {
    EXPECT_EQ(CertFolder(run, in.first, in.second, StdUI()), HomeAt::Native(expected)) << in.first << " " << in.second;
  }
}

// A host or space that could leave the certificate folder, or reach another one, ends the command
// before the folder is named; developer mode, whose addresses keep their path in the host part and
// which uses no certificate folder, checks the space only.
TEST(FoldersTest, NamesThatCouldLeaveTheCertificateFolderEndTheCommand) {
  ScopedEnv home("HOME", "/home/ann");
  struct Case {
    std::string host, space;
    bool refused;
    std::string says;  // a part of the refusal
  } cases[] = {
      {"https://containers-api.sky.localhost:8443", "5bace0d1-0000-4000-8000-00000000c001", false, ""},
      {"", "", false, ""},
      {"https://h.localhost", "..", true, "targeted space"},
      {"https://h.localhost", ".", true, "targeted space"},
      {"https://h.localhost", "../../../escaped", true, "targeted space"},
      {"https://h.localhost", "a\\b", true, "targeted space"},
      {"https://h.localhost", "tab\there", true, "targeted space"},
      {"https://h.localhost", "esc\x1b[2J", true, "targeted space"},
      {"https://h.localhost", "del\x7f", true, "targeted space"},
      {"https://h.localhost", "c1\xc2\x9b", true, "targeted space"},
      {"https://h.localhost", "caf\xc3\xa9", false, ""},  // other non-ASCII letters are fine
      {"https://h.localhost", "...", false, ""},
      {"https://..", "s", true, "The host"},
      {"https://h.localhost/../..", "s", true, "The host"},
      {"h\\..", "s", true, "The host"},
  };
  for (const Case& c : cases) {
    CapturedStdUI ui;
    const RunContext run{StdUI()};
    if (!c.refused) {
      EXPECT_NO_THROW(CertFolder(run, c.host, c.space, StdUI())) << c.host << " " << c.space;
      EXPECT_EQ(ui.Output(), "") << c.host << " " << c.space;
      continue;
    }
    EXPECT_THROW(CertFolder(run, c.host, c.space, StdUI()), QuietEnd) << c.host << " " << c.space;
    EXPECT_EQ(ui.Output().rfind("FAILED\n", 0), 0u) << ui.Output();
    EXPECT_NE(ui.Output().find(c.says), std::string::npos) << ui.Output();
    // The refused name itself is not echoed: it may hold control characters.
    if (c.space.size() > 2) {
      EXPECT_EQ(ui.Output().find(c.space), std::string::npos) << ui.Output();
    }
  }

  // In developer mode only the space is checked: the address keeps its path in the host part.
  RunContext dev{StdUI()};
  dev.devMode = true;
  EXPECT_NO_THROW(CertFolder(dev, "containers-api.sky.localhost/v3/containers/groups", "space", StdUI()));
  EXPECT_THROW(CertFolder(dev, "containers-api.sky.localhost/v3/containers/groups", "..", StdUI()), QuietEnd);
}

TEST(DebugLogTest, WritesTitleAndBracketedValuesOnlyWhenDebugIsOn) {
  std::vector<std::string> entries;
  SetLogger(std::make_unique<RecordingPrinter>(entries));
  HomeAt home("/h");
  RunContext run{StdUI()};
  CertFolder(run, "", "", StdUI());
  run.debug = true;
  CertFolder(run, "", "", StdUI());
  DebugLog(run, "env-files:", std::vector<std::string>{"a.env", "b.env"});
  DebugLog(run, "env-files:", std::vector<std::string>{});
  SetLogger(std::make_unique<NullLogger>());
  EXPECT_EQ(entries, (std::vector<std::string>{"cert_home [" + HomeAt::Native("/h/.ztcli/certs/") + "]",
                                               "env-files: [a.env b.env]", "env-files: []"}));
}

TEST(CheckTest, EndsTheCommandWithTheErrorTextShownAsItIs) {
  CapturedStdUI ui;
  Check(Result<void>{}, StdUI());
  EXPECT_EQ(Check(Result<int>(7), StdUI()), 7);
  EXPECT_EQ(ui.Output(), "");
  try {
    Check(Fail("50% done {{.Name}} %s"), StdUI());
    ADD_FAILURE() << "check returned";
  } catch (const QuietEnd&) {
    SUCCEED();
  }
  EXPECT_EQ(ui.Output(), "FAILED\n50% done {{.Name}} %s\n\n");
}

TEST(CheckTest, CommandFailEndsTheCommand) {
  CapturedStdUI ui;
  EXPECT_THROW(CommandFail(StdUI()), QuietEnd);
  EXPECT_EQ(ui.Output(), "FAILED\nCommand failed\n\n");
}

}  // namespace
}  // namespace zt
