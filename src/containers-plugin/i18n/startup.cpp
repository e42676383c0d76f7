/*
 * Builds the translator from the configured locale, the system detector and the compiled
 * catalogues, then installs it for T.
 */
#include "containers-plugin/i18n/startup.h"

#include "containers-plugin/i18n/detection/detector.h"
#include "containers-plugin/i18n/translator.h"
#include "sdk/configuration/core_config/repository.h"

namespace zt {

void InitTranslation() {
  auto config = NewCoreConfig([](const Error&) {});
  SetTranslator(Init(config->Locale(), SystemLocaleDetector(), CompiledCatalogue));
}

}  // namespace zt
