/*
 * Tests the way from environment variables to translated text. A detector turns the variables into
 * a locale and a language, Init uses them with the configured locale to choose one catalogue, and
 * the resulting Translator looks up IDs and fills in values. Environment and catalogues are
 * injected as callbacks, so the choice does not depend on the machine running the tests. The last
 * test instead compares the built-in catalogues with their JSON sources, which it finds through
 * ZT_SOURCE_DIR.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "containers-plugin/i18n/detection/detector.h"
#include "containers-plugin/i18n/locale.h"
#include "containers-plugin/i18n/translator.h"

namespace zt {
namespace {

TEST(LocaleChoice, SupportedLocaleNormalisesTags) {
  // Case and separator do not matter, and Chinese regions map to a script: CN and SG to zh_Hans,
  // TW and HK to zh_Hant. "ja-JP" gives none because the supported tag is ja_JA; Japanese is
  // reached through the language instead.
  const std::pair<const char*, const char*> cases[] = {
      {"pt-BR", "pt_BR"},   {"de-de", "de_DE"},   {"zh-hans", "zh_Hans"}, {"zh-CN", "zh_Hans"}, {"zh-SG", "zh_Hans"},
      {"zh-TW", "zh_Hant"}, {"zh-HK", "zh_Hant"}, {"ja-JP", ""},          {"en-GB", ""},        {"", ""},
      {"nl-NL", ""},        {"en_US", "en_US"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(SupportedLocale(in), want) << in;
}

TEST(LocaleChoice, DefaultLocaleForLanguageTakesFirstOfTheList) {
  // Only a two-letter code counts, in any case: "e" and "eng" find nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"en", "en_US"}, {"ja", "ja_JA"}, {"zh", "zh_Hans"}, {"PT", "pt_BR"},
      {"nl", ""},      {"", ""},        {"e", ""},         {"eng", ""},
  };
  for (auto [in, want] : cases) EXPECT_EQ(DefaultLocaleForLang(in), want) << in;
}

using Env = std::map<std::string, std::string>;

SystemLocaleDetector DetectorOver(const Env& env) {
  // The map is captured by value, since callers pass temporaries that are gone before the detector
  // is used.
  return SystemLocaleDetector([env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    // An unset variable is told apart from one set to an empty text.
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(LocaleChoice, SystemDetectorReadsPosixVariables) {
  struct Case {
    Env env;
    const char* locale;
    const char* language;
  };
  // LC_ALL comes before LC_MESSAGES, and that before LANG; an empty variable is passed over. The
  // charset after "." and the modifier after "@" are cut off, so "ja_JP.eucJP@x" gives "ja-JP".
  const Case cases[] = {
      {{{"LANG", "pt_BR.UTF-8"}}, "pt-BR", "pt"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE@euro"}, {"LANG", "fr_FR"}}, "de-DE", "de"},
      {{{"LC_ALL", "ja_JP.eucJP@x"}, {"LANG", "fr_FR"}}, "ja-JP", "ja"},
      {{{"LANG", "de"}}, "de", "de"},
  };
  for (const Case& c : cases) {
    auto detector = DetectorOver(c.env);
    EXPECT_EQ(detector.DetectLocale(), c.locale);
    EXPECT_EQ(detector.DetectLanguage(), c.language);
  }
}

TEST(LocaleChoice, VariablesThatNameNoLocaleGiveNone) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the system's user locale applies when the variables name none";
#endif
  // LC_ALL=POSIX decides the matter although it names no locale: LANG=fr_FR behind it is not
  // consulted.
  const Env cases[] = {{{"LANG", "C.UTF-8"}}, {{"LC_ALL", "POSIX"}, {"LANG", "fr_FR"}}, {}};
  for (const Env& env : cases) {
    auto detector = DetectorOver(env);
    EXPECT_EQ(detector.DetectLocale(), "");
    EXPECT_EQ(detector.DetectLanguage(), "");
  }
}

// Fixture catalogues: each locale's text for one ID, so the test sees which catalogue was chosen.
CatalogueSource FixtureCatalogues(std::vector<std::string> locales, std::vector<std::string>* reads = nullptr) {
  // The list is copied into the callback, but `reads` stays a pointer, so the caller's vector must
  // outlive the source.
  return [locales, reads](std::string_view locale) -> std::optional<Catalogue> {
    // Noted before the availability check, so a request for a missing catalogue counts as a read
    // too.
    if (reads) reads->emplace_back(locale);
    if (std::find(locales.begin(), locales.end(), locale) == locales.end()) return std::nullopt;
    auto catalogue =
        Catalogue::Parse(R"([{"id":"Hello {{.Name}}","translation":")" + std::string(locale) + R"( {{.Name}}"}])");
    if (!catalogue) return std::nullopt;
    return std::move(*catalogue);
  };
}

TEST(LocaleChoice, InitPicksConfiguredThenDetectedThenLanguageThenEnglish) {
  struct Case {
    const char* configured;
    Env env;
    std::vector<std::string> available;
    const char* want;
  };
  // A configured locale must match exactly: "de-de" is not normalised and ends at en_US although
  // de_DE is available. Detected ones are: zh_TW finds zh_Hant. ja_JP has no supported locale of
  // its own, so its language leads to ja_JA.
  const Case cases[] = {
      {"de_DE", {{"LANG", "fr_FR.UTF-8"}}, {"de_DE", "fr_FR", "en_US"}, "de_DE"},
      {"ko_KR", {{"LANG", "de_DE"}}, {"de_DE", "ko_KR", "en_US"}, "ko_KR"},
      // A configured locale without a catalogue falls through to detection.
      {"de_DE", {{"LANG", "fr_FR"}}, {"fr_FR", "en_US"}, "fr_FR"},
      {"de-de", {}, {"de_DE", "en_US"}, "en_US"},
      {"", {{"LANG", "pt_BR.UTF-8"}}, {"pt_BR", "en_US"}, "pt_BR"},
      {"", {{"LANG", "pt_BR.UTF-8"}}, {"en_US"}, "en_US"},
      {"", {{"LANG", "en_GB.UTF-8"}}, {"en_US"}, "en_US"},
      {"", {{"LANG", "ja_JP.UTF-8"}}, {"ja_JA", "en_US"}, "ja_JA"},
      {"", {{"LANG", "zh_TW"}}, {"zh_Hans", "zh_Hant", "en_US"}, "zh_Hant"},
      {"", {{"LANG", "nl_NL"}}, {"en_US"}, "en_US"},
      {"", {}, {"en_US"}, "en_US"},
  };
  for (const Case& c : cases) {
    Translator t = Init(c.configured, DetectorOver(c.env), FixtureCatalogues(c.available));
    EXPECT_EQ(t.Locale(), c.want) << c.configured;
    // The fixture's translation starts with its locale, so the rendered text, such as "de_DE Bo",
    // proves that the catalogue belongs to the reported locale.
    EXPECT_EQ(t.Translate("Hello {{.Name}}", {{"Name", "Bo"}}), std::string(c.want) + " Bo");
  }
}

TEST(LocaleChoice, InitReadsOnlyTheChosenCatalogue) {
  std::vector<std::string> reads;
  Init("", DetectorOver({{"LANG", "pt_BR"}}), FixtureCatalogues({"pt_BR", "en_US"}, &reads));
  // en_US is available as well but must not be read once pt_BR has been found.
  EXPECT_EQ(reads, std::vector<std::string>{"pt_BR"});
}

TEST(LocaleChoice, NoCatalogueAtAllShowsTheIds) {
  Translator t = Init("", DetectorOver({}), FixtureCatalogues({}));
  EXPECT_EQ(t.Locale(), "");
  // The ID is shown as it stands: its placeholder stays even though a value was given.
  EXPECT_EQ(t.Translate("Hello {{.Name}}", {{"Name", "Bo"}}), "Hello {{.Name}}");
}

TEST(Translate, MissingIdsAndEmptyTranslationsShowTheId) {
  auto catalogue = Catalogue::Parse(R"([{"id":"Empty","translation":""},{"id":"Plain","translation":"Schlicht {{"},)"
                                    R"({"id":"Hi {{.Name}}","translation":"Hallo {{.Name}}"}])");
  ASSERT_TRUE(catalogue);
  Translator t("xx", std::move(*catalogue));
  // An unknown ID is not rendered, while a translation that was found is: below, a missing value
  // leaves "Hallo " with nothing after it.
  EXPECT_EQ(t.Translate("Unknown {{.Name}}", {{"Name", "x"}}), "Unknown {{.Name}}");
  EXPECT_EQ(t.Translate("Empty", {}), "Empty");
  EXPECT_EQ(t.Translate("Plain", {}), "Schlicht {{");
  EXPECT_EQ(t.Translate("Hi {{.Name}}", {}), "Hallo ");
}

TEST(Translate, CatalogueRejectsMalformedDocuments) {
  for (const char* bad : {"", "{}", "[1]", R"([{"id":"a"}])", R"([{"id":1,"translation":"b"}])", "[{\"id\":"}) {
    EXPECT_FALSE(Catalogue::Parse(bad)) << bad;
  }
}

// Lookup by ID among many entries, wherever they stand in the file; a repeated ID keeps its first
// translation. The catalogue is moved after parsing, as Init does, to show its texts go with it.
TEST(Translate, CatalogueFindsEveryIdAndKeepsTheFirstOfARepeatedOne) {
  std::string json = "[";
  // Counting down puts the IDs in the file out of order, so a lookup that relied on file order
  // would miss some.
  for (int i = 99; i >= 0; --i)
    json += R"({"id":"m)" + std::to_string(i) + R"(","translation":"t)" + std::to_string(i) + R"("},)";
  json += R"({"id":"m7","translation":"again"},{"id":"","translation":"empty id"}])";
  auto parsed = Catalogue::Parse(json);
  ASSERT_TRUE(parsed) << parsed.error().message;
  Catalogue catalogue = std::move(*parsed);
  // 100 numbered entries, the repeated m7 and the empty ID: the size counts the repeat although
  // Find never returns its translation.
  EXPECT_EQ(catalogue.size(), 102u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(catalogue.Find("m" + std::to_string(i)), "t" + std::to_string(i));
  EXPECT_EQ(catalogue.Find(""), "empty id");
  EXPECT_EQ(catalogue.Find("m100"), std::nullopt);
  // "m" begins every numbered ID, so this shows that only a whole ID matches.
  EXPECT_EQ(catalogue.Find("m"), std::nullopt);
}

// The compiled tables say what their JSON sources say: every locale is built in, its IDs are in
// order, and every ID of a source finds the translation of its first entry.
TEST(CompiledCatalogues, AgreeWithTheirSources) {
  const char* source = std::getenv("ZT_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "ZT_SOURCE_DIR names the source tree";
  const std::string folder = std::string(source) + "/src/containers-plugin/i18n/resources";
  const char* const locales[] = {"de_DE", "en_US", "es_ES", "fr_FR",   "it_IT",
                                 "ja_JA", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};
  // Together with the lookup of each locale below, the equal count rules out a built-in locale
  // missing from this list.
  EXPECT_EQ(CompiledCatalogues().size(), std::size(locales));
  for (const char* locale : locales) {
    // Binary mode keeps the bytes as they are, without newline conversion on Windows.
    std::ifstream file(folder + "/" + locale + ".all.json", std::ios::binary);
    std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and stops the test here, with the locale named.
    ASSERT_FALSE(json.empty()) << locale;
    auto entries = ReadCatalogueInPlace(json);
    ASSERT_TRUE(entries) << locale << ": " << entries.error().message;
    auto compiled = CompiledCatalogue(locale);
    ASSERT_TRUE(compiled) << locale;
    EXPECT_EQ(compiled->size(), entries->size()) << locale;
    // Holds views, so the decoded `json` must stay alive and unchanged during the loop.
    std::set<std::string_view> seen;
    for (const CatalogueEntry& entry : *entries) {
      // Later entries of a repeated ID are skipped, because Find answers with the first
      // translation.
      if (!seen.insert(entry.id).second) continue;
      EXPECT_EQ(compiled->Find(entry.id), entry.translation) << locale << ": " << entry.id;
    }
  }
  // An unknown or empty name gives no catalogue, not a default one.
  EXPECT_FALSE(CompiledCatalogue("xx_XX"));
  EXPECT_FALSE(CompiledCatalogue(""));
}

}  // namespace
}  // namespace zt
