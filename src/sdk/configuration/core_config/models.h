// Records of the core configuration, shared with the plug-in context.
#pragma once

#include <cstdint>
#include <string>

namespace zt {

// Plain value records whose equality compares member by member, the organization's taking in its
// nested quota.
struct QuotaFields {
  std::string guid;
  std::string name;
  int64_t memoryLimitInMB = 0;
  int64_t instanceMemoryLimitInMB = 0;
  int routesLimit = 0;
  int servicesLimit = 0;
  // ToOrganizationFields fills this record by position, so moving a member here has to be matched
  // there.
  int appInstanceLimit = 0;
  bool nonBasicServicesAllowed = false;
  bool operator==(const QuotaFields&) const = default;
};

struct OrganizationFields {
  std::string guid;
  std::string name;
  QuotaFields quotaDefinition;
  bool operator==(const OrganizationFields&) const = default;
};

struct SpaceFields {
  std::string guid;
  std::string name;
  bool allowSSH = false;
  bool operator==(const SpaceFields&) const = default;
};

struct PluginRepo {
  std::string name;
  std::string url;
  bool operator==(const PluginRepo&) const = default;
};

}  // namespace zt
