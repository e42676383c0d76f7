// Every test of this program sees the English catalogue, as a user with the default locale does.
#include <gtest/gtest.h>

#include "containers-plugin/i18n/translator.h"

namespace zt {
namespace {

class EnglishMessages : public ::testing::Environment {
 public:
  void SetUp() override {
    auto messages = CompiledCatalogue("en_US");
    ASSERT_TRUE(messages);
    SetTranslator(Translator("en_US", std::move(*messages)));
  }
};

const auto* const kEnglishMessages = ::testing::AddGlobalTestEnvironment(new EnglishMessages);

}  // namespace
}  // namespace zt
