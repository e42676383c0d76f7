#include "platform/home_dir.h"

#include <fmt/format.h>

#include "platform/environment.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace zt::platform {

#ifndef _WIN32
namespace {

std::string HomeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr && found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

}  // namespace
#endif

std::string UserHomeDir() {
#ifdef _WIN32
  // Only one of the two may be set: that value alone is then the home folder.
  std::string home = GetEnvOrEmpty("HOMEDRIVE") + GetEnvOrEmpty("HOMEPATH");
  if (!home.empty()) return home;
  return GetEnvOrEmpty("USERPROFILE");
#else
  std::string home = GetEnvOrEmpty("HOME");
  if (!home.empty()) return home;
  return HomeFromPasswordDatabase();
#endif
}

Result<void> CheckUserHomeDir() {
#ifndef _WIN32
  const std::string home = GetEnvOrEmpty("HOME");
  if (!home.empty() && home.front() != '/') {
    return Fail(fmt::format("HOME must be an absolute path, not \"{}\"", home), ErrorKind::kRelativeHome);
  }
#endif
  return {};
}

}  // namespace zt::platform
