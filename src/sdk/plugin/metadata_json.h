// The metadata document the host reads: the self-description as compact JSON.
#pragma once

#include <string>

#include "sdk/plugin/plugin.h"

namespace zt {

// Members in record order, empty texts as "", an absent flag list as null, no trailing line end;
// "<", ">" and "&" are written as \u003c, \u003e and \u0026 so the document can sit inside HTML.
std::string EncodeMetadata(const PluginMetadata& metadata);

}  // namespace zt
