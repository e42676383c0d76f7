#include "sdk/configuration/core_config/cf_config_data.h"

#include <array>
#include <span>
#include <string_view>

#include "base/operator_settings.h"
#include "sdk/configuration/config_helpers/json_fields.h"

namespace zt {

using nlohmann::ordered_json;

namespace {

constexpr std::array<std::string_view, 21> kTopKeys = {"ConfigVersion",
                                                       "Target",
                                                       "APIVersion",
                                                       "AuthorizationEndpoint",
                                                       "LoggregatorEndPoint",
                                                       "DopplerEndPoint",
                                                       "UaaEndpoint",
                                                       "RoutingAPIEndpoint",
                                                       "AccessToken",
                                                       "SSHOAuthClient",
                                                       "RefreshToken",
                                                       "OrganizationFields",
                                                       "SpaceFields",
                                                       "SSLDisabled",
                                                       "AsyncTimeout",
                                                       "Trace",
                                                       "ColorEnabled",
                                                       "Locale",
                                                       "PluginRepos",
                                                       "MinCLIVersion",
                                                       "MinRecommendedCLIVersion"};
constexpr std::array<std::string_view, 3> kOrganizationKeys = {"GUID", "Name", "QuotaDefinition"};
constexpr std::array<std::string_view, 9> kQuotaKeys = {"guid",
                                                        "name",
                                                        "memory_limit",
                                                        "instance_memory_limit",
                                                        "total_routes",
                                                        "total_services",
                                                        "non_basic_services_allowed",
                                                        "app_instance_limit",
                                                        "total_reserved_route_ports"};
constexpr std::array<std::string_view, 3> kSpaceKeys = {"GUID", "Name", "AllowSSH"};

// Reads the members in order and stops at the first one of the wrong kind, so that the fields read
// before it are kept and none after it is.
class Reading {
 public:
  template <class Field>
  void Read(const ordered_json& object, std::string_view key, Field& field) {
    if (outcome_) outcome_ = ReadField(object, key, field);
  }
  void Keep(Result<void> step) {
    if (!step && outcome_) outcome_ = step;
  }
  // The nested object under the key, or null when absent or when reading has stopped; another
  // kind is a failure.
  const ordered_json* Object(const ordered_json& object, std::string_view key) {
    if (!outcome_) return nullptr;
    const ordered_json* member = FindMember(object, key);
    if (!member || member->is_null()) return nullptr;
    if (!member->is_object()) {
      Keep(WrongKind(key, "object", *member));
      return nullptr;
    }
    return member;
  }
  bool Stopped() const { return !outcome_; }
  Result<void> outcome() const { return outcome_; }

