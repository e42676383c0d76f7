// A fresh, empty folder for one test below the temporary folder ($TMPDIR, else /tmp), removed with
// its content when the test is done (made writable first, for tests that take permissions away).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace zt::test {

class TempFolder {
 public:
  // The folder's name starts with `prefix`: a folder left by a crash tells which tests made it.
  explicit TempFolder(std::string_view prefix = "zt-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = std::move(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // NOLINTNEXTLINE(readability-identifier-naming): to be Path() once the Windows port of this file is in
  const std::string& path() const { return path_; }
  // The path of an entry of the folder.
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view text) const {
    std::ofstream(File(name), std::ios::binary) << text;
  }

 private:
  std::string path_;
};

}  // namespace zt::test
