/*
 * Loads the Cloud Foundry configuration document and maps its JSON members onto a Config.
 * GetCFConfig finds the path, loads the file and passes the document to Decode, which walks it
 * with one chain of FieldReader calls. The reader carries a single status through that chain:
 * after the first failure the later calls do nothing, and a nested reader hands its status up to
 * its parent. Decode writes straight into the caller's Config, which is why a failure keeps what
 * was filled before it.
 */
#include "containers-plugin/cf_config.h"

#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/configuration/disk_persistor.h"

namespace zt {

namespace {

using nlohmann::ordered_json;

// A string where the list of repositories belongs gives "json: cannot read string value into field
// PluginRepos of type list".
std::unexpected<Error> WrongKind(std::string_view key, std::string_view wanted, const ordered_json& value) {
  return Fail(fmt::format("json: cannot read {} value into field {} of type {}", value.type_name(), key, wanted),
              "invalid_json");
}

// Reads the fields in order and stops at the first member of the wrong kind, so that what was
// read before it is kept.
class FieldReader {
 public:
  // Only a reference is kept, so the JSON object must outlive the reader.
  explicit FieldReader(const ordered_json& object) : object_(object) {}

  template <class Field>
  FieldReader& Read(std::string_view key, Field& field) {
    if (status_) status_ = ReadField(object_, key, field);
    return *this;
  }

  // A nested object, filled by fill(FieldReader&).
  template <class Fill>
  FieldReader& Object(std::string_view key, Fill fill) {
    if (!status_) return *this;
    const ordered_json* value = FindMember(object_, key);
    // An absent or null member is no error: the fields keep the values they had.
    if (value == nullptr || value->is_null()) return *this;
    if (!value->is_object()) {
      status_ = WrongKind(key, "object", *value);
      return *this;
    }
    FieldReader nested(*value);
    fill(nested);
    // Without this hand-over a failure inside the nested object would be lost and the outer chain
    // would read on.
    status_ = nested.status_;
    return *this;
  }

  // A list of objects; it replaces the list's previous content.
  template <class Item, class Fill>
  FieldReader& List(std::string_view key, std::vector<Item>& list, Fill fill) {
    if (!status_) return *this;
    const ordered_json* value = FindMember(object_, key);
    if (value == nullptr || value->is_null()) return *this;
    if (!value->is_array()) {
      status_ = WrongKind(key, "list", *value);
      return *this;
    }
    // Cleared only once the value is known to be a list, so a member of the wrong kind leaves the
    // earlier content alone.
    list.clear();
    for (const ordered_json& element : *value) {
      // The item is added before its element is looked at, so a null element yields an item with
      // default values and positions match the JSON list. An element that fails stays as the last
      // item, with whatever was read of it.
      Item& item = list.emplace_back();
      if (element.is_null()) continue;
      if (!element.is_object()) {
        status_ = WrongKind(key, "list of objects", element);
        return *this;
      }
      FieldReader nested(element);
      fill(nested, item);
      if (!(status_ = nested.status_)) return *this;
    }
    return *this;
  }

  const Result<void>& Status() const { return status_; }

 private:
  const ordered_json& object_;
  Result<void> status_;
};

Result<void> Decode(const ordered_json& document, Config& c) {
  // A null document counts as an empty one and gives no warning.
  if (document.is_null()) return {};
  if (!document.is_object()) return WrongKind("Config", "object", document);
  FieldReader reader(document);
  // The order of the chain decides what survives a failure: if AsyncTimeout has the wrong kind,
  // the tokens, organization and space above it are kept, while Trace and everything below keep
  // their defaults.
  reader.Read("ConfigVersion", c.ConfigVersion)
      .Read("Target", c.Target)
      .Read("ApiVersion", c.ApiVersion)
      .Read("AuthorizationEndpoint", c.AuthorizationEndpoint)
      .Read("LoggregatorEndPoint", c.LoggregatorEndpoint)
      .Read("DopplerEndPoint", c.DopplerEndpoint)
      .Read("UaaEndpoint", c.UaaEndpoint)
      .Read("AccessToken", c.AccessToken)
      .Read("SSHOAuthClient", c.SSHOAuthClient)
      .Read("RefreshToken", c.RefreshToken)
      .Object("OrganizationFields",
              [&](FieldReader& org) {
                org.Read("Guid", c.OrganizationFields.GUID)
                    .Read("Name", c.OrganizationFields.Name)
                    .Object("QuotaDefinition", [&](FieldReader& quota) {
                      Config::QuotaDefinition& q = c.OrganizationFields.Quotadefinition;
                      quota.Read("guid", q.Guid)
                          .Read("name", q.Name)
                          .Read("memory_limit", q.MemoryLimit)
                          .Read("instance_memory_limit", q.InstanceMemoryLimit)
                          .Read("total_routes", q.TotalRoutes)
                          .Read("total_services", q.TotalServices)
                          .Read("non_basic_services_allowed", q.NonBasicServicesAllowed);
                    });
              })
      .Object("SpaceFields",
              [&](FieldReader& space) {
                space.Read("Guid", c.Spacefields.GUID)
                    .Read("Name", c.Spacefields.Name)
                    .Read("AllowSSH", c.Spacefields.AllowSSH);
              })
      .Read("SSLDisabled", c.SslDisabled)
      .Read("AsyncTimeout", c.AsyncTimeout)
      .Read("Trace", c.Trace)
      .Read("ColorEnabled", c.ColorEnabled)
      .Read("Locale", c.Locale)
      .List("PluginRepos", c.PluginRepos,
            [](FieldReader& repo, Config::PluginRepo& r) { repo.Read("Name", r.Name).Read("Url", r.URL); })
      .Read("MinCliVersion", c.MinCliVersion)
      .Read("MinRecommendedCliVersion", c.MinRecommendedCliVersion);
  return reader.Status();
}

}  // namespace

Config GetCFConfig(UI& ui) {
  Config config;
  Result<std::string> path = CFConfigFilePath();
  if (!path) {
    ui.Warn(path.error().text());
    return config;
  }
  Result<ordered_json> document = DiskPersistor(*path).Load();
  if (!document) {
    ui.Warn(document.error().text());
    return config;
  }
  // The config is returned even when decoding fails, so callers get the part that was read along
  // with the warning.
  if (Result<void> decoded = Decode(*document, config); !decoded) ui.Warn(decoded.error().text());
  return config;
}

}  // namespace zt
