/*
 * Tries random names under the temporary directory until one can be created, and deletes the
 * folder tree when its owner is destroyed. Paths are held as UTF-8 and widened for the system
 * calls.
 */
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/private_access_win32.h"
#include "platform/temp_folder.h"
#include "platform/wide_text_win32.h"

namespace zt::platform {

std::string TempFolderBase() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  // Zero means failure, and a value beyond the buffer is the size that would have been needed;
  // both fall back to the current directory.
  if (length == 0 || length > MAX_PATH + 1) return ".";
  std::wstring base(buffer, length);
  while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  return Narrow(base);
}

// The new folder gets an access list for its owner alone; an existing name is never taken over.
Result<PrivateTempFolder> PrivateTempFolder::Make(std::string_view prefix) {
  std::string base = TempFolderBase();
  const std::string stem = base + (base.ends_with('\\') ? "" : "\\") + std::string(prefix);
  PrivateAccess access;
  if (access.Attributes() == nullptr) return Fail("mkdir " + stem + "XXXXXX: the user's identity cannot be read");
  std::random_device seed;
  std::mt19937_64 random(seed() ^ GetTickCount64());
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = stem;
    // The array's size counts its closing NUL; one less gives 36 characters, indexes 0 to 35.
    for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    if (CreateDirectoryW(Widen(path).c_str(), access.Attributes())) return PrivateTempFolder(path);
    const DWORD code = GetLastError();
    // Only a name already in use is worth another try.
    if (code != ERROR_ALREADY_EXISTS) return Fail("mkdir " + path + ": " + SystemMessage(code));
  }
  return Fail("mkdir " + stem + "XXXXXX: " + std::generic_category().message(EEXIST));
}

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

PrivateTempFolder::~PrivateTempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(FsPath(path_), ignored);
}

}  // namespace zt::platform
