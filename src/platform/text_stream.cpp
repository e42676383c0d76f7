#include "platform/text_stream.h"

#include <cerrno>

#include "platform/raw_io.h"
#include "platform/terminal.h"

namespace zt::platform {

// Hands all of the text to the descriptor; the first failure is kept and ends the writing.
void FdWriter::WriteAllLocked(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size() && writeError_ == 0) {
    const long n = WriteSome(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      writeError_ = errno != 0 ? errno : EIO;
    } else if (n == 0) {
      writeError_ = EIO;  // a descriptor that takes nothing would be asked for ever
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
}

void FdWriter::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (buffer_.size() + text.size() < kBufferSize) {
    buffer_ += text;
    return;
  }
  // A text that would fill the buffer goes out at once, after what the buffer holds: copying it
  // first (the metadata document is several pages) would cost more than the write it saves.
  FlushLocked();
  WriteAllLocked(text);
}

void FdWriter::Flush() {
  std::lock_guard lock(mutex_);
  FlushLocked();
}

int FdWriter::WriteError() const {
  std::lock_guard lock(mutex_);
  return writeError_;
}

void FdWriter::FlushLocked() {
  WriteAllLocked(buffer_);
  buffer_.clear();
}

bool FdLineReader::ReadLine(std::string& line) {
  line.clear();
  if (ended_) return false;
  for (;;) {
    // Only the bytes that arrived since the last look are searched: a long line costs linear time.
    if (const std::size_t end = pending_.find('\n', searched_); end != std::string::npos) {
      if (end > kMaxInputLineLength) break;
      line.assign(pending_, 0, end);
      pending_.erase(0, end + 1);
      searched_ = 0;
      return true;
    }
    searched_ = pending_.size();
    if (pending_.size() > kMaxInputLineLength) break;
    char chunk[4096];
    const long n = ReadSome(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      line = std::move(pending_);
      pending_.clear();
      searched_ = 0;
      return false;
    }
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
  // An overlong line: nothing of it is an answer, and what follows it is no line of its own.
  ended_ = true;
  pending_.clear();
  pending_.shrink_to_fit();
  searched_ = 0;
  return false;
}

bool StringLineReader::ReadLine(std::string& line) {
  const std::size_t end = text_.find('\n', at_);
  if (end == std::string::npos) {
    line.assign(text_, at_ < text_.size() ? at_ : text_.size());
    at_ = text_.size();
    return false;
  }
  line.assign(text_, at_, end - at_);
  at_ = end + 1;
  return true;
}

namespace {
FdWriter& StandardOutputWriter() {
  static FdWriter writer(kStdoutFd);
  return writer;
}
}  // namespace

TextWriter& StandardOutput() { return StandardOutputWriter(); }

int StandardOutputWriteError() { return StandardOutputWriter().WriteError(); }

TextWriter& StandardError() {
  static FdWriter writer(kStderrFd);
  return writer;
}

void FlushStandardWriters() {
  StandardOutput().Flush();
  StandardError().Flush();
}

LineReader& StandardInput() {
  static FdLineReader reader(kStdinFd);
  return reader;
}

}  // namespace zt::platform
