/*
 * Keeps the registry host under "reg_host" in the plug-in's settings, where a read looks first
 * before falling back to the run's API address.
 */
#include "containers-plugin/commands/registry_settings.h"

#include <string>
#include <utility>

#include "containers-plugin/dispatch.h"
#include "containers-plugin/run_context.h"
#include "platform/environment.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"

namespace zt {

RegistrySettings ReadRegistrySettings(RunContext& run) {
  Lookup<std::string> stored = run.context->PluginConfig().GetString("reg_host");
  // An empty stored text counts as none, so storing an empty host brings the derived one back.
  if (!stored.ok() || stored.value.empty()) {
    return {ReplaceHostLabel(run.ccsHost, "containers-api", "registry"), "false"};
  }
  return {stored.value, platform::GetEnv("SKYLOFT_TRACE").value_or("")};
}

void StoreRegistrySettings(RunContext& run, const std::string& registryHost) {
  // Storing resets the other six settings to these values too, whatever they held before.
  const std::pair<const char*, std::string> settings[] = {
      {"docker_path", "docker"}, {"os_tenant", ""},         {"cf_path", "cf"},   {"os_user", ""},
      {"api_key", ""},           {"reg_host", registryHost}, {"prog_name", "zt"},
  };
  // Each setting rewrites the file; a failed write only loses the remembered registry host.
  for (const auto& [key, value] : settings) (void)run.context->PluginConfig().Set(key, value);
}

}  // namespace zt
