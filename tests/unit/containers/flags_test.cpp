#include "containers-plugin/args/flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "base/ending.h"
#include "support/english_catalogue.h"

namespace zt {
namespace {

// The options of a typical handler: every kind, long and short forms bound to one variable,
// defaults that show and defaults that do not.
struct GroupOptions {
  std::string name;
  std::string hostname;
  std::string min = "1";
  int memory = 256;
  bool quiet = false;
  bool publishAll = false;
  ArrayFlags env;
  FlagSet flags;
  platform::StringWriter err;

  GroupOptions() {
    flags.SetOutput(err);
    flags.Var(name, "name", "Group Name");
    flags.Var(hostname, "hostname", "Host Name", "n", "Host Name (shorthand)");
    flags.Var(min, "min", "Minimum Instances");
    flags.Var(memory, "memory", "Memory", "m", "Memory (shorthand)");
    flags.Var(quiet, "q", "Only display IDs");
    flags.Var(publishAll, "P", "Publish All Ports");
    flags.Var(env, "env", "Environment Variables", "e", "Environment Variables (shorthand)");
  }
};

const char* const kOptionList =
    "Usage of plugin_command:\n"
    "  -P\tPublish All Ports\n"
    "  -e value\n    \tEnvironment Variables (shorthand)\n"
    "  -env value\n    \tEnvironment Variables\n"
    "  -hostname string\n    \tHost Name\n"
    "  -m int\n    \tMemory (shorthand) (default 256)\n"
    "  -memory int\n    \tMemory (default 256)\n"
    "  -min string\n    \tMinimum Instances (default \"1\")\n"
    "  -n string\n    \tHost Name (shorthand)\n"
    "  -name string\n    \tGroup Name\n"
    "  -q\tOnly display IDs\n";

struct FailureCase {
  std::vector<std::string> args;
  std::string message;  // the line before the option list; empty for the help request
};

// A case is named by its arguments: "3_name" for {"--name"}, each character that cannot be part of
// a test name a "_".
std::string FlagFailureCaseName(const ::testing::TestParamInfo<FailureCase>& info) {
  std::string name = std::to_string(info.index);
  for (const std::string& arg : info.param.args) {
    name += '_';
    for (char c : arg.substr(std::min(arg.find_first_not_of('-'), arg.size()))) {
      name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
  }
  return name;
}

// The suggestion after the first line is a translated text: English, whichever test runs first.
class FlagFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  static void SetUpTestSuite() { test::UseEnglishCatalogue(); }
};

TEST_P(FlagFailureTest, MessageOptionListAndStatusTwo) {
  GroupOptions o;
  int status = -1;
  try {
    o.flags.Parse(GetParam().args);
  } catch (const UsageFailure& e) {
    status = e.Status();
  }
  EXPECT_EQ(status, 2);
  std::string expected = GetParam().message.empty() ? "" : GetParam().message + "\n";
  EXPECT_EQ(o.err.Text(), expected + kOptionList);
}

INSTANTIATE_TEST_SUITE_P(
    FlagMessages, FlagFailureTest,
    ::testing::Values(FailureCase{{"--unknown", "x"}, "flag provided but not defined: -unknown"},
                      FailureCase{{"-q", "-nope=1"}, "flag provided but not defined: -nope\nDid you mean --name?"},
                      FailureCase{{"-q", "-zzz=1"}, "flag provided but not defined: -zzz"},
                      FailureCase{{"--name"}, "flag needs an argument: -name"},
                      FailureCase{{"-e"}, "flag needs an argument: -e"},
                      FailureCase{{"-m", "abc"}, "invalid value \"abc\" for flag -m: parse error"},
                      FailureCase{{"--memory="}, "invalid value \"\" for flag -memory: parse error"},
                      FailureCase{{"-m", "08"}, "invalid value \"08\" for flag -m: parse error"},
                      FailureCase{{"-m", "1__0"}, "invalid value \"1__0\" for flag -m: parse error"},
                      FailureCase{{"-m", "3000000000"}, "invalid value \"3000000000\" for flag -m: value out of range"},
                      FailureCase{{"-m=99999999999999999999"},
                                  "invalid value \"99999999999999999999\" for flag -m: value out of range"},
                      FailureCase{{"-m", "1\tb\"\\\xff\xc3\xa9"},
                                  "invalid value \"1\\tb\\\"\\\\\\xff\xc3\xa9\" for flag -m: parse error"},
                      FailureCase{{"--q=yes"}, "invalid boolean value \"yes\" for -q: parse error"},
                      FailureCase{{"-P="}, "invalid boolean value \"\" for -P: parse error"},
                      FailureCase{{"---q"}, "bad flag syntax: ---q"}, FailureCase{{"-=q"}, "bad flag syntax: -=q"},
                      FailureCase{{"--=1"}, "bad flag syntax: --=1"},
                      // A near miss of a declared option is named after the first line.
                      FailureCase{{"--nmae", "web"}, "flag provided but not defined: -nmae\nDid you mean --name?"},
                      FailureCase{{"-hostnam=h"}, "flag provided but not defined: -hostnam\nDid you mean --hostname?"},
                      FailureCase{{"--memroy", "64"}, "flag provided but not defined: -memroy\nDid you mean --memory?"},
                      FailureCase{{"-Q"},
                                  "flag provided but not defined: -Q"},  // one letter is no near miss of another
                      FailureCase{{"-h"}, ""}, FailureCase{{"-help"}, ""}, FailureCase{{"--help"}, ""},
                      FailureCase{{"-q", "--help=1", "img"}, ""}),
    FlagFailureCaseName);

// Options before the operands, as every command takes them; and, for a command whose usage writes
// its options after the operands (amongOperands), there too, "--" still ending the options so that
// a name that begins with "-" is written after it.
TEST(FlagParseTest, ValuesAndOperands) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> operands;
    bool quiet;
    std::string name;
    bool amongOperands = false;
  };
  const Case cases[] = {
      {{"--q=true", "img"}, {"img"}, true, ""},
      {{"-q"}, {}, true, ""},
      {{"-q", "false", "x"}, {"false", "x"}, true, ""},  // a truth value takes a value only after "="
      {{"--q=false"}, {}, false, ""},
      {{"--q=T", "--name", "web"}, {}, true, "web"},
      {{"-name=a=b"}, {}, false, "a=b"},
      {{"--name", "-q"}, {}, false, "-q"},  // the value after an option is taken whatever it looks like
      {{"-name="}, {}, false, ""},
      {{"-name", "a", "--", "-q", "--"}, {"-q", "--"}, false, "a"},
      {{"-", "-q"}, {"-", "-q"}, false, ""},
      {{"img", "-q", "--name", "x"}, {"img", "-q", "--name", "x"}, false, ""},
      {{"web1", "web2", "-q"}, {"web1", "web2"}, true, "", true},
      {{"web1", "--name", "n", "web2"}, {"web1", "web2"}, false, "n", true},
      {{"web1", "--", "-q", "--name"}, {"web1", "-q", "--name"}, false, "", true},
      {{"-", "-q"}, {"-"}, true, "", true},
  };
  for (const Case& c : cases) {
    GroupOptions o;
    if (c.amongOperands) o.flags.TakeOptionsAmongOperands();
    SCOPED_TRACE(::testing::PrintToString(c.args) + (c.amongOperands ? " among operands" : ""));
    EXPECT_EQ(o.flags.Parse(c.args), c.operands);
    EXPECT_EQ(o.quiet, c.quiet);
    EXPECT_EQ(o.name, c.name);
    EXPECT_EQ(o.err.Text(), "");
  }
}

