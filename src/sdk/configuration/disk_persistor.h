// The store of one JSON document in one file. Settings and credential files are written through
// WriteFileAtomically so that a crash or a full disk never leaves a truncated file behind.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "platform/filesystem.h"

namespace zt {

class Persistor {
 public:
  virtual ~Persistor() = default;
  // The stored document, members in the order of the file. A missing file fails with the kind
  // ErrorKind::kNotExist, so that callers can create a default document.
  virtual Result<nlohmann::ordered_json> Load() = 0;
  // Replaces the stored document: indented by two spaces, no trailing line end.
  virtual Result<void> Save(const nlohmann::ordered_json& document) = 0;
  virtual const std::string& FilePath() const = 0;
};

class DiskPersistor final : public Persistor {
 public:
  explicit DiskPersistor(std::string filePath) : filePath_(std::move(filePath)) {}
  Result<nlohmann::ordered_json> Load() override;
  // A new file gets mode 0600 in a new folder 0700; an existing file keeps its mode.
  Result<void> Save(const nlohmann::ordered_json& document) override;
  const std::string& FilePath() const override { return filePath_; }

 private:
  std::string filePath_;
};

// Writes the bytes to the file atomically (see platform::WriteFileAtomically). A missing folder is
// created with mode 0700 first; a new file gets `mode`, an existing one keeps its own unless
// `existing` says to replace it.
Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600,
                                 ExistingFileMode existing = ExistingFileMode::kKeep);

// The two-space indented form every settings file is written in.
std::string IndentedJSON(const nlohmann::ordered_json& document);

}  // namespace zt
