// A fresh, empty folder for one test below the temporary folder ($TMPDIR, else /tmp; on Windows
// the folder the system names), removed with its content when the test is done (made writable
// first, for tests that take permissions away).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace zt::test {

class TempFolder {
 public:
  // The folder's name starts with `prefix`: a folder left by a crash tells which tests made it.
  explicit TempFolder(std::string_view prefix = "zt-test") {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
    // No mkdtemp: a random name, taken only when create_directory made it (false: it existed).
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string name = std::string(prefix) + "-";
      for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
      std::error_code ec;
      if (std::filesystem::create_directory(base / name, ec)) path_ = Utf8((base / name).u8string());
    }
    if (path_.empty()) throw std::runtime_error("no fresh folder could be made in " + base.string());
#else
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = std::move(pattern);
#endif
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(Native(path_), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(Native(path_), ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // With the platform's separator, as the code under test writes paths (backslashes on Windows).
  // NOLINTNEXTLINE(readability-identifier-naming): path() for its many callers; renaming it is a change of its own
  const std::string& path() const { return path_; }
  // The path of an entry of the folder.
  std::string File(std::string_view name) const { return path_ + kSeparator + std::string(name); }
  void Write(std::string_view name, std::string_view text) const {
    std::ofstream(Native(File(name)), std::ios::binary) << text;
  }

  // A path in UTF-8 as the file-system library takes it: a narrow path would go through the ANSI
  // code page on Windows, which cannot hold every character.
  static std::filesystem::path Native(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  }

 private:
#ifdef _WIN32
  static constexpr const char* kSeparator = "\\";
#else
  static constexpr const char* kSeparator = "/";
#endif
  static std::string Utf8(const std::u8string& text) { return std::string(text.begin(), text.end()); }
  std::string path_;
};

}  // namespace zt::test
