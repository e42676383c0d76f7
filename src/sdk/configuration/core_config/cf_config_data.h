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
  std::string guid;  // "guid", omitted when empty
  std::string name;
  int64_t memoryLimit = 0;
  int64_t instanceMemoryLimit = 0;
  int routesLimit = 0;
  int servicesLimit = 0;
  bool nonBasicServicesAllowed = false;
  int appInstanceLimit = 0;
  std::string reservedRoutePorts;  // numeric text, omitted when empty
};

struct CFOrganizationFields {
  std::string guid;
  std::string name;
  CFQuotaFields quotaDefinition;
};

struct CFConfigData {
  int configVersion = kCFConfigVersion;
  std::string target;
  std::string apiVersion;
  std::string authorizationEndpoint;
  std::string loggregatorEndPoint;
  std::string dopplerEndPoint;
  std::string uaaEndpoint;
  std::string routingAPIEndpoint;
  std::string accessToken;
  std::string sshOAuthClient;
  std::string refreshToken;
  CFOrganizationFields organizationFields;
  zt::SpaceFields spaceFields;
  bool sslDisabled = false;
  uint64_t asyncTimeout = 0;
  std::string trace;
  std::string colorEnabled;
  std::string locale;
  std::vector<PluginRepo> pluginRepos;
  std::string minCLIVersion;
  std::string minRecommendedCLIVersion;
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
