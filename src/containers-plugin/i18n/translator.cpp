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
  Catalogue catalogue;
  catalogue.text_ = std::make_unique<std::string>(std::move(json));
  auto entries = ReadCatalogueInPlace(*catalogue.text_);
  if (!entries) return std::unexpected(entries.error());
  catalogue.entries_ = std::move(*entries);
  // The entries point into the text in file order, so where an ID repeats, the lower address is the
  // earlier entry: it sorts first, and lookup finds it. The built-in catalogues are stored in this
  // order already (tools/embed).
  const auto before = [](const CatalogueEntry& a, const CatalogueEntry& b) {
    return a.id < b.id || (a.id == b.id && a.id.data() < b.id.data());
  };
  if (!std::is_sorted(catalogue.entries_.begin(), catalogue.entries_.end(), before)) {
    std::sort(catalogue.entries_.begin(), catalogue.entries_.end(), before);
  }
  return catalogue;
}

std::optional<std::string_view> Catalogue::Find(std::string_view id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const CatalogueEntry& entry, std::string_view key) { return entry.id < key; });
  if (it == entries_.end() || it->id != id) return std::nullopt;
  return it->translation;
}

Translator::Translator(std::string locale, Catalogue catalogue)
    : locale_(std::move(locale)), catalogue_(std::move(catalogue)) {}

std::string Translator::Translate(std::string_view id, const TemplateValues& values) const {
  auto translation = catalogue_.Find(id);
  if (!translation) return std::string(id);
  std::string result =
      translation->find("{{") == std::string_view::npos ? std::string(*translation) : RenderTemplate(*translation, values);
  if (result.empty()) return std::string(id);
  return result;
}

std::string CatalogueResource(std::string_view locale) {
  return "containers-plugin/i18n/resources/" + std::string(locale) + ".all.json";
}

Translator Init(std::string_view configuredLocale, const Detector& detector, const AssetReader& readAsset) {
  const std::string candidates[] = {
      std::string(configuredLocale),
      supportedLocale(detector.DetectLocale()),
      defaultLocaleForLang(detector.DetectLanguage()),
      std::string(kDefaultLocale),
  };
  std::vector<std::string_view> tried;
  for (const std::string& locale : candidates) {
    if (locale.empty() || std::find(tried.begin(), tried.end(), locale) != tried.end()) continue;
    tried.push_back(locale);
    auto bytes = readAsset(CatalogueResource(locale));
    if (!bytes) continue;
    auto catalogue = Catalogue::Parse(std::move(*bytes));
    if (!catalogue) continue;
    return Translator(locale, std::move(*catalogue));
  }
  return Translator();
}

void SetTranslator(Translator translator) { Installed() = std::move(translator); }

const Translator& CurrentTranslator() { return Installed(); }

std::string T(std::string_view id, const TemplateValues& values) { return Installed().Translate(id, values); }

}  // namespace zt
