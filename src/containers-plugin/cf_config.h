// The plug-in's own view of the Cloud Foundry configuration file (the one the core configuration
// reads, so CF_HOME is honoured). Keys are matched without regard to letter case, so the keys the
// Cloud Foundry tool writes (APIVersion, GUID, MinCLIVersion, ...) fill these fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/terminal/ui.h"

namespace zt {

struct Config {
  struct QuotaDefinition {
    std::string Guid;                      // "guid"
    std::string Name;                      // "name"
    int64_t MemoryLimit = 0;               // "memory_limit"
    int64_t InstanceMemoryLimit = 0;       // "instance_memory_limit"
    int64_t TotalRoutes = 0;               // "total_routes"
    int64_t TotalServices = 0;             // "total_services"
    bool NonBasicServicesAllowed = false;  // "non_basic_services_allowed"
  };
  struct Organization {
    std::string GUID;                 // "Guid"
    std::string Name;                 // "Name"
    QuotaDefinition Quotadefinition;  // "QuotaDefinition"
  };
  struct Space {
    std::string GUID;       // "Guid"
    std::string Name;       // "Name"
    bool AllowSSH = false;  // "AllowSSH"
  };
  struct PluginRepo {
    std::string Name;  // "Name"
    std::string URL;   // "Url"
  };

  int64_t ConfigVersion = 0;
  std::string Target;
  std::string ApiVersion;
  std::string AuthorizationEndpoint;
  std::string LoggregatorEndpoint;  // "LoggregatorEndPoint"
  std::string DopplerEndpoint;      // "DopplerEndPoint"
  std::string UaaEndpoint;
  std::string AccessToken;
  std::string SSHOAuthClient;
  std::string RefreshToken;
  Organization OrganizationFields;
  Space Spacefields;         // "SpaceFields"
  bool SslDisabled = false;  // "SSLDisabled"
  int64_t AsyncTimeout = 0;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
  std::vector<PluginRepo> PluginRepos;
  std::string MinCliVersion;
  std::string MinRecommendedCliVersion;
};

// Reads the Cloud Foundry configuration file anew. Never fails: when the file cannot be located
// or read, the failure's text is shown as a warning and the Config is empty; when a member has
// the wrong kind, the warning names it and the fields read before it are kept.
Config GetCFConfig(UI& ui = StdUI());

}  // namespace zt
