#include "platform/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace zt::platform {
namespace {

// Joined with "/" and cleaned lexically, element by element.
TEST(JoinPath, JoinsAndCleansLexically) {
  struct Case {
    std::initializer_list<std::string_view> parts;
    const char* want;
  };
  const Case cases[] = {
      {{"/home/u", ".skyloft"}, "/home/u/.skyloft"},
      {{"/home/u/", "/.cf/", "config.json"}, "/home/u/.cf/config.json"},
      {{"a//b/../c/"}, "a/c"},
      {{"a", "", "./b/."}, "a/b"},
      {{"a/..", ".."}, ".."},
      {{"../../a", "b/../.."}, "../.."},
      {{"/..", "a"}, "/a"},
      {{"/"}, "/"},
      {{"/a/../.."}, "/"},
      {{"a/.."}, "."},
      {{"", ""}, ""},
      {{}, ""},
      {{"", "/x"}, "/x"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view p : c.parts) shown += "[" + std::string(p) + "]";
    EXPECT_EQ(JoinPath(c.parts), c.want) << shown;
  }
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-fs-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The mode is settled on the temporary file before it takes the old file's place, so a key that
// replaces a world-readable file never shows its content under the old mode.
TEST(WriteFileAtomically, ModeOfANewFileAndOfAReplacedOne) {
  struct Case {
    const char* name;
    unsigned before;  // 0: no file yet
    unsigned mode;
    ExistingFileMode existing;
    unsigned after;
  } cases[] = {
      {"new", 0, 0600, ExistingFileMode::Keep, 0600},
      {"new-with-replace", 0, 0644, ExistingFileMode::Replace, 0644},
      {"kept", 0644, 0600, ExistingFileMode::Keep, 0644},
      {"key-over-readable-file", 0644, 0600, ExistingFileMode::Replace, 0600},
      {"widened", 0600, 0755, ExistingFileMode::Replace, 0755},
  };
  TemporaryFolder folder;
  const mode_t mask = ::umask(022);
  for (const Case& c : cases) {
    const std::string path = folder.File(c.name);
    if (c.before != 0) {
      std::ofstream(path) << "old";
      ::chmod(path.c_str(), c.before);
    }
    auto written = WriteFileAtomically(path, "new", c.mode, c.existing);
    ASSERT_TRUE(written) << c.name << ": " << written.error().message;
    EXPECT_EQ(ModeOf(path), c.after) << c.name;
    EXPECT_EQ(ContentOf(path), "new") << c.name;
  }
  ::umask(mask);
}

}  // namespace
}  // namespace zt::platform
