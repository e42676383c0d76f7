/*
 * Creates a uniquely named folder under the temporary directory and removes it with its contents
 * when the owning object is destroyed. A non-empty path_ is the mark of ownership.
 */
#include "platform/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include <unistd.h>

namespace zt::platform {

std::string TempFolderBase() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir) : std::string("/tmp");
}

Result<PrivateTempFolder> PrivateTempFolder::Make(std::string_view prefix) {
  std::string base = TempFolderBase();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A base of "/" gets no second slash; "/tmp" and the prefix "job-" give "/tmp/job-XXXXXX".
  std::string pattern = base + (base == "/" ? "" : "/") + std::string(prefix) + "XXXXXX";
  std::string path = pattern;  // mkdtemp fills in the X's, also when it fails
  if (::mkdtemp(path.data()) == nullptr) {
    return Fail("mkdir " + pattern + ": " + std::generic_category().message(errno));
  }
  return PrivateTempFolder(path);
}

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::move(other.path_)) {
  // A moved-from string has unspecified content; left uncleared, both destructors could remove the
  // same folder.
  other.path_.clear();
}

PrivateTempFolder::~PrivateTempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zt::platform
