// The trace logger that writes: entries go to standard error or are appended to a file.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sdk/trace/printer.h"

namespace zt {

class LoggerImpl final : public PrinterCloser {
 public:
  // Writes to standard error; Close flushes it but leaves it open for the rest of the process.
  static std::unique_ptr<LoggerImpl> ToStandardError();
  // Writes to an opened file and closes it on Close.
  static std::unique_ptr<LoggerImpl> ToFile(std::FILE* file);
  // Writes nothing (a trace destination that turned out unusable).
  static std::unique_ptr<LoggerImpl> Discarding();
  ~LoggerImpl() override;

  void Print(std::string_view text) override;
  Result<void> Close() override;

 private:
  LoggerImpl(std::FILE* stream, bool owned);

  std::mutex mutex_;
  std::FILE* stream_;  // null once closed
  bool owned_;
};

// Appends to the file at path (created with mode 0600, closed in child processes), never waiting
// for it. When it cannot be opened, tracing goes to standard error instead, after a message there
// that says why; a named pipe without a reader gets the message and no trace at all.
std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path);

}  // namespace zt
