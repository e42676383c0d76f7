/*
 * Checks that a temporary folder is created under the directory the environment names, is private
 * and unique, and disappears with its content when its object goes. Each test first redirects the
 * variable through TmpdirSetTo, then calls Make, which reports failure through its Result.
 */
#include "platform/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace zt::platform {
namespace {

// The variable that names the temporary folder (TMPDIR; TMP on Windows) pointed elsewhere for one
// test, and put back.
#ifdef _WIN32
constexpr const char* kTmpVariable = "TMP";
#else
constexpr const char* kTmpVariable = "TMPDIR";
#endif
class TmpdirSetTo {
 public:
  // The old value is read in the initializer, before the body overwrites it.
  explicit TmpdirSetTo(const std::string& value) : saved_(GetEnv(kTmpVariable)) { SetEnv(kTmpVariable, value); }
  // A variable that wasn't set before is removed again, since setting it to an empty string would
  // leave it defined.
  ~TmpdirSetTo() {
    if (saved_) SetEnv(kTmpVariable, *saved_);
    else UnsetEnv(kTmpVariable);
  }

 private:
  std::optional<std::string> saved_;
};

TEST(PrivateTempFolder, IsANewPrivateFolderBelowTmpdirRemovedWithItsContent) {
  // Computed before the variable is redirected, because temp_directory_path reads it too.
  const std::string base = (std::filesystem::temp_directory_path() / "zt-temp-folder-test").string();
  std::filesystem::create_directories(base);
  // The trailing slash is deliberate input: the parent of the new folder must still compare equal
  // to base, which has none.
  TmpdirSetTo tmpdir(base + "/");
  std::string path;
  {
    Result<PrivateTempFolder> folder = PrivateTempFolder::Make("docker");
    ASSERT_TRUE(folder) << folder.error().Text();
    path = folder->Path();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), base);
    EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("docker")) << path;
#ifndef _WIN32  // on Windows an access list (private_access_win32_test.cpp)
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
    // A file and a subfolder make the folder non-empty, so a plain rmdir couldn't remove it.
    std::ofstream(path + "/Dockerfile") << "FROM a\n";
    std::filesystem::create_directories(path + "/sub");

    // Made while the first still exists and with the same prefix, so the names have to differ.
    Result<PrivateTempFolder> second = PrivateTempFolder::Make("docker");
    ASSERT_TRUE(second);
    EXPECT_NE(second->Path(), path);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  std::filesystem::remove_all(base);
}

TEST(PrivateTempFolder, AMissingTemporaryFolderIsAFailureNamingIt) {
#ifdef _WIN32
  // The name tried is a random one, and the reason the system's own text.
  TmpdirSetTo tmpdir("C:\\nonexistent-zt-tmp");
  Result<PrivateTempFolder> folder = PrivateTempFolder::Make("docker");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().Text().starts_with("mkdir C:\\nonexistent-zt-tmp\\docker")) << folder.error().Text();
#else
  TmpdirSetTo tmpdir("/nonexistent-zt-tmp");
  Result<PrivateTempFolder> folder = PrivateTempFolder::Make("docker");
  ASSERT_FALSE(folder);
  // The text shows the name pattern with its X's unfilled, so it is the same on each run and can
  // be compared whole.
  EXPECT_EQ(folder.error().Text(), "mkdir /nonexistent-zt-tmp/dockerXXXXXX: No such file or directory");
#endif
}

}  // namespace
}  // namespace zt::platform
