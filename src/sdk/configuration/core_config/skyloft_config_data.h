// The host configuration file's record and its JSON form. Every write stores all twelve keys, in
// this order, empty values included.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sdk/configuration/core_config/models.h"

namespace zt {

struct SkyloftConfigData {
  std::string CLIInfoEndpoint;
  std::string CLIDownloadPage;
  std::string CLILatestVersion;
  std::string MinCLIVersion;
  std::string MinRecommendedCLIVersion;
  std::vector<PluginRepo> PluginRepos;
  std::string Locale;
  std::string Trace;
  std::string ColorEnabled;
  int HTTPTimeout = 0;
  bool CheckCLIVersionDisabled = false;
  bool UsageStatsDisabled = false;
};

// The record a new host configuration file starts from: only the default plug-in repository.
SkyloftConfigData DefaultSkyloftConfigData();

nlohmann::ordered_json ToJSON(const SkyloftConfigData& data);

// Fills the record from the document; absent members keep their values. A member of the wrong
// kind fails, after the other members have been read.
Result<void> FromJSON(const nlohmann::ordered_json& document, SkyloftConfigData& data);

}  // namespace zt
