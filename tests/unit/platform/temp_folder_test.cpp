#include "platform/temp_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace zt::platform {
namespace {

// TMPDIR pointed elsewhere for one test, and put back.
class TmpdirSetTo {
 public:
  explicit TmpdirSetTo(const std::string& value) : saved_(GetEnv("TMPDIR")) { SetEnv("TMPDIR", value); }
  ~TmpdirSetTo() {
    if (saved_) SetEnv("TMPDIR", *saved_);
    else UnsetEnv("TMPDIR");
  }

 private:
  std::optional<std::string> saved_;
};

TEST(PrivateTempFolder, IsANewPrivateFolderBelowTmpdirRemovedWithItsContent) {
  const std::string base = std::filesystem::temp_directory_path() / "zt-temp-folder-test";
  std::filesystem::create_directories(base);
  TmpdirSetTo tmpdir(base + "/");
  std::string path;
  {
    Result<PrivateTempFolder> folder = PrivateTempFolder::Make("docker");
    ASSERT_TRUE(folder) << folder.error().Text();
    path = folder->Path();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), base);
    EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("docker")) << path;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ofstream(path + "/Dockerfile") << "FROM a\n";
    std::filesystem::create_directories(path + "/sub");

    Result<PrivateTempFolder> second = PrivateTempFolder::Make("docker");
    ASSERT_TRUE(second);
    EXPECT_NE(second->Path(), path);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  std::filesystem::remove_all(base);
}

TEST(PrivateTempFolder, AMissingTemporaryFolderIsAFailureNamingIt) {
  TmpdirSetTo tmpdir("/nonexistent-zt-tmp");
  Result<PrivateTempFolder> folder = PrivateTempFolder::Make("docker");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().Text(), "mkdir /nonexistent-zt-tmp/dockerXXXXXX: No such file or directory");
}

}  // namespace
}  // namespace zt::platform
