#include "platform/text_stream.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/terminal.h"

namespace zt::platform {

namespace {

#ifdef _WIN32
long WriteSome(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(size > 0x40000000 ? 0x40000000 : size));
}
long ReadSome(int fd, char* data, std::size_t size) { return _read(fd, data, static_cast<unsigned>(size)); }
#else
long WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
long ReadSome(int fd, char* data, std::size_t size) { return ::read(fd, data, size); }
#endif

}  // namespace

void FdWriter::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  buffer_ += text;
  if (buffer_.size() >= kBufferSize) FlushLocked();
}

void FdWriter::Flush() {
  std::lock_guard lock(mutex_);
  FlushLocked();
}

void FdWriter::FlushLocked() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const long n = WriteSome(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

bool FdLineReader::ReadLine(std::string& line) {
  for (;;) {
    if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
      line.assign(pending_, 0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    char chunk[4096];
    const long n = ReadSome(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      line = std::move(pending_);
      pending_.clear();
      return false;
    }
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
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

TextWriter& StandardOutput() {
  static FdWriter writer(kStdoutFd);
  return writer;
}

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
