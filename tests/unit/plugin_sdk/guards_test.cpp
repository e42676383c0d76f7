#include "sdk/plugin/guards.h"


#include <gtest/gtest.h>

#include "containers-plugin/i18n/startup.h"
#include "sdk/common/abort.h"
#include "sdk/terminal/colors.h"
#include "unit/configuration/scoped_home.h"

namespace zt {
namespace {

// Records what a command says.
class RecordingUI final : public UI {
 public:
  void Say(std::string_view message) override { said << message << "\n"; }
  void Warn(std::string_view message) override { said << message << "\n"; }
  void Ok() override {}
  void Failed(std::string_view) override { PanicQuietly(); }
  void FailedOnError(std::string_view) override { PanicQuietly(); }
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

struct Checker final : configChecker {
  bool endpoint = false, loggedIn = false;
  bool HasAPIEndpoint() const override { return endpoint; }
  bool HasOrganization() const override { return false; }
  bool HasSpace() const override { return false; }
  bool IsLoggedIn() const override { return loggedIn; }
};

TEST(Guards, PassSilentlyOrSayHowToFixItAndEndQuietly) {
  testing::ScopedHome home;
  home.env.Set("LANG", "en_US.UTF-8");
  home.env.Set("LC_ALL", std::nullopt);
  home.env.Set("LC_MESSAGES", std::nullopt);
  InitTranslation();

  struct Case {
    bool endpoint, loggedIn;
    void (*guard)(const configChecker&, UI&);
    std::string said;  // empty: the guard passes
  } cases[] = {
      {true, false, PanicOnNoEndpoint, ""},
      {false, false, PanicOnNoEndpoint,
       "No API endpoint set. Use '" + CommandColor("skyloft api") + "' to set an endpoint.\n\n"},
      {false, true, PanicOnNotLoggedIn, ""},
      {true, false, PanicOnNotLoggedIn, "Not logged in. Use '" + CommandColor("skyloft login") + "' to log in.\n\n"},
  };
  for (const Case& c : cases) {
    Checker checker;
    checker.endpoint = c.endpoint;
    checker.loggedIn = c.loggedIn;
    RecordingUI ui;
    if (c.said.empty()) {
      EXPECT_NO_THROW(c.guard(checker, ui));
    } else {
      try {
        c.guard(checker, ui);
        ADD_FAILURE() << "the guard returned";
      } catch (const Abort& abort) {
        EXPECT_TRUE(abort.quiet());
      }
    }
    EXPECT_EQ(ui.said.Text(), c.said);
  }
}

}  // namespace
}  // namespace zt
