/*
 * Keeps one in-memory record of the file behind a persistor. Data and Update both call Load before
 * taking lock_, because LoadFile fills the record, fileDocument_ and mayWrite_ without locking.
 * Update then applies the change under the exclusive lock and saves through SaveLocked, unless the
 * load has cleared mayWrite_.
 */
#include "sdk/configuration/core_config/cf_config_store.h"

#include <fmt/format.h>

#include "platform/filesystem.h"
#include "sdk/configuration/config_helpers/locations.h"

namespace zt {

using nlohmann::ordered_json;

CFConfigStore::CFConfigStore(std::shared_ptr<Persistor> persistor, std::function<void(const Error&)> onError)
    : persistor_(std::move(persistor)), onError_(std::move(onError)) {}

void CFConfigStore::Report(const Error& error) const {
  if (onError_) onError_(error);
}

// Runs either with lock_ held exclusively or inside the first load.
Result<void> CFConfigStore::SaveLocked() const {
  ordered_json document = ToJSON(data_, fileDocument_);
  if (auto saved = persistor_->Save(document); !saved) return saved;
  // Replaced only after a successful save, so the next merge starts from what the file last held.
  fileDocument_ = std::move(document);
  return {};
}

void CFConfigStore::Load() const {
  Result<void> loaded;
  loadOnce_.Run([&] { loaded = LoadFile(); });
  if (!loaded) Report(loaded.error());
}

Result<void> CFConfigStore::LoadFile() const {
  data_ = CFConfigData{};
  const std::string& path = persistor_->FilePath();
  if (path.empty()) {
    // The location itself could not be found, which has been reported already.
    mayWrite_ = false;
    return {};
  }
  const std::string folder = platform::DirName(path);
  Result<void> folderMade;
  if (!platform::IsDirectory(folder) && !BelowMissingHome(folder)) {
    folderMade = platform::MakeDirs(folder, 0700);
    platform::MarkHidden(folder);
  }
  auto document = persistor_->Load();
  if (!document) {
    if (document.error().kind == ErrorKind::kNotExist) {
      data_ = DefaultCFConfigData();
      // When the folder could not be made, a failed save is only the consequence, so the folder's
      // failure is returned instead.
      if (auto saved = SaveLocked(); !saved && folderMade) return saved;
      return folderMade;
    }
    mayWrite_ = false;
    return Fail(
        fmt::format("Error reading the Cloud Foundry configuration file '{}': {}", path, document.error().message),
        document.error().kind);
  }
  // Decoded into a local, so a partly read record does not reach data_.
  CFConfigData read;
  if (auto decoded = FromJSON(*document, read); !decoded) {
    mayWrite_ = false;
    return Fail(
        fmt::format("Error reading the Cloud Foundry configuration file '{}': {}", path, decoded.error().message),
        decoded.error().kind);
  }
  fileDocument_ = std::move(*document);
  // Another version's content means something else; it reads as empty (and is replaced on write).
  if (read.configVersion == kCFConfigVersion) data_ = std::move(read);
  return folderMade;
}

CFConfigData CFConfigStore::Data() const {
  Load();
  std::shared_lock reading(lock_);
  return data_;
}

void CFConfigStore::Update(const std::function<void(CFConfigData&)>& change) {
  Load();
  std::unique_lock writing(lock_);
  change(data_);
  // The change has already been applied, so Data shows it for the life of this store although the
  // file stays untouched.
  if (!mayWrite_) {
    Report(Error{fmt::format("The Cloud Foundry configuration file '{}' could not be read, so it was left unchanged",
                             persistor_->FilePath())});
    return;
  }
  if (auto saved = SaveLocked(); !saved) Report(saved.error());
}

}  // namespace zt
