#include "sdk/trace/logger_impl.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/filesystem.h"

namespace zt {

LoggerImpl::LoggerImpl(std::FILE* stream, bool owned) : stream_(stream), owned_(owned) {
  // Unbuffered, so that an entry leaves in one write and a crash loses nothing already traced.
  // (Standard error already is, and may have been written to, which rules out setvbuf there.)
  if (owned_ && stream_ != nullptr) std::setvbuf(stream_, nullptr, _IONBF, 0);
}

std::unique_ptr<LoggerImpl> LoggerImpl::ToStandardError() {
  return std::unique_ptr<LoggerImpl>(new LoggerImpl(stderr, false));
}

std::unique_ptr<LoggerImpl> LoggerImpl::Discarding() {
  return std::unique_ptr<LoggerImpl>(new LoggerImpl(nullptr, false));
}

std::unique_ptr<LoggerImpl> LoggerImpl::ToFile(std::FILE* file) {
  return std::unique_ptr<LoggerImpl>(new LoggerImpl(file, true));
}

LoggerImpl::~LoggerImpl() { (void)Close(); }

void LoggerImpl::Print(std::string_view text) {
  std::string entry(text);
  if (entry.empty() || entry.back() != '\n') entry += '\n';
  std::lock_guard lock(mutex_);
  if (stream_ == nullptr) return;
  std::fwrite(entry.data(), 1, entry.size(), stream_);  // a failed trace write is not the caller's problem
}

Result<void> LoggerImpl::Close() {
  std::lock_guard lock(mutex_);
  if (stream_ == nullptr) return {};
  std::FILE* stream = std::exchange(stream_, nullptr);
  if (!owned_) {
    // Standard error outlives the logger: later failures of the process must still be reported.
    std::fflush(stream);
    return {};
  }
  if (std::fclose(stream) != 0) return Fail(std::strerror(errno));
  return {};
}

std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path) {
  // The trace holds requests and answers, so a new file is its owner's only; and child processes
  // (docker) must not inherit it, or they could write to it after we are gone.
  Result<std::FILE*> file = platform::OpenForAppending(path, 0600);
  if (file) return LoggerImpl::ToFile(*file);
  auto logger = LoggerImpl::ToStandardError();
  logger->Print(fmt::format("An error occurred when creating log file '{}':\n{}\n\n", path, file.error().message));
  // A named pipe that nobody reads was meant for a reader, not for the terminal: the command goes
  // on without trace once the user has been told.
  if (file.error().kind == ErrorKind::kNoReader) return LoggerImpl::Discarding();
  return logger;
}

}  // namespace zt
