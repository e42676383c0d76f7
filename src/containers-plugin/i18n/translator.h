// The translation of message IDs into the locale chosen at start-up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "containers-plugin/i18n/catalogue_table.h"
#include "containers-plugin/i18n/detection/detector.h"
#include "containers-plugin/i18n/i18n.h"

namespace zt {

// One locale's messages, looked up by ID: a view of a compiled table, or a table of its own
// built from a JSON catalogue. Where an ID appears twice its first entry counts.
class Catalogue {
 public:
  Catalogue() = default;
  explicit Catalogue(const CatalogueTable& table) : text_(table.text), slots_(table.slots) {}

  // Reads a catalogue: a JSON array of {"id", "translation"} objects.
  static Result<Catalogue> Parse(std::string json);

  std::optional<std::string_view> Find(std::string_view id) const;
  std::size_t size() const { return slots_.size(); }

 private:
  // Held on the heap so that the views stay valid when the catalogue is moved.
  std::shared_ptr<const PackedCatalogue> owned_;
  const char* text_ = nullptr;
  std::span<const CatalogueSlot> slots_;
};

// A translator without a catalogue shows every ID as it is.
class Translator {
 public:
  Translator() = default;
  Translator(std::string locale, Catalogue catalogue);

  const std::string& Locale() const { return locale_; }  // empty without a catalogue
  std::string Translate(std::string_view id, const TemplateValues& values) const;

 private:
  std::string locale_;
  Catalogue catalogue_;
};

// The catalogue of a locale, if there is one.
using CatalogueSource = std::function<std::optional<Catalogue>(std::string_view locale)>;

// The catalogue built into the program for a locale.
std::optional<Catalogue> CompiledCatalogue(std::string_view locale);

// Chooses the locale: the configured one, else the operating system's locale, else its language,
// else en_US. A candidate without a catalogue is passed over for the next one, so a misspelt
// configured locale still leaves the user with a working catalogue. Only the chosen catalogue is
// looked up.
Translator Init(std::string_view configuredLocale, const Detector& detector, const CatalogueSource& catalogueOf);

// Installs the translator that T uses; called once during start-up, before any other thread runs.
void SetTranslator(Translator translator);
const Translator& CurrentTranslator();

}  // namespace zt
