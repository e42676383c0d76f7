/*
 * Checks where configuration files, plugins and the scratch folder are placed, and how the home
 * folder beneath them is found. The tests change environment variables through a ScopedHome and
 * compare the computed paths, which follow the variables at the time of the call. Most of these
 * functions just compute a path; InitSkyloftTmpDir is the one that creates a folder. The home
 * folder's rules differ between POSIX and Windows, so each platform has a test of its own.
 */
#include "sdk/configuration/config_helpers/locations.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/home_dir.h"
#include "support/scoped_home.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using test::ScopedHome;

// A path below the home folder, with the platform's separator.
std::string Below(const ScopedHome& home, const fs::path& relative) {
  // Expected paths are written with forward slashes and converted here, so one text serves both
  // platforms.
  return (home.Path() / relative).make_preferred().string();
}

TEST(Locations, DerivedFromHomeOrANonEmptySkyloftHome) {
  ScopedHome home;
  const std::string h = home.Path().string();
  EXPECT_EQ(ConfigFilePath(), Below(home, ".skyloft/config.json"));
  EXPECT_EQ(PluginDir("zt"), Below(home, ".skyloft/plugins/zt"));

  // An empty variable counts as unset.
  home.env.Set("SKYLOFT_HOME", "");
  EXPECT_EQ(ConfigDir(), Below(home, ".skyloft"));

  // The variable replaces the home folder, not .skyloft, which is still appended; the slash at the
  // end must not show up twice.
  home.env.Set("SKYLOFT_HOME", h + "/elsewhere/");
  EXPECT_EQ(ConfigFilePath(), Below(home, "elsewhere/.skyloft/config.json"));
  EXPECT_EQ(PluginRepoDir(), Below(home, "elsewhere/.skyloft/plugins"));
}

TEST(Locations, CloudFoundryFileHonoursAnExistingCFHome) {
  ScopedHome home;
  const std::string h = home.Path().string();
  EXPECT_EQ(CFConfigFilePath().value(), Below(home, ".cf/config.json"));

  home.env.Set("CF_HOME", h);
  EXPECT_EQ(CFConfigFilePath().value(), Below(home, ".cf/config.json"));

  // CF_HOME has to name an existing folder, and the error quotes the value as it was set.
  home.env.Set("CF_HOME", h + "/missing");
  auto located = CFConfigFilePath();
  ASSERT_FALSE(located);
  EXPECT_EQ(located.error().message, "Error locating CF_HOME folder '" + h + "/missing'");
}

TEST(Locations, StartUpCreatesTheScratchFolder) {
  ScopedHome home;
  InitSkyloftTmpDir();
  EXPECT_EQ(SkyloftTmpDir(), (home.Path() / ".skyloft" / "tmp").string());
  EXPECT_TRUE(fs::is_directory(SkyloftTmpDir()));
}

// Without HOME the home folder is the user's own from the password database, as a shell takes it,
// never the working folder; a relative HOME is refused and puts nothing below the working folder.
TEST(Locations, HomeUnsetOrEmptyComesFromThePasswordDatabaseAndARelativeOneIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "HOME and the password database are POSIX's; the Windows home is checked below";
#else
  ScopedHome home;
  // The expected home is read from the same database, so the test holds for whichever user runs
  // it.
  const struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const std::string own = entry->pw_dir;
  // The first value removes HOME and the second leaves it empty; both must lead to the same
  // folder.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    home.env.Set("HOME", value);
    EXPECT_EQ(UserHomeDir(), own);
    EXPECT_EQ(ConfigDir(), own + "/.skyloft");
    EXPECT_EQ(CFConfigFilePath().value(), own + "/.cf/config.json");
    EXPECT_TRUE(platform::CheckUserHomeDir());
  }

  // The working folder belongs to the whole process, so it is remembered and put back. Moving it
  // into the temporary home makes a folder wrongly created from the relative path appear where the
  // test looks.
  const fs::path before = fs::current_path();
  fs::current_path(home.Path());
  home.env.Set("HOME", "relative/home");
  auto checked = platform::CheckUserHomeDir();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message, "HOME must be an absolute path, not \"relative/home\"");
  InitSkyloftTmpDir();
  EXPECT_FALSE(fs::exists(home.Path() / "relative")) << "the scratch folder was made below the working folder";
  fs::current_path(before);

  home.env.Set("HOME", home.Path().string());
  EXPECT_TRUE(platform::CheckUserHomeDir());
#endif
}

#ifdef _WIN32
// Windows: HOMEDRIVE followed by HOMEPATH when either is set (only one: that value alone), else
// USERPROFILE; HOME plays no part.
TEST(Locations, TheWindowsHomeIsHomeDriveAndHomePathElseTheUserProfile) {
  ScopedHome home;
  const std::string h = home.Path().string();
  // The drive is the first two characters, such as C:, and HOMEPATH takes the rest, so the two
  // joined give the home again.
  const std::string drive = h.substr(0, 2);
  home.env.Set("HOME", "C:\\elsewhere");
  EXPECT_EQ(UserHomeDir(), h);
  EXPECT_EQ(ConfigDir(), Below(home, ".skyloft"));

  home.env.Set("HOMEDRIVE", drive);
  home.env.Set("HOMEPATH", h.substr(2));
  // USERPROFILE now points elsewhere, which shows that the pair takes precedence.
  home.env.Set("USERPROFILE", "C:\\elsewhere");
  EXPECT_EQ(UserHomeDir(), h);
  EXPECT_EQ(CFConfigFilePath().value(), Below(home, ".cf/config.json"));

  home.env.Set("HOMEPATH", std::nullopt);
  EXPECT_EQ(UserHomeDir(), drive);
  EXPECT_TRUE(platform::CheckUserHomeDir());
}
#endif

}  // namespace
}  // namespace zt