// What the dispatcher reads from a parse besides the bound values: the text an option was given,
// and whether a word takes the next one as its value.
TEST(FlagParseTest, TextOfAnOptionAndTheWordsThatTakeAValue) {
  GroupOptions o;
  o.flags.VarTakingTruthWord(o.publishAll, "anti", "Anti-affinity");
  (void)o.flags.Parse(std::vector<std::string>{"--name=a", "--name", "b", "-q", "--anti", "false"});
  EXPECT_EQ(o.flags.TextOf("name"), "b");
  EXPECT_EQ(o.flags.TextOf("q"), "true");
  EXPECT_EQ(o.flags.TextOf("anti"), "false");
  EXPECT_EQ(o.flags.TextOf("min"), "");

  const std::vector<std::string> words = {"--name", "-q",  "--name=x", "--anti", "true",
                                          "--anti", "img", "--bogus",  "x"};
  const bool takes[] = {true, false, false, true, false, false, false, false, false};
  for (std::size_t pos = 0; pos < words.size(); ++pos) {
    EXPECT_EQ(o.flags.TakesNextWord(words, pos), takes[pos]) << pos << " " << words[pos];
  }
}

// A switch whose usage shows "false|true" reads the following word true or false as its value;
// any other word, and every word after an ordinary switch, stays an operand.
TEST(FlagParseTest, SwitchShownWithFalseOrTrueTakesTheFollowingWord) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> operands;
    bool publishAll;
    bool anti;
    bool quiet;
  };
  const Case cases[] = {
      {{"-P", "false", "acme/web"}, {"acme/web"}, false, true, false},
      {{"-P", "true", "--anti", "false", "img"}, {"img"}, true, false, false},
      {{"-P", "img"}, {"img"}, true, true, false},
      {{"-P=false", "img"}, {"img"}, false, true, false},
      {{"-P"}, {}, true, true, false},
      {{"-P", "False", "img"}, {"False", "img"}, true, true, false},  // only the words as the usage writes them
      {{"-q", "false", "img"}, {"false", "img"}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    bool publishAll = false;
    bool anti = true;
    bool quiet = false;
    FlagSet flags;
    flags.VarTakingTruthWord(publishAll, "P", "Publish All Ports");
    flags.VarTakingTruthWord(anti, "anti", "Anti Affinity");
    flags.Var(quiet, "q", "Quiet");
    EXPECT_EQ(flags.Parse(c.args), c.operands);
    EXPECT_EQ(publishAll, c.publishAll);
    EXPECT_EQ(anti, c.anti);
    EXPECT_EQ(quiet, c.quiet);
  }
}

