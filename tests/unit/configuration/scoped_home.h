// A fresh, empty home folder for one test: HOME points at it and the variables that would move
// the configuration elsewhere are cleared; everything is restored and removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace zt::testing {

// Remembers the value each variable had before its first change and puts it back in the
// destructor. An empty optional in the map means the variable was not set, so it is unset again
// rather than set to an empty string.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    // Just the first change of a name is recorded. If HOME is /root and is set to /a and then /b,
    // the saved value stays /root.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class ScopedHome {
 public:
  ScopedHome() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string that ends
    // with them.
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-home-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    env.Set("HOME", root_.string());
    env.Set("SKYLOFT_HOME", std::nullopt);
    env.Set("CF_HOME", std::nullopt);
  }
  ~ScopedHome() {
    std::error_code ec;
    // A test may have taken rights away from the folder, which would stop the removal. The
    // error_code overloads report failure without throwing out of the destructor.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& path() const { return root_; }

  ScopedEnv env;

 private:
  std::filesystem::path root_;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline unsigned Mode(const std::filesystem::path& path) {
  // The mask drops the set-user-id, set-group-id and sticky bits, so results compare with plain
  // octal modes such as 0600.
  return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777u;
}

}  // namespace zt::testing
