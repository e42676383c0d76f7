// A message catalogue as a table read in place: every text in one character array, and per entry
// the positions of its ID and translation, sorted by ID. The built-in catalogues are compiled into
// the program in this form at build time (tools/embed), so a start reads only the few entries its
// lookups touch, and the table holds offsets rather than pointers, which leaves the loader nothing
// to relocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "containers-plugin/i18n/catalogue_reader.h"

namespace zt {

struct CatalogueSlot {
  std::uint32_t id;
  std::uint32_t idSize;
  std::uint32_t translation;
  std::uint32_t translationSize;
};

struct CatalogueTable {
  std::string_view locale;
  const char* text;
  std::span<const CatalogueSlot> slots;
};

// A table built from parsed entries, owning its texts.
struct PackedCatalogue {
  std::string text;
  std::vector<CatalogueSlot> slots;
};

// The entries sorted by ID; where an ID repeats, its entries keep their file order, so a lookup
// of the first one among equals finds the first in the file.
PackedCatalogue PackCatalogue(std::span<const CatalogueEntry> entries);

// The catalogues built into the program, one per locale; the table is generated at build time.
std::span<const CatalogueTable> CompiledCatalogues();

}  // namespace zt
