// The plug-in's registry settings, kept in its own settings file.
#pragma once

#include <string>
#include <string_view>

namespace zt {

struct RunContext;

struct RegistrySettings {
  std::string registryHost;
  // "false" when no registry host is stored (the host is then derived from ccsHost); otherwise
  // the value of SKYLOFT_TRACE at the time of the call.
  std::string debugText;
};

// The registry host (no scheme) that goes with a containers API address: the address without its
// scheme, its leading "containers-api." label becoming "registry." ("https://containers-api.x:8443"
// gives "registry.x:8443"; an address without that label gives its host part unchanged, a text without a scheme is
// returned as it is).
std::string DerivedRegistryHost(std::string_view ccsHost);
// The stored registry host, or the one derived from the run's ccsHost when none is stored.
RegistrySettings ReadRegistrySettings(RunContext& run);
// Stores the registry host together with the plug-in's fixed settings.
void StoreRegistrySettings(RunContext& run, const std::string& registryHost);

}  // namespace zt
