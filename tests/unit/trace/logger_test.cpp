/*
 * Checks the trace loggers from the outside, by what reaches standard error, a file or a named
 * pipe. NewLogger turns a setting into a logger that discards, writes to standard error or appends
 * to a path, and the tests cover how each behaves when printing, closing and failing to open. File
 * tests share a temporary folder through TraceFileTest. The module-wide logger is process state,
 * so its test first calls InitTrace and at the end installs a null logger again.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/trace/logger.h"
#include "sdk/trace/logger_impl.h"
#include "support/temp_folder.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class TraceFileTest : public ::testing::Test {
 protected:
  test::TempFolder folder_{"zt-trace"};
  // Initialised from folder_, so it must stay declared after it.
  fs::path dir_ = folder_.path();
};

TEST(NewLoggerTest, SettingPicksTheKindWithoutRegardToCase) {
  struct Case {
    const char* setting;
    bool discards;
  };
  for (const Case& c : std::vector<Case>{{"", true},
                                         {"false", true},
                                         {"FALSE", true},
                                         {"False", true},
                                         {"true", false},
                                         {"TRUE", false},
                                         {"True", false}}) {
    auto logger = NewLogger(c.setting);
    // Capture starts after the logger exists, so only the output of Print is compared.
    testing::internal::CaptureStderr();
    logger->Print("entry");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.discards ? "" : "entry\n") << "setting '" << c.setting << "'";
    EXPECT_EQ(dynamic_cast<NullLogger*>(logger.get()) != nullptr, c.discards) << c.setting;
  }
}

TEST(NewLoggerTest, EntryGetsExactlyOneLineEnd) {
  auto logger = NewLogger("true");
  testing::internal::CaptureStderr();
  logger->Print("plain");
  logger->Print("ends\n");
  logger->Printf("status {}\n", 404);
  logger->Printf("{}-{}", "a", 1);
  logger->Println({"title", ListText({"v1", "v2"})});
  logger->Println({});
  logger->Print("");
  // A line end is added only where the entry lacks one: "ends\n" is not doubled, while the empty
  // Println and the empty Print each give a bare "\n", hence the three at the end.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain\nends\nstatus 404\na-1\ntitle [v1 v2]\n\n\n");
}

TEST_F(TraceFileTest, FileLoggerAppendsAcrossRunsAndKeepsTheCaseOfThePath) {
  // The mixed case matters: settings are compared without regard to case, but a path must not be
  // folded to lower case on the way.
  const fs::path path = dir_ / "Trace.LOG";
  { std::ofstream(path, std::ios::binary) << "before\n"; }
  for (const char* run : {"first run", "second run"}) {
    auto logger = NewLogger(path.string());
    // NewLogger's result is not used as a Closer directly; the cast finds out whether this logger
    // can be closed.
    auto* closer = dynamic_cast<Closer*>(logger.get());
    ASSERT_NE(closer, nullptr);
    logger->Print(run);
    EXPECT_TRUE(closer->Close().has_value());
    logger->Print("after close is dropped");
  }
  // "before" surviving shows that opening appends instead of truncating, and the missing third
  // text shows that printing after Close has no effect.
  EXPECT_EQ(ReadFile(path), "before\nfirst run\nsecond run\n");
}

// The trace holds requests and answers: a new file is its owner's only, an existing one keeps the
// mode its owner chose, and a docker child never inherits the descriptor.
TEST_F(TraceFileTest, NewFileIsOwnerOnlyExistingFileKeepsItsModeAndNoChildInheritsIt) {
#ifdef _WIN32
  GTEST_SKIP() << "file modes and /proc/self/fd are POSIX; on Windows the handle is opened not inheritable";
#else
  const fs::path fresh = dir_ / "new.log";
  const fs::path existing = dir_ / "shared.log";
  { std::ofstream(existing) << "before\n"; }
  ::chmod(existing.c_str(), 0640);
  // With no umask the mode asked for at creation shows unchanged. A mask of 077 would turn even
  // 0666 into 0600 and hide a mode that is too wide. The old mask returns as soon as both files
  // are open.
  const mode_t old = umask(0);
  auto freshLogger = NewFileLogger(fresh.string());
  auto existingLogger = NewFileLogger(existing.string());
  umask(old);
  for (const auto& [path, mode] : {std::pair{fresh, 0600u}, std::pair{existing, 0640u}}) {
    struct stat info {};
    // The mask drops the file type bits and leaves the permissions.
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode) << path;
  }

  // The logger's descriptor, found by the file it refers to.
  bool found = false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // The error code overload keeps an unreadable link from throwing; it then yields an empty
    // path, which differs from fresh and is skipped.
    if (fs::read_symlink(entry.path(), ec) != fresh) continue;
    found = true;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "the trace file would leak into child processes";
  }
  // Without this the test would pass when no descriptor matched and the flag was never looked at.
  EXPECT_TRUE(found);
#endif
}

TEST_F(TraceFileTest, UnopenableFileReportsOnStandardErrorAndTracesThere) {
  // The folder "missing" is never created, so the open fails. NewLogger still returns a usable
  // logger, which writes to standard error instead.
  const std::string path = (dir_ / "missing" / "trace.log").string();
  testing::internal::CaptureStderr();
  auto logger = NewLogger(path);
  logger->Print("later entry");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "An error occurred when creating log file '" + path + "':\nopen " + path +
                     ": No such file or directory\n\nlater entry\n");
  EXPECT_FALSE(fs::exists(path));
}

// A named pipe is opened without waiting for a reader: with none, the user is told once and the
// trace is dropped; with one, the entries reach it.
TEST_F(TraceFileTest, ANamedPipeWithoutAReaderIsSaidOnceAndNeverWaitedFor) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes in the file system are POSIX (mkfifo)";
#else
  const std::string path = (dir_ / "trace.fifo").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  auto logger = NewLogger(path);
  logger->Print("dropped entry");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "An error occurred when creating log file '" + path + "':\nopen " + path +
                     ": no process is reading from this named pipe\n\n");

  // O_NONBLOCK lets the read end open although no writer exists yet. It has to be open before the
  // next NewLogger, which would otherwise find no reader again.
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  auto read = NewLogger(path);
  read->Print("entry");
  // More than the pipe holds: entries the reader is too slow for are dropped, never waited for.
  const std::string big(1 << 20, 'x');
  read->Print(big);
  char received[16] = {};
  // Six bytes are "entry\n", written before the big entry and therefore first in the pipe.
  EXPECT_EQ(::read(reader, received, 6), 6);
  EXPECT_EQ(std::string(received, 6), "entry\n");
  close(reader);
#endif
}

TEST(ModuleLoggerTest, DiscardsUntilSetAndClosesOnlyClosableLoggers) {
  InitTrace();
  EXPECT_NE(dynamic_cast<NullLogger*>(&Logger()), nullptr);
  EXPECT_TRUE(CloseLogger().has_value());

  auto err = NewLogger("true");
  // Kept from before the move, to check that SetLogger installs this very object and not a
  // wrapper.
  Printer* installed = err.get();
  SetLogger(std::move(err));
  EXPECT_EQ(&Logger(), installed);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(CloseLogger().has_value());
  Logger().Print("dropped after close");
  // Written past the logger, to show that closing it did not close the process's standard error.
  std::fputs("standard error still open\n", stderr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "standard error still open\n");

  // A null pointer is accepted and leaves a discarding logger, so Logger() still has an object to
  // refer to.
  SetLogger(nullptr);
  EXPECT_NE(dynamic_cast<NullLogger*>(&Logger()), nullptr);
}

// Runs under ThreadSanitizer too.
class TraceConcurrencyTest : public TraceFileTest {};

TEST_F(TraceConcurrencyTest, EntriesFromManyThreadsStayWhole) {
  const fs::path path = dir_ / "threads.log";
  auto logger = NewFileLogger(path.string());
  const std::string entry(3000, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run; the rest is shared
    // by reference and outlives them through the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) logger->Printf("{}{}", t, entry);
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(logger->Close().has_value());

  std::istringstream lines(ReadFile(path));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // One digit for the thread plus 3000 letters makes 3001; a torn or mixed entry would change
    // the length or the text. The order between threads is left open.
    ASSERT_EQ(line.size(), entry.size() + 1);
    EXPECT_EQ(line.substr(1), entry);
  }
  // Four threads with 50 entries each.
  EXPECT_EQ(count, 200);
}

}  // namespace
}  // namespace zt
