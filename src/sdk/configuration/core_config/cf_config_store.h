// The store of the Cloud Foundry configuration file. It loads the file once, on first use, and
// rewrites it after every change. The user's file is never lost: a file that cannot be read or is
// not valid JSON is reported and then left exactly as it is, and a write keeps the members this
// store does not model.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sdk/common/once_guard.h"
#include "sdk/configuration/core_config/cf_config_data.h"
#include "sdk/configuration/disk_persistor.h"

namespace zt {

class CFConfigStore {
 public:
  CFConfigStore(std::shared_ptr<Persistor> persistor, std::function<void(const Error&)> onError);

  // A copy of the current record (empty when the file's version is not 3 or it could not be read).
  CFConfigData Data() const;
  // Changes the record and rewrites the file.
  void Update(const std::function<void(CFConfigData&)>& change);

 private:
  // Loads the file on the first call; the caller that ran the load reports its failure.
  void Load() const;
  Result<void> LoadFile() const;
  void Report(const Error& error) const;
  Result<void> SaveLocked() const;

  std::shared_ptr<Persistor> persistor_;
  std::function<void(const Error&)> onError_;
  mutable OnceGuard loadOnce_;
  mutable std::shared_mutex lock_;
  mutable CFConfigData data_;
  mutable nlohmann::ordered_json fileDocument_ = nlohmann::ordered_json::object();  // as last read or written
  mutable bool mayWrite_ = true;
};

}  // namespace zt
