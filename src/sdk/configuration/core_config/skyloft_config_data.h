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
  std::string cliInfoEndpoint;
  std::string cliDownloadPage;
  std::string cliLatestVersion;
  std::string minCLIVersion;
  std::string minRecommendedCLIVersion;
  std::vector<PluginRepo> pluginRepos;
  std::string locale;
  std::string trace;
  std::string colorEnabled;
  int httpTimeout = 0;
  bool checkCLIVersionDisabled = false;
  bool usageStatsDisabled = false;
};

// The record a new host configuration file starts from: only the default plug-in repository.
SkyloftConfigData DefaultSkyloftConfigData();

nlohmann::ordered_json ToJSON(const SkyloftConfigData& data);

// Fills the record from the document; absent members keep their values. A member of the wrong
// kind fails, after the other members have been read.
Result<void> FromJSON(const nlohmann::ordered_json& document, SkyloftConfigData& data);

}  // namespace zt
