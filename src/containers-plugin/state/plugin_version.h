// The plug-in's own version: the metadata gives it to the host, --version and info show it.
#pragma once

#include "sdk/plugin/plugin.h"

namespace zt {

inline constexpr VersionType kPluginVersion{1, 0, 0};

}  // namespace zt
