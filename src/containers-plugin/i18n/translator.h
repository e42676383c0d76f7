// The translation of message IDs into the locale chosen at start-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "containers-plugin/i18n/detection/detector.h"
#include "containers-plugin/i18n/i18n.h"
#include "sdk/common/error.h"

namespace zt {

// One locale's messages. A translator without a catalogue shows every ID as it is.
class Translator {
 public:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Messages = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

  Translator() = default;
  Translator(std::string locale, Messages messages);

  const std::string& locale() const { return locale_; }  // empty without a catalogue
  std::string Translate(std::string_view id, const TemplateValues& values) const;

 private:
  std::string locale_;
  Messages messages_;
};

// Parses a catalogue: a JSON array of {"id", "translation"} objects.
Result<Translator::Messages> ParseCatalogue(std::string_view json);

using AssetReader = std::function<Result<std::string>(std::string_view name)>;

// The resource name of a locale's catalogue.
std::string CatalogueResource(std::string_view locale);

// Chooses the locale: the configured one, else the operating system's locale, else its language,
// else en_US. A candidate whose catalogue is missing or unreadable is passed over for the next one,
// so a misspelt configured locale still leaves the user with a working catalogue. Only the chosen
// catalogue is inflated and parsed.
Translator Init(std::string_view configuredLocale, const Detector& detector, const AssetReader& readAsset);

// Installs the translator that T uses; called once during start-up, before any other thread runs.
void SetTranslator(Translator translator);
const Translator& CurrentTranslator();

}  // namespace zt
