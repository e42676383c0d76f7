#include "sdk/plugin/plugin_config.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "sdk/common/ending.h"
#include "sdk/common/jsonpath.h"

namespace zt {

using nlohmann::json;

const Error& UnExpctedTypeErr() {
  static const Error error{"unexpected type"};
  return error;
}

PluginConfigImpl::PluginConfigImpl(std::shared_ptr<Persistor> persistor) : persistor_(std::move(persistor)) {}

PluginConfigImpl::PluginConfigImpl(const std::string& settingsFilePath)
    : persistor_(std::make_shared<DiskPersistor>(settingsFilePath)) {}

std::unique_ptr<PluginConfig> NewPluginConfig(const std::string& settingsFilePath) {
  return std::make_unique<PluginConfigImpl>(settingsFilePath);
}

void PluginConfigImpl::EnsureLoaded() {
  loadOnce_.Run([this] { loadOutcome_ = Load(); });
  // Every access after a failed load fails the same way: none may read defaults, and above all no
  // Set may write them over the user's file.
  if (!loadOutcome_) throw Failure(loadOutcome_.error().message);
}

Result<void> PluginConfigImpl::Load() {
  auto document = persistor_->Load();
  if (document) {
    if (!document->is_object()) {
      return Fail(fmt::format("The settings file '{}' does not hold a JSON object", persistor_->FilePath()));
    }
    data_ = json(*document);
    return {};
  }
  if (document.error().kind == ErrorKind::kNotExist) {
    return persistor_->Save(nlohmann::ordered_json::object());
  }
  return Fail(fmt::format("Error reading the settings file '{}': {}", persistor_->FilePath(), document.error().message),
              document.error().kind);
}

Result<json> PluginConfigImpl::Get(const std::string& path) {
  EnsureLoaded();
  auto value = jsonpath::Get(data_, path);
  if (value) return value;
  // The kind stays that of the lookup failure, so a missing path remains recognisable.
  return Fail(fmt::format("Failed to get the value of '{}' - {}", path, value.error().message), value.error().kind);
}

template <class T, class Convert>
Result<T> PluginConfigImpl::Typed(const std::string& path, Convert convert) {
  auto value = Get(path);
  if (!value) return std::unexpected(value.error());
  std::optional<T> converted = convert(*value);
  if (!converted) return std::unexpected(UnExpctedTypeErr());
  return std::move(*converted);
}

Result<bool> PluginConfigImpl::GetBool(const std::string& path) {
  return Typed<bool>(path, [](const json& v) -> std::optional<bool> {
    if (v.is_boolean()) return v.get<bool>();
    return std::nullopt;
  });
}

// A file does not record whether a number was written as an integer, so any number is a float
// and a float without a fractional part (within range) is an integer.
Result<double> PluginConfigImpl::GetFloat(const std::string& path) {
  return Typed<double>(path, [](const json& v) -> std::optional<double> {
    if (v.is_number()) return v.get<double>();
    return std::nullopt;
  });
}

Result<long long> PluginConfigImpl::GetInt(const std::string& path) {
  return Typed<long long>(path, [](const json& v) -> std::optional<long long> {
    if (v.is_number_unsigned()) {
      auto number = v.get<unsigned long long>();
      if (number > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
      return static_cast<long long>(number);
    }
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
      double number = v.get<double>();
      if (std::trunc(number) != number || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18) {
        return std::nullopt;
      }
      return static_cast<long long>(number);
    }
    return std::nullopt;
  });
}

Result<std::string> PluginConfigImpl::GetString(const std::string& path) {
  return Typed<std::string>(path, [](const json& v) -> std::optional<std::string> {
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
  });
}

bool PluginConfigImpl::IsNotExist(const Error& error) const { return error.kind == ErrorKind::kPathNotFound; }

Result<void> PluginConfigImpl::Set(const std::string& path, json value) {
  EnsureLoaded();
  auto outcome = jsonpath::Set(data_, path, std::move(value));
  // Object keys are kept sorted in memory, so the file lists them in ascending order.
  if (outcome)
    outcome =
        persistor_->Save(nlohmann::ordered_json::parse(data_.dump(-1, ' ', false, json::error_handler_t::replace)));
  if (!outcome) {
    return Fail(fmt::format("Failed to set the value of '{}' -  {}", path, outcome.error().message),
                outcome.error().kind);
  }
  return {};
}

}  // namespace zt
