/*
 * Runs the login and endpoint guards against a fake configuration and a UI that records text. A
 * guard either returns without output or shows the caller's hint and throws QuietEnd.
 */
#include "sdk/plugin/guards.h"

#include <gtest/gtest.h>

#include "base/ending.h"

namespace zt {
namespace {

// Records what a command says.
class RecordingUI final : public UI {
 public:
  // Say and Warn write to the same record, so the test doesn't fix which of them a guard uses.
  void Say(std::string_view message) override { said << message << "\n"; }
  void Warn(std::string_view message) override { said << message << "\n"; }
  void Ok() override {}
  // Throws like a guard does but drops its message, so a hint sent this way would leave the record
  // empty and fail the text comparison.
  void Failed(std::string_view) override { throw QuietEnd(); }
  void Prompt(std::string_view) override {}
  std::string Ask(std::string_view) override { return {}; }
  std::string AskForPassword(std::string_view) override { return {}; }
  bool Confirm(std::string_view) override { return false; }
  bool ConfirmWithDefault(bool value, std::string_view) override { return value; }
  int SelectOne(const std::vector<std::string>&, std::string_view) override { return -1; }
  std::unique_ptr<Table> MakeTable(const std::vector<std::string>&) override { return nullptr; }
  platform::TextWriter& Writer() override { return said; }

  platform::StringWriter said;
};

struct Checker final : ConfigChecker {
  bool endpoint = false, loggedIn = false;
  bool HasAPIEndpoint() const override { return endpoint; }
  bool HasOrganization() const override { return false; }
  bool HasSpace() const override { return false; }
  bool IsLoggedIn() const override { return loggedIn; }
};

// Each guard looks at its own condition only: RequireLogin passes with a login and no endpoint,
// and refuses with an endpoint and no login.
TEST(Guards, PassSilentlyOrSayTheCallersHintAndEndQuietly) {
  struct Case {
    bool endpoint, loggedIn;
    void (*guard)(const ConfigChecker&, UI&, const GuardHint&);
    std::string said;  // empty: the guard passes
  } cases[] = {
      {true, false, RequireAPIEndpoint, ""},
      {false, false, RequireAPIEndpoint, "how to fix it\n"},
      {false, true, RequireLogin, ""},
      {true, false, RequireLogin, "how to fix it\n"},
  };
  for (const Case& c : cases) {
    Checker checker;
    checker.endpoint = c.endpoint;
    checker.loggedIn = c.loggedIn;
    RecordingUI ui;
    bool asked = false;
    // Built on demand, so the flag shows whether the guard asked for the text at all.
    const GuardHint hint = [&] {
      asked = true;
      return std::string("how to fix it");
    };
    if (c.said.empty()) {
      EXPECT_NO_THROW(c.guard(checker, ui, hint));
    } else {
      EXPECT_THROW(c.guard(checker, ui, hint), QuietEnd);
    }
    EXPECT_EQ(ui.said.Text(), c.said);
    EXPECT_EQ(asked, !c.said.empty());  // a passing guard translates nothing
  }
}

}  // namespace
}  // namespace zt
