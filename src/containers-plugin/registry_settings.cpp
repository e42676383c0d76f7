// The plug-in's registry settings, kept in its own settings file.
#include <string>
#include <utility>

#include "containers-plugin/dispatch.h"
#include "containers-plugin/multi_cmd.h"
#include "platform/environment.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"

namespace zt {

std::pair<std::string, std::string> MultiCmd::getConfig() {
  Lookup<std::string> stored = context->PluginConfig().GetString("reg_host");
  if (!stored.ok() || stored.value.empty()) {
    return {ReplaceHostLabel(ccsHost, "containers-api", "registry"), "false"};
  }
  return {stored.value, platform::GetEnv("SKYLOFT_TRACE").value_or("")};
}

void MultiCmd::setConfig(const std::string& registryHost) {
  const std::pair<const char*, std::string> settings[] = {
      {"docker_path", "docker"}, {"os_tenant", ""},         {"cf_path", "cf"},   {"os_user", ""},
      {"api_key", ""},           {"reg_host", registryHost}, {"prog_name", "zt"},
  };
  // Each setting rewrites the file; a failed write only loses the remembered registry host.
  for (const auto& [key, value] : settings) (void)context->PluginConfig().Set(key, value);
}

}  // namespace zt
