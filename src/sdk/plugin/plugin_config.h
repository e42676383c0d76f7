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

// A typed lookup's outcome: the value (the default on failure) and the failure, if any.
template <class T>
struct Lookup {
  T value{};
  std::optional<Error> error;
  bool Ok() const { return !error.has_value(); }
};

// Returned by a typed getter whose value is of another kind.
const Error& UnExpctedTypeErr();  // "unexpected type"

class PluginConfig {
 public:
  virtual ~PluginConfig() = default;
  virtual Result<nlohmann::json> Get(const std::string& path) = 0;
  virtual Lookup<bool> GetBool(const std::string& path) = 0;
  virtual Lookup<bool> GetBoolWithDefault(const std::string& path, bool defaultValue) = 0;
  virtual Lookup<double> GetFloat(const std::string& path) = 0;
  virtual Lookup<double> GetFloatWithDefault(const std::string& path, double defaultValue) = 0;
  virtual Lookup<long long> GetInt(const std::string& path) = 0;
  virtual Lookup<long long> GetIntWithDefault(const std::string& path, long long defaultValue) = 0;
  virtual Lookup<std::string> GetString(const std::string& path) = 0;
  virtual Lookup<std::string> GetStringWithDefault(const std::string& path, const std::string& defaultValue) = 0;
  // True for a missing path, whether the bare path error or the error Get wraps it in.
  virtual bool IsNotExist(const Error& error) const = 0;
  virtual Result<void> Set(const std::string& path, nlohmann::json value) = 0;
};

// The store over the given file; nothing is read until the first Get or Set. A settings file that
// cannot be read or holds something other than a JSON object aborts the command (zt::Abort).
class PluginConfigImpl final : public PluginConfig {
 public:
  explicit PluginConfigImpl(std::shared_ptr<Persistor> persistor);
  explicit PluginConfigImpl(const std::string& settingsFilePath);

  Result<nlohmann::json> Get(const std::string& path) override;
  Lookup<bool> GetBool(const std::string& path) override;
  Lookup<bool> GetBoolWithDefault(const std::string& path, bool defaultValue) override;
  Lookup<double> GetFloat(const std::string& path) override;
  Lookup<double> GetFloatWithDefault(const std::string& path, double defaultValue) override;
  Lookup<long long> GetInt(const std::string& path) override;
  Lookup<long long> GetIntWithDefault(const std::string& path, long long defaultValue) override;
  Lookup<std::string> GetString(const std::string& path) override;
  Lookup<std::string> GetStringWithDefault(const std::string& path, const std::string& defaultValue) override;
  bool IsNotExist(const Error& error) const override;
  Result<void> Set(const std::string& path, nlohmann::json value) override;

 private:
  // Loads the file on the first call; throws zt::Abort, outside the guard, while the load has failed.
  void EnsureLoaded();
  std::optional<Error> Load();
  template <class T, class Convert>
  Lookup<T> Typed(const std::string& path, T defaultValue, Convert convert);

  OnceGuard loadOnce_;
  std::optional<Error> loadFailure_;
  nlohmann::json data_ = nlohmann::json::object();
  std::shared_ptr<Persistor> persistor_;
};

// The store over `settingsFilePath` (the plug-in's folder joined with "config.json").
std::unique_ptr<PluginConfig> NewPluginConfig(const std::string& settingsFilePath);

}  // namespace zt
