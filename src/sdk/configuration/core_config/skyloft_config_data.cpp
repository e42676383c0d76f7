/*
 * Converts the host configuration record to and from its JSON document. ToJSON writes the whole
 * record, while FromJSON lays a document over whatever the caller's record already holds, so
 * values set beforehand act as defaults. Reading goes on past a bad member and reports the first
 * failure at the end, leaving the record partly updated.
 */
#include "sdk/configuration/core_config/skyloft_config_data.h"

#include "base/operator_settings.h"
#include "sdk/configuration/config_helpers/json_fields.h"

namespace zt {

using nlohmann::ordered_json;

SkyloftConfigData DefaultSkyloftConfigData() {
  SkyloftConfigData data;
  data.pluginRepos.push_back(
      PluginRepo{std::string(settings::kSkyloftPluginRepoName), std::string(settings::kSkyloftPluginRepoURL)});
  return data;
}

ordered_json ToJSON(const SkyloftConfigData& data) {
  // Created as an array explicitly, so that an empty list is written as [] and not as null.
  ordered_json repos = ordered_json::array();
  for (const PluginRepo& repo : data.pluginRepos) repos.push_back({{"Name", repo.name}, {"URL", repo.url}});
  return ordered_json{
      {"CLIInfoEndpoint", data.cliInfoEndpoint},
      {"CLIDownloadPage", data.cliDownloadPage},
      {"CLILatestVersion", data.cliLatestVersion},
      {"MinCLIVersion", data.minCLIVersion},
      {"MinRecommendedCLIVersion", data.minRecommendedCLIVersion},
      {"PluginRepos", repos},
      {"Locale", data.locale},
      {"Trace", data.trace},
      {"ColorEnabled", data.colorEnabled},
      {"HTTPTimeout", data.httpTimeout},
      {"CheckCLIVersionDisabled", data.checkCLIVersionDisabled},
      {"UsageStatsDisabled", data.usageStatsDisabled},
  };
}

Result<void> FromJSON(const ordered_json& document, SkyloftConfigData& data) {
  // Refused before any field is touched, so the record stays as the caller passed it.
  if (!document.is_object()) {
    return Fail("json: cannot read " + std::string(document.type_name()) + " into the host configuration");
  }
  Result<void> outcome;
  // The argument is evaluated before keep runs, so each read takes place even after an earlier
  // failure; only the first error is kept.
  auto keep = [&outcome](Result<void> step) {
    if (!step && outcome) outcome = step;
  };
  keep(ReadField(document, "CLIInfoEndpoint", data.cliInfoEndpoint));
  keep(ReadField(document, "CLIDownloadPage", data.cliDownloadPage));
  keep(ReadField(document, "CLILatestVersion", data.cliLatestVersion));
  keep(ReadField(document, "MinCLIVersion", data.minCLIVersion));
  keep(ReadField(document, "MinRecommendedCLIVersion", data.minRecommendedCLIVersion));
  // A null list counts as an absent one: the repositories already in the record stay.
  if (const ordered_json* repos = FindMember(document, "PluginRepos"); repos && !repos->is_null()) {
    if (!repos->is_array()) {
      keep(Fail("json: cannot read " + std::string(repos->type_name()) + " into field PluginRepos"));
    } else {
      // A stored list replaces the one in the record instead of adding to it, so a stored []
      // leaves no repositories, not even the default one.
      data.pluginRepos.clear();
      for (const ordered_json& entry : *repos) {
        PluginRepo repo;
        if (!entry.is_object() && !entry.is_null()) {
          keep(Fail("json: cannot read " + std::string(entry.type_name()) + " into a plug-in repository"));
        } else if (entry.is_object()) {
          keep(ReadField(entry, "Name", repo.name));
          keep(ReadField(entry, "URL", repo.url));
        }
        // A null or wrongly typed entry still adds a blank repository, so positions match those in
        // the file.
        data.pluginRepos.push_back(std::move(repo));
      }
    }
  }
  keep(ReadField(document, "Locale", data.locale));
  keep(ReadField(document, "Trace", data.trace));
  keep(ReadField(document, "ColorEnabled", data.colorEnabled));
  keep(ReadField(document, "HTTPTimeout", data.httpTimeout));
  keep(ReadField(document, "CheckCLIVersionDisabled", data.checkCLIVersionDisabled));
  keep(ReadField(document, "UsageStatsDisabled", data.usageStatsDisabled));
  return outcome;
}

}  // namespace zt
