// The command line as people and scripts use it: a help request acts on nothing, usage lines
// parse as they read, docker keeps its own -v, and a mistyped word or option gets a suggestion.
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness/plugin_test.h"

namespace zt::test {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Runs the plug-in as a process and checks its output, its exit status, and what reached the
// service and docker. The tests share the helpers below: one lists the commands to go through, one
// takes a snapshot of HOME to show that nothing was written, one reads the last docker call.
class CommandLine : public PluginTest {
 protected:
  // Colour is switched off so that output can be compared as exact text.
  ProcessResult Run(const Strings& args) { return RunPlugin(args, {.env = {{"SKYLOFT_COLOR", "false"}}}); }

  // Every file and folder below HOME with its size and modification time.
  std::map<std::string, std::string> HomeFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home().Home())) {
      // lstat describes a symbolic link itself, not its target. Size and time to the nanosecond
      // form the value, so a rewrite of equal length still shows up through its time; an added or
      // removed file changes the set of keys.
      struct stat info {};
      ::lstat(entry.path().c_str(), &info);
      files[entry.path().string()] = std::to_string(info.st_size) + "@" + std::to_string(info.st_mtim.tv_sec) + "." +
                                     std::to_string(info.st_mtim.tv_nsec);
    }
    return files;
  }

  // The plug-in's own commands as the host learns them (docker's words left out: docker answers
  // their help), and the hidden developer's command.
  Strings OwnCommands() {
    const json metadata = json::parse(Run({"SendMetadata"}).out);
    const std::string overview = Run({"help"}).out;
    // Added by hand because, being hidden, it is not expected among the metadata's commands.
    Strings names = {"devinit"};
    for (const json& command : metadata["Commands"]) {
      const std::string name = command["Name"];
      // The overview marks docker's words: a line with four blanks, the name and "(Docker)" leaves
      // that name out. The leading line end and blanks keep a name from matching the tail of a
      // longer one.
      if (name != "*" && overview.find("\n    " + name + "(Docker)") == std::string::npos) names.push_back(name);
    }
    return names;
  }

  // The last `count` arguments of the latest docker call, or all of them when there are fewer, so
  // the iterator cannot step before the beginning. At least one call must have been recorded, as
  // back() needs an element.
  Strings DockerArgsEnd(std::size_t count) {
    const Strings args = Docker().Calls().back().args;
    return count > args.size() ? args : Strings(args.end() - static_cast<std::ptrdiff_t>(count), args.end());
  }
};

