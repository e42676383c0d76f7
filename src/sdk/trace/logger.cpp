/*
 * Keeps the process's one trace logger behind Current and picks its kind from a setting. Nothing
 * here locks, so SetLogger must not run while another thread uses Logger.
 */
#include "sdk/trace/logger.h"

#include <string>

#include "base/text_case.h"
#include "sdk/trace/logger_impl.h"

namespace zt {

namespace {
std::unique_ptr<Printer>& Current() {
  static std::unique_ptr<Printer> current = std::make_unique<NullLogger>();
  return current;
}
}  // namespace

std::unique_ptr<Printer> NewLogger(std::string_view setting) {
  const std::string lowered = ToLower(setting);
  if (lowered.empty() || lowered == "false") return std::make_unique<NullLogger>();
  if (lowered == "true") return LoggerImpl::ToStandardError();
  // The setting is passed on as typed, since a lowered path could name another file.
  return NewFileLogger(std::string(setting));
}

Printer& Logger() { return *Current(); }

void SetLogger(std::unique_ptr<Printer> logger) {
  // Null becomes a NullLogger, so Logger has an object to return.
  Current() = logger ? std::move(logger) : std::make_unique<NullLogger>();
}

Result<void> CloseLogger() {
  if (auto* closer = dynamic_cast<Closer*>(Current().get())) return closer->Close();
  return {};
}

void InitTrace() { SetLogger(NewLogger("")); }

}  // namespace zt
