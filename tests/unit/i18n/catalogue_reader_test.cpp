#include "containers-plugin/i18n/catalogue_reader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zt {
namespace {

TEST(CatalogueReader, DecodesEscapesAsJsonDoes) {
  auto entries = ReadCatalogueEntries(
      R"( [ {"id": "a\n\t\"b\"\\/", "translation": "caf\u00e9 \ud83d\ude00 \u65e5"} ,
            {"translation": "y", "id": "x", "note": "ignored"} ] )");
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].first, "a\n\t\"b\"\\/");
  EXPECT_EQ((*entries)[0].second, "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE6\x97\xA5");
  EXPECT_EQ((*entries)[1], (std::pair<std::string, std::string>{"x", "y"}));
}

TEST(CatalogueReader, RefusesWhatIsNotACatalogue) {
  for (const char* bad : {"", "{}", "[1]", "[{}]", R"([{"id":"a"}])", R"([{"id":1,"translation":"b"}])",
                          R"([{"id":"a","translation":"b"}] x)", R"([{"id":"a","translation":"b"},])",
                          R"([{"id":"\ud800","translation":"b"}])", "[{\"id\":\"a\nb\",\"translation\":\"c\"}]",
                          R"([{"id":"a\q","translation":"b"}])", "[{\"id\":"}) {
    EXPECT_FALSE(ReadCatalogueEntries(bad)) << bad;
  }
  EXPECT_TRUE(ReadCatalogueEntries(" [ ] "));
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
    auto entries = ReadCatalogueEntries(text.str());
    ASSERT_TRUE(entries) << file.path() << ": " << entries.error().message;
    auto document = nlohmann::json::parse(text.str());
    ASSERT_EQ(entries->size(), document.size()) << file.path();
    for (size_t i = 0; i < entries->size(); ++i) {
      EXPECT_EQ((*entries)[i].first, document[i]["id"].get<std::string>()) << file.path();
      EXPECT_EQ((*entries)[i].second, document[i]["translation"].get<std::string>()) << file.path();
    }
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace zt
