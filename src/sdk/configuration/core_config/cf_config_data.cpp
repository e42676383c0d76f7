/*
 * Converts between the JSON document of the Cloud Foundry configuration file and the CFConfigData
 * record, and between its organization record and the one in models.h. FromJSON passes its members
 * through one Reading, which holds the first failure and turns the reads after it into no-ops.
 * ToJSON builds a new document from the record and then carries over from the previous document
 * the members that the key tables do not list. A key is therefore named in three places, its
 * table, FromJSON and ToJSON, and these have to be changed together.
 */
#include "sdk/configuration/core_config/cf_config_data.h"

#include <array>
#include <span>
#include <string_view>

#include "base/operator_settings.h"
#include "base/text_case.h"
#include "sdk/configuration/config_helpers/json_fields.h"

namespace zt {

using nlohmann::ordered_json;

namespace {

// A key written by ToJSON but missing here would count as unmodelled, and KeepUnmodelled would
// overwrite the new value with the one from the previous document: without "Target", a changed
// target would revert on saving. A key listed here but not written by ToJSON would vanish from the
// file. The array size is spelled out and has to grow with the list.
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
// guid and total_reserved_route_ports are listed although ToJSON leaves them out when empty;
// otherwise a value cleared in the record would come back from the previous document.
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
  // Does nothing once a failure is held, so callers can list their reads without checking each
  // result.
  template <class Field>
  void Read(const ordered_json& object, std::string_view key, Field& field) {
    if (outcome_) outcome_ = ReadField(object, key, field);
  }
  void Keep(Result<void> step) {
    // A later failure does not replace the first one, which is the one Outcome returns.
    if (!step && outcome_) outcome_ = step;
  }
  // The nested object under the key, or null when absent or when reading has stopped; another
  // kind is a failure.
  const ordered_json* Object(const ordered_json& object, std::string_view key) {
    if (!outcome_) return nullptr;
    const ordered_json* member = FindMember(object, key);
    // An explicit null counts as absent, so the fields that the object would have filled keep the
    // values they had.
    if (!member || member->is_null()) return nullptr;
    if (!member->is_object()) {
      Keep(WrongKind(key, "object", *member));
      return nullptr;
    }
    return member;
  }
  bool Stopped() const { return !outcome_; }
  Result<void> Outcome() const { return outcome_; }

 private:
  Result<void> outcome_;
};

// Letter case is ignored here as it is when reading, so "target" in a file is recognised as the
// record's "Target" and is not carried over as a second member beside it.
bool Modelled(std::string_view key, std::span<const std::string_view> keys) {
  for (std::string_view modelled : keys) {
    if (EqualIgnoringCase(key, modelled)) return true;
  }
  return false;
}

// Appends the members of `previous` that no key of the record stands for.
void KeepUnmodelled(ordered_json& fresh, const ordered_json* previous, std::span<const std::string_view> keys) {
  // The previous document may be null or lack this object, and then there is nothing to carry
  // over.
  if (!previous || !previous->is_object()) return;
  for (auto member = previous->begin(); member != previous->end(); ++member) {
    // ordered_json keeps insertion order, so carried members land after the record's own and in
    // the order they had before, with nested values copied whole.
    if (!Modelled(member.key(), keys)) fresh[member.key()] = member.value();
  }
}

// A null `previous` passes through, so lookups can be chained: with no OrganizationFields in the
// old document, the search for its QuotaDefinition also gives null and KeepUnmodelled does
// nothing.
const ordered_json* Nested(const ordered_json* previous, std::string_view key) {
  return previous ? FindMember(*previous, key) : nullptr;
}

// The plug-in repositories: a list given replaces the defaults, entry by entry as far as it reads.
void ReadPluginRepos(Reading& reading, const ordered_json& document, std::vector<PluginRepo>& pluginRepos) {
  const ordered_json* repos = reading.Stopped() ? nullptr : FindMember(document, "PluginRepos");
  if (!repos || repos->is_null()) return;
  if (!repos->is_array()) {
    reading.Keep(WrongKind("PluginRepos", "list", *repos));
    return;
  }
  // The old entries go only after the value has proved to be a list, so an absent, null or
  // wrong-kind member leaves them in place, while an empty list clears them.
  pluginRepos.clear();
  for (const ordered_json& entry : *repos) {
    if (reading.Stopped()) break;
    // The entry is added before its kind is known, so a null entry becomes a repository with an
    // empty name and URL. For a list holding a valid object, then 5, then another object, the
    // result is the first repository, one empty entry and a failure, and the last object is not
    // read.
    PluginRepo& repo = pluginRepos.emplace_back();
    if (entry.is_object()) {
      reading.Read(entry, "Name", repo.name);
      reading.Read(entry, "URL", repo.url);
    } else if (!entry.is_null()) {
      reading.Keep(WrongKind("PluginRepos", "list of objects", entry));
    }
  }
}

}  // namespace

