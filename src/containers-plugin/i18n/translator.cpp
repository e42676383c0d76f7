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

Translator::Translator(std::string locale, Messages messages)
    : locale_(std::move(locale)), messages_(std::move(messages)) {}

std::string Translator::Translate(std::string_view id, const TemplateValues& values) const {
  auto it = messages_.find(id);
  if (it == messages_.end()) return std::string(id);
  const std::string& translation = it->second;
  std::string result = translation.find("{{") == std::string::npos ? translation : RenderTemplate(translation, values);
  if (result.empty()) return std::string(id);
  return result;
}

Result<Translator::Messages> ParseCatalogue(std::string_view json) {
  auto entries = ReadCatalogueEntries(json);
  if (!entries) return std::unexpected(entries.error());
  Translator::Messages messages;
  messages.reserve(entries->size());
  for (auto& [id, translation] : *entries) messages.emplace(std::move(id), std::move(translation));
  return messages;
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
    auto messages = ParseCatalogue(*bytes);
    if (!messages) continue;
    return Translator(locale, std::move(*messages));
  }
  return Translator();
}

void SetTranslator(Translator translator) { Installed() = std::move(translator); }

const Translator& CurrentTranslator() { return Installed(); }

std::string T(std::string_view id, const TemplateValues& values) { return Installed().Translate(id, values); }

}  // namespace zt
