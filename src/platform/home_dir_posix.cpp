/*
 * Takes the home folder from HOME and falls back to the password database. The check looks at HOME
 * alone, so it passes whenever the fallback applies.
 */
#include "platform/home_dir.h"

#include <fmt/format.h>

#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zt::platform {

namespace {

std::string HomeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // ERANGE means the entry did not fit, so the buffer doubles, from 4096 to 8192 and on, until it
  // reaches 1 MiB; after a failure found is null and the result is empty.
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr && found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

}  // namespace

std::string UserHomeDir() {
  std::string home = GetEnvOrEmpty("HOME");
  if (!home.empty()) return home;
  return HomeFromPasswordDatabase();
}

Result<void> CheckUserHomeDir() {
  const std::string home = GetEnvOrEmpty("HOME");
  if (!home.empty() && home.front() != '/') {
    return Fail(fmt::format("HOME must be an absolute path, not \"{}\"", home));
  }
  return {};
}

}  // namespace zt::platform
