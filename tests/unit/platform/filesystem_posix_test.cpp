/*
 * Runs the POSIX file helpers against a real file system: atomic writes, owner-only folders,
 * secret files, whole-folder swaps, bounded reads, folder locks and held interrupts. The tests
 * that touch files build their starting state in a TempFolder of their own, call the helper, then
 * look at the result with ModeOf, ContentOf, StatOf or directory listings. The umask and the
 * SIGINT handler belong to the whole process, so the tests that change them put them back. Cases
 * about other users' files call chown and need root.
 */
#include "platform/filesystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace zt::platform {
namespace {

// Follows links, since it uses stat. The mask drops the file type but keeps the setuid, setgid and
// sticky bits, so 01777 comes back whole. A path that can't be examined gives 0, the same as a
// file with no permissions.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The mode is settled on the temporary file before it takes the old file's place, so a key that
// replaces a world-readable file never shows its content under the old mode.
TEST(WriteFileAtomically, ModeOfANewFileAndOfAReplacedOne) {
  // With kKeep the mode of an existing file wins over the requested one: "kept" starts at 0644,
  // asks for 0600 and stays 0644. With kReplace the requested mode wins in both directions,
  // narrowing 0644 to 0600 and widening 0600 to 0755. A new file gets the requested mode under
  // either setting.
  struct Case {
    const char* name;
    unsigned before;  // 0: no file yet
    unsigned mode;
    ExistingFileMode existing;
    unsigned after;
  } cases[] = {
      {"new", 0, 0600, ExistingFileMode::kKeep, 0600},
      {"new-with-replace", 0, 0644, ExistingFileMode::kReplace, 0644},
      {"kept", 0644, 0600, ExistingFileMode::kKeep, 0644},
      {"key-over-readable-file", 0644, 0600, ExistingFileMode::kReplace, 0600},
      {"widened", 0600, 0755, ExistingFileMode::kReplace, 0755},
  };
  test::TempFolder folder{"zt-fs"};
  // Fixes the mask so that the results don't depend on the shell that started the tests. 022
  // clears only write bits for group and others, which none of the expected modes contain.
  const mode_t mask = ::umask(022);
  for (const Case& c : cases) {
    const std::string path = folder.File(c.name);
    if (c.before != 0) {
      // The unnamed stream closes at the end of the statement, so "old" is on disk before the
      // write under test. The stream creates the file as 0666 less the mask, here 0644, hence the
      // separate chmod for rows such as "widened" that start at 0600.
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

// Sets the process mask for one test and restores it.
class ScopedUmask {
 public:
  // umask returns the mask it replaces, so one call both sets the new one and saves the old.
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// Uses lstat, so a link is reported as a link and not as what it points to. If the call fails the
// struct stays zeroed, and the S_ISREG and S_ISDIR checks on it fail.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// A user id nobody on the machine runs as, for folders "another user" owns (the tests run as
// root, which may give a folder away).
constexpr uid_t kOtherUser = 4242;

// Folders for secrets are 0700 whatever the mask; an existing one is judged, never changed.
TEST(PrivateFolder, MadeOwnerOnlyUnderEveryMaskAndExistingOnesJudged) {
  test::TempFolder folder{"zt-fs"};
  // 0277 is the hard case: it takes the owner's write bit too, so a plain mkdir with 0700 would
  // give 0500.
  for (mode_t mask : {0000, 0002, 0022, 0077, 0277}) {
    ScopedUmask scoped(mask);
    // to_string writes the mask in decimal, so 0277 becomes "mask-191"; the name only has to
    // differ per mask. None of the three levels exists yet, so the parents have to be made as
    // well.
    const std::string path = folder.File("mask-" + std::to_string(mask) + "/.ztcli/certs");
    auto made = MakePrivateFolder(path);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(ModeOf(path), 0700u) << "umask 0" << std::oct << mask;
    EXPECT_TRUE(CheckPrivateFolder(path)) << "umask 0" << std::oct << mask;
  }

  // Being readable by others is accepted (0755), being writable by group or others is not, and the
  // sticky bit doesn't excuse it (01777). A folder of another user is refused even at 0700.
  struct Case {
    const char* name;
    unsigned mode;
    uid_t owner;     // 0: the test's own user
    ErrorKind kind;  // kNone: accepted
  } cases[] = {
      {"own-0755", 0755, 0, ErrorKind::kNone},
      {"own-0700", 0700, 0, ErrorKind::kNone},
      {"group-writable", 0775, 0, ErrorKind::kOpenToOthers},
      {"world-writable", 0707, 0, ErrorKind::kOpenToOthers},
      {"sticky-world-writable", 01777, 0, ErrorKind::kOpenToOthers},
      {"another-user", 0700, kOtherUser, ErrorKind::kNotOwned},
  };
  for (const Case& c : cases) {
    const std::string path = folder.File(c.name);
    std::filesystem::create_directory(path);
    ::chmod(path.c_str(), c.mode);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0) << "the tests run as root";
    }
    // Both functions have to give the same verdict on a folder that already exists. The mode is
    // compared after both have run, so a repair by either one would show.
    for (auto* judge : {&MakePrivateFolder, &CheckPrivateFolder}) {
      auto judged = judge(path);
      if (c.kind == ErrorKind::kNone) {
        EXPECT_TRUE(judged) << c.name << ": " << judged.error().message;
      } else {
        ASSERT_FALSE(judged) << c.name;
        EXPECT_EQ(judged.error().kind, c.kind) << c.name;
        EXPECT_NE(judged.error().message.find(path), std::string::npos) << judged.error().message;
      }
    }
    EXPECT_EQ(ModeOf(path), c.mode) << c.name << ": an existing folder was changed";
  }
  EXPECT_TRUE(CheckPrivateFolder(folder.File("missing"))) << "a missing folder is fine";
}

// A secret replaces whatever stands at its name, a link or another user's file, and never writes
// through it: the new file is the writer's, with exactly the given mode.
TEST(WriteSecretFile, ReplacesALinkOrAForeignFileInsteadOfWritingThroughIt) {
  test::TempFolder folder{"zt-fs"};
  std::filesystem::create_directory(folder.File("mine"));
  std::filesystem::create_directory(folder.File("elsewhere"));
  // Kept outside "mine", so a write that followed the link would change this file, while the count
  // of entries in "mine" at the end isn't affected by it.
  const std::string victim = folder.File("elsewhere/victim");
  std::ofstream(victim) << "someone else's file";
  ::chmod(victim.c_str(), 0640);
  ASSERT_EQ(::chown(victim.c_str(), kOtherUser, kOtherUser), 0);

  const std::string foreign = folder.File("mine/foreign.pem");
  std::ofstream(foreign) << "old";
  ASSERT_EQ(::chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
  std::filesystem::create_symlink(victim, folder.File("mine/key.pem"));
  // Writing through this link would create "nowhere", which is checked not to exist at the end.
  std::filesystem::create_symlink(folder.File("nowhere"), folder.File("mine/dangling.pem"));

  // With no mask, a file created too open keeps its extra bits and fails the 0600 check instead of
  // being trimmed by the environment.
  ScopedUmask scoped(0);
  for (const char* name : {"key.pem", "foreign.pem", "dangling.pem", "new.pem"}) {
    const std::string path = folder.File(std::string("mine/") + name);
    auto written = WriteSecretFile(path, "secret", 0600);
    ASSERT_TRUE(written) << name << ": " << written.error().message;
    // Must not follow links: with stat, a link left in place would pass as the regular file behind
    // it.
    const struct stat info = StatOf(path);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    EXPECT_EQ(info.st_uid, ::geteuid()) << name;
    EXPECT_EQ(ContentOf(path), "secret") << name;
  }
  EXPECT_EQ(ContentOf(victim), "someone else's file");
  EXPECT_EQ(StatOf(victim).st_mode & 07777, 0640u);
  EXPECT_FALSE(std::filesystem::exists(folder.File("nowhere")));
  // The four are the names written in the loop; a leftover temporary would make five. The empty
  // braces stand for the end iterator.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("mine")), {}), 4) << "a temporary stayed";
}

// A set of files replaces the folder at once: old files gone, new ones private, whatever stood at
// the name (a folder, a link to a folder elsewhere, nothing) replaced and nothing left beside it.
TEST(ReplaceFolder, SwapsInExactlyTheNewSetWhateverStoodThere) {
  test::TempFolder folder{"zt-fs"};
  const std::string elsewhere = folder.File("elsewhere");
  std::filesystem::create_directory(elsewhere);
  std::ofstream(elsewhere + "/key.pem") << "theirs";
  const std::string hosts = folder.File("host");
  std::filesystem::create_directory(hosts);
  std::filesystem::create_directory(hosts + "/full");
  std::ofstream(hosts + "/full/key.pem") << "old key";
  // Not part of the new set, so it would survive if the files were merged into the old folder
  // instead of replacing it.
  std::ofstream(hosts + "/full/stray") << "left by an old version";
  std::filesystem::create_directory(hosts + "/empty");
  std::filesystem::create_symlink(elsewhere, hosts + "/link");
  std::ofstream(hosts + "/file") << "a file";

  const NewFile files[] = {{"cert.pem", "cert", 0644}, {"key.pem", "key", 0600}};
  ScopedUmask scoped(0);
  for (const char* name : {"full", "empty", "link", "file", "missing"}) {
    const std::string path = hosts + "/" + name;
    auto replaced = ReplaceFolder(path, files);
    ASSERT_TRUE(replaced) << name << ": " << replaced.error().message;
    // Looks at the name itself, so "link" passes only once it has become a real folder.
    const struct stat info = StatOf(path);
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << name;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << name;
    std::set<std::string> held;
    for (const auto& entry : std::filesystem::directory_iterator(path)) held.insert(entry.path().filename().string());
    EXPECT_EQ(held, (std::set<std::string>{"cert.pem", "key.pem"})) << name;
    EXPECT_EQ(ContentOf(path + "/key.pem"), "key") << name;
    EXPECT_EQ(ModeOf(path + "/key.pem"), 0600u) << name;
    EXPECT_EQ(ModeOf(path + "/cert.pem"), 0644u) << name;
  }
  // Still the old content, so the link was replaced and the folder behind it left alone.
  EXPECT_EQ(ContentOf(elsewhere + "/key.pem"), "theirs");
  std::set<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(hosts)) beside.insert(entry.path().filename().string());
  // The four names set up above plus "missing", which the loop created. A temporary or a set-aside
  // old folder would appear as a sixth.
  EXPECT_EQ(beside, (std::set<std::string>{"empty", "file", "full", "link", "missing"}));
}

// Works inside an existing folder and leaves unlisted files such as "target" in place. The old
// ca.pem is longer than its replacement, so overwriting without truncating would leave a tail
// behind "ca".
TEST(ReplaceFiles, ReplacesEachFileWholeAndLinksInsteadOfTheirTargets) {
  test::TempFolder folder{"zt-fs"};
  std::ofstream(folder.File("target")) << "not to be touched";
  std::filesystem::create_symlink(folder.File("target"), folder.File("key.pem"));
  std::ofstream(folder.File("ca.pem")) << "a much longer old certificate authority";
  const NewFile files[] = {{"ca.pem", "ca", 0644}, {"key.pem", "key", 0600}};
  ASSERT_TRUE(ReplaceFiles(folder.File(""), files));
  EXPECT_EQ(ContentOf(folder.File("ca.pem")), "ca");
  EXPECT_EQ(ContentOf(folder.File("key.pem")), "key");
  EXPECT_FALSE(std::filesystem::is_symlink(folder.File("key.pem")));
  EXPECT_EQ(ContentOf(folder.File("target")), "not to be touched");
}

// Certificate files: regular files within the bound only, and nothing that could block.
TEST(ReadRegularFile, RefusesWhatIsNotASmallRegularFileWithoutWaiting) {
  test::TempFolder folder{"zt-fs"};
  // The bound is inclusive: 64 bytes are read with a limit of 64, and 65 are refused.
  std::ofstream(folder.File("exact")) << std::string(64, 'x');
  std::ofstream(folder.File("over")) << std::string(65, 'x');
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  // The refusal expected below is about the device, so a link is judged by what it leads to.
  std::filesystem::create_symlink("/dev/zero", folder.File("zero"));
  std::filesystem::create_directory(folder.File("folder"));

  auto exact = ReadRegularFile(folder.File("exact"), 64);
  ASSERT_TRUE(exact) << exact.error().message;
  EXPECT_EQ(*exact, std::string(64, 'x'));

  const struct {
    const char* name;
    const char* reason;
  } refused[] = {
      {"over", "larger than 64 bytes"},
      {"fifo", "not a regular file"},  // no writer: a blocking open would wait for good
      {"zero", "not a regular file"},  // a read without end
      {"folder", "Is a directory"},
      {"missing", "No such file or directory"},
  };
  for (const auto& r : refused) {
    auto read = ReadRegularFile(folder.File(r.name), 64);
    ASSERT_FALSE(read) << r.name;
    // The message has the form path, colon, reason. For "folder" and "missing" the reason is the
    // system's own error text.
    EXPECT_NE(read.error().message.find(folder.File(r.name) + ": " + r.reason), std::string::npos)
        << read.error().message;
  }
  EXPECT_EQ(ReadRegularFile(folder.File("missing"), 64).error().kind, ErrorKind::kNotExist);
}

// Whether another holder could take the lock now, asked without waiting.
bool LockIsFree(const std::string& folder) {
  // A flock belongs to the open file description, not to the process. This fresh open therefore
  // conflicts with a lock held elsewhere in the same test, and closing it drops the lock if the
  // probe got it.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST(FolderLock, HeldUntilTheObjectGoes) {
  test::TempFolder folder{"zt-fs"};
  const std::string path = folder.File("");
  {
    auto lock = FolderLock::Take(path, std::chrono::seconds(1), nullptr);
    ASSERT_TRUE(lock) << lock.error().message;
    EXPECT_FALSE(LockIsFree(path));
    // Moving must hand the lock over without releasing it, and the moved-from object must not
    // matter when both go at the end of the block.
    FolderLock moved = std::move(*lock);
    EXPECT_FALSE(LockIsFree(path));
  }
  EXPECT_TRUE(LockIsFree(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path), {}), 0) << "the lock made a file";
}

TEST(FolderLock, AWaitSaysSoAfterASecondAndEndsAtItsLimit) {
  test::TempFolder folder{"zt-fs"};
  const std::string path = folder.File("");
  // Opened separately from the descriptor Take uses, so the two compete for the lock although they
  // share a process.
  const int held = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  int said = 0;
  const auto started = std::chrono::steady_clock::now();
  // The limit lies between one and two seconds, so the notice is due exactly once before the wait
  // gives up.
  auto lock = FolderLock::Take(path, std::chrono::milliseconds(1500), [&] { ++said; });
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, ErrorKind::kLockTimeout);
  EXPECT_EQ(said, 1);
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
  ::close(held);
  // Free again: taken at once, without a word.
  auto again = FolderLock::Take(path, std::chrono::milliseconds(1500), [&] { ++said; });
  EXPECT_TRUE(again);
  EXPECT_EQ(said, 1);
}

// A signal handler may portably write only a few kinds of object, this type among them. It sits at
// namespace scope because a lambda used as a handler can't capture anything.
volatile std::sig_atomic_t interruptsSeen = 0;

TEST(HeldInterrupts, AnInterruptWaitsUntilTheStepsAreDone) {
  struct sigaction counting {
  }, saved{};
  counting.sa_handler = [](int) { interruptsSeen = interruptsSeen + 1; };
  ::sigaction(SIGINT, &counting, &saved);
  // Starts from zero so that the test can be repeated within one process.
  interruptsSeen = 0;
  {
    HeldInterrupts held;
    ::raise(SIGINT);
    // The signal has been raised but its handler must not have run yet; it runs once, by the time
    // the block has ended.
    EXPECT_EQ(interruptsSeen, 0);
  }
  EXPECT_EQ(interruptsSeen, 1);
  ::sigaction(SIGINT, &saved, nullptr);
}

}  // namespace
}  // namespace zt::platform
