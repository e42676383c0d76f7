// The host protocol and the help command, run as the real program in a fresh home folder.
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/process.h"
#include "support/temp_folder.h"
#include "support/usage_failure.h"

namespace zt::test {
namespace {

// Each test gets a fresh folder as HOME, so no configuration of the machine's user and no file of
// another test can influence the output that is compared.
class HelpAndMetadata : public ::testing::Test {
 protected:
  // Runs the plug-in directly, without the host program. The environment is built from nothing,
  // and the caller's entries go in last, so a test can replace HOME, PATH or the colour setting as
  // well as add variables.
  ProcessResult Run(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) {
    RunOptions options;
    options.args = std::move(args);
    options.clearEnv = true;
    options.env = {{"HOME", home_.string()}, {"PATH", "/usr/bin:/bin"}, {"SKYLOFT_COLOR", "false"}};
    for (auto& [k, v] : env) options.env[k] = v;
    return RunProcess(PluginPath(), options);
  }

  // The same, with a pseudo-terminal as standard output.
  ProcessResult RunOnTerminal(const std::string& commandLine, const std::string& color) {
    RunOptions options;
    // script runs the command on a pseudo-terminal: -q drops its own start and end lines, -e hands
    // on the exit status of the command, -c takes the command as one text for a shell. The
    // typescript goes to /dev/null, so the captured output is the copy script prints.
    options.args = {"-qec", PluginPath() + " " + commandLine, "/dev/null"};
    options.clearEnv = true;
    options.env = {{"HOME", home_.string()}, {"PATH", "/usr/bin:/bin"}, {"TERM", "xterm"}};
    // An empty colour leaves the variable unset, which is a case of its own: the plug-in then has
    // to decide by the terminal.
    if (!color.empty()) options.env["SKYLOFT_COLOR"] = color;
    return RunProcess("/usr/bin/script", options);
  }

  void WriteHostConfig(const std::string& json) {
    std::filesystem::create_directories(home_ / ".skyloft");
    // The unnamed stream is destroyed at the end of the statement, so the file is complete before
    // a test starts the plug-in. The folder must exist first, because ofstream does not create it.
    std::ofstream(home_ / ".skyloft" / "config.json") << json;
  }

  // Must stay declared before home_, which is initialised from it.
  TempFolder folder_{"zt-help"};
  std::filesystem::path home_ = folder_.path();
};

const std::string kUsageOfHelp = UsageFailureText("skyloft zt help COMMAND");

TEST_F(HelpAndMetadata, SendMetadataPrintsOneCompactDocument) {
  ProcessResult r = Run({"SendMetadata"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // rfind with position 0 tests for a prefix: it can match at the start alone, so 0 means "starts
  // with" and anything else is npos.
  EXPECT_EQ(r.out.rfind(R"({"Name":"Zanthe-Containers","Version":{"Major":1,"Minor":0,"Build":0},)"
                        R"("MinCliVersion":{"Major":0,"Minor":4,"Build":1},)"
                        R"("Namespaces":[{"Name":"zt","Description":"Manage containers on Skyloft"}],"Commands":[)"
                        R"({"Namespace":"zt","Name":"attach","Alias":"","Description":"Attach to a running container )"
                        R"x((docker is required)","Usage":"skyloft zt attach [OPTIONS] CONTAINER","Flags":null},)x",
                        0),
            0u);
  // In the raw string \n is a backslash and an n, the JSON escape as it stands in the document,
  // not a line break.
  EXPECT_NE(r.out.find(R"("Usage":"skyloft zt cp [OPTIONS] CONTAINER:SRC_PATH DEST_PATH|-\n   skyloft zt cp )"),
            std::string::npos);
  const std::string tail = R"({"Namespace":"zt","Name":"*","Alias":"","Description":"","Usage":"","Flags":null}]})";
  // Guards the subtraction below: with a shorter output it would wrap around and substr would
  // throw.
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);  // nothing after the closing brace
  auto doc = nlohmann::json::parse(r.out);
  // The count includes the closing "*" entry checked above, so adding or removing a command has to
  // change it.
  EXPECT_EQ(doc["Commands"].size(), 60u);
}

