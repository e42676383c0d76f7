/*
 * Builds each log entry in memory and writes and flushes it under one lock shared by all loggers
 * of the process, including those with different writers.
 */
#include "containers-plugin/request/line_logger.h"

#include <ctime>
#include <mutex>

namespace zt {

namespace {

// Guards std::localtime's shared result and keeps the lines of concurrent loggers whole.
std::mutex& OutputMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string LocalDateAndTime() {
  const std::time_t now = std::time(nullptr);
  char text[32] = {};
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", local);
  }
  return text;
}

}  // namespace

void LineLogger::Print(std::string_view message) {
  std::lock_guard lock(OutputMutex());
  std::string line = prefix_;
  line += LocalDateAndTime();
  line += ' ';
  line += message;
  // The blank added above means the line has a last character even when prefix and message are
  // empty.
  if (line.back() != '\n') line += '\n';
  *out_ << line;
  out_->Flush();
}

void LineLogger::Println(std::string_view first, std::string_view second) {
  std::string message(first);
  message += ' ';
  message += second;
  Print(message);
}

}  // namespace zt
