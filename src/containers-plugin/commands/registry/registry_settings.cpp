#include "containers-plugin/commands/registry/registry_settings.h"

#include <string>
#include <string_view>
#include <utility>

#include "containers-plugin/state/run_context.h"
#include "platform/environment.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"

namespace zt {

std::string DerivedRegistryHost(std::string_view ccsHost) {
  constexpr std::string_view kSchemeEnd = "://";
  constexpr std::string_view kApiLabel = "containers-api.";
  const std::size_t at = ccsHost.find(kSchemeEnd);
  if (at == std::string_view::npos) return std::string(ccsHost);  // not an address: nothing to derive
  ccsHost.remove_prefix(at + kSchemeEnd.size());
  if (!ccsHost.starts_with(kApiLabel)) return std::string(ccsHost);
  ccsHost.remove_prefix(kApiLabel.size());
  return "registry." + std::string(ccsHost);
}

RegistrySettings ReadRegistrySettings(RunContext& run) {
  Result<std::string> stored = run.context->PluginConfig().GetString("reg_host");
  if (!stored || stored->empty()) {
    // Without a stored host the derived one is shown with the API address's own scheme.
    const std::size_t schemeEnd = run.ccsHost.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? "" : run.ccsHost.substr(0, schemeEnd + 3);
    return {scheme + DerivedRegistryHost(run.ccsHost), "false"};
  }
  return {*stored, platform::GetEnv("SKYLOFT_TRACE").value_or("")};
}

void StoreRegistrySettings(RunContext& run, const std::string& registryHost) {
  const std::pair<const char*, std::string> settings[] = {
      {"docker_path", "docker"}, {"os_tenant", ""},          {"cf_path", "cf"},   {"os_user", ""},
      {"api_key", ""},           {"reg_host", registryHost}, {"prog_name", "zt"},
  };
  // Each setting rewrites the file; a failed write only loses the remembered registry host.
  for (const auto& [key, value] : settings) (void)run.context->PluginConfig().Set(key, value);
}

}  // namespace zt