// Reads from the source tree, or from the current folder when ZT_SOURCE_DIR is not set. A file
// that cannot be opened gives an empty string, which callers have to rule out before comparing.
std::string GoldenFile(const std::string& name) {
  const char* source = std::getenv("ZT_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(source ? source : ".") / "tests/e2e/golden" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole metadata document and the whole overview, byte for byte: both are derived from the
// command table, and any change to a row shows here.
TEST_F(HelpAndMetadata, MetadataAndOverviewAreUnchangedToTheByte) {
  const std::string metadata = GoldenFile("metadata.json");
  const std::string overview = GoldenFile("help.txt");
  // Stops at a missing golden file, so that it is not mistaken for a difference in the output.
  ASSERT_FALSE(metadata.empty());
  ASSERT_FALSE(overview.empty());
  EXPECT_EQ(Run({"SendMetadata"}).out, metadata);
  EXPECT_EQ(Run({"help"}).out, overview);
}

TEST_F(HelpAndMetadata, OnlyTheExactMetadataRequestIsOne) {
  // One more argument or another letter case is enough to make it an ordinary call, and the
  // command list must then be absent from the output.
  for (auto args : {std::vector<std::string>{"SendMetadata", "x"}, std::vector<std::string>{"sendmetadata"}}) {
    ProcessResult r = Run(args);
    EXPECT_EQ(r.out.find("\"Commands\""), std::string::npos) << args[0];
  }
}

TEST_F(HelpAndMetadata, HelpShowsTheOverview) {
  ProcessResult r = Run({"help"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("\nUSAGE:\n    skyloft zt COMMAND [COMMAND OPTIONS] [ARGUMENTS...]\n\n"
                        "Zanthe Containers commands:\n\n    attach(Docker)      Attach to a running container\n",
                        0),
            0u);
  // Names are padded to a common column: "volume-space-remove" has 19 characters and one blank,
  // "attach(Docker)" has 14 and six, so both descriptions start after 20.
  EXPECT_NE(r.out.find("\n    volume-space-remove Remove a space from a volume\n"), std::string::npos);
  const std::string end = "documentation at: https://docs.skyloft.example/containers\n\n\n";
  EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
}

TEST_F(HelpAndMetadata, HelpOfOneWordAndItsFailures) {
  // Each row is compared in full, status and standard output alike. The refusals also expect their
  // text on standard output, with status 1. A near miss in letter case earns a suggestion, whereas
  // "*", though listed in the metadata, is treated as unknown and earns none.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"help", "group-create"},
       0,
       "NAME:\n   group-create - Create a new container group\n\nUSAGE:\n   skyloft zt group-create --name GROUP_NAME "
       "[--memory,-m MEMORY_SIZE] [-n,--hostname HOSTNAME] [-d,--domain DOMAIN] [--env,-e ENV_KEY=ENV_VAL] "
       "[--env-file ENVIRONMENT_VARIABLE_FILE] [--publish,-p PORT] [-P false|true] [--volume,-v VOLUME_NAME] "
       "[--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] [--desired DESIRED_INSTANCE_COUNT] [--anti false|true] "
       "[--bind SERVICE_INSTANCE_NAME] IMAGE_NAME [COMMAND [COMMAND ...]]\n\n"
       // Each option's help text as the option list after a parse error shows it, then what a
       // newcomer needs besides: the unit, the default, the form of the value.
       "OPTIONS:\n"
       "   --name           Group Name (required)\n"
       "   -n, --hostname   Host Name (default: no route; a route needs both -n and -d)\n"
       "   -d, --domain     Domain (default: no route; a route needs both -n and -d)\n"
       "   -m, --memory     Memory (MB; default 256; one of 64 128 256 512 1024 2048 4096 8192 16384)\n"
       "   -e, --env        Environment Variables (KEY=VALUE; repeatable)\n"
       "   --env-file       Environment Variables File (a file of KEY=VALUE lines; repeatable)\n"
       "   -p, --publish    publish port (one port number, for example 80; default: none)\n"
       "   -v, --volume     Volume (VOLUME_NAME:PATH; repeatable)\n"
       "   --min            Minimum Instances (default 1)\n"
       "   --max            Maximum Instances (default: the desired count)\n"
       "   --desired        Desired Instances (default 2)\n"
       "   --auto           Auto Recovery (default false)\n"
       "   --anti           Anti Affinity (default false)\n"
       "   -P               Publish All Ports (default false)\n"
       "   --bind           App (the name of a service instance)\n"
       "   --format         Output format: json (one JSON value per line, for scripts) or text (default text)\n\n"
       "EXAMPLES:\n"
       "   # Two instances of nginx with 512 MB each, serving port 80\n"
       "   skyloft zt group-create --name web -m 512 -p 80 --desired 2 nginx:latest\n"
       "   # With variables from the command line and a file, at the route web.example.net\n"
       "   skyloft zt group-create --name web -e MODE=prod --env-file web.env -n web -d example.net nginx:latest\n"
       "   # With the volume data mounted at /var/data\n"
       "   skyloft zt group-create --name db -v data:/var/data postgres:16\n\n\n"},
      // A command without options of its own shows its examples after the usage.
      {{"help", "ip-bind"},
       0,
       "NAME:\n   ip-bind - Bind an IP address to a container instance\n\n"
       "USAGE:\n   skyloft zt ip-bind IP_ADDRESS CONTAINER_INSTANCE_ID\n\n"
       "EXAMPLES:\n"
       "   # Find the ID of a container instance of the group web\n   skyloft zt group-instances web\n"
       "   # Bind the address to that instance\n   skyloft zt ip-bind 198.51.100.7 4f1c2a9be07d\n\n\n"},
      {{"help", "logs"},
       0,
       "NAME:\n   logs - Fetch the logs of a container\n\nUSAGE:\n   skyloft zt logs [OPTIONS] CONTAINER\n\n\n"},
      {{"help", "Groups"},
       1,
       "skyloft: 'Groups' is not a registered command. See 'skyloft zt help'.\n\nDid you mean 'groups'?\n"},
      {{"help", "*"}, 1, "skyloft: '*' is not a registered command. See 'skyloft zt help'.\n\n"},
      {{"help", "devinit"}, 1, "skyloft: 'devinit' is not a registered command. See 'skyloft zt help'.\n\n"},
      {{"help", "a", "b"}, 1, kUsageOfHelp},
      {{}, 1, kUsageOfHelp},
  };
  for (const Case& c : cases) {
    ProcessResult r = Run(c.args);
    // The last row has no arguments, and back() on an empty vector is undefined, hence the test
    // before it.
    EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args.back());
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(HelpAndMetadata, ExamplesAndOptionNotesSpeakTheUsersLanguage) {
  // LANG alone selects the language here, as no host configuration is written. Just the end of the
  // help is compared, the part with the option note and the examples.
  ProcessResult r = Run({"info", "--help"}, {{"LANG", "ja_JP.UTF-8"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      r.out.ends_with("   --format   出力形式: json (1 行に 1 つの JSON 値、スクリプト向け) または text "
                      "(デフォルト text)\n\n"
                      "例:\n"
                      "   # スペースの制限と使用量\n   skyloft zt info\n"
                      "   # スクリプト向けに、同じ内容を JSON で\n   skyloft zt info --format json\n\n\n"))
      << r.out;
}

TEST_F(HelpAndMetadata, CommandTextsAreColouredOnATerminalUnlessSwitchedOff) {
  // "Groups" is unknown on purpose: its message contains a command text to colour. The colour
  // variable is left unset, so the sequences 1;33 before and 0 after the text come from the
  // terminal being detected.
  ProcessResult coloured = RunOnTerminal("help Groups", "");
  EXPECT_NE(coloured.out.find("See '\x1b[1;33mskyloft zt help\x1b[0m'."), std::string::npos) << coloured.out;
  EXPECT_NE(RunOnTerminal("help", "").out.find("\x1b[1;33mdocker COMMAND --help\x1b[0m"), std::string::npos);

  ProcessResult plain = RunOnTerminal("help Groups", "false");
  EXPECT_NE(plain.out.find("See 'skyloft zt help'."), std::string::npos) << plain.out;
  // No escape byte may be left at all, which also covers colours outside the command text.
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
}

TEST_F(HelpAndMetadata, ConfiguredLocaleWithoutCatalogueFallsBackToEnglish) {
  // The configured locale and LANG differ and neither leads to a translation, so the English text
  // must appear in full instead of an error or empty lines.
  WriteHostConfig(R"({"Locale":"nl_NL"})");
  ProcessResult r = Run({"help", "info"}, {{"LANG", "C.UTF-8"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "NAME:\n   info - Display information about Zanthe Containers\n\nUSAGE:\n   skyloft zt info\n\n"
      "OPTIONS:\n   --format   Output format: json (one JSON value per line, for scripts) or text (default text)\n\n"
      "EXAMPLES:\n   # The space's limits and what it uses\n   skyloft zt info\n"
      "   # The same as JSON, for scripts\n   skyloft zt info --format json\n\n\n");
}

TEST_F(HelpAndMetadata, ConfigurationErrorBeforeDispatchEndsWithStatusTwo) {
  // CF_HOME names a folder that does not exist. The failure must come before the command runs, so
  // it is told apart by status 2 and by its place on standard error, with nothing on standard
  // output.
  ProcessResult r = Run({"groups"}, {{"CF_HOME", (home_ / "missing").string()}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Configuration error: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
}

}  // namespace
}  // namespace zt::test
