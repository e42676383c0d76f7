// Configuration files the shipped plug-in cannot use: every command ends with a status and a
// message of its own (never a signal), the metadata request still answers the host, and the file
// stays exactly as the user left it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

namespace fs = std::filesystem;

// One way a configuration file can be broken on a user's machine.
struct Breakage {
  const char* name;
  std::function<void(const std::string& path, const std::string& spare)> make;  // spare: a folder of the test's
};

void WriteFileHolding(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

Breakage Content(const char* name, std::string text) {
  return {name, [text](const std::string& path, const std::string&) { WriteFileHolding(path, text); }};
}

const std::string kTooDeep = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";

// The forms every file shares; `mistyped` is valid JSON of the wrong shape for that file.
std::vector<Breakage> Breakages(const std::string& mistyped) {
  return {
      Content("truncated", R"({"ConfigVersion": 3, "Tar)"),
      Content("empty", ""),
      Content("not JSON", "nope"),
      Content("mistyped", mistyped),
      Content("nested too deep", kTooDeep),
      {"dangling link",
       [](const std::string& path, const std::string& spare) {
         fs::create_directories(fs::path(path).parent_path());
         fs::create_symlink(spare + "/no-such-folder/config.json", path);
       }},
      {"looping link",
       [](const std::string& path, const std::string&) {
         fs::create_directories(fs::path(path).parent_path());
         fs::create_symlink(path, path);
       }},
      // Unreadable for the superuser too, who reads files whatever their mode.
      {"folder in its place", [](const std::string& path, const std::string&) { fs::create_directories(path); }},
  };
}

// What is at the path, for comparing before and after a run.
std::string WhatIsAt(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) return "missing";
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
  if (fs::is_directory(status)) return "folder";
  std::ifstream in(path, std::ios::binary);
  return "file holding " + std::string(std::istreambuf_iterator<char>(in), {});
}

// How a command must end for a broken file.
enum class Ending {
  kAnswers,            // the metadata request: the document, status 0
  kWorks,              // the command does not need the file
  kStatusTwoOnStderr,  // a configuration error while the run is set up
  kStatusOneOnStdout,  // a configuration error once the command's own recovery is in place
};

class ConfigErrorTest : public PluginTest {
 protected:
  static PluginRunOptions Uncoloured() {
    PluginRunOptions options;
    options.env["SKYLOFT_COLOR"] = "false";
    return options;
  }
  std::string CfFile() { return Home().Home() + "/.cf/config.json"; }
  std::string HostFile() { return Home().Home() + "/.skyloft/config.json"; }
  std::string SettingsFile() { return Home().Home() + "/.skyloft/plugins/Zanthe-Containers/config.json"; }

  // Runs each command against each breakage of the file and checks how it ends.
  void Check(const std::string& file, const std::string& mistyped,
             const std::vector<std::pair<std::vector<std::string>, Ending>>& commands) {
    const std::string spare = Home().Root() + "/spare";
    const std::string keyFile = CertDir() + "/key.pem";
    const std::string key = *Home().Read(keyFile);
    for (const Breakage& breakage : Breakages(mistyped)) {
      for (const auto& [args, ending] : commands) {
        const std::string what = std::string(breakage.name) + ", " + args[0];
        std::error_code ignored;
        fs::remove_all(file, ignored);
        breakage.make(file, spare);
        const std::string before = WhatIsAt(file);
        Service().ClearRequests();

        ProcessResult r = RunPlugin(args, Uncoloured());

        ASSERT_FALSE(r.timedOut) << what;
        EXPECT_LT(r.status, 128) << what << " ended by a signal\n" << Describe(r);
        EXPECT_EQ(WhatIsAt(file), before) << what;
        switch (ending) {
          case Ending::kAnswers:
            EXPECT_EQ(r.status, 0) << what << "\n" << Describe(r);
            EXPECT_EQ(r.out.rfind("{\"Name\":\"Zanthe-Containers\"", 0), 0u) << what << "\n" << Describe(r);
            EXPECT_EQ(r.err, "") << what;
            break;
          case Ending::kWorks:
            EXPECT_EQ(r.status, 0) << what << "\n" << Describe(r);
            break;
          case Ending::kStatusTwoOnStderr:
            EXPECT_EQ(r.status, 2) << what << "\n" << Describe(r);
            EXPECT_EQ(r.out, "") << what;
            EXPECT_EQ(r.err.rfind("Configuration error: ", 0), 0u) << what << "\n" << Describe(r);
            EXPECT_TRUE(r.err.ends_with("\n")) << what;
            break;
          case Ending::kStatusOneOnStdout:
            EXPECT_EQ(r.status, 1) << what << "\n" << Describe(r);
            EXPECT_NE(r.out, "") << what;
            EXPECT_TRUE(r.out.ends_with("\n")) << what;
            EXPECT_EQ(r.err, "") << what << "\n" << Describe(r);
            break;
        }
        if (ending != Ending::kWorks) {
          EXPECT_TRUE(Service().Requests().empty()) << what << ": a request was sent";
          EXPECT_EQ(Home().Read(keyFile), key) << what << ": the client key was replaced";
          EXPECT_FALSE(Home().Exists(".ztcli/certs/ca.pem")) << what << ": certificates were stored";
        }
      }
    }
  }
};

