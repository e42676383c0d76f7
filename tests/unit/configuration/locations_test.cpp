#include "sdk/configuration/config_helpers/locations.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "unit/configuration/scoped_home.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using testing::ScopedHome;

TEST(Locations, DerivedFromHomeOrANonEmptySkyloftHome) {
  ScopedHome home;
  const std::string h = home.path().string();
  EXPECT_EQ(ConfigFilePath(), h + "/.skyloft/config.json");
  EXPECT_EQ(PluginDir("zt"), h + "/.skyloft/plugins/zt");

  home.env.Set("SKYLOFT_HOME", "");
  EXPECT_EQ(ConfigDir(), h + "/.skyloft");

  home.env.Set("SKYLOFT_HOME", h + "/elsewhere/");
  EXPECT_EQ(ConfigFilePath(), h + "/elsewhere/.skyloft/config.json");
  EXPECT_EQ(PluginRepoDir(), h + "/elsewhere/.skyloft/plugins");
}

TEST(Locations, CloudFoundryFileHonoursAnExistingCFHome) {
  ScopedHome home;
  const std::string h = home.path().string();
  EXPECT_EQ(CFConfigFilePath().value(), h + "/.cf/config.json");

  home.env.Set("CF_HOME", h);
  EXPECT_EQ(CFConfigFilePath().value(), h + "/.cf/config.json");

  home.env.Set("CF_HOME", h + "/missing");
  auto located = CFConfigFilePath();
  ASSERT_FALSE(located);
  EXPECT_EQ(located.error().message, "Error locating CF_HOME folder '" + h + "/missing'");
}

TEST(Locations, StartUpCreatesTheScratchFolder) {
  ScopedHome home;
  InitSkyloftTmpDir();
  EXPECT_EQ(SkyloftTmpDir(), (home.path() / ".skyloft" / "tmp").string());
  EXPECT_TRUE(fs::is_directory(SkyloftTmpDir()));
}

}  // namespace
}  // namespace zt
