// A private scratch folder below the system's temporary folder, for files handed to a child
// process: a fresh name nobody else could have chosen, readable by its owner only, removed with
// everything in it when its owner goes out of scope.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace zt::platform {

// The system's temporary folder: TMPDIR when set and not empty, otherwise /tmp (on Windows, the
// folder the system names for it). It is not checked here: making a folder in it tells.
std::string TempFolderBase();

class PrivateTempFolder {
 public:
  // Makes base/PREFIXxxxxxx (six random characters) with mode 0700, as mkdtemp does: never an
  // existing name, never through a planted link. The failure names the folder it tried.
  static Result<PrivateTempFolder> Make(std::string_view prefix);

  PrivateTempFolder(PrivateTempFolder&& other) noexcept;
  PrivateTempFolder& operator=(PrivateTempFolder&&) = delete;
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  ~PrivateTempFolder();  // removes the folder and what it holds

  const std::string& Path() const { return path_; }

 private:
  explicit PrivateTempFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace zt::platform
