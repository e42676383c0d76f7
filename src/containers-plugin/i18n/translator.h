// The translation of message IDs into the locale chosen at start-up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers-plugin/i18n/catalogue_reader.h"
#include "containers-plugin/i18n/detection/detector.h"
#include "containers-plugin/i18n/i18n.h"
#include "sdk/common/error.h"

namespace zt {

// One locale's messages, looked up by ID. The texts stay in the catalogue's own (decoded) text;
// the entries are sorted by ID once, and where an ID appears twice its first entry counts.
class Catalogue {
 public:
  Catalogue() = default;

  // Reads a catalogue: a JSON array of {"id", "translation"} objects.
  static Result<Catalogue> Parse(std::string json);

  std::optional<std::string_view> Find(std::string_view id) const;
  std::size_t size() const { return entries_.size(); }

 private:
  // Held on the heap so that the entries' views stay valid when the catalogue is moved.
  std::unique_ptr<std::string> text_;
  std::vector<CatalogueEntry> entries_;
};

// A translator without a catalogue shows every ID as it is.
class Translator {
 public:
  Translator() = default;
  Translator(std::string locale, Catalogue catalogue);

  const std::string& locale() const { return locale_; }  // empty without a catalogue
  std::string Translate(std::string_view id, const TemplateValues& values) const;

 private:
  std::string locale_;
  Catalogue catalogue_;
};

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
