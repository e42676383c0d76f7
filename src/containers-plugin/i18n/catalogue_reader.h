// Reads a message catalogue: a JSON array of {"id": text, "translation": text} objects.
// Every process reads one catalogue at start-up, so this reads the format directly instead of
// building a general JSON document first, and decodes the texts where they lie instead of copying
// each into a string of its own (the copies and their allocations were most of start-up's work).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zt {

// One message: views into the text it was read from.
struct CatalogueEntry {
  std::string_view id;
  std::string_view translation;
};

// The entries of the catalogue in `text`, in file order. The JSON strings are decoded in place (a
// decoded string is never longer than its JSON form), so `text` is changed and must outlive the
// entries. Members other than id and translation must be texts too; anything that is not such an
// array is an error.
Result<std::vector<CatalogueEntry>> ReadCatalogueInPlace(std::span<char> text);

}  // namespace zt
