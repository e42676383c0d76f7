// The Cloud Foundry configuration file's record. The Cloud Foundry tool owns that file too, so the
// JSON form written here keeps every member of the file that this record does not model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sdk/configuration/core_config/models.h"

namespace zt {

// The only file version whose content is read; any other reads as an empty record.
inline constexpr int kCFConfigVersion = 3;

struct CFQuotaFields {
  std::string GUID;  // "guid", omitted when empty
  std::string Name;
  int64_t MemoryLimit = 0;
  int64_t InstanceMemoryLimit = 0;
  int RoutesLimit = 0;
  int ServicesLimit = 0;
  bool NonBasicServicesAllowed = false;
  int AppInstanceLimit = 0;
  std::string ReservedRoutePorts;  // numeric text, omitted when empty
};

struct CFOrganizationFields {
  std::string GUID;
  std::string Name;
  CFQuotaFields QuotaDefinition;
};

struct CFConfigData {
  int ConfigVersion = kCFConfigVersion;
  std::string Target;
  std::string APIVersion;
  std::string AuthorizationEndpoint;
  std::string LoggregatorEndPoint;
  std::string DopplerEndPoint;
  std::string UaaEndpoint;
  std::string RoutingAPIEndpoint;
  std::string AccessToken;
  std::string SSHOAuthClient;
  std::string RefreshToken;
  CFOrganizationFields OrganizationFields;
  zt::SpaceFields SpaceFields;
  bool SSLDisabled = false;
  uint64_t AsyncTimeout = 0;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
  std::vector<PluginRepo> PluginRepos;
  std::string MinCLIVersion;
  std::string MinRecommendedCLIVersion;
};

// The record of a new file: only the Cloud Foundry community plug-in repository.
CFConfigData DefaultCFConfigData();

// Fills the record from the document (members matched ignoring letter case). A member of the wrong
// kind fails and ends the reading there: the fields read before it keep their values.
Result<void> FromJSON(const nlohmann::ordered_json& document, CFConfigData& data);

// The document to write: the record's members (ConfigVersion always 3) followed, at every level,
// by the members of `previous` that the record does not model.
nlohmann::ordered_json ToJSON(const CFConfigData& data, const nlohmann::ordered_json& previous);

OrganizationFields ToOrganizationFields(const CFOrganizationFields& fields);
CFOrganizationFields ToCFOrganizationFields(const OrganizationFields& fields);

}  // namespace zt
