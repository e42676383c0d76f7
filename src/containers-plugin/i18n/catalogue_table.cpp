/*
 * Packs parsed entries into one string and a list of offsets sorted by ID, working on a sorted
 * copy of the views so the caller's entries keep their order.
 */
#include "containers-plugin/i18n/catalogue_table.h"

#include <algorithm>

namespace zt {

PackedCatalogue PackCatalogue(std::span<const CatalogueEntry> entries) {
  std::vector<CatalogueEntry> sorted(entries.begin(), entries.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.id < b.id; });
  PackedCatalogue packed;
  std::size_t size = 0;
  for (const CatalogueEntry& entry : sorted) size += entry.id.size() + entry.translation.size();
  packed.text.reserve(size);
  packed.slots.reserve(sorted.size());
  const auto append = [&packed](std::string_view piece) {
    // Taken before the append, so it is where the piece starts: entries (a, xy) and (b, z) give
    // the text "axybz" and the slots {0, 1, 1, 2} and {3, 1, 4, 1}.
    const auto at = static_cast<std::uint32_t>(packed.text.size());
    packed.text += piece;
    return at;
  };
  for (const CatalogueEntry& entry : sorted) {
    const std::uint32_t id = append(entry.id);
    const std::uint32_t translation = append(entry.translation);
    packed.slots.push_back({id, static_cast<std::uint32_t>(entry.id.size()), translation,
                            static_cast<std::uint32_t>(entry.translation.size())});
  }
  return packed;
}

}  // namespace zt
