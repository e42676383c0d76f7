/*
 * Takes the locale name from the environment or else from the platform, and rewrites it as a
 * hyphenated tag; the language is whatever precedes that tag's first hyphen.
 */
#include <string_view>

#include "containers-plugin/i18n/detection/detector.h"
#include "platform/environment.h"
#include "platform/system_locale.h"

namespace zt {

SystemLocaleDetector::SystemLocaleDetector() : readEnv_([](const char* name) { return platform::GetEnv(name); }) {}

SystemLocaleDetector::SystemLocaleDetector(EnvReader readEnv) : readEnv_(std::move(readEnv)) {}

std::string SystemLocaleDetector::DetectLocale() const {
  std::string value;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto v = readEnv_(name); v && !v->empty()) {
      value = *v;
      break;
    }
  }
  // Windows keeps the user's language apart from the environment: it counts when no variable names one.
  if (value.empty()) value = platform::SystemLocaleName();
  // "pt_BR.UTF-8" is cut to "pt_BR" here and becomes "pt-BR" below.
  value = value.substr(0, value.find_first_of(".@"));
  // Tested after the cut, so "C.UTF-8" counts as "C" too.
  if (value == "C" || value == "POSIX") return {};
  for (char& c : value) {
    if (c == '_') c = '-';
  }
  return value;
}

std::string SystemLocaleDetector::DetectLanguage() const {
  std::string locale = DetectLocale();
  return locale.substr(0, locale.find('-'));
}

}  // namespace zt