// Help shows only the plug-in's own texts and does not read the file at all.
TEST_F(ConfigErrorTest, BrokenCloudFoundryFileStopsEveryCommandThatUsesItBeforeDispatch) {
  Check(CfFile(), R"({"ConfigVersion": "3"})",
        {{{"SendMetadata"}, Ending::kAnswers},
         {{"help"}, Ending::kWorks},
         {{"groups"}, Ending::kStatusTwoOnStderr},
         {{"init"}, Ending::kStatusTwoOnStderr}});
}

// Help needs no configuration: a broken file does not keep it from being shown.
TEST_F(ConfigErrorTest, BrokenHostFileStopsEveryCommandOnceDispatched) {
  Check(HostFile(), R"({"HTTPTimeout": "soon"})",
        {{{"SendMetadata"}, Ending::kAnswers},
         {{"help"}, Ending::kWorks},
         {{"groups"}, Ending::kStatusOneOnStdout},
         {{"init"}, Ending::kStatusOneOnStdout}});
}

// Only init uses the plug-in's settings among these, and it reads them before replacing anything.
TEST_F(ConfigErrorTest, BrokenSettingsFileStopsInitBeforeItChangesAnything) {
  Check(SettingsFile(), "[1, 2]",
        {{{"SendMetadata"}, Ending::kAnswers},
         {{"help"}, Ending::kWorks},
         {{"groups"}, Ending::kWorks},
         {{"init"}, Ending::kStatusOneOnStdout}});
}

// Help needs no configuration and answers; a command that uses the login state meets the error
// while the run is set up.
TEST_F(ConfigErrorTest, HomeThatCannotHoldTheConfigurationIsAConfigurationError) {
  const std::string home = Home().Root() + "/home-is-a-file";
  WriteFileHolding(home, "not a folder");
  struct Case {
    const char* command;
    int status;
    bool onStderr;
  };
  for (const Case& c : {Case{"SendMetadata", 0, false}, Case{"help", 0, false}, Case{"groups", 2, true}}) {
    PluginRunOptions options;
    options.env["HOME"] = home;
    ProcessResult r = RunPlugin({c.command}, options);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << Describe(r);
    if (c.status != 0) {
      const std::string& shown = c.onStderr ? r.err : r.out;
      EXPECT_EQ(shown.rfind("Configuration error: ", 0), 0u) << c.command << "\n" << Describe(r);
    }
  }
  EXPECT_EQ(WhatIsAt(home), "file holding not a folder");
}

// A space GUID is a folder name below the certificate folder: one that climbs out of it is refused
// before init sends anything or writes anything.
TEST_F(ConfigErrorTest, SpaceGuidThatWouldLeaveTheCertificateFolderStopsInitFirst) {
  RemoveClientCertificates();
  Home().WriteCfConfig(Service().HttpsUrl(), identity_,
                       {{"SpaceFields", {{"GUID", "../../../escaped"}, {"Name", "dev"}}}});

  ProcessResult r = RunPlugin({"init"}, Uncoloured());

  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_EQ(r.out.rfind("FAILED\nThe GUID of the targeted space cannot name a folder", 0), 0u) << Describe(r);
  EXPECT_TRUE(Service().Requests().empty());
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(Home().Root())) {
    if (entry.path().filename() == "escaped") written.push_back(entry.path().string());
  }
  for (const auto& entry : fs::recursive_directory_iterator(Home().Home())) {
    if (entry.path().extension() == ".pem") written.push_back(entry.path().string());
  }
  EXPECT_TRUE(written.empty()) << written.front();
  EXPECT_FALSE(Home().Exists(".ztcli/zanthe-containers"));
}

}  // namespace
}  // namespace zt::test
