// The message catalogue reader, which decodes JSON itself: any text is read or refused without a
// crash or a read outside it, and whatever it reads is what the JSON library reads.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/i18n/catalogue_reader.h"
#include "fuzz_input.h"

using zt::fuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader decodes in place: it gets a buffer of exactly the input's size, so that ASan sees
  // any access past its end.
  std::vector<char> text(data, data + size);
  const auto entries = zt::ReadCatalogueInPlace(text);

  // The JSON library stops reading at a NUL byte, which JSON text never holds.
  const std::string_view input = zt::fuzz::AsText(data, size);
  const nlohmann::json reference = input.find('\0') == std::string_view::npos
                                       ? nlohmann::json::parse(input, nullptr, false)
                                       : nlohmann::json(nlohmann::json::value_t::discarded);
  bool isCatalogue = reference.is_array();
  if (isCatalogue) {
    for (const nlohmann::json& entry : reference) {
      isCatalogue = isCatalogue && entry.is_object() && entry.contains("id") && entry.contains("translation");
      if (!isCatalogue) break;
      for (const auto& member : entry.items()) isCatalogue = isCatalogue && member.value().is_string();
    }
  }
  if (isCatalogue) Expect(entries.has_value(), "a valid catalogue was refused");
  if (entries && !reference.is_discarded()) {
    Expect(isCatalogue && entries->size() == reference.size(), "the reader accepted what is no catalogue");
    for (std::size_t i = 0; i < entries->size(); ++i) {
      Expect((*entries)[i].id == reference[i]["id"].get_ref<const std::string&>() &&
                 (*entries)[i].translation == reference[i]["translation"].get_ref<const std::string&>(),
             "the reader decoded a text differently");
    }
  }
  return 0;
}
