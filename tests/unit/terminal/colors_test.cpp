/*
 * Checks when terminal text gets colours, which escape sequences the colour functions put around a
 * text, and how Decolorize takes them out again. The decision rests on three environment variables
 * and the globals userAskedForColors and terminalSupportsColors. ColorState sets all five and then
 * calls InitColorSupport, which makes them take effect. As this state belongs to the whole
 * process, each test keeps a ColorState object alive for its whole body.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "sdk/terminal/colors.h"
#include "platform/environment.h"

namespace zt {
namespace {

// Sets SKYLOFT_COLOR, NO_COLOR and TERM (or removes them) for one test and puts the colour state back
// afterwards.
class ColorState {
 public:
  ColorState() {
    for (auto& [name, value] : saved_) {
      // A variable that is not set stays nullopt, which keeps it apart from one set to the empty
      // string. The value is copied into a std::string because the pointer from getenv may not
      // survive later changes to the environment.
      if (const char* current = std::getenv(name)) value = current;
    }
  }
  ~ColorState() {
    // A saved nullopt becomes a null pointer, so SetOrUnset removes the variable again instead of
    // leaving it empty. The two globals go to fixed values, empty and false, and InitColorSupport
    // runs last so that it decides from the restored state.
    for (const auto& [name, value] : saved_) SetOrUnset(name, value ? value->c_str() : nullptr);
    userAskedForColors.clear();
    terminalSupportsColors = false;
    InitColorSupport();
  }
  // Replaces all five inputs on each call. The null defaults remove NO_COLOR and TERM, so neither
  // the previous case nor the environment the tests were started in can influence the result.
  void Set(const char* env, const std::string& asked, bool terminal, const char* noColor = nullptr,
           const char* term = nullptr) {
    SetOrUnset("SKYLOFT_COLOR", env);
    SetOrUnset("NO_COLOR", noColor);
    SetOrUnset("TERM", term);
    userAskedForColors = asked;
    terminalSupportsColors = terminal;
    InitColorSupport();
  }

 private:
  static void SetOrUnset(const char* name, const char* value) {
    if (value) {
      platform::SetEnv(name, value);
    } else {
      platform::UnsetEnv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_ = {
      {"SKYLOFT_COLOR", std::nullopt}, {"NO_COLOR", std::nullopt}, {"TERM", std::nullopt}};
};

TEST(ColorDecisionTest, EnvironmentThenHostThenTerminal) {
  struct Case {
    const char* env;  // SKYLOFT_COLOR; null: unset
    const char* asked;
    bool terminal;
    bool expected;
    const char* noColor = nullptr;  // NO_COLOR; null: unset
    const char* term = nullptr;     // TERM; null: unset
  };
  // Only the exact text "true" or "false" in SKYLOFT_COLOR decides by itself. "TRUE" acts like an
  // unset variable: with nothing asked, the result follows the terminal, false and then true. In
  // the "yes" case the asked value "TRUE" is not recognised either, so the missing terminal gives
  // false.
  const std::vector<Case> cases = {
      {"false", "true", true, false},
      {"true", "false", false, true},
      {nullptr, "false", true, false},
      {nullptr, "true", false, true},
      {nullptr, "", true, true},
      {nullptr, "", false, false},
      {"TRUE", "", false, false},
      {"TRUE", "", true, true},
      {"False", "", true, true},
      {"", "", true, true},
      {"yes", "TRUE", false, false},
      {" true", "", false, false},
      // NO_COLOR with any value but the empty one: only SKYLOFT_COLOR=true still gives colours.
      {nullptr, "", true, false, "1"},
      {nullptr, "true", true, false, "0"},
      {"TRUE", "", true, false, "yes"},
      {"true", "", false, true, "1"},
      {"false", "true", true, false, "1"},
      {nullptr, "", true, true, ""},
      // TERM=dumb as NO_COLOR; other terminal names leave the decision to the rest.
      {nullptr, "", true, false, nullptr, "dumb"},
      {nullptr, "true", true, false, nullptr, "dumb"},
      {"true", "", true, true, nullptr, "dumb"},
      {nullptr, "", true, true, nullptr, "xterm-256color"},
      {nullptr, "", true, true, nullptr, "DUMB"},
      {nullptr, "", true, true, nullptr, ""},
  };
  ColorState state;
  for (const Case& c : cases) {
    state.Set(c.env, c.asked, c.terminal, c.noColor, c.term);
    // Null pointers are replaced by "<unset>" because a std::string cannot be built from or
    // extended by a null pointer.
    const std::string label = std::string("env=") + (c.env ? c.env : "<unset>") + " asked=" + c.asked +
                              " terminal=" + (c.terminal ? "yes" : "no") +
                              " NO_COLOR=" + (c.noColor ? c.noColor : "<unset>") +
                              " TERM=" + (c.term ? c.term : "<unset>");
    EXPECT_EQ(ColorsEnabled(), c.expected) << label;
    // InitColorSupport installed the same decision.
    EXPECT_EQ(SuccessColor("OK") != "OK", c.expected) << label;
  }
}

TEST(ColorizeTest, EachKindHasItsBoldColour) {
  ColorState state;
  // "true" forces colours although the terminal flag is false, so the expected sequences do not
  // depend on where the tests run.
  state.Set("true", "", false);
  EXPECT_EQ(ColorizeBold("x", 7), "\x1b[1;7mx\x1b[0m");
  EXPECT_EQ(HeaderColor("h"), "\x1b[1;38mh\x1b[0m");
  EXPECT_EQ(CommandColor("c"), "\x1b[1;33mc\x1b[0m");
  EXPECT_EQ(FailureColor("FAILED"), "\x1b[1;31mFAILED\x1b[0m");
  EXPECT_EQ(SuccessColor("OK"), "\x1b[1;32mOK\x1b[0m");
  EXPECT_EQ(PromptColor(">"), "\x1b[1;36m>\x1b[0m");
  EXPECT_EQ(TableContentHeaderColor("r"), "\x1b[1;36mr\x1b[0m");
  // The percent sign and braces must come out unchanged, which shows that the text is not treated
  // as a format string.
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
  // The first input is itself made by ColorizeBold, so colours must be on or there would be
  // nothing to remove. "\x1b[|" is removed because the bar inside [m|K] is an ordinary member of
  // the set, not an "or". In "\x1b\x1b[0mZ" the first escape byte starts no sequence and stays,
  // while matching begins anew at the second.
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
