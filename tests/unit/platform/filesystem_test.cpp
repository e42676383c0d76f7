#include "platform/filesystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

// The parts that read alike on every platform; modes, owners, links, pipes and locks are in
// filesystem_posix_test.cpp.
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
    std::string want = c.want;
#ifdef _WIN32
    std::replace(want.begin(), want.end(), '/', '\\');  // either separator read, backslashes written
#endif
    EXPECT_EQ(JoinPath(c.parts), want) << shown;
  }
#ifdef _WIN32
  // A drive or a server share roots the path as a leading separator does.
  const Case windows[] = {
      {{"C:\\Users\\u", ".ztcli", "certs"}, "C:\\Users\\u\\.ztcli\\certs"},
      {{"C:/a/../..", "b"}, "C:\\b"},
      {{"\\\\server\\share", "x"}, "\\\\server\\share\\x"},
  };
  for (const Case& c : windows) EXPECT_EQ(JoinPath(c.parts), c.want) << *c.parts.begin();
#endif
}

// Only names shaped like the writers' temporaries are taken for what a killed writer left.
TEST(RemoveStaleTemporaries, RemovesOnlyTheWritersTemporaries) {
  test::TempFolder folder{"zt-fs"};
  const struct {
    const char* name;
    bool folder;
    bool stale;
  } entries[] = {
      {".key.pem.tmp-Ab3xYz", false, true},
      {".5bace0d1.tmp-q1W2e3", true, true},
      {".zanthe-containers.tmp-000000", false, true},
      {"key.pem", false, false},
      {".tmp-123456", false, false},
      {"a.tmp-123456", false, false},
      {".a.tmp-12345", false, false},
      {".a.tmp-1234567", false, false},
      {"5bace0d1", true, false},
  };
  for (const auto& e : entries) {
    if (e.folder) {
      std::filesystem::create_directory(folder.File(e.name));
      std::ofstream(folder.File(std::string(e.name) + "/key.pem")) << "half a key";
    } else {
      std::ofstream(folder.File(e.name)) << "x";
    }
  }
  RemoveStaleTemporaries(folder.File(""));
  for (const auto& e : entries) EXPECT_EQ(std::filesystem::exists(folder.File(e.name)), !e.stale) << e.name;
}

// Opened by its UTF-8 name, whatever the script (on Windows through the wide API, not the ANSI
// code page); failures worded alike on every platform.
TEST(OpenForReading, OpensAnyNameAndWordsFailuresAlike) {
  test::TempFolder folder{"zt-fs"};
  const std::string name = "schlüssel-日本.env";
  folder.Write(name, "A=1\n");
  Result<std::FILE*> opened = OpenForReading(folder.File(name));
  ASSERT_TRUE(opened) << opened.error().Text();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(*opened, &std::fclose);
  char bytes[16] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file.get()), 4u);
  EXPECT_EQ(std::string(bytes), "A=1\n");

  const std::string missing = folder.File("missing");
  opened = OpenForReading(missing);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().Text(), "open " + missing + ": No such file or directory");
  EXPECT_EQ(opened.error().kind, ErrorKind::kNotExist);
}

}  // namespace
}  // namespace zt::platform
