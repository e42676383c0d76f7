// The plug-in's registry settings, kept in its own settings file.
#pragma once

#include <string>

namespace zt {

struct RunContext;

struct RegistrySettings {
  std::string registryHost;
  // "false" when no registry host is stored (the host is then derived from ccsHost); otherwise
  // the value of SKYLOFT_TRACE at the time of the call.
  std::string debugText;
};

// The stored registry host, or the one derived from the run's ccsHost when none is stored.
RegistrySettings ReadRegistrySettings(RunContext& run);
// Stores the registry host together with the plug-in's fixed settings.
void StoreRegistrySettings(RunContext& run, const std::string& registryHost);

}  // namespace zt
