#include "platform/text_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zt::platform {
namespace {

// A pipe whose read end never blocks: Drain() gives what has reached the descriptor so far.
class Pipe {
 public:
  Pipe() {
    EXPECT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
  }
  ~Pipe() {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int ReadEnd() const { return fds_[0]; }
  int WriteEnd() const { return fds_[1]; }
  void CloseWriteEnd() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  std::string Drain() const {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(fds_[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(FdWriter, HoldsTextUntilFlushedAndDeliversItInOrder) {
  Pipe pipe;
  auto writer = std::make_unique<FdWriter>(pipe.WriteEnd());
  *writer << "one " << std::string("two") << ' ';
  EXPECT_EQ(pipe.Drain(), "");
  writer->Flush();
  EXPECT_EQ(pipe.Drain(), "one two ");

  // More than the buffer holds goes out whole and in order without a flush.
  const std::string big(100000, 'x');
  *writer << "head:" << big;
  EXPECT_EQ(pipe.Drain(), "head:" + big);

  *writer << "tail";  // what the writer still holds when it ends is not lost
  writer.reset();
  EXPECT_EQ(pipe.Drain(), "tail");
}

TEST(FdLineReader, GivesLinesAndKeepsWhatFollowsForTheNextCall) {
  Pipe pipe;
  const std::string input = "first\nsecond\r\n\nunfinished";
  ASSERT_EQ(write(pipe.WriteEnd(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
  pipe.CloseWriteEnd();
  fcntl(pipe.ReadEnd(), F_SETFL, 0);

  FdLineReader reader(pipe.ReadEnd());
  StringLineReader twin(input);
  const std::vector<std::pair<bool, std::string>> expected = {
      {true, "first"}, {true, "second\r"}, {true, ""}, {false, "unfinished"}, {false, ""}};
  for (const auto& [complete, text] : expected) {
    std::string line = "stale";
    EXPECT_EQ(reader.ReadLine(line), complete) << text;
    EXPECT_EQ(line, text);
    line = "stale";
    EXPECT_EQ(twin.ReadLine(line), complete) << text;
    EXPECT_EQ(line, text);
  }
}

TEST(FdWriter, KeepsTheFirstFailedWriteAndWritesNothingAfterIt) {
  // A full disk: the failure shows once the text leaves the buffer.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    FdWriter writer(full);
    writer << "listing";
    EXPECT_EQ(writer.WriteError(), 0) << "still in the buffer";
    writer.Flush();
    EXPECT_EQ(writer.WriteError(), ENOSPC);
    writer << std::string(100000, 'x');
    EXPECT_EQ(writer.WriteError(), ENOSPC) << "the first failure is the one kept";
  }
  close(full);

  // A descriptor that took part of the text and then refused: what comes later never follows
  // the part that arrived, which would make the output look whole.
  Pipe pipe;
  fcntl(pipe.WriteEnd(), F_SETPIPE_SZ, 4096);
  fcntl(pipe.WriteEnd(), F_SETFL, O_NONBLOCK);
  FdWriter writer(pipe.WriteEnd());
  writer << std::string(3 * 4096, 'a');
  EXPECT_EQ(writer.WriteError(), EAGAIN);
  const std::string arrived = pipe.Drain();
  EXPECT_LT(arrived.size(), 3u * 4096);
  writer << "later\n";
  writer.Flush();
  EXPECT_EQ(pipe.Drain(), "");
}

TEST(FdLineReader, AnOverlongLineEndsTheInputWithoutAnAnswer) {
  const std::string longest(kMaxInputLineLength, 'a');
  const std::string overlong(3 * kMaxInputLineLength, ' ');
  Pipe pipe;
  const std::string input = longest + "\n" + overlong + "yes\nno\n";
  ASSERT_EQ(write(pipe.WriteEnd(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
  pipe.CloseWriteEnd();
  fcntl(pipe.ReadEnd(), F_SETFL, 0);

  FdLineReader reader(pipe.ReadEnd());
  std::string line;
  EXPECT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, longest) << "a line of the longest length is still a line";
  // Blanks around "yes" would be trimmed into a confirmation: a line this long is no answer, and
  // nothing after it is taken as one either.
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "");
  // Reading stopped soon after the bound: the rest is still in the pipe.
  EXPECT_GT(pipe.Drain().size(), kMaxInputLineLength);
}

}  // namespace
}  // namespace zt::platform