 private:
  Result<void> outcome_;
};

bool Modelled(std::string_view key, std::span<const std::string_view> keys) {
  for (std::string_view modelled : keys) {
    if (EqualsIgnoringCase(key, modelled)) return true;
  }
  return false;
}

// Appends the members of `previous` that no key of the record stands for.
void KeepUnmodelled(ordered_json& fresh, const ordered_json* previous, std::span<const std::string_view> keys) {
  if (!previous || !previous->is_object()) return;
  for (auto member = previous->begin(); member != previous->end(); ++member) {
    if (!Modelled(member.key(), keys)) fresh[member.key()] = member.value();
  }
}

const ordered_json* Nested(const ordered_json* previous, std::string_view key) {
  return previous ? FindMember(*previous, key) : nullptr;
}

}  // namespace

CFConfigData DefaultCFConfigData() {
  CFConfigData data;
  data.PluginRepos.push_back(
      PluginRepo{std::string(settings::CFCommunityPluginRepoName), std::string(settings::CFCommunityPluginRepoURL)});
  return data;
}

Result<void> FromJSON(const ordered_json& document, CFConfigData& data) {
  if (!document.is_object()) return WrongKind("Config", "object", document);
  Reading reading;
  reading.Read(document, "ConfigVersion", data.ConfigVersion);
  reading.Read(document, "Target", data.Target);
  reading.Read(document, "APIVersion", data.APIVersion);
  reading.Read(document, "AuthorizationEndpoint", data.AuthorizationEndpoint);
  reading.Read(document, "LoggregatorEndPoint", data.LoggregatorEndPoint);
  reading.Read(document, "DopplerEndPoint", data.DopplerEndPoint);
  reading.Read(document, "UaaEndpoint", data.UaaEndpoint);
  reading.Read(document, "RoutingAPIEndpoint", data.RoutingAPIEndpoint);
  reading.Read(document, "AccessToken", data.AccessToken);
  reading.Read(document, "SSHOAuthClient", data.SSHOAuthClient);
  reading.Read(document, "RefreshToken", data.RefreshToken);
  if (const ordered_json* organization = reading.Object(document, "OrganizationFields")) {
    reading.Read(*organization, "GUID", data.OrganizationFields.GUID);
    reading.Read(*organization, "Name", data.OrganizationFields.Name);
    if (const ordered_json* quota = reading.Object(*organization, "QuotaDefinition")) {
      CFQuotaFields& q = data.OrganizationFields.QuotaDefinition;
      reading.Read(*quota, "guid", q.GUID);
      reading.Read(*quota, "name", q.Name);
      reading.Read(*quota, "memory_limit", q.MemoryLimit);
      reading.Read(*quota, "instance_memory_limit", q.InstanceMemoryLimit);
      reading.Read(*quota, "total_routes", q.RoutesLimit);
      reading.Read(*quota, "total_services", q.ServicesLimit);
      reading.Read(*quota, "non_basic_services_allowed", q.NonBasicServicesAllowed);
      reading.Read(*quota, "app_instance_limit", q.AppInstanceLimit);
      reading.Read(*quota, "total_reserved_route_ports", q.ReservedRoutePorts);
    }
  }
  if (const ordered_json* space = reading.Object(document, "SpaceFields")) {
    reading.Read(*space, "GUID", data.SpaceFields.GUID);
    reading.Read(*space, "Name", data.SpaceFields.Name);
    reading.Read(*space, "AllowSSH", data.SpaceFields.AllowSSH);
  }
  reading.Read(document, "SSLDisabled", data.SSLDisabled);
  reading.Read(document, "AsyncTimeout", data.AsyncTimeout);
  reading.Read(document, "Trace", data.Trace);
  reading.Read(document, "ColorEnabled", data.ColorEnabled);
  reading.Read(document, "Locale", data.Locale);
  const ordered_json* repos = reading.Stopped() ? nullptr : FindMember(document, "PluginRepos");
  if (repos && !repos->is_null()) {
    if (!repos->is_array()) {
      reading.Keep(WrongKind("PluginRepos", "list", *repos));
    } else {
      data.PluginRepos.clear();
      for (const ordered_json& entry : *repos) {
        if (reading.Stopped()) break;
        PluginRepo& repo = data.PluginRepos.emplace_back();
        if (entry.is_object()) {
          reading.Read(entry, "Name", repo.Name);
          reading.Read(entry, "URL", repo.URL);
        } else if (!entry.is_null()) {
          reading.Keep(WrongKind("PluginRepos", "list of objects", entry));
        }
      }
    }
  }
  reading.Read(document, "MinCLIVersion", data.MinCLIVersion);
  reading.Read(document, "MinRecommendedCLIVersion", data.MinRecommendedCLIVersion);
  return reading.outcome();
}

ordered_json ToJSON(const CFConfigData& data, const ordered_json& previous) {
  const CFQuotaFields& q = data.OrganizationFields.QuotaDefinition;
  ordered_json quota = ordered_json::object();
  if (!q.GUID.empty()) quota["guid"] = q.GUID;
  quota["name"] = q.Name;
  quota["memory_limit"] = q.MemoryLimit;
  quota["instance_memory_limit"] = q.InstanceMemoryLimit;
  quota["total_routes"] = q.RoutesLimit;
  quota["total_services"] = q.ServicesLimit;
  quota["non_basic_services_allowed"] = q.NonBasicServicesAllowed;
  quota["app_instance_limit"] = q.AppInstanceLimit;
  if (!q.ReservedRoutePorts.empty()) quota["total_reserved_route_ports"] = q.ReservedRoutePorts;

  const ordered_json* previousOrganization = Nested(&previous, "OrganizationFields");
  KeepUnmodelled(quota, Nested(previousOrganization, "QuotaDefinition"), kQuotaKeys);
  ordered_json organization{
      {"GUID", data.OrganizationFields.GUID}, {"Name", data.OrganizationFields.Name}, {"QuotaDefinition", quota}};
  KeepUnmodelled(organization, previousOrganization, kOrganizationKeys);
  ordered_json space{
      {"GUID", data.SpaceFields.GUID}, {"Name", data.SpaceFields.Name}, {"AllowSSH", data.SpaceFields.AllowSSH}};
  KeepUnmodelled(space, Nested(&previous, "SpaceFields"), kSpaceKeys);
  ordered_json repos = ordered_json::array();
  for (const PluginRepo& repo : data.PluginRepos) repos.push_back({{"Name", repo.Name}, {"URL", repo.URL}});

  ordered_json document{
      {"ConfigVersion", kCFConfigVersion},
      {"Target", data.Target},
      {"APIVersion", data.APIVersion},
      {"AuthorizationEndpoint", data.AuthorizationEndpoint},
      {"LoggregatorEndPoint", data.LoggregatorEndPoint},
      {"DopplerEndPoint", data.DopplerEndPoint},
      {"UaaEndpoint", data.UaaEndpoint},
      {"RoutingAPIEndpoint", data.RoutingAPIEndpoint},
      {"AccessToken", data.AccessToken},
      {"SSHOAuthClient", data.SSHOAuthClient},
      {"RefreshToken", data.RefreshToken},
      {"OrganizationFields", organization},
      {"SpaceFields", space},
      {"SSLDisabled", data.SSLDisabled},
      {"AsyncTimeout", data.AsyncTimeout},
      {"Trace", data.Trace},
      {"ColorEnabled", data.ColorEnabled},
      {"Locale", data.Locale},
      {"PluginRepos", repos},
      {"MinCLIVersion", data.MinCLIVersion},
      {"MinRecommendedCLIVersion", data.MinRecommendedCLIVersion},
  };
  KeepUnmodelled(document, &previous, kTopKeys);
  return document;
}

OrganizationFields ToOrganizationFields(const CFOrganizationFields& fields) {
  const CFQuotaFields& q = fields.QuotaDefinition;
  return OrganizationFields{fields.GUID, fields.Name,
                            QuotaFields{q.GUID, q.Name, q.MemoryLimit, q.InstanceMemoryLimit, q.RoutesLimit,
                                        q.ServicesLimit, q.AppInstanceLimit, q.NonBasicServicesAllowed}};
}

CFOrganizationFields ToCFOrganizationFields(const OrganizationFields& fields) {
  const QuotaFields& q = fields.QuotaDefinition;
  return CFOrganizationFields{fields.GUID, fields.Name,
                              CFQuotaFields{q.GUID, q.Name, q.MemoryLimitInMB, q.InstanceMemoryLimitInMB, q.RoutesLimit,
                                            q.ServicesLimit, q.NonBasicServicesAllowed, q.AppInstanceLimit, ""}};
}

}  // namespace zt
