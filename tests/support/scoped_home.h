// A fresh, empty home folder for one test: HOME (on Windows USERPROFILE) points at it and the variables that would move
// the configuration elsewhere are cleared; everything is restored and removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/env_guard.h"
#include "support/temp_folder.h"

namespace zt::test {

class ScopedHome {
 public:
  ScopedHome() {
    env.Set("HOME", folder_.path());
#ifdef _WIN32
    // The Windows home: HOMEDRIVE and HOMEPATH when both are set, else USERPROFILE.
    env.Unset("HOMEDRIVE");
    env.Unset("HOMEPATH");
    env.Set("USERPROFILE", folder_.path());
#endif
    env.Set("SKYLOFT_HOME", std::nullopt);
    env.Set("CF_HOME", std::nullopt);
  }
  const std::filesystem::path& Path() const { return root_; }

  test::EnvGuard env;

 private:
  test::TempFolder folder_{"zt-home"};
  std::filesystem::path root_ = folder_.path();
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
  return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777u;
}

}  // namespace zt::test