CFConfigData DefaultCFConfigData() {
  // configVersion needs no assignment, since its member initializer already gives the version that
  // ToJSON writes.
  CFConfigData data;
  data.pluginRepos.push_back(
      PluginRepo{std::string(settings::kCFCommunityPluginRepoName), std::string(settings::kCFCommunityPluginRepoURL)});
  return data;
}

Result<void> FromJSON(const ordered_json& document, CFConfigData& data) {
  // A null document is refused here too, which is why ReadCFConfigFile handles null before
  // calling.
  if (!document.is_object()) return WrongKind("Config", "object", document);
  Reading reading;
  // The order of the reads decides what survives a failure: if SSLDisabled has the wrong kind, the
  // version, endpoints, tokens, organization and space have been read, while AsyncTimeout and
  // everything after it keep the values `data` came in with. ReadCFConfigFile returns such a
  // partly filled record; CFConfigStore discards it.
  reading.Read(document, "ConfigVersion", data.configVersion);
  reading.Read(document, "Target", data.target);
  reading.Read(document, "APIVersion", data.apiVersion);
  reading.Read(document, "AuthorizationEndpoint", data.authorizationEndpoint);
  reading.Read(document, "LoggregatorEndPoint", data.loggregatorEndPoint);
  reading.Read(document, "DopplerEndPoint", data.dopplerEndPoint);
  reading.Read(document, "UaaEndpoint", data.uaaEndpoint);
  reading.Read(document, "RoutingAPIEndpoint", data.routingAPIEndpoint);
  reading.Read(document, "AccessToken", data.accessToken);
  reading.Read(document, "SSHOAuthClient", data.sshOAuthClient);
  reading.Read(document, "RefreshToken", data.refreshToken);
  if (const ordered_json* organization = reading.Object(document, "OrganizationFields")) {
    reading.Read(*organization, "GUID", data.organizationFields.guid);
    reading.Read(*organization, "Name", data.organizationFields.name);
    if (const ordered_json* quota = reading.Object(*organization, "QuotaDefinition")) {
      CFQuotaFields& q = data.organizationFields.quotaDefinition;
      reading.Read(*quota, "guid", q.guid);
      reading.Read(*quota, "name", q.name);
      reading.Read(*quota, "memory_limit", q.memoryLimit);
      reading.Read(*quota, "instance_memory_limit", q.instanceMemoryLimit);
      reading.Read(*quota, "total_routes", q.routesLimit);
      reading.Read(*quota, "total_services", q.servicesLimit);
      reading.Read(*quota, "non_basic_services_allowed", q.nonBasicServicesAllowed);
      reading.Read(*quota, "app_instance_limit", q.appInstanceLimit);
      reading.Read(*quota, "total_reserved_route_ports", q.reservedRoutePorts);
    }
  }
  if (const ordered_json* space = reading.Object(document, "SpaceFields")) {
    reading.Read(*space, "GUID", data.spaceFields.guid);
    reading.Read(*space, "Name", data.spaceFields.name);
    reading.Read(*space, "AllowSSH", data.spaceFields.allowSSH);
  }
  reading.Read(document, "SSLDisabled", data.sslDisabled);
  reading.Read(document, "AsyncTimeout", data.asyncTimeout);
  reading.Read(document, "Trace", data.trace);
  reading.Read(document, "ColorEnabled", data.colorEnabled);
  reading.Read(document, "Locale", data.locale);
  ReadPluginRepos(reading, document, data.pluginRepos);
  reading.Read(document, "MinCLIVersion", data.minCLIVersion);
  reading.Read(document, "MinRecommendedCLIVersion", data.minRecommendedCLIVersion);
  return reading.Outcome();
}

