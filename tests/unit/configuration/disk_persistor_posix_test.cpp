/*
 * Checks how a JSON document is saved to and loaded from disk on POSIX systems: file modes, links,
 * leftovers and failures. Each DiskPersistor test works in its own temporary home, saves or loads
 * through a DiskPersistor, and then inspects the file system directly. The last test covers
 * FileExists, which shares the question of what a path that cannot be inspected means.
 */
#include "sdk/configuration/disk_persistor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "sdk/common/file_helpers.h"
#include "support/scoped_home.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::Mode;
using test::ReadAll;
using test::ScopedHome;
using test::WriteAll;

TEST(DiskPersistor, NewFileInNewFolderIsOwnerOnlyAndIndentedByTwoSpaces) {
  ScopedHome home;
  fs::path file = home.Path() / "a" / "b" / "config.json";
  // The inner double braces make an object; {"x", "y"} alone would become an array. ordered_json
  // keeps b ahead of a, as the expected text requires.
  ASSERT_TRUE(DiskPersistor(file.string()).Save(ordered_json{{"b", 1}, {"a", {{"x", "y"}}}}));

  EXPECT_EQ(ReadAll(file), "{\n  \"b\": 1,\n  \"a\": {\n    \"x\": \"y\"\n  }\n}");
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(file.parent_path()), 0700u);
  EXPECT_EQ(Mode(file.parent_path().parent_path()), 0700u);
}

TEST(DiskPersistor, RewriteKeepsModeLeavesNoRemnantAndNoTemporaryFile) {
  ScopedHome home;
  fs::path file = home.Path() / "config.json";
  // The old text is longer than the new one, so overwriting without truncation would leave its
  // tail behind.
  WriteAll(file, R"({"long": "a value much longer than the next document"})");
  // 0644 differs from the 0600 of a new file, so the check below tells a kept mode from a default
  // one.
  fs::permissions(file, fs::perms(0644));

  ASSERT_TRUE(DiskPersistor(file.string()).Save(ordered_json{{"k", 1}}));

  EXPECT_EQ(ReadAll(file), "{\n  \"k\": 1\n}");
  EXPECT_EQ(Mode(file), 0644u);
  // One entry in the folder means that no temporary file was left beside the document.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.Path()), fs::directory_iterator()), 1);
}

TEST(DiskPersistor, SaveThroughSymbolicLinkUpdatesTheTargetAndKeepsTheLink) {
  ScopedHome home;
  fs::path target = home.Path() / "real" / "config.json";
  WriteAll(target, "{}");
  fs::path link = home.Path() / "config.json";
  // The link's target is relative and counts from the link's own folder. Replacing the path itself
  // would turn the link into a regular file and leave the target stale.
  fs::create_symlink(fs::path("real") / "config.json", link);

  ASSERT_TRUE(DiskPersistor(link.string()).Save(ordered_json{{"k", "v"}}));

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "{\n  \"k\": \"v\"\n}");
}

TEST(DiskPersistor, LoadTellsMissingFromInvalidAndReadsMembersInFileOrder) {
  ScopedHome home;
  fs::path file = home.Path() / "config.json";
  // One persistor serves the whole test, so each Load has to look at the disk anew.
  DiskPersistor persistor(file.string());

  auto missing = persistor.Load();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::kNotExist);

  WriteAll(file, "{not json");
  auto invalid = persistor.Load();
  ASSERT_FALSE(invalid);
  EXPECT_NE(invalid.error().kind, ErrorKind::kNotExist);

  WriteAll(file, R"({"z": 1, "a": 2})");
  auto loaded = persistor.Load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->begin().key(), "z");
}

// Rewriting in place could leave the file truncated; the save fails instead and the file stays.
// A folder the writer may not change does it: for the superuser, whom folder modes do not bind,
// the save runs in a child that has become another user.
TEST(DiskPersistor, FolderThatCannotTakeATemporaryFileFailsAndLeavesTheFileAsItWas) {
  ScopedHome home;
  fs::path folder = home.Path() / "locked";
  fs::path file = folder / "config.json";
  const std::string old = R"({"old": true})";
  WriteAll(file, old);
  // Anyone may write the file itself, so the folder's mode is the sole obstacle and a rewrite in
  // place would succeed and be noticed.
  fs::permissions(file, fs::perms(0666));
  // The other user needs to pass through the home folder to reach the locked one.
  fs::permissions(home.Path(), fs::perms(0755));
  fs::permissions(folder, fs::perms(0555));

  auto save = [&] { return DiskPersistor(file.string()).Save(ordered_json{{"new", true}}); };
  if (::geteuid() == 0) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      const uid_t nobody = 65534;
      // The group goes first: once the user id is given up, the process may no longer change its
      // group. _exit ends the child without running the destructors and exit handlers it inherited
      // from the test.
      if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(3);
      ::_exit(save() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 3: could not become another user";
  } else {
    auto saved = save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message.find("temporary file"), std::string::npos) << saved.error().message;
  }
  // Write permission is needed again before the folder's contents can be deleted.
  fs::permissions(folder, fs::perms(0700));
  EXPECT_EQ(ReadAll(file), old);
}

TEST(FileExists, FalseForMissingAndUninspectablePaths) {
  ScopedHome home;
  fs::path file = home.Path() / "hidden" / "f";
  WriteAll(file, "x");
  EXPECT_TRUE(FileExists(file.string()));
  EXPECT_FALSE(FileExists((home.Path() / "nothing").string()));
  if (::geteuid() == 0) return;  // the superuser can inspect anything
  // Without search permission on the folder the file cannot be examined, although it is there.
  fs::permissions(file.parent_path(), fs::perms(0));
  EXPECT_FALSE(FileExists(file.string()));
  fs::permissions(file.parent_path(), fs::perms(0700));
}

}  // namespace
}  // namespace zt
