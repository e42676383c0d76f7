// The resources compiled into the program: gzip-compressed bytes under their resource names. The
// table itself is generated at build time (tools/embed) from the catalogue files.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zt {

struct EmbeddedAsset {
  std::string_view name;  // "containers-plugin/i18n/resources/en_US.all.json"
  const unsigned char* data;
  std::size_t size;
};

std::span<const EmbeddedAsset> EmbeddedAssets();

}  // namespace zt