TEST(FlagDescribeTest, ListsOptionsInDeclaredOrderWithTheirFormsTogether) {
  GroupOptions o;
  const std::vector<OptionHelp> entries = o.flags.Describe();
  std::vector<std::string> lines;
  for (const OptionHelp& entry : entries) lines.push_back(entry.forms + " | " + entry.usage);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"--name | Group Name", "-n, --hostname | Host Name", "--min | Minimum Instances",
                                      "-m, --memory | Memory", "-q | Only display IDs", "-P | Publish All Ports",
                                      "-e, --env | Environment Variables"}));
  EXPECT_TRUE(o.flags.Defines("n"));
  EXPECT_FALSE(o.flags.Defines("v"));
}

TEST(FlagParseTest, LongAndShortFormsShareOneVariable) {
  GroupOptions o;
  o.flags.Parse(
      std::vector<std::string>{"-e", "A=1", "--env=B=2", "-env", "C", "-n", "h1", "--hostname=h2", "-m", "512", "img"});
  EXPECT_EQ(o.env, (ArrayFlags{"A=1", "B=2", "C"}));
  EXPECT_EQ(o.hostname, "h2");
  EXPECT_EQ(o.memory, 512);
  EXPECT_TRUE(o.flags.WasSet("n"));
  EXPECT_TRUE(o.flags.WasSet("hostname"));
  EXPECT_FALSE(o.flags.WasSet("name"));
}

TEST(FlagParseTest, IntegersReadLikeLiterals) {
  // long is 32 bits wide on Windows, 64 on Linux: its own limits are read.
  const std::string max = std::to_string(std::numeric_limits<long>::max());
  const std::string min = std::to_string(std::numeric_limits<long>::min());
  const std::pair<std::string, long> cases[] = {
      {"64", 64},
      {"+3", 3},
      {"-1", -1},
      {"0x40", 64},
      {"0X40", 64},
      {"010", 8},
      {"0o17", 15},
      {"0b101", 5},
      {"1_024", 1024},
      {"0x_ff", 255},
      {"0", 0},
      {"-0", 0},
      {max, std::numeric_limits<long>::max()},
      {min, std::numeric_limits<long>::min()},
  };
  for (const auto& [text, expected] : cases) {
    long value = 0;
    FlagSet flags;
    flags.Var(value, "n", "");
    flags.Parse(std::vector<std::string>{"-n", text});
    EXPECT_EQ(value, expected) << text;
  }
}

TEST(FlagParseTest, RegisteredHelpOptionIsAnOrdinaryOption) {
  bool help = false;
  FlagSet flags;
  flags.Var(help, "h", "Help");
  EXPECT_EQ(flags.Parse(std::vector<std::string>{"-h", "x"}), std::vector<std::string>{"x"});
  EXPECT_TRUE(help);
}

TEST(FlagParseTest, ParseAfterWordSkipsTheRoutedWord) {
  bool quiet = false;
  FlagSet flags;
  flags.Var(quiet, "q", "");
  EXPECT_EQ(flags.ParseAfterWord(std::vector<std::string>{"-q", "-q", "a"}), std::vector<std::string>{"a"});
  EXPECT_TRUE(quiet);
  EXPECT_TRUE(flags.ParseAfterWord(std::vector<std::string>{}).empty());
}

TEST(FlagDefaultsTest, ShowsNonZeroDefaultsAndIndentsMultiLineHelp) {
  bool on = true;
  long zero = 0;
  std::string quoted = "a\"b";
  FlagSet flags;
  flags.Var(on, "a", "Auto");
  flags.Var(on, "auto", "Auto\nrecovery");
  flags.Var(zero, "z", "Zero");
  flags.Var(quoted, "s", "Text");
  EXPECT_EQ(flags.Defaults(),
            "  -a\tAuto (default true)\n"
            "  -auto\n    \tAuto\n    \trecovery (default true)\n"
            "  -s string\n    \tText (default \"a\\\"b\")\n"
            "  -z int\n    \tZero\n");
}

}  // namespace
}  // namespace zt