ordered_json ToJSON(const CFConfigData& data, const ordered_json& previous) {
  const CFQuotaFields& q = data.organizationFields.quotaDefinition;
  ordered_json quota = ordered_json::object();
  if (!q.guid.empty()) quota["guid"] = q.guid;
  quota["name"] = q.name;
  quota["memory_limit"] = q.memoryLimit;
  quota["instance_memory_limit"] = q.instanceMemoryLimit;
  quota["total_routes"] = q.routesLimit;
  quota["total_services"] = q.servicesLimit;
  quota["non_basic_services_allowed"] = q.nonBasicServicesAllowed;
  quota["app_instance_limit"] = q.appInstanceLimit;
  if (!q.reservedRoutePorts.empty()) quota["total_reserved_route_ports"] = q.reservedRoutePorts;

  const ordered_json* previousOrganization = Nested(&previous, "OrganizationFields");
  // Each nested object has to be complete before it is placed in its parent, because the
  // initializer list copies it: members added to `quota` after `organization` is built would not
  // reach the document.
  KeepUnmodelled(quota, Nested(previousOrganization, "QuotaDefinition"), kQuotaKeys);
  ordered_json organization{
      {"GUID", data.organizationFields.guid}, {"Name", data.organizationFields.name}, {"QuotaDefinition", quota}};
  KeepUnmodelled(organization, previousOrganization, kOrganizationKeys);
  // The JSON library turns a brace list of pairs that each begin with a string into an object, not
  // into an array of arrays.
  ordered_json space{
      {"GUID", data.spaceFields.guid}, {"Name", data.spaceFields.name}, {"AllowSSH", data.spaceFields.allowSSH}};
  KeepUnmodelled(space, Nested(&previous, "SpaceFields"), kSpaceKeys);
  // Started as an array so that an empty list is written as [] and not as null.
  ordered_json repos = ordered_json::array();
  for (const PluginRepo& repo : data.pluginRepos) repos.push_back({{"Name", repo.name}, {"URL", repo.url}});

  ordered_json document{
      {"ConfigVersion", kCFConfigVersion},
      {"Target", data.target},
      {"APIVersion", data.apiVersion},
      {"AuthorizationEndpoint", data.authorizationEndpoint},
      {"LoggregatorEndPoint", data.loggregatorEndPoint},
      {"DopplerEndPoint", data.dopplerEndPoint},
      {"UaaEndpoint", data.uaaEndpoint},
      {"RoutingAPIEndpoint", data.routingAPIEndpoint},
      {"AccessToken", data.accessToken},
      {"SSHOAuthClient", data.sshOAuthClient},
      {"RefreshToken", data.refreshToken},
      {"OrganizationFields", organization},
      {"SpaceFields", space},
      {"SSLDisabled", data.sslDisabled},
      {"AsyncTimeout", data.asyncTimeout},
      {"Trace", data.trace},
      {"ColorEnabled", data.colorEnabled},
      {"Locale", data.locale},
      {"PluginRepos", repos},
      {"MinCLIVersion", data.minCLIVersion},
      {"MinRecommendedCLIVersion", data.minRecommendedCLIVersion},
  };
  // With a previous document of {"target": "a", "Extra": 1}, "target" matches a listed key and is
  // left behind, while "Extra" is appended after MinRecommendedCLIVersion.
  KeepUnmodelled(document, &previous, kTopKeys);
  return document;
}

// Both records are filled by position, and they order appInstanceLimit and nonBasicServicesAllowed
// differently. Neighbours of the same type, such as the route and service limits, would be swapped
// without a compile error. reservedRoutePorts has no counterpart in QuotaFields and is not passed
// on.
OrganizationFields ToOrganizationFields(const CFOrganizationFields& fields) {
  const CFQuotaFields& q = fields.quotaDefinition;
  return OrganizationFields{fields.guid, fields.name,
                            QuotaFields{q.guid, q.name, q.memoryLimit, q.instanceMemoryLimit, q.routesLimit,
                                        q.servicesLimit, q.appInstanceLimit, q.nonBasicServicesAllowed}};
}

// The last quota member is given as a constant because QuotaFields carries no reserved route
// ports; a value read from the file does not survive a trip through the two conversions.
CFOrganizationFields ToCFOrganizationFields(const OrganizationFields& fields) {
  const QuotaFields& q = fields.quotaDefinition;
  return CFOrganizationFields{fields.guid, fields.name,
                              CFQuotaFields{q.guid, q.name, q.memoryLimitInMB, q.instanceMemoryLimitInMB, q.routesLimit,
                                            q.servicesLimit, q.nonBasicServicesAllowed, q.appInstanceLimit, ""}};
}

}  // namespace zt
