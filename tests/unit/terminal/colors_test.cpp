#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "sdk/terminal/colors.h"

namespace zt {
namespace {

// Sets SKYLOFT_COLOR (or removes it) for one test and puts the colour state back afterwards.
class ColorState {
 public:
  ColorState() {
    if (const char* value = std::getenv("SKYLOFT_COLOR")) saved = value;
  }
  ~ColorState() {
    if (saved) {
      setenv("SKYLOFT_COLOR", saved->c_str(), 1);
    } else {
      unsetenv("SKYLOFT_COLOR");
    }
    UserAskedForColors.clear();
    TerminalSupportsColors = false;
    InitColorSupport();
  }
  void Set(const char* env, const std::string& asked, bool terminal) {
    if (env) {
      setenv("SKYLOFT_COLOR", env, 1);
    } else {
      unsetenv("SKYLOFT_COLOR");
    }
    UserAskedForColors = asked;
    TerminalSupportsColors = terminal;
    InitColorSupport();
  }

 private:
  std::optional<std::string> saved;
};

TEST(ColorDecisionTest, EnvironmentThenHostThenTerminal) {
  struct Case {
    const char* env;  // null: unset
    const char* asked;
    bool terminal;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"false", "true", true, false},  {"true", "false", false, true},  {nullptr, "false", true, false},
      {nullptr, "true", false, true},  {nullptr, "", true, true},       {nullptr, "", false, false},
      {"TRUE", "", false, false},      {"TRUE", "", true, true},        {"False", "", true, true},
      {"", "", true, true},            {"yes", "TRUE", false, false},   {" true", "", false, false},
  };
  ColorState state;
  for (const Case& c : cases) {
    state.Set(c.env, c.asked, c.terminal);
    const std::string label = std::string("env=") + (c.env ? c.env : "<unset>") + " asked=" + c.asked +
                              " terminal=" + (c.terminal ? "yes" : "no");
    EXPECT_EQ(ColorsEnabled(), c.expected) << label;
    // InitColorSupport installed the same decision.
    EXPECT_EQ(SuccessColor("OK") != "OK", c.expected) << label;
  }
}

TEST(ColorizeTest, EachKindHasItsBoldColour) {
  ColorState state;
  state.Set("true", "", false);
  EXPECT_EQ(ColorizeBold("x", 7), "\x1b[1;7mx\x1b[0m");
  EXPECT_EQ(HeaderColor("h"), "\x1b[1;38mh\x1b[0m");
  EXPECT_EQ(CommandColor("c"), "\x1b[1;33mc\x1b[0m");
  EXPECT_EQ(FailureColor("FAILED"), "\x1b[1;31mFAILED\x1b[0m");
  EXPECT_EQ(SuccessColor("OK"), "\x1b[1;32mOK\x1b[0m");
  EXPECT_EQ(PromptColor(">"), "\x1b[1;36m>\x1b[0m");
  EXPECT_EQ(TableContentHeaderColor("r"), "\x1b[1;36mr\x1b[0m");
  EXPECT_EQ(WarningColor("100% {}"), "\x1b[1;35m100% {}\x1b[0m");

  state.Set("false", "", true);
  EXPECT_EQ(ColorizeBold("x", 7), "x");
  EXPECT_EQ(WarningColor("100% {}"), "100% {}");
}

TEST(DecolorizeTest, RemovesExactlyThePatternsSequences) {
  ColorState state;
  state.Set("true", "", false);
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {ColorizeBold("plain", 36), "plain"},
      {"text without escapes %s", "text without escapes %s"},
      {"", ""},
      {"a\x1b[mb\x1b[Kc\x1b[|d", "abcd"},
      {"\x1b[1mA\x1b[12;34mB\x1b[0K", "AB"},
      {"\x1b[123mX", "\x1b[123mX"},      // three digits: not a sequence
      {"\x1b[1;234mX", "\x1b[1;234mX"},  // three digits after ';'
      {"\x1b[1;mX", "\x1b[1;mX"},        // ';' without digits
      {"\x1b[;1mX", "\x1b[;1mX"},
      {"\x1b[1;2;3mX", "\x1b[1;2;3mX"},
      {"\x1b(1mX", "\x1b(1mX"},
      {"\x1b[1", "\x1b[1"},  // cut short at the end
      {"\x1b", "\x1b"},
      {"\x1b\x1b[0mZ", "\x1bZ"},
      {"日本\x1b[1;36m語\x1b[0m", "日本語"},
  };
  // The same cases through the pattern as a regular expression: the hand matcher must agree.
  const std::regex pattern(R"(\x1B\[([0-9]{1,2}(;[0-9]{1,2})?)?[m|K])");
  for (const Case& c : cases) {
    EXPECT_EQ(Decolorize(c.in), c.out) << c.in;
    EXPECT_EQ(std::regex_replace(c.in, pattern, ""), c.out) << c.in;
  }
}

}  // namespace
}  // namespace zt
