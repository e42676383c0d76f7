// The plug-in's own settings file: a JSON object addressed by paths such as "repos[0].name". The
// file is read once, on first use, and created (empty) when missing; every Set rewrites it whole.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sdk/common/once_guard.h"
#include "sdk/configuration/disk_persistor.h"

namespace zt {

// Returned by a typed getter whose value is of another kind.
const Error& UnExpctedTypeErr();  // "unexpected type"

class PluginConfig {
 public:
  virtual ~PluginConfig() = default;
  virtual Result<nlohmann::json> Get(const std::string& path) = 0;
  // The value at the path; a missing path, or a value of another type (UnExpctedTypeErr), fails.
  virtual Result<bool> GetBool(const std::string& path) = 0;
  virtual Result<double> GetFloat(const std::string& path) = 0;
  virtual Result<long long> GetInt(const std::string& path) = 0;
  virtual Result<std::string> GetString(const std::string& path) = 0;
  // True for a missing path, whether the bare path error or the error Get wraps it in.
  virtual bool IsNotExist(const Error& error) const = 0;
  virtual Result<void> Set(const std::string& path, nlohmann::json value) = 0;
};

// The store over the given file; nothing is read until the first Get or Set. A settings file that
// cannot be read or holds something other than a JSON object ends the command (zt::Failure).
class PluginConfigImpl final : public PluginConfig {
 public:
  explicit PluginConfigImpl(std::shared_ptr<Persistor> persistor);
  explicit PluginConfigImpl(const std::string& settingsFilePath);

  Result<nlohmann::json> Get(const std::string& path) override;
  Result<bool> GetBool(const std::string& path) override;
  Result<double> GetFloat(const std::string& path) override;
  Result<long long> GetInt(const std::string& path) override;
  Result<std::string> GetString(const std::string& path) override;
  bool IsNotExist(const Error& error) const override;
  Result<void> Set(const std::string& path, nlohmann::json value) override;

 private:
  // Loads the file on the first call; throws zt::Failure, outside the guard, while the load has failed.
  void EnsureLoaded();
  Result<void> Load();
  template <class T, class Convert>
  Result<T> Typed(const std::string& path, Convert convert);

  OnceGuard loadOnce_;
  Result<void> loadOutcome_;
  nlohmann::json data_ = nlohmann::json::object();
  std::shared_ptr<Persistor> persistor_;
};

// The store over `settingsFilePath` (the plug-in's folder joined with "config.json").
std::unique_ptr<PluginConfig> NewPluginConfig(const std::string& settingsFilePath);

}  // namespace zt
