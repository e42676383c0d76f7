/*
 * Checks the catalogue reader against hand-written texts and against a general JSON parser. The
 * reader decodes escapes inside the buffer it is given, so each test passes a mutable string of
 * its own and keeps it while the entries are in use. Small samples pin down decoding and refusals;
 * the shipped catalogues then show that both parsers agree entry by entry.
 */
#include "containers-plugin/i18n/catalogue_reader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zt {
namespace {

// The reader decodes into the text it reads: the tests keep that text alive beside the entries.
Result<std::vector<CatalogueEntry>> Read(std::string& text) { return ReadCatalogueInPlace(text); }

TEST(CatalogueReader, DecodesEscapesAsJsonDoes) {
  // The sample also has its keys in either order, an unknown key to skip and spaces between
  // tokens.
  std::string text =
      R"( [ {"id": "a\n\t\"b\"\\/", "translation": "caf\u00e9 \ud83d\ude00 \u65e5 after"} ,
            {"translation": "y", "id": "x", "note": "ignored \u0041"}, {"id": "plain", "translation": ""} ] )";
  auto entries = Read(text);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].id, "a\n\t\"b\"\\/");
  EXPECT_EQ((*entries)[0].translation, "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE6\x97\xA5 after");
  EXPECT_EQ((*entries)[1].id, "x");
  EXPECT_EQ((*entries)[1].translation, "y");
  EXPECT_EQ((*entries)[2].id, "plain");
  EXPECT_EQ((*entries)[2].translation, "");
}

TEST(CatalogueReader, RefusesWhatIsNotACatalogue) {
  // Besides wrong shapes, this refuses trailing text, a trailing comma, a lone surrogate, a raw
  // line break inside a string and an unknown escape.
  for (const char* bad : {"", "{}", "[1]", "[{}]", R"([{"id":"a"}])", R"([{"id":1,"translation":"b"}])",
                          R"([{"id":"a","translation":"b"}] x)", R"([{"id":"a","translation":"b"},])",
                          R"([{"id":"\ud800","translation":"b"}])", "[{\"id\":\"a\nb\",\"translation\":\"c\"}]",
                          R"([{"id":"a\q","translation":"b"}])", "[{\"id\":"}) {
    std::string text = bad;
    EXPECT_FALSE(Read(text)) << bad;
  }
  std::string empty = " [ ] ";
  EXPECT_TRUE(Read(empty));
}

// Every shipped catalogue reads exactly as a general JSON parser reads it.
TEST(CatalogueReader, AgreesWithTheJsonLibraryOnEveryShippedCatalogue) {
  const char* source = std::getenv("ZT_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  int seen = 0;
  for (const auto& file :
       std::filesystem::directory_iterator(std::string(source) + "/src/containers-plugin/i18n/resources")) {
    if (file.path().extension() != ".json") continue;
    std::ifstream in(file.path());
    std::stringstream text;
    text << in.rdbuf();
    // A separate copy, because reading alters it; the JSON library below gets the untouched text.
    std::string decoded = text.str();
    auto entries = Read(decoded);
    ASSERT_TRUE(entries) << file.path() << ": " << entries.error().message;
    auto document = nlohmann::json::parse(text.str());
    ASSERT_EQ(entries->size(), document.size()) << file.path();
    for (size_t i = 0; i < entries->size(); ++i) {
      EXPECT_EQ((*entries)[i].id, document[i]["id"].get<std::string>()) << file.path();
      EXPECT_EQ((*entries)[i].translation, document[i]["translation"].get<std::string>()) << file.path();
    }
    ++seen;
  }
  // Without this, a folder holding no catalogues would pass with nothing compared.
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace zt
