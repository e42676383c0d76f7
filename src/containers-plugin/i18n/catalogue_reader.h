// Reads a message catalogue: a JSON array of {"id": text, "translation": text} objects.
// Every process parses one catalogue at start-up, so this reads the format directly instead of
// building a general JSON document first (which took more than half of the start-up work).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/common/error.h"

namespace zt {

// The (id, translation) pairs in file order. Members other than id and translation must be texts
// too; anything that is not such an array is an error.
Result<std::vector<std::pair<std::string, std::string>>> ReadCatalogueEntries(std::string_view json);

}  // namespace zt
