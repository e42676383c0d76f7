#include "platform/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace zt::platform {

std::string TempFolderBase() {
#ifdef _WIN32
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  return error ? std::string(".") : base.string();
#else
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir) : std::string("/tmp");
#endif
}

Result<PrivateTempFolder> PrivateTempFolder::Make(std::string_view prefix) {
  std::string base = TempFolderBase();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + (base == "/" ? "" : "/") + std::string(prefix) + "XXXXXX";
#ifdef _WIN32
  std::random_device seed;
  std::mt19937_64 random(seed());
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = pattern.substr(0, pattern.size() - 6);
    for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    if (std::filesystem::create_directory(path, error)) return PrivateTempFolder(path);
    if (error) return Fail("mkdir " + path + ": " + error.message());
  }
  return Fail("mkdir " + pattern + ": " + std::generic_category().message(EEXIST));
#else
  std::string path = pattern;  // mkdtemp fills in the X's, also when it fails
  if (::mkdtemp(path.data()) == nullptr) {
    return Fail("mkdir " + pattern + ": " + std::generic_category().message(errno));
  }
  return PrivateTempFolder(path);
#endif
}

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

PrivateTempFolder::~PrivateTempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zt::platform
