// Access to the resources built into the program.
#pragma once

#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace zt {

// The decompressed bytes of a built-in resource. Back-slashes in the name count as "/".
// Fails with "Asset <name> not found" (kind "not_found") or, when the stored bytes cannot be
// inflated, "Asset <name> can't read by error: Read \"<name>\": <reason>".
Result<std::string> Asset(std::string_view name);

// Inflates a gzip stream; the error text is the decompressor's own message.
Result<std::string> Gunzip(std::string_view compressed);

}  // namespace zt
