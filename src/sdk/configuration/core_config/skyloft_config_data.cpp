#include "sdk/configuration/core_config/skyloft_config_data.h"

#include "base/operator_settings.h"
#include "sdk/configuration/config_helpers/json_fields.h"

namespace zt {

using nlohmann::ordered_json;

SkyloftConfigData DefaultSkyloftConfigData() {
  SkyloftConfigData data;
  data.PluginRepos.push_back(
      PluginRepo{std::string(settings::SkyloftPluginRepoName), std::string(settings::SkyloftPluginRepoURL)});
  return data;
}

ordered_json ToJSON(const SkyloftConfigData& data) {
  ordered_json repos = ordered_json::array();
  for (const PluginRepo& repo : data.PluginRepos) repos.push_back({{"Name", repo.Name}, {"URL", repo.URL}});
  return ordered_json{
      {"CLIInfoEndpoint", data.CLIInfoEndpoint},
      {"CLIDownloadPage", data.CLIDownloadPage},
      {"CLILatestVersion", data.CLILatestVersion},
      {"MinCLIVersion", data.MinCLIVersion},
      {"MinRecommendedCLIVersion", data.MinRecommendedCLIVersion},
      {"PluginRepos", repos},
      {"Locale", data.Locale},
      {"Trace", data.Trace},
      {"ColorEnabled", data.ColorEnabled},
      {"HTTPTimeout", data.HTTPTimeout},
      {"CheckCLIVersionDisabled", data.CheckCLIVersionDisabled},
      {"UsageStatsDisabled", data.UsageStatsDisabled},
  };
}

Result<void> FromJSON(const ordered_json& document, SkyloftConfigData& data) {
  if (!document.is_object()) {
    return Fail("json: cannot read " + std::string(document.type_name()) + " into the host configuration",
                ErrorKind::kInvalidJson);
  }
  Result<void> outcome;
  auto keep = [&outcome](Result<void> step) {
    if (!step && outcome) outcome = step;
  };
  keep(ReadField(document, "CLIInfoEndpoint", data.CLIInfoEndpoint));
  keep(ReadField(document, "CLIDownloadPage", data.CLIDownloadPage));
  keep(ReadField(document, "CLILatestVersion", data.CLILatestVersion));
  keep(ReadField(document, "MinCLIVersion", data.MinCLIVersion));
  keep(ReadField(document, "MinRecommendedCLIVersion", data.MinRecommendedCLIVersion));
  if (const ordered_json* repos = FindMember(document, "PluginRepos"); repos && !repos->is_null()) {
    if (!repos->is_array()) {
      keep(Fail("json: cannot read " + std::string(repos->type_name()) + " into field PluginRepos",
                ErrorKind::kInvalidJson));
    } else {
      data.PluginRepos.clear();
      for (const ordered_json& entry : *repos) {
        PluginRepo repo;
        if (!entry.is_object() && !entry.is_null()) {
          keep(Fail("json: cannot read " + std::string(entry.type_name()) + " into a plug-in repository",
                    ErrorKind::kInvalidJson));
        } else if (entry.is_object()) {
          keep(ReadField(entry, "Name", repo.Name));
          keep(ReadField(entry, "URL", repo.URL));
        }
        data.PluginRepos.push_back(std::move(repo));
      }
    }
  }
  keep(ReadField(document, "Locale", data.Locale));
  keep(ReadField(document, "Trace", data.Trace));
  keep(ReadField(document, "ColorEnabled", data.ColorEnabled));
  keep(ReadField(document, "HTTPTimeout", data.HTTPTimeout));
  keep(ReadField(document, "CheckCLIVersionDisabled", data.CheckCLIVersionDisabled));
  keep(ReadField(document, "UsageStatsDisabled", data.UsageStatsDisabled));
  return outcome;
}

}  // namespace zt