TEST_F(CommandLine, HelpRequestOfEveryOwnCommandSendsNothingWritesNothingAndEndsWell) {
  const Strings commands = OwnCommands();
  // Guards against an empty or badly shortened list, with which the loop below would pass while
  // checking next to nothing.
  ASSERT_GT(commands.size(), 20u);
  // Taken only after OwnCommands has run the plug-in, so that what a first run creates is not
  // counted as a change.
  const std::map<std::string, std::string> before = HomeFiles();
  for (const std::string& command : commands) {
    // The extra word after the help option must not turn the request into an action or an error.
    ProcessResult r = Run({command, "--help", "x"});
    EXPECT_EQ(r.status, 0) << command << Describe(r);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind("NAME:\n   " + command + " - ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "") << command;
  }
  // Checked once after the loop, as the recorded requests and calls add up over all the commands.
  EXPECT_TRUE(Service().Requests().empty());
  EXPECT_TRUE(Docker().Calls().empty());
  EXPECT_EQ(HomeFiles(), before);

  // Without any login state the answers are the same.
  std::filesystem::remove_all(Home().Path(".cf"));
  for (const std::string& command : {std::string("volume-create"), std::string("namespace-set")}) {
    ProcessResult r = Run({command, "-h"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    // The short option and the help command must print the same text, here with the login state
    // gone.
    EXPECT_EQ(r.out, Run({"help", command}).out);
  }
}

// Written after the operands, as users of other tools write it, the help word still only asks for
// help: before, `group-remove web --help` deleted the group and `reprovision x --help` moved the
// space to a target named "--help".
TEST_F(CommandLine, HelpRequestAfterTheOperandsActsOnNothing) {
  const Strings commands = OwnCommands();  // after a first run: start-up makes its own folders
  const std::map<std::string, std::string> before = HomeFiles();
  for (const std::string& command : commands) {
    // The plain help text serves as the reference for both operand forms; the prefix check makes
    // sure that it is help for this command and not some error text repeated each time.
    const std::string help = Run({command, "--help"}).out;
    ASSERT_EQ(help.rfind("NAME:\n   " + command + " - ", 0), 0u) << help;
    for (const Strings& words : {Strings{"web", "--help"}, Strings{"web", "169.46.9.10", "-h"}}) {
      Strings line = {command};
      line.insert(line.end(), words.begin(), words.end());
      // group-create's image ends its options: the words after it are the container's command.
      if (command == "group-create") line = {command, "--name", "web", words.back(), "zanthe-node"};
      // The "yes" on standard input would confirm a deletion, so a command that overlooked the
      // help word would go on and act, and the checks after the loop would see it.
      ProcessResult r = RunPlugin(line, {.stdinData = "yes\n", .env = {{"SKYLOFT_COLOR", "false"}}});
      EXPECT_EQ(r.status, 0) << Describe(r);
      EXPECT_EQ(r.out, help) << testing::PrintToString(line);
      EXPECT_EQ(r.err, "") << testing::PrintToString(line);
    }
  }
  EXPECT_TRUE(Service().Requests().empty());
  EXPECT_TRUE(Docker().Calls().empty());
  EXPECT_EQ(HomeFiles(), before);
}

TEST_F(CommandLine, HelpShowsTheOptionsOfTheCommand) {
  const std::string expected =
      "NAME:\n   group-remove - Remove a container group\n\n"
      "USAGE:\n   skyloft zt group-remove GROUP_NAME [GROUP_NAME2 [...]] [--force, -f]\n\n"
      "OPTIONS:\n   -f, --force   Force Deletion\n\n"
      "EXAMPLES:\n"
      "   # Remove the groups web and db\n   skyloft zt group-remove web db\n"
      "   # Force the removal of web and db\n   skyloft zt group-remove web db --force\n\n\n";
  EXPECT_EQ(Run({"group-remove", "--help"}).out, expected);
  EXPECT_EQ(Run({"help", "group-remove"}).out, expected);
  // A single dash before the long word asks for help as well. The short option is padded to the
  // width of the longest name, so the descriptions line up.
  EXPECT_EQ(Run({"groups", "-help"}).out,
            "NAME:\n   groups - List all container groups\n\nUSAGE:\n   skyloft zt groups [-q]\n\n"
            "OPTIONS:\n   -q         Only display the IDs of the container groups\n"
            "   --format   Output format: json (one JSON value per line, for scripts) or text (default text)\n\n"
            "EXAMPLES:\n"
            "   # List the groups\n   skyloft zt groups\n"
            "   # Only their IDs, one a line\n   skyloft zt groups -q\n"
            "   # One JSON object a line, for scripts\n   skyloft zt groups --format json\n\n\n");
}

TEST_F(CommandLine, OverviewAndVersionWithoutALogin) {
  std::filesystem::remove_all(Home().Path(".cf"));
  // Read after the login state is removed, so the overview itself is shown to need none.
  const std::string overview = Run({"help"}).out;
  for (const char* ask : {"--help", "-h"}) {
    ProcessResult r = Run({ask});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, overview);
  }
  ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0) << Describe(version);
  EXPECT_EQ(version.out, "1.0.0\n");
  EXPECT_TRUE(Service().Requests().empty());
}

TEST_F(CommandLine, SwitchesShownAsFalseOrTrueTakeTheWordThatFollows) {
  // The prepared answer lets the command succeed, so that the request it sent can be examined.
  Service().Override({{"method", "POST"},
                      {"path", "/v3/containers/groups"},
                      {"status", 201},
                      {"body", R"({"Id":"0c1d","Warnings":[]})"}});
  // If -P did not take the word "false", that word would become the image and "nginx" part of the
  // container's command. The image and Cmd checks below tell the two readings apart.
  ProcessResult r = Run({"group-create", "--name", "web", "-P", "false", "--anti", "true", "nginx", "sh"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  auto sent = Service().RequestsTo("POST", "/v3/containers/groups");
  ASSERT_EQ(sent.size(), 1u);
  const json body = json::parse(sent[0].body);
  EXPECT_EQ(body["Image"], "nginx");
  EXPECT_EQ(body["Cmd"], json::array({"sh"}));
  // The value travels as the text "true", not as a JSON boolean.
  EXPECT_EQ(body["AntiAffinity"], "true");
  // A switch given as false is left out of the body altogether.
  EXPECT_FALSE(body.contains("PublishAllPorts"));
}

TEST_F(CommandLine, DockerAndGroupCreateKeepTheirOwnV) {
  ASSERT_EQ(Run({"run", "-v", "/data:/data", "busybox", "true"}).status, 0);
  // Only the end of the argument list is compared; whatever precedes the user's words is left
  // open.
  EXPECT_EQ(DockerArgsEnd(4), (Strings{"-v", "/data:/data", "busybox", "true"}));
  // The -v meant for docker must not have become a trace setting in docker's environment.
  EXPECT_EQ(Docker().Calls().back().env.count("SKYLOFT_TRACE"), 0u);

  ASSERT_EQ(Run({"rm", "-v", "c1"}).status, 0);
  // Three arguments are compared, so the command word is covered too: -v must still stand between
  // it and the container.
  EXPECT_EQ(DockerArgsEnd(3), (Strings{"rm", "-v", "c1"}));

  Service().Override({{"method", "POST"},
                      {"path", "/v3/containers/groups"},
                      {"status", 201},
                      {"body", R"({"Id":"0c1d","Warnings":[]})"}});
  ProcessResult created = Run({"group-create", "-v", "vol:/d", "--name", "web", "nginx"});
  ASSERT_EQ(created.status, 0) << Describe(created);
  auto sent = Service().RequestsTo("POST", "/v3/containers/groups");
  ASSERT_EQ(sent.size(), 1u);
  // Here -v takes the next word as a volume, and "nginx" is still free to be the image.
  EXPECT_EQ(json::parse(sent[0].body)["Volumes"], json::array({"vol:/d"}));
}

TEST_F(CommandLine, MistypedWordsAndOptionsGetASuggestion) {
  ProcessResult word = Run({"grups"});
  // An unknown command ends with status 1 and its message on standard output, while an unknown
  // option, below, ends with status 2 and writes to standard error.
  EXPECT_EQ(word.status, 1);
  EXPECT_EQ(word.out,
            "skyloft: 'grups' is not a registered command. See 'skyloft zt help'.\n\nDid you mean 'groups'?\n");

  ProcessResult option = Run({"group-create", "--nmae", "web", "nginx"});
  EXPECT_EQ(option.status, 2);
  // The message names the option with one dash although two were typed, and the suggestion uses
  // two. Only the start is compared, because the usage text follows.
  EXPECT_EQ(
      option.err.rfind("flag provided but not defined: -nmae\nDid you mean --name?\nUsage of plugin_command:\n", 0), 0u)
      << option.err;
  // Neither mistake may get as far as the service.
  EXPECT_TRUE(Service().Requests().empty());
}

}  // namespace
}  // namespace zt::test
