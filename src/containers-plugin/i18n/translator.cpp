/*
 * Looks up message IDs in one locale's catalogue and renders what it finds, falling back to the
 * ID. Init picks the locale with its catalogue, and SetTranslator stores the result in a single
 * process-wide instance. T reads that instance without a lock, and until one is installed it
 * returns IDs unchanged.
 */
#include "containers-plugin/i18n/translator.h"

#include <algorithm>
#include <vector>

#include "containers-plugin/i18n/catalogue_reader.h"
#include "containers-plugin/i18n/locale.h"
#include "containers-plugin/i18n/template.h"

namespace zt {

namespace {

Translator& Installed() {
  static Translator translator;
  return translator;
}

}  // namespace

Result<Catalogue> Catalogue::Parse(std::string json) {
  auto entries = ReadCatalogueInPlace(json);
  if (!entries) return std::unexpected(entries.error());
  auto packed = std::make_shared<const PackedCatalogue>(PackCatalogue(*entries));
  Catalogue catalogue;
  // Both views are taken while packed still holds the pointer; the move below hands over ownership
  // and leaves the heap object they point into where it is.
  catalogue.text_ = packed->text.data();
  catalogue.slots_ = packed->slots;
  catalogue.owned_ = std::move(packed);
  return catalogue;
}

std::optional<std::string_view> Catalogue::Find(std::string_view id) const {
  const auto idOf = [this](const CatalogueSlot& slot) { return std::string_view(text_ + slot.id, slot.idSize); };
  // The slots must be sorted by ID for this search. An absent ID lands on the next greater slot or
  // the end, hence the equality test below.
  auto it = std::lower_bound(slots_.begin(), slots_.end(), id,
                             [&idOf](const CatalogueSlot& slot, std::string_view key) { return idOf(slot) < key; });
  if (it == slots_.end() || idOf(*it) != id) return std::nullopt;
  return std::string_view(text_ + it->translation, it->translationSize);
}

Translator::Translator(std::string locale, Catalogue catalogue)
    : locale_(std::move(locale)), catalogue_(std::move(catalogue)) {}

std::string Translator::Translate(std::string_view id, const TemplateValues& values) const {
  auto translation = catalogue_.Find(id);
  if (!translation) return std::string(id);
  std::string result = translation->find("{{") == std::string_view::npos ? std::string(*translation)
                                                                         : RenderTemplate(*translation, values);
  // An empty translation would show the user nothing, so the ID takes its place.
  if (result.empty()) return std::string(id);
  return result;
}

std::optional<Catalogue> CompiledCatalogue(std::string_view locale) {
  for (const CatalogueTable& table : CompiledCatalogues()) {
    if (table.locale == locale) return Catalogue(table);
  }
  return std::nullopt;
}

Translator Init(std::string_view configuredLocale, const Detector& detector, const CatalogueSource& catalogueOf) {
  const std::string candidates[] = {
      std::string(configuredLocale),
      SupportedLocale(detector.DetectLocale()),
      DefaultLocaleForLang(detector.DetectLanguage()),
      std::string(kDefaultLocale),
  };
  // Views into candidates, which outlives them. With "xx" configured on a "de-DE" system the list
  // is xx, de_DE, de_DE, en_US, and the second de_DE is skipped.
  std::vector<std::string_view> tried;
  for (const std::string& locale : candidates) {
    if (locale.empty() || std::find(tried.begin(), tried.end(), locale) != tried.end()) continue;
    tried.push_back(locale);
    auto catalogue = catalogueOf(locale);
    if (!catalogue) continue;
    return Translator(locale, std::move(*catalogue));
  }
  return Translator();
}

void SetTranslator(Translator translator) { Installed() = std::move(translator); }

const Translator& CurrentTranslator() { return Installed(); }

std::string T(std::string_view id, const TemplateValues& values) { return Installed().Translate(id, values); }

}  // namespace zt
