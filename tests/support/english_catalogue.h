// Unit tests of texts with placeholders: without a catalogue, T returns a message ID as it stands,
// placeholders and all, so such tests install the English catalogue first (whichever test runs
// first, and whatever the machine's locale).
#pragma once

#include <string>

#include "containers-plugin/i18n/translator.h"

namespace zt::test {

inline void UseEnglishCatalogue() {
  struct NoDetection : Detector {
    std::string DetectLocale() const override { return {}; }
    std::string DetectLanguage() const override { return {}; }
  };
  SetTranslator(Init("en_US", NoDetection(), CompiledCatalogue));
}

}  // namespace zt::test
