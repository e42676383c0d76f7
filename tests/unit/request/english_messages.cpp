// Every test of this program sees the English catalogue, as a user with the default locale does.
#include <gtest/gtest.h>

#include "containers-plugin/i18n/asset.h"
#include "containers-plugin/i18n/translator.h"

namespace zt {
namespace {

class EnglishMessages : public ::testing::Environment {
 public:
  void SetUp() override {
    auto catalogue = Asset(CatalogueResource("en_US"));
    ASSERT_TRUE(catalogue) << catalogue.error().text();
    auto messages = Catalogue::Parse(std::move(*catalogue));
    ASSERT_TRUE(messages) << messages.error().text();
    SetTranslator(Translator("en_US", std::move(*messages)));
  }
};

const auto* const kEnglishMessages = ::testing::AddGlobalTestEnvironment(new EnglishMessages);

}  // namespace
}  // namespace zt
